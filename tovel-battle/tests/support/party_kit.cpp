/*
 * Builds the worlds that party AI and chat tests run in. The PartyWorld constructor takes its rule
 * tables from party_tables, which fills in skills, items, AI rows and a shared chat book, then
 * lays out the scene, registers the AI records and empties the skill lists in the save. Tests
 * afterwards write their own skills and items into that save. One recording world logs requests
 * and gives fixed answers, while the other feeds scripted routes and a walk map, and moves a
 * member by its follow record.
 */
#include "party_kit.h"

#include <bit>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "battle_kit.h"
#include "tovel/data/item_list.h"
#include "tovel/data/libm.h"
#include "tovel/data/sjis.h"
#include "tovel/data/text.h"

namespace tovel::battle::testkit {
namespace {

// Null means the table has no key, which ChatBook takes as a list with one row per speaker.
const ChatKey* keyed(std::string_view name) {
  for (const ChatKey& k : kChatKeys) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

Param member_param(std::int16_t char_id, std::uint32_t flags) {
  Param p = sample_param(static_cast<std::uint32_t>(char_id));
  p.head.char_id = char_id;
  p.head.flags = flags;
  // The field is a signed integer, so 100.0 goes in as its float bit pattern, not as the number
  // 100.
  p.head.word24 = static_cast<std::int32_t>(f32(100.0f));
  return p;
}

}  // namespace

Bytes sjis(std::string_view text) { return sjis::encode(text); }
std::string utf8(ByteView bytes) { return text::sjis_to_utf8(bytes); }

// The texts sit in a deque because growing it at the end leaves earlier strings in place, so a
// reference to one stays good while later tables are filled.
ChatBook::ChatBook(std::size_t speakers) {
  group.each([&](const char* name, auto& member) {
    using T = std::remove_cvref_t<decltype(member)>;
    const std::string_view n{name};
    if constexpr (std::is_same_v<T, ChatLines>) {
      const ChatKey* k = keyed(n);
      // With 22 speakers, a table without a key or with one line gets 22 rows, one with three
      // lines gets 66, and any other keyed table gets 3.
      const std::size_t count = !k ? speakers : k->lines == 3 ? speakers * 3 : k->lines == 1 ? speakers : 3;
      for (std::size_t i = 0; i < count; ++i) {
        if (n == "level_up") texts.push_back(fmt::format("上がった{}#", i));
        else if (n == "level_down") texts.push_back(fmt::format("下がった{}#xまだ", i));
        else if (n == "attribute_follow") texts.push_back(fmt::format("{} {}「#1」#a#b", n, i));
        else texts.push_back(fmt::format("{} {}「#1」#a", n, i));
        member.emplace_back(texts.back());
      }
    } else {
      static constexpr std::string_view kElements[] = {"無", "全", "土", "水", "火", "風", "雷", "闇"};
      for (const std::string_view e : kElements) {
        // attribute_str holds the bare element names, such as 火, and the other sets hold them with
        // the particle, such as 火の.
        texts.push_back(fmt::format("{}{}", e, n == "attribute_str" ? "" : "の"));
        member.emplace_back(texts.back());
      }
    }
  });
}

std::uint32_t RecordingAiWorld::request(const StageCommand& command, const FrameInfo&) {
  // The command is logged before it is answered, and chat requests come through here too, so one
  // list keeps both kinds in call order.
  requests.push_back(command);
  return command.kind == 16 ? ray_answer : 0;
}

ps2f::Vec4 RecordingAiWorld::wrap_near(const ps2f::Vec4& point) const {
  ps2f::Vec4 p = point;
  p.x = ps2f::add(p.x, wrap_shift_x);
  return p;
}

std::uint32_t RecordingAiWorld::chat_request(const StageCommand& command, const FrameInfo& frame) {
  return request(command, frame);
}

Bytes RecordingAiWorld::chara_name(Slot slot) const {
  const std::string name = fmt::format("N{}", slot);
  return Bytes(name.begin(), name.end());
}

std::uint32_t RecordingAiWorld::skill_flag_count(std::size_t index) const {
  // An index past the list counts as 0, so a test fills in no more than the flags it looks at.
  return index < flag_counts.size() ? flag_counts[index] : 0;
}

Tables party_tables(std::uint8_t volume) {
  TableSources s = sources();
  s.skills[1].flags = 2;
  s.skills[20].flags = 0x02 | 0x10;
  s.skills[20].sp_cost = 5;
  for (std::int32_t id = 150; id <= 155; ++id) {
    s.skills[static_cast<std::size_t>(id)].flags = 0x40000 | 0x2;
    // The cost cycles through 10, 20 and 30: skill 151 gives 10 * (1 % 3 + 1) = 20, and skill 153
    // starts again at 10.
    s.skills[static_cast<std::size_t>(id)].sp_cost = 10 * ((id - 150) % 3 + 1);
  }
  s.skills[295].flags = 0x40000 | 0x2;
  for (const std::size_t id : {178u, 179u, 180u}) {
    s.skills[id].flags = 0x10000 | 0x2;
    s.skills[id].sp_cost = 15;
  }
  std::vector<ItemRow>& items = s.items[0];
  items.resize(24);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].name = {'i', static_cast<std::uint8_t>('a' + i)};
    // No skill by default; the first eight rows are given theirs below, so rows 8 to 23 stay at
    // -1.
    items[i].skill = -1;
  }
  items[0].skill = 150;
  items[1].skill = 151;
  items[2].skill = 152;
  items[3].skill = 295;
  items[4].skill = 178;
  items[5].skill = 180;
  items[6].skill = 179;
  items[7].skill = 20;
  s.ai_params.resize(3);
  for (auto& row : s.ai_params) {
    const std::uint32_t range = f32(500.0f);
    // The row is raw bytes, so the float is written low byte first into bytes 4 to 7.
    for (std::size_t b = 0; b < 4; ++b) row[4 + b] = static_cast<std::uint8_t>(range >> (8 * b));
    row[34] = 50;
  }
  // Built once on the first call and kept for the whole run, so its strings outlive the tables
  // made from its group.
  static const ChatBook book(22);
  s.chat = book.group;
  return Tables::build(std::move(s), volume);
}

