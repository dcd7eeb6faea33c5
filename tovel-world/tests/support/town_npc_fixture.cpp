/*
 * Builds a small town in which walking PCs can be stepped repeatably, and writes what they do as
 * lines of text. The tables and the two models are made first, the NPC data is made from the
 * tables and the town model, and PCs are then loaded against one shared hit set, player and
 * scripted random source. Because these are shared, the order in which PCs are made and stepped
 * can change the result. Whoever moves the player has to move the camera after it, before the next
 * step.
 */
#include "town_npc_fixture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "body_fixture.h"
#include "float_bits.h"
#include "hit_fixtures.h"
#include "qrs_builder.h"
#include "tovel/data/savedata.h"

namespace tovel::world::testing {

namespace {

using test::bits;

// The count cannot change alone: the angle step in marker_xy, the marker list of the route line
// and the candidates in request_table_npcs are all written for six.
constexpr std::uint8_t kMarkers = 6;
// The floor and walls the walkers settle on and bump into.
constexpr std::int32_t kFloorBits = 0x20000002, kWallBits = 0x40000001;

// Markers stand 60 degrees apart, counted from 1 on the +x axis, and are rounded to whole units:
// marker 1 is (4300, 0) and marker 2 is (2150, 3724).
std::array<float, 2> marker_xy(std::uint8_t n) {
  const double a = (n - 1) * 3.14159265358979 / 3.0;
  return {static_cast<float>(std::round(kTownRadius * std::cos(a))),
          static_cast<float>(std::round(kTownRadius * std::sin(a)))};
}

// The first two bytes are the next and the previous marker of the ring, wrapping at the ends: n =
// 1 gives 2 and 6, n = 6 gives 1 and 5. Row 0 is no marker, so all eight of its route bytes stay
// at the end mark.
qrLandmark landmark_row(std::uint8_t n) {
  std::array<std::uint8_t, 20> b{};
  b.fill(0);
  for (std::size_t i = 0; i < 8; ++i) b[i] = chara::kRouteEnd;
  if (n != 0) {
    b[0] = static_cast<std::uint8_t>(n % kMarkers + 1);
    b[1] = static_cast<std::uint8_t>((n + kMarkers - 2) % kMarkers + 1);
  }
  b[8] = static_cast<std::uint8_t>(100 + n);
  b[12] = n;  // every landmark heads its own way onto the line
  b[16] = 1;
  b[17] = b[18] = b[19] = 0xFF;
  qrLandmark r{};
  // The 20 bytes are split over two fields: the first four go into one word, lowest byte first,
  // and the other 16 are copied in order.
  r.e4 = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  for (std::size_t i = 0; i < 16; ++i) r.e5[i] = b[4 + i];
  return r;
}

// The town's lines; the tables only borrow them.
const std::vector<std::string>& town_texts() {
  // Built once and never changed afterwards, so the borrowed strings stay valid. There are 4 + 6 x
  // 4 + 4 x 13 = 80 of them.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out{"hello", "nice day", "over here", "see you"};
    for (int s = 0; s < 6; ++s)
      for (const char* tail : {"a", "b", "c", "d"}) out.push_back(fmt::format("stall {} {}", s, tail));
    for (int t = 0; t < 4; ++t)
      for (int l = 0; l < 13; ++l) out.push_back(fmt::format("talk {} {}", t, l));
    return out;
  }();
  return texts;
}

World town_tables() {
  World w;
  // Seven, not six, because the rows below include row 0.
  w.navi_marks = {static_cast<std::int16_t>(kMarkers + 1)};
  std::vector<qrLandmark> rows;
  for (std::uint8_t n = 0; n <= kMarkers; ++n) rows.push_back(landmark_row(n));
  w.navi_landmarks = {rows};
  // Line 1: no crossings, the six markers in order.
  w.navi_lines = {{std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0, 0, 0, 6, 1, 2, 3, 4, 5, 6}}};
  // One running index hands out the texts, so these loops must keep the order and the counts of
  // town_texts; a loop changed on one side only would shift every later line or run past the end.
  const std::vector<std::string>& texts = town_texts();
  std::size_t at = 0;
  for (int l = 0; l < 4; ++l) w.rtpc_chat.push_back(OptText{texts[at++]});
  for (int s = 0; s < 6; ++s) {
    OptTexts lines;
    for (int l = 0; l < 4; ++l) lines.push_back(OptText{texts[at++]});
    w.rtpc_chat_shop.push_back(lines);
  }
  for (int t = 0; t < 4; ++t) {
    OptTexts lines;
    for (int l = 0; l < 13; ++l) lines.push_back(OptText{texts[at++]});
    w.rtpc_chat_mes.push_back(lines);
  }
  // Row 0's stalls stand at markers 3 and 5.
  w.merchan_num[0][0] = 3;
  w.merchan_num[0][1] = 5;
  return w;
}

