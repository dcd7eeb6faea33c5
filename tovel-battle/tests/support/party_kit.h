#pragma once
// Builders for the party AI's and party chat's tests: a chat group whose every line names
// its table and index, a world that records what the AI asks of it, and a party of a
// player and two members facing foes, with the save image's lists written in.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/navi.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/data/party_chat_tables.h"

namespace tovel::battle::testkit {

// Every keyed table holds `speakers` rows ("accept 7 #1 #a": its name, its index and
// the placeholders; attribute_follow adds "#b"), three per speaker where the table has three; the special lists a
// row per speaker; eight element names in each set. A few lines are overridden with
// the cut cases ("#" last, "#" before another letter) and kana.
struct ChatBook {
  std::deque<std::string> texts;
  PartyChat group;
  explicit ChatBook(std::size_t speakers);
};

// What the AI asked of the world, one line a request.
class RecordingAiWorld final : public AiWorld {
 public:
  std::uint32_t request(const StageCommand& command, const FrameInfo& frame) override;
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override;
  std::uint32_t chat_request(const StageCommand& command, const FrameInfo& frame) override;
  Bytes chara_name(Slot slot) const override;
  std::uint32_t skill_flag_count(std::size_t index) const override;

  // The answer of a ray (kind 16); -1.0 (nothing hit) unless set.
  std::uint32_t ray_answer = 0xBF800000u;
  // Added to the x of every point the world brings near.
  std::uint32_t wrap_shift_x = 0;
  std::vector<std::uint32_t> flag_counts;
  std::vector<StageCommand> requests;
};

// The members' world of a route test: a hand-made walk map in a square window, which it
// refreshes grids from; a scripted path follower that hands node routes out in turn; its
// navigation points; and the motion party motion carries out, moving a member along its
// follow record's heading by its walking or running pace. What was asked of it is
// written down, one line a call.
class RecordingMemberWorld final : public MemberWorld, public NaviHost, public NavWorld {
 public:
  static constexpr std::uint32_t kWalkPace = 0x41A00000u;  // 20.0
  static constexpr std::uint32_t kRunPace = 0x42200000u;   // 40.0

  // An open square of `size` cells from cell (0, 0), `walls` closed cells (x, y) in it.
  RecordingMemberWorld(std::int32_t size, std::initializer_list<std::pair<std::int32_t, std::int32_t>> walls);

  std::uint8_t route_step(RouteStep& out, std::uint16_t& half, const ps2f::Vec4& from, const ps2f::Vec4& to) override;
  ps2f::Vec4 route_point(std::uint16_t index) const override;
  ps2f::Vec4 route_node(std::int32_t index) const override;

  void refresh_walk_map(NavGrid& grid) override;
  void follow_route(Route& route, std::int16_t& dirty, const ps2f::Vec4& from, const ps2f::Vec4& to) override;
  ps2f::Vec4 node_point(std::uint16_t index) const override { return route_point(index); }

  NavSquare nav_square() const override { return square; }
  std::span<const std::uint8_t> walk_map() const override { return map; }

  // One frame of the member's motion from its follow record: along its heading (0 along
  // -y) by its pace while it walks; nothing without a record.
  void move(Scene& scene, const PartyAi& party_ai, Slot member);

  NavSquare square;
  std::vector<std::uint8_t> map;
  // The node routes the follower hands out in turn; the last is handed out again.
  std::vector<std::vector<std::uint8_t>> scripted_routes;
  NaviNodes nodes;
  std::vector<std::string> calls;
};

// Slots 0 (the player, character 0), 1 and 2 (members, characters `c1` and `c2`) and
// foes from slot 3 on, at the given x; every member placed to speak, with an AI record
// registered on the board.
struct PartyWorld {
  Tables tables;
  Scene scene;
  Party party;
  SaveData save = SaveData::zeroed();
  PartyAi party_ai;
  AreaInfo area;
  std::vector<Slot> seen;
  RecordingAiWorld world;

  PartyWorld(std::uint8_t volume, std::int16_t c1, std::int16_t c2, std::initializer_list<float> foes);
  AiCtx ctx(Rand& random) { return AiCtx{tables, scene, party, save, party_ai, area, seen, random, world}; }
  Chara& at(Slot s) { return scene.at(s); }
  MemberAi& ai(Slot s) { return party_ai.member_ais.at(s); }

  void set_skills(std::int32_t character, std::initializer_list<std::int16_t> skills);
  void set_skills(std::int32_t character, std::span<const std::int16_t> skills);
  void give_item(std::int32_t character, std::size_t entry, std::uint8_t category, std::int16_t id,
                 std::uint8_t count);
};

// Members of characters 2 and 3 and one foe (slot 3) at x = 300.
PartyWorld party_of_three(std::uint8_t volume = 1);
// The member's line not yet shown, as UTF-8, marked shown; empty when there is none.
std::string said(PartyWorld& w, Slot member);

// The tables PartyWorld uses: heals 150 to 155 costing 10 SP a level, cures and the
// revival, item rows of category 10 casting them, AI rows with a range of 500.0, and the
// chat group of 22 speakers.
Tables party_tables(std::uint8_t volume);

// Shift-JIS bytes of a UTF-8 text, and back.
Bytes sjis(std::string_view text);
std::string utf8(ByteView bytes);

}  // namespace tovel::battle::testkit
