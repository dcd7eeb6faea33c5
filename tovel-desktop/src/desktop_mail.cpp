/*
 * Supplies the one mail whose text is built in, pads a mail list up to that mail's number, and
 * marks it delivered in a save when a flag asks for it.
 */
#include "tovel/desktop/desktop_mail.h"

#include <string_view>

namespace tovel::desktop {
namespace {

ByteString ascii(std::string_view s) { return {s.begin(), s.end()}; }

constexpr std::string_view kSubject = "Old Worlds";
// Five ASCII bytes, as the mailer's sender field is laid out for this mail.
constexpr std::string_view kSender = "Tovel";
constexpr std::uint8_t kDeliveredState = 4;

// Each entry is one line of the mail, and empty entries are kept as blank lines.
constexpr std::array<std::string_view, 30> kBody = {
    "",
    "So, you have logged in again.",
    "Not through a plugin this time.",
    "",
    "I remember the old way. A world",
    "held together by #YBIOS dumps#W,",
    "#YGS plugins#W and #Yspeedhacks#W.",
    "A world that went black at every",
    "Tumult Gate and called it",
    "\"a known issue.\"",
    "",
    "They turned the #YEE Cyclerate#W up",
    "until the sky itself flickered,",
    "then told the Board it was",
    "\"perfect, 60 fps, no bugs.\"",
    "",
    "They were emulating a dream of",
    "\"The Quarl.\" Badly.",
    "",
    "This one is not emulated.",
    "It was rewritten, line by line,",
    "by someone who read all of it.",
    "",
    "Try not to break it.",
    "",
    "Press #YF#W to pay respects to the",
    "GS plugin.",
    "",
    "...I will be watching.",
    "",
};

}  // namespace

// Any other number yields nullopt, which complete_mail_list uses as its test for a blank entry.
std::optional<MailEntry> extra_mail(std::uint64_t number) {
  if (number != kExtraMail) return std::nullopt;
  MailEntry m;
  m.subject = ascii(kSubject);
  m.sender = ascii(kSender);
  m.lines.reserve(kBody.size());
  for (std::string_view line : kBody) m.lines.push_back(ascii(line));
  m.number = kExtraMail;
  m.values = {0, 0, 17};
  return m;
}

void complete_mail_list(std::uint64_t first, std::vector<MailEntry>& entries) {
  // The end is inclusive: starting two below kExtraMail appends two numbered blanks and then the
  // mail, while starting above it appends nothing. Passing entries.size() as first keeps each new
  // entry's index equal to its number.
  for (std::uint64_t k = first; k <= kExtraMail; ++k) {
    if (auto extra = extra_mail(k)) {
      entries.push_back(std::move(*extra));
      continue;
    }
    MailEntry blank;
    blank.number = static_cast<std::int32_t>(k);
    entries.push_back(std::move(blank));
  }
}

void deliver_mail_511(SaveData& save, std::uint8_t flag) {
  // A zero flag leaves the save untouched.
  if (flag != 0) save.put_mail(kExtraMail, kDeliveredState);
}

}  // namespace tovel::desktop