desktop::QrsFileRef town_model() {
  test::QrsBuilder q("town");
  for (std::uint8_t n = 1; n <= kMarkers; ++n) {
    const auto [x, y] = marker_xy(n);
    const std::int32_t id = q.object(fmt::format("DMY_marker{:02}", n));
    q.chunk(0x1300, test::words({static_cast<std::uint32_t>(id), bits(x), bits(y), bits(0)}));
  }
  for (int s = 1; s <= 2; ++s) {
    // A stall lies a tenth further out than its marker, so it is just outside the ring: stall 1,
    // from marker 3 at (-2150, 3724), is at about (-2365, 4096).
    const auto [x, y] = marker_xy(s == 1 ? 3 : 5);
    const std::int32_t id = q.object(fmt::format("DMY_merchant{}", s));
    q.chunk(0x1300, test::words({static_cast<std::uint32_t>(id), bits(x * 1.1f), bits(y * 1.1f), bits(0)}));
  }
  // The markers an own Moggle of town 1 walks between, a triangle west of the ring.
  for (std::uint8_t n = 1; n <= 3; ++n) {
    const ps2f::Vec4 p = SyntheticTown::moggle_marker(n);
    const std::int32_t id = q.object(fmt::format("DMY_marker{}", 33 + n));
    q.chunk(0x1300, test::words({static_cast<std::uint32_t>(id), p.x, p.y, p.z}));
  }
  return test::parse_qrs(q, "town");
}

// Walking and running step at frames 8 and 20 of their 30, the left foot first.
QrsShare walker_model() {
  test::QrsBuilder q("pc");
  q.object("_");
  // The ids keep the order of kWalkerClips, so index 1 is the walk and index 2 the run in the loop
  // below.
  std::array<std::int32_t, kWalkerClips.size()> clips{};
  for (std::size_t i = 0; i < kWalkerClips.size(); ++i) clips[i] = q.object(kWalkerClips[i]);
  const std::int32_t left = q.object("OBJ_t0 l foot");
  const std::int32_t right = q.object("OBJ_t0 r foot");
  test::object_chunk(q, left, 0, 0);
  test::object_chunk(q, right, 0, 0);
  for (std::size_t i = 0; i < clips.size(); ++i) {
    test::AnimBuilder a(clips[i], 30);
    a.frame(0xFFFFFFFEu);  // looping
    a.frame(0);
    test::at(a, left, {-12, 0, 0});
    test::at(a, right, {12, 0, 0});
    // Only the walk and the run carry foot events. Each gets its own value: 41 and 51 for the
    // walk's left and right foot, 42 and 52 for the run's.
    if (i == 1 || i == 2) {
      a.frame(8);
      a.event(left, 1, 40 + static_cast<std::uint32_t>(i));
      a.frame(20);
      a.event(right, 2, 50 + static_cast<std::uint32_t>(i));
    }
    q.anim(a);
  }
  return test::parse_qrs(q, "pc");
}

// A grid of 0 or 1 gives the single plain square. Otherwise the span from -8192 to 8192 is cut
// into grid x grid cells of two triangles: a grid of 4 gives cells of 4096 and 32 triangles.
std::vector<hit::HitTri> town_floor(std::size_t grid) {
  if (grid <= 1) return hit::testing::floor_square(8192.0f, 0.0f, kFloorBits);
  std::vector<hit::HitTri> tris;
  const float side = 16384.0f / static_cast<float>(grid);
  for (std::size_t i = 0; i < grid; ++i)
    for (std::size_t j = 0; j < grid; ++j) {
      const float x0 = -8192.0f + side * static_cast<float>(i), y0 = -8192.0f + side * static_cast<float>(j);
      const float x1 = x0 + side, y1 = y0 + side;
      tris.push_back(hit::testing::tri({x0, y0, 0, x1, y0, 0, x1, y1, 0}, kFloorBits));
      tris.push_back(hit::testing::tri({x0, y0, 0, x1, y1, 0, x0, y1, 0}, kFloorBits));
    }
  return tris;
}

