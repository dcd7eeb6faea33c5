/*
 * Tests the party's lookup helpers one at a time: walking a chain of linked slots, finding a
 * character's name, filling names into a chat line, judging whether the party is down, finding a
 * member's position and reading a ground cell. Each test builds small data by hand and compares
 * exact results, with the edges in the same tables as the plain cases. Two of the helpers end the
 * program on an index out of range, which death tests check by their message.
 */
#include "tovel/battle/party.h"

#include <gtest/gtest.h>

#include "battle_kit.h"

namespace tovel::battle {
namespace {

// A literal passed here ends at its first zero byte. The chat row that needs a zero inside its
// line therefore builds a std::string with an explicit length of 5.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

EntryChains chains_with(std::size_t nodes) {
  EntryChains c;
  c.nodes.resize(nodes);
  return c;
}

TEST(PartyChain, WalksFromHeadToTailAndStopsOnABrokenLink) {
  EntryChains three = chains_with(6);
  // The walk starts at head 4 and follows next to 0 and then 2. Node 2 keeps the next it was made
  // with, which ends the chain.
  three.chains[1] = {4, 2, 3};
  three.nodes[4].next = 0;
  three.nodes[0] = {4, 2};
  three.nodes[2].prev = 0;
  EntryChains loop = chains_with(3);
  loop.chains[0].head = 0;
  loop.nodes[0].next = 1;
  loop.nodes[1].next = 0;
  EntryChains outside = chains_with(2);
  outside.chains[2].head = 1;
  // There is no node 7 to read a further link from, so 7 is still listed and the walk ends there.
  outside.nodes[1].next = 7;
  struct Case {
    const char* name;
    const EntryChains* chains;
    std::size_t chain;
    std::vector<Slot> slots;
  } kCases[] = {
      {"a chain without a head is empty", &three, 0, {}},
      {"a chain of three in link order", &three, 1, {4, 0, 2}},
      {"a looping link stops after as many slots as nodes", &loop, 0, {0, 1, 0, 1}},
      {"a link past the nodes is the last slot", &outside, 2, {1, 7}},
      {"a chain number past 2 is empty", &three, 3, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(party_chain(*c.chains, c.chain), c.slots);
  }
}

TEST(CharaName, ReadsThePlayersNameFromTheSaveAndMembersFromTheTables) {
  const Tables tables = testkit::tables();
  SaveData save = SaveData::zeroed();
  auto member = [](std::int32_t index) {
    // The cast to 16 bits turns 40000 into -25536, so that row tests a negative stored index.
    Param p = testkit::sample_param(0);
    p.head.char_id = static_cast<std::int16_t>(index);
    return p;
  };
  testkit::SceneBuilder b;
  b.member(member(0)).member(member(1)).member(member(40000)).member(member(3)).foe(testkit::sample_foe(0x20));
  const Scene scene = b.build();
  struct Case {
    const char* name;
    Slot slot;
    std::string_view save_name;
    Bytes expected;
  } kCases[] = {
      {"name index 0 is the player's name", 0, "Orin", bytes("Orin")},
      {"the player with an empty name", 0, "", {}},
      {"a character row's name", 1, "Orin", bytes("p1")},
      {"name index 40000", 2, "Orin", {}},
      {"an index past the character rows", 3, "Orin", {}},
      {"a foe has no name here", 4, "Orin", {}},
      {"a slot past the scene", 5, "Orin", {}},
  };
  for (const auto& c : kCases) {
    // The save is shared by all rows, so the whole 16-byte field is written each time. The zeros
    // after the name wipe out what a longer earlier name left.
    SCOPED_TRACE(c.name);
    Bytes name(16, 0);
    std::copy(c.save_name.begin(), c.save_name.end(), name.begin());
    save.set_bytes(SaveData::kCharacterName, name);
    EXPECT_EQ(chara_name(tables, save, scene, c.slot), c.expected);
  }
}

TEST(ChatExpand, FillsTheNamesAndCutsTheLine) {
  // The rows hold views of these buffers, so they must be named locals that outlive the table.
  const Bytes ann = bytes("Ann"), bo = bytes("Bo"), cy = bytes("Cy"), dee = bytes("Dee"), pad = bytes(" ");
  const Bytes zeroed_name = {'E', 'd', 0, 'x'};
  const std::string long_line(100, 'x');
  // The length is checked between whole insertions: at 77 bytes the name still goes in and makes
  // 80, and the z after it is dropped.
  const std::string near_end = std::string(77, 'y') + "#0z";
  struct Case {
    const char* name;
    std::string line;
    std::optional<ByteView> one, a, b;
    ByteView filler;
    Bytes expected;
  } kCases[] = {
      {"each code", "#0,#1,#a,#b.", ByteView(bo), ByteView(cy), ByteView(dee), pad, bytes("Ann,Bo,Cy,Dee.")},
      {"#1 without a second name repeats the first", "#1!", std::nullopt, std::nullopt, std::nullopt, pad,
       bytes("Ann!")},
      {"#a and #b without their texts take the filler", "[#a#b]", std::nullopt, std::nullopt, std::nullopt, pad,
       bytes("[  ]")},
      {"#a with neither text nor filler copies nothing", "[#a]", std::nullopt, std::nullopt, std::nullopt, {},
       bytes("[]")},
      {"#c ends the line", "ab#cde", std::nullopt, std::nullopt, std::nullopt, pad, bytes("ab")},
      {"# as the last byte ends the line", "ab#", std::nullopt, std::nullopt, std::nullopt, pad, bytes("ab")},
      {"a zero byte ends the line", std::string("ab\0cd", 5), std::nullopt, std::nullopt, std::nullopt, pad,
       bytes("ab")},
      {"a text stops at its zero byte", "#a.", std::nullopt, ByteView(zeroed_name), std::nullopt, pad, bytes("Ed.")},
      {"a long line is cut after the byte that makes 79", long_line, std::nullopt, std::nullopt, std::nullopt, pad,
       bytes(std::string(79, 'x'))},
      {"a text that crosses 79 is completed first", near_end, std::nullopt, std::nullopt, std::nullopt, pad,
       bytes(std::string(77, 'y') + "Ann")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes line = bytes(c.line);
    EXPECT_EQ(chat_expand(line, ann, c.one, c.a, c.b, c.filler), c.expected);
  }
}

TEST(Party, AllDownCountsPresentMembersNeitherActiveNorReviving) {
  testkit::SceneBuilder b;
  for (int i = 0; i < 4; ++i) b.member(Param{});
  struct Case {
    const char* name;
    std::array<std::optional<Slot>, 3> members;
    // Indexed by scene slot, not by party position, so a member in slot 3 reads the fourth entry.
    // 0 is active and 5 reviving; neither counts as down.
    std::array<std::uint16_t, 4> states;
    // The number of downed members must equal this exactly. Two down passes with 2 and fails with
    // 3, and one down fails with 0.
    std::uint32_t count;
    bool want;
  } kCases[] = {
      {"two down and one reviving", {0, 1, 2}, {3, 3, 5, 0}, 3, false},
      {"two down and one reviving, counted two", {0, 1, 2}, {3, 3, 5, 0}, 2, true},
      {"all three down", {0, 1, 2}, {1, 2, 3, 0}, 3, true},
      {"one active", {0, 1, 2}, {1, 0, 3, 0}, 3, false},
      {"count 0, nobody present", {std::nullopt, std::nullopt, std::nullopt}, {0, 0, 0, 0}, 0, true},
      {"count 0, an active member", {3, std::nullopt, std::nullopt}, {0, 0, 0, 0}, 0, true},
      {"count 0, a downed member", {3, std::nullopt, std::nullopt}, {0, 0, 0, 4}, 0, false},
      {"a gap in the members", {0, std::nullopt, 2}, {4, 0, 4, 0}, 2, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene scene = b.build();
    for (std::size_t i = 0; i < c.states.size(); ++i) scene.at(i).state = c.states[i];
    const Party party{c.members, {}, c.count};
    EXPECT_EQ(party.all_down(scene), c.want);
  }
}

TEST(Party, AllDownStopsOnAMemberPastTheScene) {
  testkit::SceneBuilder b;
  b.member(Param{});
  const Scene scene = b.build();
  // Slot 0 exists, but the scene holds one character, so the second member's slot 4 is out of
  // range.
  const Party party{{0, 4, std::nullopt}, {}, 2};
  EXPECT_DEATH((void)party.all_down(scene), "scene slot 4");
}

TEST(Party, PositionOfAnswersTheFirstListedPosition) {
  const Party party{{}, {7, 0xFFFF, 7}, 3};
  struct Case {
    std::uint16_t id;
    std::int32_t want;
  } kCases[] = {{7, 0}, {0xFFFF, 1}, {0, -1}, {8, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(party.position_of(c.id), c.want);
  }
  // Cut to 16 bits, 0x10007 would be 7 and match at position 0. The 0 is found at position 1
  // although the count is 1, so the count does not limit the search.
  const Party wide{{}, {0x10007, 0, 0}, 1};
  EXPECT_EQ(wide.position_of(7), -1) << "ids compare as 32-bit values";
  EXPECT_EQ(wide.position_of(0), 1);
}

TEST(EntryGround, CellAttrReadsTheFirstLayerRowMajor) {
  Field field;
  // Two layers of 40 by 40 cells. Cell 1600 would hold 11200 mod 256, which is 192, where cell 0
  // holds 0, so reading the wrong layer shows.
  field.check.resize(2 * 1600);
  for (std::size_t i = 0; i < field.check.size(); ++i) field.check[i] = static_cast<std::uint8_t>(i * 7);
  const EntryGround ground(field);
  struct Case {
    std::uint32_t row, column;
    std::size_t index;
  } kCases[] = {{0, 0, 0}, {0, 39, 39}, {1, 0, 40}, {39, 39, 1599}, {12, 5, 485}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(ground.cell_attr(c.row, c.column), static_cast<std::uint8_t>(c.index * 7));
  }
  // Row 40 gives index 40 * 40 = 1600, which exists in the vector but belongs to the second layer,
  // so the limit is one layer and not the vector's size.
  EXPECT_DEATH((void)ground.cell_attr(40, 0), "attribute cell 1600 past the field's 1600 cells");
  EXPECT_DEATH((void)ground.cell_attr(0xFFFFFFFFu, 0), "past the field's 1600 cells");
}

}  // namespace
}  // namespace tovel::battle