RecordingMemberWorld::RecordingMemberWorld(std::int32_t size,
                                           std::initializer_list<std::pair<std::int32_t, std::int32_t>> walls)
    : square{0, 0, size}, map(NavGrid::kCells, 0) {
  // The map's rows are cell x, its columns cell y, as the grid keeps them.
  for (std::int32_t x = 0; x < size; ++x) {
    // A cell is at x * kSide + y, so `size` must not exceed kSide or a row would run on into the
    // next x.
    for (std::int32_t y = 0; y < size; ++y) map[static_cast<std::size_t>(x) * NavGrid::kSide + static_cast<std::size_t>(y)] = 1;
  }
  // Walls are closed after the square is opened, so a wall inside it wins.
  for (const auto& [x, y] : walls) map[static_cast<std::size_t>(x) * NavGrid::kSide + static_cast<std::size_t>(y)] = 0;
}

std::uint8_t RecordingMemberWorld::route_step(RouteStep&, std::uint16_t&, const ps2f::Vec4&, const ps2f::Vec4&) {
  calls.push_back("route step");
  return 0;
}

ps2f::Vec4 RecordingMemberWorld::route_point(std::uint16_t index) const {
  // A set top bit or an index past the list gives the origin with w = 1, whereas route_node
  // answers a bad index with an empty vector.
  if ((index & 0x8000) != 0 || index >= nodes.waypoints.size()) return {0, 0, 0, ps2f::kOne};
  return nodes.waypoints[index].point;
}

ps2f::Vec4 RecordingMemberWorld::route_node(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= nodes.waypoints.size()) return {};
  return nodes.waypoints[static_cast<std::size_t>(index)].point;
}

void RecordingMemberWorld::refresh_walk_map(NavGrid& grid) {
  calls.push_back("refresh");
  nav_grid::refresh(grid, kGridRoutes, *this);
}

void RecordingMemberWorld::follow_route(Route& route, std::int16_t& dirty, const ps2f::Vec4&, const ps2f::Vec4& to) {
  calls.push_back("follow");
  // Without a script the call is still logged, but the route and its dirty mark stay as they were.
  if (scripted_routes.empty()) return;
  const std::vector<std::uint8_t>& nodes_out = scripted_routes.front();
  for (std::size_t j = 0; j < nodes_out.size(); ++j) route.set_node(static_cast<std::int16_t>(j), nodes_out[j]);
  route.count = static_cast<std::int16_t>(nodes_out.size());
  route.cursor = 0;
  route.last_node = nodes_out.empty() ? 0 : nodes_out.back();
  route.goal_point = to;
  dirty = 0;
  // `nodes_out` refers to the front entry, so the erase has to come after its last use.
  if (scripted_routes.size() > 1) scripted_routes.erase(scripted_routes.begin());
}