hit::HitSet town_hits(bool wall, std::size_t grid) {
  std::vector<hit::HitTri> tris = town_floor(grid);
  if (wall) {
    // Upright across the chord from marker 1 to marker 2, a quarter of the way along.
    const auto [x1, y1] = marker_xy(1);
    const auto [x2, y2] = marker_xy(2);
    const float cx = x1 + (x2 - x1) * 0.25f, cy = y1 + (y2 - y1) * 0.25f;
    // The chord's direction turned by a right angle and divided by 8. The wall's centre is
    // (3762.5, 931) and this offset is (465.5, 268.75), so it reaches 537.5 to either side and is
    // 1075 long and 400 high.
    const float dx = (y2 - y1) / 8.0f, dy = -(x2 - x1) / 8.0f;
    tris.push_back(hit::testing::tri({cx - dx, cy - dy, 0, cx + dx, cy + dy, 0, cx + dx, cy + dy, 400}, kWallBits));
    tris.push_back(hit::testing::tri({cx - dx, cy - dy, 0, cx + dx, cy + dy, 400, cx - dx, cy - dy, 400}, kWallBits));
    // The same two triangles again with the opposite winding, so the wall has a face towards both
    // sides.
    tris.push_back(hit::testing::tri({cx - dx, cy - dy, 0, cx + dx, cy + dy, 400, cx + dx, cy + dy, 0}, kWallBits));
    tris.push_back(hit::testing::tri({cx - dx, cy - dy, 0, cx - dx, cy - dy, 400, cx + dx, cy + dy, 400}, kWallBits));
  }
  return hit::testing::set_of(std::move(tris));
}

}  // namespace

ps2f::Vec4 SyntheticTown::marker(std::uint8_t n) {
  const auto [x, y] = marker_xy(n);
  return {bits(x), bits(y), bits(0), ps2f::kOne};
}

// Numbers outside 1 to 3 are clamped, so 0 gives the first place and 9 the third.
ps2f::Vec4 SyntheticTown::moggle_marker(std::uint8_t n) {
  constexpr std::array<std::array<float, 2>, 3> kPlaces{{{-2600, -400}, {-2600, 500}, {-1900, 50}}};
  const auto [x, y] = kPlaces[static_cast<std::size_t>(std::clamp<int>(n, 1, 3) - 1)];
  return {bits(x), bits(y), bits(0), ps2f::kOne};
}

// Members are initialised in the order the struct declares them, so the tables and the town file
// must stay declared before the data made from them.
SyntheticTown::SyntheticTown(bool wall, std::vector<std::uint32_t> script, std::size_t grid)
    : tables(town_tables()),
      town_file(town_model()),
      walker(walker_model()),
      data(*town::TownNpcData::make(tables, 1, 0, *town_file)),
      hits(town_hits(wall, grid)),
      random(std::move(script)),
      save(SaveData::zeroed()),
      player{0, 0, 0, ps2f::kOne} {
  data.name_lists = {{kWalkerClips.begin(), kWalkerClips.end()}};
  follow_player();
}

// Puts the eye 600 south of the player at a fixed height of 300. Nothing calls this when the
// player is assigned directly, so it has to follow each such move.
void SyntheticTown::follow_player() {
  camera.sets[0].eye = {player.x, bits(test::real(player.y) - 600.0f), bits(300.0f), ps2f::kOne};
  camera.sets[0].target = player;
}

TownNpc SyntheticTown::wanderer(std::int32_t kind, std::array<std::uint8_t, 4> candidates) {
  // The table holds words for 16 kinds in 5 towns: a kind past it gets no word, as the
  // loader reads none for it, and stands where a word of 0 puts it.
  if (static_cast<std::uint32_t>(kind) < town::TownNpcData::kKinds && data.town_index < town::TownNpcData::kTowns)
    data.placement[static_cast<std::size_t>(kind) * town::TownNpcData::kTowns + data.town_index] =
        std::uint32_t{candidates[0]} | std::uint32_t{candidates[1]} << 8 | std::uint32_t{candidates[2]} << 16 |
        std::uint32_t{candidates[3]} << 24;
  LoadedPc pc;
  pc.file = walker;
  auto made = load_walking_pc(data, WalkerSettings{}, pc, TablePlacement{kind}, player, hits, random);
  // A PC that cannot be loaded comes back as a default TownNpc, without an error.
  if (!made) return {};
  made->state = 0;
  hits.remove_body(made->body);
  return std::move(*made);
}

