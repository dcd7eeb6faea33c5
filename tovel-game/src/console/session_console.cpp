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

#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/console_args.h"
#include "tovel/game/console_world.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// The same word of the save image that the address command writes; the two constants must stay
// equal.
constexpr std::size_t kAddressBits = 8736;
constexpr std::int32_t kMostExp = 30000;

// Indexed by town number, so the order must match the numbers in the usage and help texts. The
// count of five is repeated in root_town_name and, as 0 to 4, in the town command.
constexpr std::array<std::string_view, 5> kRootTowns{"SelVarin", "BraeTolland", "OrlaTenmire", "HoldVarn", "SernIvel"};

// The common tail of the replies given without an area; the command's name is put in front of it.
constexpr std::string_view kInQuarl = "works in The Quarl (a town, field or dungeon)";
constexpr std::string_view kTownUsage =
    "town N (0 Sel Varin, 1 Brae Tolland, 2 Orla Tenmire, 3 Hold Varn, 4 Sern Ivel)";
constexpr std::string_view kInviteUsage = "invite_party ID (1-20: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)";

// The array's length is written out: one entry more does not compile, one fewer leaves an empty
// line at the end of the help. The two adjacent strings of invite_party join into a single entry.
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

// The words after the command, joined by single blanks.
std::string joined_words(std::span<const std::string_view> words) {
  // Needs at least the command word, since it skips the first. Runs of blanks shrink to one: "gate
  // A   B" gives "A B".
  return fmt::format("{}", fmt::join(words.subspan(1), " "));
}

std::string party_text(const world::WorldState& w) { return fmt::format("{}", w.party.party_ids); }

// Tries the present area's party first and books the member for the next area when that gives no
// slot. The bounds of 1 to 20 also keep the shift below within the 32-bit word.
std::string invite(ConsoleTarget& t, std::span<const std::string_view> words) {
  const std::optional<std::int32_t> id = arg_i32(words, 1);
  if (!id || *id < 1 || *id > 20) return std::string(kInviteUsage);
  if (!t.save) return fmt::format("invite_party {}", kInQuarl);
  // The address is written before the area is looked at, so it stays in the save even when the
  // reply is that there is no area, or that the party has no room.
  t.save->set_u32(kAddressBits, t.save->u32_at(kAddressBits) | (1u << *id));
  if (!t.area) return fmt::format("invite_party {}", kInQuarl);
  world::WorldState& w = *t.area->world;
  if (std::ranges::find(w.party.party_ids, *id) != w.party.party_ids.end())
    return fmt::format("{} is in the party already ({})", *id, party_text(w));
  const std::int32_t slot = w.add_party_member(static_cast<std::uint16_t>(*id));
  // A slot of 0 or more means the member joined at once; a negative one falls through to the
  // booking.
  if (slot >= 0) {
    // The menu keeps its own list of who is shown in each slot, so it is updated along with the
    // world's party. An area without a field UI has no such list to update.
    if (t.area->field_ui && slot < 3)
      t.area->field_ui->ctrl.menu_words.party_display[static_cast<std::size_t>(slot)] = *id;
    return fmt::format("{} in slot {}", *id, slot);
  }
  // No room in this area's party now: the member is booked for the next area.
  const std::int32_t later = w.add_party_member_later(static_cast<std::uint16_t>(*id));
  // -2 is told apart from the other negative results, which all mean that there is no room, so it
  // has to be tested first.
  if (later == -2) return fmt::format("{} is in the party already ({})", *id, party_text(w));
  if (later < 0) return fmt::format("no room for {}: the party is {} (PERSONAL > Party to remove one)", *id, party_text(w));
  // A booked slot may be as high as 3, so the index is also held against the size of the menu's
  // list before the write.
  if (t.area->field_ui && later <= 3 &&
      static_cast<std::size_t>(later) < t.area->field_ui->ctrl.menu_words.party_display.size())
    t.area->field_ui->ctrl.menu_words.party_display[static_cast<std::size_t>(later)] = *id;
  return fmt::format("{} in slot {}: with the next area", *id, later);
}

}  // namespace

// A number outside 0 to 4 gives an empty name instead of reading past the table.
std::string_view root_town_name(std::int32_t town) {
  return town >= 0 && town < 5 ? kRootTowns[static_cast<std::size_t>(town)] : std::string_view{};
}

// Answers one typed line with the text to show. Commands that can do without a save are matched
// first; whatever is left goes to console_save_command, which takes the save by reference.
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
    // N is checked before the area, so a bad number brings the usage text even where the command
    // could not work.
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
    // An area that is already on its way out gets no second change request; the reply is the same
    // either way.
    if (!area->leaving) area->world->change_town(0, *n);
    return fmt::format("to {}", root_town_name(*n));
  }
  if (command == "where") return t.status;
  if (command == "gate") {
    if (!area) return fmt::format("gate {}", kInQuarl);
    return console_gate(t, joined_words(words));
  }
  // The codex is fetched through a callback that may be unset; console_items then receives a null
  // pointer.
  if (command == "items") return console_items(t.codex ? t.codex() : nullptr, joined_words(words));
  if (command == "invite_party") return invite(t, words);
  // This guards the dereference below. It also means that an unknown command typed before there is
  // a save gets this reply, not the "unknown" one.
  if (!t.save) return "no save here yet";
  return console_save_command(*t.save, words);
}

}  // namespace tovel