void RecordingMemberWorld::move(Scene& scene, const PartyAi& party_ai, Slot member) {
  const auto found = party_ai.follow_ais.find(member);
  // Only the low bit of `moving` decides whether the member moves; other bits alone leave it in
  // place.
  if (found == party_ai.follow_ais.end() || (found->second.moving & 1) == 0) return;
  const FollowAi& f = found->second;
  const std::uint32_t pace = f.running != 0 ? kRunPace : kWalkPace;
  Chara& c = scene.at(member);
  c.pos.x = ps2f::add(c.pos.x, ps2f::mul(pace, libm::sinf(f.rot.z)));
  // At heading 0 the sine is 0 and the cosine 1, so a walking member at y = 0 goes to y = -20 with
  // x unchanged. The centre then copies x and y but keeps its own height.
  c.pos.y = ps2f::sub(c.pos.y, ps2f::mul(pace, libm::cosf(f.rot.z)));
  c.center.x = c.pos.x;
  c.center.y = c.pos.y;
}

// Foes are added after the three party members, so they take the slots from 3 on, and `seen` can
// be filled only once the scene is built.
PartyWorld::PartyWorld(std::uint8_t volume, std::int16_t c1, std::int16_t c2, std::initializer_list<float> foes)
    : tables(party_tables(volume)) {
  SceneBuilder b;
  b.member(member_param(0, 0x01));
  b.member(member_param(c1, 0x02));
  b.member(member_param(c2, 0x04));
  for (const float x : foes) {
    b.foe(sample_foe(0x20));
    b.last().center.x = f32(x);
    b.last().pos.x = f32(x);
  }
  scene = b.build();
  for (Slot s = 0; s < 3; ++s) {
    scene.at(s).party_bits = 1;
    // The party stands in a row at x = 0, 100 and 200.
    scene.at(s).center.x = f32(100.0f * static_cast<float>(s));
    scene.at(s).pos.x = scene.at(s).center.x;
    MemberAi ai;
    ai.slot = s;
    ai.ai_class = s;
    ai.arrival_clock = -1;
    party_ai.member_ais.emplace(s, ai);
    party_ai.add_member(s);
  }
  party = Party{{Slot{0}, Slot{1}, Slot{2}}, {0, static_cast<std::uint32_t>(c1), static_cast<std::uint32_t>(c2)}, 3};
  for (Slot s = 3; s < scene.slot_count(); ++s) seen.push_back(s);
  // The save starts zeroed, and a zero entry would read as skill 0, so the lists of characters 0
  // to 43 are filled with 0xFFFF.
  for (std::int32_t c = 0; c < 44; ++c) set_skills(c, {});
}

PartyWorld party_of_three(std::uint8_t volume) { return PartyWorld(volume, 2, 3, {300.0f}); }

std::string said(PartyWorld& w, Slot member) {
  MemberAi& ai = w.ai(member);
  if (ai.line_ready == 0) return "";
  // Clearing the mark makes a second call return an empty string until the AI readies another
  // line.
  ai.line_ready = 0;
  return utf8(ai.line);
}

void PartyWorld::set_skills(std::int32_t character, std::initializer_list<std::int16_t> skills) {
  set_skills(character, std::span<const std::int16_t>(skills.begin(), skills.size()));
}

void PartyWorld::set_skills(std::int32_t character, std::span<const std::int16_t> skills) {
  // The lists lie in two blocks, and the second base is still counted from character 0: character
  // 17 is at 7876 + 680 = 8556, character 18 at 34432 + 720 = 35152.
  const std::size_t at = character < 18 ? 7876 + 40 * static_cast<std::size_t>(character)
                                        : 34432 + 40 * static_cast<std::size_t>(character);
  std::size_t i = 0;
  for (const std::int16_t s : skills) save.set_u16(at + 2 * i++, static_cast<std::uint16_t>(s));
  // Filling the rest with 0xFFFF wipes what a longer earlier list left behind. A list must hold at
  // most kSkills entries, since the loop above does not stop there.
  for (; i < party_ai::kSkills; ++i) save.set_u16(at + 2 * i, 0xFFFF);
}

void PartyWorld::give_item(std::int32_t character, std::size_t entry, std::uint8_t category, std::int16_t id,
                           std::uint8_t count) {
  const auto list = tovel::items::character_list(character);
  // Entries are 4 bytes each, so entry 3 is written 12 bytes into the character's list.
  tovel::items::write_slot(save, list->offset + 4 * entry,
                           tovel::items::Slot{id, static_cast<std::int8_t>(category), static_cast<std::int8_t>(count)});
}

}  // namespace tovel::battle::testkit
