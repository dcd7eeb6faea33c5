// The console's commands on the scene's save image. Each write goes through the image's
// bounded accessors; the item and flag commands check no ranges beyond those, as
// debugging commands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/savedata.h"
#include "tovel/event/state.h"
#include "tovel/game/console_args.h"
#include "tovel/game/session_console.h"

namespace tovel {
namespace {

// Offset of the 32-bit word in the save image that holds one bit per member address; bit N belongs
// to member N.
constexpr std::size_t kSaveAddressBits = 8736;
constexpr std::size_t kSaltwhirlRate = 26478;
constexpr std::uint32_t kMostGold = 9999999;
constexpr std::string_view kAddressUsage = "address ID (1-17: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)";

}  // namespace

// The words are views into the line, so the line's text must outlive them. A line that is empty or
// all blanks gives no words at all.
std::vector<std::string_view> session_console_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    // Trailing blanks bring the scan here with start at the line's end; the test keeps that from
    // adding an empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Reads words[0] without a test, so the caller must pass at least one word; session_console
// returns early on an empty line.
std::string console_save_command(SaveData& save, std::span<const std::string_view> words) {
  const std::string_view command = words[0];
  if (command == "item") {
    const auto cat = arg_i32(words, 1), id = arg_i32(words, 2);
    if (!cat || !id) return "item CAT ID [N]";
    // A count that is left out, or that arg_i32 gives no value for, becomes 1.
    const std::int32_t n = arg_i32(words, 3).value_or(1);
    event::state::add_item(save, 0, static_cast<std::int16_t>(*cat), static_cast<std::int16_t>(*id),
                           static_cast<std::int16_t>(n));
    return fmt::format("item {} {} x{} to Coryl", *cat, *id, n);
  }
  if (command == "core") {
    // With no letter the value is 0, which fails the A to Z test below and brings the usage text.
    std::uint32_t letter = words.size() > 1 ? first_char(words[1]) : 0;
    // Lower case is folded to upper by taking off 32: 'c' is 99 and becomes 67, 'C'.
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    if (letter < 'A' || letter > 'Z') return "core LETTER [N]";
    const std::int32_t n = arg_i32(words, 2).value_or(1);
    // Cores are items of category 15 numbered from A, so C is added as id 2.
    event::state::add_item(save, 0, 15, static_cast<std::int16_t>(letter - 'A'), static_cast<std::int16_t>(n));
    return fmt::format("Virus Core {} x{}", static_cast<char>(letter), n);
  }
  if (command == "gold") {
    const auto n = arg_i32(words, 1);
    if (!n) return "gold N";
    // N may be negative and takes gold away. The sum is made in 64 bits so that it cannot wrap
    // before the clamp: 500 gold with N at -800 gives -300, stored as 0.
    const std::int64_t sum = std::int64_t{event::state::gold(save, 0)} + *n;
    const auto gold = static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, kMostGold));
    event::state::set_gold(save, 0, gold);
    return fmt::format("gold {}", gold);
  }
  if (command == "flag") {
    const auto n = arg_i32(words, 1);
    if (!n || *n < 0 || *n > 511) return "flag N [VALUE]";
    const auto index = static_cast<std::size_t>(*n);
    // A VALUE that parse_hex rejects leaves the flag untouched, and the reply then shows the value
    // it already had.
    if (words.size() > 2)
      if (const auto value = parse_hex(words[2])) save.set_word64(index, *value);
    return fmt::format("event {}: {:#x}", *n, save.word64(index));
  }
  if (command == "time") {
    // The counter runs at 60 to the second, so 216000 is an hour: 225000 prints as 1:02:30.
    const std::uint32_t f = save.play_time();
    return fmt::format("play time {}:{:02}:{:02}", f / 216000, f / 3600 % 60, f / 60 % 60);
  }
  if (command == "address") {
    const auto id = arg_i32(words, 1);
    if (!id || *id < 1 || *id > 17) return std::string(kAddressUsage);
    // The bit is merged into the word so that the other addresses stay: ID 2 adds the value 4. The
    // check above keeps the shift within 1 to 17.
    save.set_u32(kSaveAddressBits, save.u32_at(kSaveAddressBits) | (1u << *id));
    return fmt::format("member address {}", *id);
  }
  if (command == "saltwhirl") {
    if (const auto n = arg_i32(words, 1)) {
      // Clamped before it is narrowed to 16 bits, so 250 is stored as 100 and -5 as 0, not as a
      // wrapped number.
      const auto rate = static_cast<std::uint16_t>(std::clamp(*n, 0, 100));
      save.set_u16(kSaltwhirlRate, rate);
      return fmt::format("saltwhirl {}%", rate);
    }
    return fmt::format("saltwhirl {}% (saltwhirl N sets it)", save.u16_at(kSaltwhirlRate));
  }
  return fmt::format("unknown: {} (help)", command);
}

}  // namespace tovel
