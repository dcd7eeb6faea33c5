/*
 * Drives the target menu step by step through a rig that writes the skill row, the party and the
 * area's characters, then reads back the listed names, the events sent and the menu's state. A
 * step without a button enters the menu and gathers candidates; a step with the aim button uses
 * the one under the cursor. A use returns a step whose payload is handed to target_resume frame
 * after frame until the menu closes. The tests cover who is listed, the marked enemies, uses that
 * need no choice, area drains and the wait for the host.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "menu_rig.h"
#include "tovel/battle/tables.h"
#include "tovel/fieldui/menus/target.h"

namespace tovel::fieldui {
namespace {

// The same bit is stored in the save as a button mask and passed as the pressed button, so the two
// must agree.
constexpr std::uint32_t kAim = 0x20;

// The target menu opened from the skill menu (or the item menu) over skill rows made in
// code: row q's target mask, reach, area radius, cost and flags as a test sets them.
struct TargetRig {
  testing::MenuRig rig{65};
  std::shared_ptr<battle::Tables> tables;
  explicit TargetRig(MenuId parent = 4) {
    // The tables are copied before they are changed and the copy is put in the rig's state, so the
    // rows set here do not reach the tables the rig began with. Keeping the pointer lets skill()
    // edit rows that the menu already uses.
    tables = std::make_shared<battle::Tables>(*rig.state->personal.menus.tables);
    // Makes room for the highest row a test sets, 180.
    tables->skills.resize(200);
    rig.state->personal.menus.tables = tables;
    rig.list().parent = std::int16_t(parent);
    // The target menu learns what is being used from its parent's cursor, so the cursor must be on
    // the first row, where skill() and the item case put their entry.
    rig.ctrl().lists[parent].cursor_row = 0;
    rig.ctrl().lists[parent].cursor_column = 0;
    rig.save().set_u16(33806, kAim);
    rig.save().set_u16(33808, 0x40);
    // Empties all twenty skill slots, so the skill written later to the first slot is the only
    // one.
    for (std::size_t j = 0; j < 20; ++j) rig.save().set_u16(7876 + 2 * j, 0xFFFF);
  }
  // Skill q as the first of member 0's skills.
  void skill(std::int32_t q, std::uint32_t mask, float reach, float radius = 0, std::int32_t cost = 0,
             std::uint32_t flags = 0) {
    battle::SkillRow& r = tables->skills[std::size_t(q)];
    r.name = testing::text_bytes("s" + std::to_string(q));
    // The row's block holds the mask at byte 0, the reach at 4 and the radius at 8, copied as raw
    // bits.
    std::memcpy(r.block.data(), &mask, 4);
    std::memcpy(r.block.data() + 4, &reach, 4);
    std::memcpy(r.block.data() + 8, &radius, 4);
    r.sp_cost = cost;
    r.flags = flags | 1;  // listed on the skill menu's first page
    rig.save().set_u16(7876, std::uint16_t(q));
  }
  static CharaView view(std::int32_t reference, std::int32_t kind_mask, float distance = 10,
                        std::uint32_t condition = 0) {
    // The name comes from the low byte of the reference: 0x02000010 is called "t16". Names need to
    // be free of spaces for names() to read them back.
    return CharaView{.name = testing::text_bytes("t" + std::to_string(reference & 0xFF)), .condition = condition,
                     .reference = reference, .kind_mask = kind_mask, .distance = distance, .shown = 1};
  }
  void party(std::size_t slot, std::uint32_t condition) {
    rig.input.party[slot] = view(0x01000000 + std::int32_t(slot), 0x1, 0, condition);
  }
  std::optional<MenuStep> step(std::uint32_t pressed = 0) { return rig.step(target_update, pressed); }
  std::vector<std::string> names() {
    const Bytes& all = rig.ctrl().layers.texts[5];
    std::vector<std::string> out;
    // The names are laid out in cells of 16 bytes filled up with spaces, so each is cut at its
    // first space.
    for (std::size_t at = 0; at + 16 <= all.size(); at += 16) {
      std::string s(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + 16));
      out.push_back(s.substr(0, s.find(' ')));
    }
    return out;
  }
  std::vector<std::int32_t> of_kind(std::uint64_t kind) {
    std::vector<std::int32_t> out;
    for (const FieldUiEvent& e : rig.state->events)
      if (e.kind == kind) out.push_back(e.a);
    return out;
  }
};

TEST(TargetMenu, EightCandidatesAreListedWithThePartyFirst) {
  TargetRig t;
  // Mask 0x23 takes in both the party's kind 0x1 and the area's 0x20. Three members and ten others
  // make thirteen candidates, of which the three and the first five others fit into eight rows.
  t.skill(40, 0x23, 100);
  for (std::size_t s = 0; s < 3; ++s) t.party(s, 0);
  for (std::int32_t i = 0; i < 10; ++i) t.rig.input.characters.push_back(TargetRig::view(0x02000010 + i, 0x20));
  t.step();
  EXPECT_EQ(t.rig.list().item_count, 8);
  EXPECT_EQ(t.rig.list().rows_shown, 8);
  EXPECT_EQ(t.names(), (std::vector<std::string>{"t0", "t1", "t2", "t16", "t17", "t18", "t19", "t20"}));
  // The one under the cursor is the list window's record.
  EXPECT_EQ(t.of_kind(event_kind::kPartner), std::vector<std::int32_t>{0x01000000});
}

TEST(TargetMenu, WhoIsListedByTheItemOrSkill) {
  struct Case {
    const char* name;
    MenuId parent;
    std::int32_t skill;
    std::uint32_t mask;
    std::array<std::optional<std::uint32_t>, 3> party;  // each slot's condition, none empty
    std::vector<CharaView> area;
    std::vector<std::string> want;
  } kCases[] = {
      {"a kind 10 item of id 18 or more: the fit party, whatever its skill row", 5, -1, 0,
       {0u, std::nullopt, 1u}, {TargetRig::view(0x02000020, 0x20)}, {"t0"}},
      {"skill 180 looks for the fallen only, not state 5", 4, 180, 0x3, {0u, 2u, 5u}, {}, {"t1"}},
      {"a mask without the party bits lists no member", 4, 41, 0x20, {0u, 0u, std::nullopt},
       {TargetRig::view(0x02000021, 0x20), TargetRig::view(0x02000022, 0x21), TargetRig::view(0x02000023, 0x20, 500)},
       {"t33"}},
      {"a drain passes over enemies that cannot be drained", 4, 3, 0x20, {0u, std::nullopt, std::nullopt},
       {TargetRig::view(0x02000024, 0x20)}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TargetRig t(c.parent);
    // The item case has skill -1 and writes no row.
    if (c.skill >= 0) t.skill(c.skill, c.mask, 100);
    if (c.parent == 5) {
      // Every item page is of kind 10, so whichever page is open shows the item.
      t.rig.state->personal.text_set.item_pages = {10, 10, 10, 10, 10};
      for (std::size_t j = 0; j < 40; ++j) t.rig.save().set_u32(48 + 4 * j, 0x00FFFFFF);
      // One item of kind 10 and id 18, packed like the other item words: id low, kind from bit 16,
      // count from bit 24. The 39 slots after it stay blank.
      t.rig.save().set_u32(48, 18 | 10 << 16 | 1 << 24);
    }
    for (std::size_t s = 0; s < 3; ++s)
      if (c.party[s]) t.party(s, *c.party[s]);
    t.rig.input.characters = c.area;
    t.step();
    // In the mask case 0x22 is dropped because its kind also has the party bit, and 0x23 because
    // its distance of 500 is beyond the reach of 100; that leaves 0x21, which is "t33".
    EXPECT_EQ(t.names(), c.want);
  }
}

TEST(TargetMenu, MarkedTargetsAreTheFirstTwelveFitEnemies) {
  struct Case {
    const char* name;
    std::vector<CharaView> area;
    std::vector<std::int32_t> want;
  } kCases[] = {{"an empty area", {}, {}}, {"fifteen enemies", {}, {}}, {"the unfit and the others take no place", {}, {}}};
  for (std::int32_t i = 0; i < 15; ++i) {
    kCases[1].area.push_back(TargetRig::view(i, 0x20));
    kCases[2].area.push_back(TargetRig::view(100 + i, 0x40, 0, 1));
    kCases[2].area.push_back(TargetRig::view(200 + i, 0x100));
    // Kind 0x80 is taken as an enemy, like 0x20. Each one follows two that must be passed over, so
    // the twelfth is the 36th in the area: the limit counts targets taken, not characters looked
    // at.
    kCases[2].area.push_back(TargetRig::view(300 + i, 0x80));
    if (i < 12) kCases[1].want.push_back(i), kCases[2].want.push_back(300 + i);
  }
  testing::MenuRig rig(1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    rig.input.characters = c.area;
    MarkedTargets m;
    marked_targets(rig.next(), m);
    std::vector<std::int32_t> got;
    // Only the first count records are meaningful.
    for (std::size_t i = 0; i < m.count; ++i) got.push_back(m.records[i].reference);
    EXPECT_EQ(got, c.want);
  }
}

TEST(TargetMenu, AMaskForEveryoneIsUsedAtOnce) {
  TargetRig t;
  // All mask bits are set and the reach is 0, with no candidate placed, so the use cannot depend
  // on finding anyone.
  t.skill(42, 0xFFFFFFFFu, 0);
  const std::optional<MenuStep> s = t.step();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->payload[0], MenuStep::kFirstTag + 3);
  // The second payload word is the phase; 1 waits for the host, with no hold to let go first.
  EXPECT_EQ(s->payload[1], 1);
  const FieldUiEvent* use = t.rig.first_of(event_kind::kTargetSkill);
  ASSERT_NE(use, nullptr);
  // The target's reference is 0, since nobody was chosen, and the second number is the skill.
  EXPECT_EQ((std::array{use->a, use->b}), (std::array{0, 42}));
  EXPECT_TRUE(t.rig.sounds().empty());
}

TEST(TargetMenu, NoOneToAimAtWarnsAndGoesBack) {
  TargetRig t;
  t.rig.state->personal.target_warning = testing::text_bytes("nobody");
  t.skill(43, 0x20, 10);
  t.step();
  // The menu stays open on step 2 to show the warning and does not close in the same step.
  EXPECT_EQ(t.rig.ctrl().step, 2);
  const auto& line = t.rig.ctrl().box.lines[0];
  ASSERT_TRUE(line);
  EXPECT_EQ(std::string(line->begin(), line->end()), "nobody");
}

TEST(TargetMenu, AnAreaDrainGathersAtMostSixteenAndItsCostStopsTheGaugeAtZero) {
  TargetRig t;
  t.skill(3, 0x20, 100, 50, 30);
  t.party(0, 0);
  // The gauge is below the cost: 20 - 30 would be -10, and the event below must carry 0.
  t.rig.input.party[0]->gauge = 20;
  CharaView target = TargetRig::view(0x02000001, 0x20);
  target.drain_ready = 5;
  t.rig.input.characters = {target};
  // The target is also the frame's subject, so it is the one the drain is aimed at and gathered
  // around.
  t.rig.input.subject = target;
  // All twenty stand within the radius of 50, at 0 to 19, so only the limit of sixteen can leave
  // out the last four.
  for (std::int32_t i = 0; i < 20; ++i) {
    CharaView v = TargetRig::view(0x03000000 + i, 0x20);
    v.drain_ready = 1;
    v.position = {float(i), 0, 0};
    t.rig.input.area_groups[1].push_back(v);
  }
  t.rig.input.area_groups[1].push_back(target);  // the target itself is not its own neighbour
  t.step();
  std::vector<std::int32_t> want;
  for (std::int32_t i = 0; i < 16; ++i) want.push_back(0x03000000 + i);
  EXPECT_EQ(std::vector<std::int32_t>(t.rig.ctrl().target_words.area.begin(), t.rig.ctrl().target_words.area.end()),
            want);
  EXPECT_EQ(t.rig.ctrl().allow_state, 1);
  t.step(kAim);
  // The aimed target is drained first and the gathered neighbours follow in order, seventeen
  // events in all.
  std::vector<std::int32_t> drained{0x02000001};
  drained.insert(drained.end(), want.begin(), want.end());
  EXPECT_EQ(t.of_kind(event_kind::kDrainTarget), drained);
  EXPECT_EQ(t.of_kind(event_kind::kDrainGauge), std::vector<std::int32_t>{0});
  EXPECT_EQ(t.rig.ctrl().requested, 66);
  EXPECT_EQ(t.rig.ctrl().item_words.selected_item, 3u);
  // The state was 1 while the drain could be aimed and is 3 once it has been used.
  EXPECT_EQ(t.rig.ctrl().allow_state, 3);
}

TEST(TargetMenu, ASkillUseWaitsForTheHostAndClosesOnTheSixthStep) {
  for (const std::int16_t hold : {0, 1}) {
    SCOPED_TRACE(hold);
    TargetRig t;
    t.skill(44, 0x20, 100);
    t.rig.input.characters = {TargetRig::view(0x02000002, 0x20)};
    t.rig.ctrl().hold = hold;
    t.step();
    std::optional<MenuStep> s = t.step(kAim);
    ASSERT_TRUE(s);
    // A held host is let go as soon as the skill is used, before the wait; without a hold no such
    // event is sent.
    EXPECT_EQ(t.rig.count_kind(event_kind::kResume), hold ? 1u : 0u);
    EXPECT_EQ(t.of_kind(event_kind::kTargetSkill), std::vector<std::int32_t>{0x02000002});
    std::vector<std::pair<int, int>> seen;
    t.rig.input.battle_action = 3;
    // The loop ends when no step comes back; the limit of 20 keeps a wait that never finishes from
    // running on.
    for (int frame = 0; frame < 20 && s; ++frame) {
      // Frames 0 to 2 see action 3 and keep waiting; from frame 3 on it is 1, and the closing
      // count starts.
      if (frame == 3) t.rig.input.battle_action = 1;
      seen.emplace_back(s->payload[1], s->payload[2]);
      // A new frame has to be built before resuming, or the changed battle action would not be
      // seen.
      t.rig.next();
      s = target_resume(*t.rig.state, t.rig.frame, s->payload[1], s->payload[2]);
      if (seen.back().first == 0) {
        EXPECT_EQ(t.rig.count_kind(event_kind::kHold), 1u);
      }
    }
    std::vector<std::pair<int, int>> want;
    if (hold) want.emplace_back(0, 0);
    // Phase 1 is seen on every frame up to 3. That is four times without a hold, and three with
    // one, because frame 0 then went to phase 0.
    for (int i = hold ? 1 : 0; i < 4; ++i) want.emplace_back(1, 0);
    // Phase 2 counts from 1 to 6 before the closing phase 3.
    for (int v = 1; v <= 6; ++v) want.emplace_back(2, v);
    // The hold was let go on the first step, so the close has none to release.
    want.emplace_back(3, 0);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(t.rig.ctrl().requested, kNoMenu);
    EXPECT_EQ(t.rig.ctrl().hold, 0);
  }
}

}  // namespace
}  // namespace tovel::fieldui
