#pragma once
// The mailer's list entries (one per mail number, 0 to 511) and the one mail this
// program adds to the game's own: number 511, a fixed text, which a new game on the
// later volumes finds waiting.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/savedata.h"

namespace tovel::desktop {

using ByteString = std::vector<std::uint8_t>;

// A reply the player can send to a mail: the reply row's number, its two texts and its
// lines, in Shift-JIS. The mailer builds them from the Mail group's reply rows.
struct MailReply {
  std::int32_t number = 0;
  ByteString author, time;
  std::vector<ByteString> lines;
  bool operator==(const MailReply&) const = default;
};

struct MailEntry {
  ByteString subject;  // Shift-JIS: the first text, in the list's right-hand column
  ByteString sender;   // the second text, in its left-hand column
  std::vector<ByteString> lines;  // may hold the font's colour escapes
  std::optional<MailReply> first_reply, second_reply;
  std::int32_t number = 0;
  // The Mail group row's values after the number: kind (1: it takes a reply), read
  // value, photo number.
  std::array<std::int32_t, 3> values{};
  bool operator==(const MailEntry&) const = default;
};

inline constexpr std::int32_t kExtraMail = 511;

// The extra mail for 511; none for every other number.
std::optional<MailEntry> extra_mail(std::uint64_t number);

// Appends the entries for first..511 (the extra mail at 511, blank entries elsewhere);
// nothing from 512 on. The mailer calls it after its own entries 0..first-1.
void complete_mail_list(std::uint64_t first, std::vector<MailEntry>& entries);

// With a flag other than 0, mail 511 arrives in the save with state 4 (unless the order
// list already holds it). The start-up passes the volume index: never on volume 1.
void deliver_mail_511(SaveData& save, std::uint8_t flag);

}  // namespace tovel::desktop
