// The session's console commands. Every write goes through the save image's bounded
// accessors, riv everi's operations or the area's world commands; the item and flag
// commands check no ranges beyond that, as debugging commands.
#include "tovel/game/session_console.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/event/state.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/console_args.h"
#include "tovel/game/console_world.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

constexpr std::size_t kAddressBits = 8736;
constexpr std::size_t kSaltwhirlRate = 26478;
constexpr std::uint32_t kMostGold = 9999999;
constexpr std::int32_t kMostExp = 30000;

constexpr std::array<std::string_view, 5> kRootTowns{"SelVarin", "BraeTolland", "OrlaTenmire", "HoldVarn", "SernIvel"};

constexpr std::string_view kInQuarl = "works in The Quarl (a town, field or dungeon)";
constexpr std::string_view kTownUsage =
    "town N (0 Sel Varin, 1 Brae Tolland, 2 Orla Tenmire, 3 Hold Varn, 4 Sern Ivel)";
constexpr std::string_view kAddressUsage = "address ID (1-17: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)";
constexpr std::string_view kInviteUsage = "invite_party ID (1-20: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)";

constexpr std::array<std::string_view, 17> kHelp{
    "item CAT ID [N]   an item to Coryl (15 key items)",
    "items [TEXT]      the ids item takes: by name, by CAT ID, or a category 0-15 (no TEXT: the categories)",
    "core LETTER [N]   virus cores (A-Z)",
    "gold N            Coryl's gold, plus N",
    "heal              the party at full HP/SP (field)",
    "god               the party kept at full HP/SP, the fallen got up (on / off)",
    "kill              every enemy here felled by Coryl",
    "protect           every enemy's protect broken (Quell Drain)",
    "gate A B C        the Tumult Gate's warp to the area of three keywords (or their ids) on this server",
    "town N            to a Root Town (0 Sel Varin, 1 Brae Tolland, 2 Orla Tenmire, 3 Hold Varn, 4 Sern Ivel)",
    "saltwhirl N       the bracelet's saltwhirl (0-100)",
    "address ID        a member's address (call them: PERSONAL > Party)",
    "invite_party ID   a character into the party whatever the story says (a town: now, at the gate; a field: with "
    "the next area)",
    "exp N             N experience to each member in a field or dungeon (1000 a level)",
    "flag N [VALUE]    event N's flag (hex VALUE sets it)",
    "time              the play time",
    "where             where the game is",
};

std::vector<std::string_view> session_console_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string party_text(const world::WorldState& w) { return fmt::format("{}", w.party.party_ids); }

std::string invite(ConsoleTarget& t, std::span<const std::string_view> words) {
  const std::optional<std::int32_t> id = arg_i32(words, 1);
  if (!id || *id < 1 || *id > 20) return std::string(kInviteUsage);
  if (!t.save) return fmt::format("invite_party {}", kInQuarl);
  t.save->set_u32(kAddressBits, t.save->u32_at(kAddressBits) | (1u << *id));
  if (!t.area) return fmt::format("invite_party {}", kInQuarl);
  world::WorldState& w = *t.area->world;
  if (std::ranges::find(w.party.party_ids, *id) != w.party.party_ids.end())
    return fmt::format("{} is in the party already ({})", *id, party_text(w));
  const std::int32_t slot = w.add_party_member(static_cast<std::uint16_t>(*id));
  if (slot >= 0) {
    if (t.area->field_ui && slot < 3)
      t.area->field_ui->ctrl.menu_words.party_display[static_cast<std::size_t>(slot)] = *id;
    return fmt::format("{} in slot {}", *id, slot);
  }
  return fmt::format("invite_party {}: joining with the next area is not built yet", *id);
}