// Marker 1 lies on the x axis, so a distance of 300 puts the player at (4000, 0).
void SyntheticTown::player_from_marker_1(float distance) {
  player = {bits(kTownRadius - distance), 0, 0, ps2f::kOne};
  follow_player();
}

namespace {

// Printing the raw bits in hexadecimal makes a difference in the last bit of a float visible,
// which rounded decimals could hide.
std::string town_vec_text(const ps2f::Vec4& p) {
  return fmt::format("{:08x} {:08x} {:08x} {:08x}", p.x, p.y, p.z, p.w);
}

// Every line starts with frame, PC and kind; a kind without a case of its own ends there.
std::string town_request_line(int frame, std::size_t who, const NpcRequest& r) {
  std::string out = fmt::format("{:3} {:2} {}", frame, who, r.kind);
  switch (r.kind) {
    case NpcRequest::kFootstepHalf:
    case NpcRequest::kFootstep:
      out += fmt::format(" {} {} {} {} {} {:08x} {:08x} {:08x}", town_vec_text(r.left_foot),
                         town_vec_text(r.right_foot), r.event_value, r.footstep_value, town_vec_text(r.position),
                         r.ground_bits, r.facing, r.speed);
      break;
    case NpcRequest::kSpeech:
      out += fmt::format(" \"{}\"", r.line);
      break;
    case NpcRequest::kExit:
      out += fmt::format(" {} {}", town_vec_text(r.position), r.progress);
      break;
    case NpcRequest::kSpecialExit:
      out += " " + town_vec_text(r.position);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

std::vector<TownNpc> request_table_npcs(SyntheticTown& t) {
  t.data.talk_table = 2;
  std::vector<TownNpc> npcs;
  for (std::int32_t k = 0; k < 10; ++k) {
    npcs.push_back(t.wanderer(k, {static_cast<std::uint8_t>(k % 6 + 1), static_cast<std::uint8_t>((k + 2) % 6 + 1),
                                  3, 5}));
    // A number for each PC, 10 to 19, which footstep lines print and so show whose value they
    // carry.
    npcs.back().footstep_value = 10 + k;
  }
  // One talks at a stall, one fades in by command, one walks where an event sends it and
  // one is a translucent wanderer; the rest wander in from the ring.
  npcs[3].state = 5;
  // The changes from here on address PCs by index, so they rely on the loop having made all ten in
  // order of kind.
  npcs[3].talk_slot = 0;
  npcs[3].talk_phase = 0;
  npcs[7].scripted = 1;
  npcs[7].command = 3;
  npcs[8].scripted = 1;
  npcs[8].command = TownNpc::kWalkTo;
  // Halfway between markers 2 and 3, which stand at x = 2150 and x = -2150 on the same y.
  npcs[8].target = {bits(0), bits(3724.0f), 0, ps2f::kOne};
  npcs[9].variant = 1;
  return npcs;
}

std::vector<std::string> town_npc_request_table(int frames) {
  SyntheticTown t(true);
  t.player = {0, 0, 0, ps2f::kOne};
  t.follow_player();
  std::vector<TownNpc> npcs = request_table_npcs(t);
  std::vector<std::string> table;
  for (int frame = 0; frame < frames; ++frame) {
    // The player moves before the PCs step, so frame 0 already sees y = 20 and frame 29 sees y =
    // 600.
    t.player.y = bits(test::real(t.player.y) + 20.0f);
    t.follow_player();
    for (std::size_t i = 0; i < npcs.size(); ++i) {
      // Emptied before each step, so that the lines below show this frame's requests alone.
      npcs[i].requests.clear();
      npcs[i].step(t.context(), t.data);
      for (const NpcRequest& r : npcs[i].requests) table.push_back(town_request_line(frame, i, r));
      table.push_back(fmt::format("{:3} {:2} state {} {} drawn {} at {:08x} {:08x} {:08x}", frame, i, npcs[i].state,
                                  npcs[i].sub_step, npcs[i].fade.drawn, npcs[i].position.x, npcs[i].position.y,
                                  npcs[i].opacity));
    }
  }
  return table;
}

}  // namespace tovel::world::testing