// The commands that need the scene's save image.
std::string with_save(ConsoleTarget& t, SaveData& save, std::span<const std::string_view> words) {
  const std::string_view command = words[0];
  if (command == "item") {
    const auto cat = arg_i32(words, 1), id = arg_i32(words, 2);
    if (!cat || !id) return "item CAT ID [N]";
    const std::int32_t n = arg_i32(words, 3).value_or(1);
    event::state::add_item(save, 0, static_cast<std::int16_t>(*cat), static_cast<std::int16_t>(*id),
                           static_cast<std::int16_t>(n));
    return fmt::format("item {} {} x{} to Coryl", *cat, *id, n);
  }
  if (command == "core") {
    std::uint32_t letter = words.size() > 1 ? first_char(words[1]) : 0;
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    if (letter < 'A' || letter > 'Z') return "core LETTER [N]";
    const std::int32_t n = arg_i32(words, 2).value_or(1);
    event::state::add_item(save, 0, 15, static_cast<std::int16_t>(letter - 'A'), static_cast<std::int16_t>(n));
    return fmt::format("Virus Core {} x{}", static_cast<char>(letter), n);
  }
  if (command == "gold") {
    const auto n = arg_i32(words, 1);
    if (!n) return "gold N";
    const std::int64_t sum = std::int64_t{event::state::gold(save, 0)} + *n;
    const auto gold = static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, kMostGold));
    event::state::set_gold(save, 0, gold);
    return fmt::format("gold {}", gold);
  }
  if (command == "flag") {
    const auto n = arg_i32(words, 1);
    if (!n || *n < 0 || *n > 511) return "flag N [VALUE]";
    const auto index = static_cast<std::size_t>(*n);
    if (words.size() > 2)
      if (const auto value = parse_hex(words[2])) save.set_word64(index, *value);
    return fmt::format("event {}: {:#x}", *n, save.word64(index));
  }
  if (command == "time") {
    const std::uint32_t f = save.play_time();
    return fmt::format("play time {}:{:02}:{:02}", f / 216000, f / 3600 % 60, f / 60 % 60);
  }
  if (command == "address") {
    const auto id = arg_i32(words, 1);
    if (!id || *id < 1 || *id > 17) return std::string(kAddressUsage);
    save.set_u32(kAddressBits, save.u32_at(kAddressBits) | (1u << *id));
    return fmt::format("member address {}", *id);
  }
  if (command == "saltwhirl") {
    if (const auto n = arg_i32(words, 1)) {
      const auto rate = static_cast<std::uint16_t>(std::clamp(*n, 0, 100));
      save.set_u16(kSaltwhirlRate, rate);
      return fmt::format("saltwhirl {}%", rate);
    }
    return fmt::format("saltwhirl {}% (saltwhirl N sets it)", save.u16_at(kSaltwhirlRate));
  }
  (void)t;
  return fmt::format("unknown: {} (help)", command);
}

}  // namespace

std::string_view root_town_name(std::int32_t town) {
  return town >= 0 && town < 5 ? kRootTowns[static_cast<std::size_t>(town)] : std::string_view{};
}

std::string session_console(ConsoleTarget t, std::string_view line) {
  const std::vector<std::string_view> words = session_console_words(line);
  if (words.empty()) return {};
  const std::string_view command = words[0];
  AreaScene* area = t.area;
  if (command == "god") {
    t.god_mode = !t.god_mode;
    return fmt::format("god mode {}", t.god_mode ? "on" : "off");
  }
  if (command == "exp") {
    const auto n = arg_i32(words, 1);
    if (!n || *n < 1 || *n > kMostExp) return "exp N (1-30000; 1000 a level)";
    if (!area) return "exp works in a field or dungeon";
    return fmt::format("{} exp to {} members", *n, give_exp(*area, *n));
  }
  if (command == "help") return fmt::format("{}", fmt::join(kHelp, "\n"));
  if (command == "heal") return area ? fmt::format("healed {}", heal_party(*area)) : "heal works in a field or dungeon";
  if (command == "kill") return area ? fmt::format("{} felled", fell_foes(*area)) : "kill works in a field or dungeon";
  if (command == "protect")
    return area ? fmt::format("{} protects broken for 60 s", break_protects(*area))
                : "protect works in a field or dungeon";
  if (command == "town") {
    const auto n = arg_i32(words, 1);
    if (!n || *n < 0 || *n > 4) return std::string(kTownUsage);
    if (!area) return fmt::format("town {}", kInQuarl);
    if (!area->leaving) area->world->change_town(0, *n);
    return fmt::format("to {}", root_town_name(*n));
  }
  if (command == "where") return t.status;
  if (command == "gate") {
    if (!area) return fmt::format("gate {}", kInQuarl);
    return "gate: the codex is not built yet";
  }
  if (command == "items") return "items: the codex is not built yet";
  if (command == "invite_party") return invite(t, words);
  if (!t.save) return "no save here yet";
  return with_save(t, *t.save, words);
}

}  // namespace tovel
