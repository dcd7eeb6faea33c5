// Spell effects: the systems by spell id, the element helpers, and the tornado class's
// timeline traced frame by frame as host requests on the first and later volumes.
#include "tovel/effect/spell.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "particle_fixture.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Characters 1 (the caster) and 2 (the target) stand ahead of the camera.
class SpellHost : public test::ScriptedHost {
 public:
  // chara_position and chara_flag share this map, so an id without an entry, such as 9 in the
  // tests below, is an invalid target whose position reads as the origin.
  std::map<std::uint32_t, ps2f::Vec4> at{{1, point(0, 300, 0)}, {2, point(0, 800, 0)}};
  std::uint32_t state = 0;
  ps2f::Vec4 chara_position(std::uint32_t c) override { return at.contains(c) ? at[c] : point(0, 0, 0); }
  bool chara_flag(std::uint32_t c) override { return at.contains(c); }
  std::uint32_t chara_flags(std::uint32_t) override { return 0x55; }
  std::uint32_t chara_state(std::uint32_t) override { return state; }
  ps2f::Vec4 subject_position() override { return point(0, 0, 0); }
  // The map runs from -24000 to 24000 on both axes and is 48000 wide, the span by which positions
  // are wrapped about the subject at the origin.
  ps2f::Vec4 bounds() override { return {bits(-24000), bits(-24000), bits(24000), bits(24000)}; }
};

struct SpellRig {
  test::ParticleRig rig{16};
  SpellHost host;
  explicit SpellRig(std::uint8_t volume = 0) {
    host.set_view(test::forward_view());
    rig.world.files.volume = volume;
    auto& t = rig.world.tasks.tables;
    t.elements.assign(300, 0);
    t.elements[197] = t.elements[199] = 0x4;  // bit 2
    t.elements[198] = 0x0C;                   // two bits: no element
    // Four different codes let a trace show which entry a cast picked: level 1 sends 501 and level
    // 3 sends 503. Level 0 also falls on the first, 501.
    t.tornado_sounds = {501, 502, 503, 504};
  }
  Effects& w() { return rig.world; }
  SpellCast& cast() { return w().tasks.spells.back(); }
  // The frames of a cast as the battle drives them: each frame's requests, in order.
  std::map<int, std::vector<HostRequest>> run(int last) {
    std::map<int, std::vector<HostRequest>> out;
    // The last frame is included. Frames without requests are left out of the map, so an equal
    // trace also means that nothing was sent on the others, and at() on a silent frame throws.
    for (int f = 0; f <= last; ++f) {
      cast().frame = std::uint32_t(f);
      // The flag is set anew for each frame, so a zero after the run shows that the last
      // start_spell cleared it.
      cast().in_progress = 1;
      w().requests.clear();
      EXPECT_TRUE(w().start_spell(host, 7));
      if (!w().requests.empty()) out[f] = w().requests;
    }
    return out;
  }
};

// The two pulse requests differ in what they strike: this one names the target, character 2, while
// hit_d carries a point and a flag word. Tests tell a valid target from a struck or missing one by
// which of them appears.
HostRequest hit_c(std::uint32_t spell) { return {{tag::kHitC, 1, 1, 1, 2, 7, spell}}; }
HostRequest hit_d(const ps2f::Vec4& aim, std::uint32_t flags, std::uint32_t spell) {
  return {{tag::kHitD, 1, 1, aim.x, aim.y, aim.z, aim.w, flags, spell}};
}
HostRequest sound_at(const ps2f::Vec4& aim, std::uint32_t code) {
  return {{tag::kSoundAt, aim.x, aim.y, aim.z, aim.w, code}};
}
const HostRequest kRelease{{tag::kRelease, 1}};
const HostRequest kSignal{{tag::kSignal, 20}};
const HostRequest kScreen{{tag::kScreen, 0, 2, 20, 2}};

TEST(Spell, EachIdHasItsSystem) {
  // Ids 180 to 300: '.' none, else the class.
  const std::string expected =
      ".............0000111"
      "13333444411112222333"
      "34444000011112222444"
      "41111222233334444000"
      "01111222244440000222"
      "233334444444444....."
      ".";
  // The character at index id - 180 is the class, so 197 reads index 17, a 1, and 205 reads index
  // 25, a 4. The string holds 121 characters, one for each id up to 300.
  for (int id = 180; id <= 300; ++id) {
    const char c = expected[std::size_t(id - 180)];
    EXPECT_EQ(spell::system_of(id), c == '.' ? spell::kNone : std::uint8_t(c - '0')) << id;
  }
  EXPECT_EQ(spell::system_of(-1), spell::kNone);
}

TEST(Spell, TheElementAuraAndFlashTakeTheElementsRowsAndTexture) {
  struct Case {
    std::uint32_t word;
    std::int64_t first, second;  // -1: no aura
    std::int16_t texture;
  } cases[] = {{0x04, 136, 140, 114}, {0x08, 130, 137, 110}, {0x10, 131, 139, 8}, {0x20, 133, 138, 112},
               {0x40, 132, 140, 11},  {0x80, 134, 141, 1},   {0x03, -1, -1, 1},   {0x0C, -1, -1, 1},
               {0x104, 136, 140, 114}};
  // Only bits 2 to 7 count as elements: 0x03 has none of them, 0x0C has two and gets no aura, and
  // 0x104 acts like 0x04 because bit 8 is ignored. Texture 1 is the plain flash but also that of
  // 0x80, so the aura is what separates those cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    SpellRig s;
    EffectCx cx = s.w().context(s.host);
    auto& added = s.w().particles.added;
    EXPECT_EQ(spell::element_aura(cx, 2, c.word), c.first >= 0);
    if (c.first >= 0) {
      ASSERT_EQ(added.size(), 2u);
      EXPECT_EQ(added[0].row.reference, std::uint64_t(c.first));
      EXPECT_EQ(added[1].row.reference, std::uint64_t(c.second));
      EXPECT_EQ(added[0].position_offset, (ps2f::Vec4{0, 0, bits(20), 0}));
      EXPECT_NE(added[1].position_offset.z, bits(20));  // the row's own
      for (const auto& g : added) EXPECT_EQ(g.position_link, (EffectLink{link::kChara, 0xFFFF, 2, 0}));
    } else {
      EXPECT_TRUE(added.empty());
    }
    // The aura's entries are dropped so that the flash stands alone at index 0, whether or not the
    // word had an aura.
    added.clear();
    spell::element_flash(cx, point(10, 20, 5), {bits(1), 0, 0, bits(1)}, c.word);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].row.reference, 196u);
    EXPECT_EQ(added[0].texture_override, c.texture);
    // The offset moves x from 10 to 11, and the flash is lifted by 40, taking z from 5 to 45.
    EXPECT_EQ(added[0].position, point(11, 20, 45));
  }
}

TEST(Spell, TheFlashIsWrappedAboutTheSubject) {
  SpellRig s;
  EffectCx cx = s.w().context(s.host);
  // 30000 along x lies 18000 the other way round a 48000-wide map.
  spell::element_flash(cx, point(30000, 0, 0), {0, 0, 0, bits(1)}, 4);
  EXPECT_EQ(s.w().particles.added.at(0).position, point(-18000, 0, 40));
}

TEST(Spell, ATornadoOfLevelOneRunsItsTimelineOnEachVolume) {
  for (const std::uint8_t volume : {0, 1}) {
    SCOPED_TRACE(volume);
    SpellRig s(volume);
    s.w().start_spell_2(s.host, 7, 197, 0, 1, 1, 1, 2);
    const ps2f::Vec4 aim = s.host.at[2];
    // The sound on frame 30 is still expected at the target, so a cast that sent it from this
    // overwritten aim would fail.
    if (volume != 0) s.cast().aim = point(5, 5, 5);  // later volumes keep the first aim
    std::map<int, std::vector<HostRequest>> expected;
    expected[30] = {sound_at(aim, 501)};
    // Volume 0 frees the caster with the sound on frame 30. A later volume holds it until 76, the
    // frame after the last pulse.
    if (volume == 0) expected[30].push_back(kRelease);
    for (int f = 35; f <= 75; f += 5) expected[f] = {hit_c(197)};
    // This has to follow the loop, which assigns the whole entry for frame 40. The signal and the
    // screen request then stand behind that frame's pulse, the order the cast sends them in.
    expected[40].insert(expected[40].end(), {kSignal, kScreen});
    if (volume != 0) expected[76] = {kRelease};
    const auto trace = s.run(80);
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(s.cast().level, 1u);
    EXPECT_EQ(s.cast().finished, 1u);
    EXPECT_EQ(s.cast().in_progress, 0u);
    // Aura on frame 0, the element flash on frame 20.
    const auto& added = s.w().particles.added;
    // The aura adds two entries and the flash one, so the flash is the third.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].row.reference, 136u);
    EXPECT_EQ(added[2].row.reference, 196u);
    EXPECT_EQ(added[2].texture_override, 114);
  }
}

TEST(Spell, ALevelThreeTornadoRunsItsTaskAndFinishesTheFrameAfterTheTaskIsDone) {
  SpellRig s;
  s.w().start_spell_2(s.host, 7, 199, 2, 1, 1, 1, 2);
  // Every start entry at frame 0: the flash then, pulses from 5 to 45, the task done at 46.
  std::map<int, std::vector<std::uint32_t>> tags;
  // Each frame runs the cast first and then the world, and the requests of both are gathered
  // together. The task done in the update of frame 46 is therefore noticed by start_spell only on
  // 47, where the release falls and the loop stops.
  for (int f = 0; f <= 50 && s.cast().finished == 0; ++f) {
    s.cast().frame = std::uint32_t(f);
    s.w().requests.clear();
    EXPECT_TRUE(s.w().start_spell(s.host, 7));
    s.w().update(s.host);
    for (const HostRequest& r : s.w().requests) tags[f].push_back(r.tag());
  }
  EXPECT_EQ(s.cast().level, 3u);
  EXPECT_EQ(s.cast().finished, 1u);
  EXPECT_EQ(s.cast().in_progress, 0u);
  std::map<int, std::vector<std::uint32_t>> want;
  want[0] = {tag::kSoundAt};
  for (int f = 5; f <= 45; f += 5) want[f] = {tag::kHitC};
  want[10].insert(want[10].end(), {tag::kSignal, tag::kScreen});
  want[47] = {tag::kRelease};
  EXPECT_EQ(tags, want);
}

TEST(Spell, ALevelThreeTornadoWhoseTaskFindsNoSlotKeepsTheLowerLevelsTimeline) {
  SpellRig s;
  // With each slot taken, the task cannot be placed. The cast then falls back to the timeline with
  // its sound at 30 and pulses from 35 to 75, but keeps its own level's sound, 503.
  for (TaskSlot& slot : s.w().tasks.slots) slot.kind = task_kind::kPlaceholder;
  s.w().start_spell_2(s.host, 7, 199, 0, 1, 1, 1, 2);
  const auto trace = s.run(80);
  EXPECT_EQ(s.cast().task_made, 0u);
  EXPECT_EQ(s.cast().finished, 1u);
  EXPECT_EQ(trace.at(30).at(0), sound_at(s.host.at[2], 503));
  for (int f = 35; f <= 75; f += 5) EXPECT_EQ(trace.at(f).at(0), hit_c(199)) << f;
}

TEST(Spell, ATaskThatRunsHoldsTheTimelineUntilItIsDone) {
  SpellRig s;
  s.w().start_spell_2(s.host, 7, 199, 0, 1, 1, 1, 2);
  // A tornado's task, still running, stands in its slot.
  KindStarts kinds = kind_starts();
  kinds["tornado::add_task"] = [](Elements*, EffectCx& cx, const KindCall&) {
    return cx.tasks.insert(task_kind::kTornado, std::make_unique<ElementDraw>());
  };
  // The world holds only the address of this local map, so it has to outlive the last start_spell
  // below.
  s.w().tasks.kinds = &kinds;
  auto trace = s.run(75);
  // While the task runs, the cast sends nothing of its own: neither the sound at 30 nor a pulse up
  // to 75 appears.
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(s.cast().finished, 0u);
  ASSERT_EQ(s.cast().task_made, 1u);
  auto& slot = s.w().tasks.slots[s.cast().task_slot];
  std::get<std::unique_ptr<ElementDraw>>(slot.task)->header.finished = 1;
  s.w().requests.clear();
  // The frame is still 75 from the run, so what ends the cast here is the finished task and not
  // the passing of time. The cast also lets go of the task, and task_made returns to 0.
  EXPECT_TRUE(s.w().start_spell(s.host, 7));
  EXPECT_EQ(s.w().requests, std::vector<HostRequest>{kRelease});
  EXPECT_EQ(s.cast().finished, 1u);
  EXPECT_EQ(s.cast().task_made, 0u);
}

TEST(Spell, ACastWithNoValidTargetFinishesAtOnceAndPulsesAtTheAim) {
  SpellRig s;
  s.w().start_spell_2(s.host, 7, 197, 0, 1, 1, 1, 9);
  const auto trace = s.run(80);
  EXPECT_EQ(trace.at(0), std::vector<HostRequest>{kRelease});
  // Character 9 has no entry in the host, so the pulses fall on the origin with zero flags. They
  // go on after the release at frame 0, and the level is still worked out from the row.
  const ps2f::Vec4 aim{0, 0, 0, bits(1)};
  for (int f = 35; f <= 75; f += 5) EXPECT_EQ(trace.at(f).at(0), hit_d(aim, 0, 197)) << f;
  EXPECT_EQ(s.cast().level, 1u);
  EXPECT_TRUE(s.w().particles.added.size() == 1u);  // the flash only, no aura
}

TEST(Spell, ACasterIsReleasedOnceOnLaterVolumes) {
  struct Case {
    const char* name;
    std::uint32_t target;
    int release_frame;
  } cases[] = {{"a valid target: at the end", 2, 76}, {"no target: at the start only", 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpellRig s(2);
    // Both the frame and the number of releases are checked. A missing target frees the caster at
    // 0, and the end of the timeline at 76 must not free it again.
    s.w().start_spell_2(s.host, 7, 197, 0, 1, 1, 1, c.target);
    int releases = 0;
    for (const auto& [frame, requests] : s.run(90))
      for (const HostRequest& r : requests)
        if (r.tag() == tag::kRelease) {
          ++releases;
          EXPECT_EQ(frame, c.release_frame);
        }
    EXPECT_EQ(releases, 1);
  }
}

TEST(Spell, AStruckTargetGetsPulsesAtTheAim) {
  SpellRig s;
  s.w().start_spell_2(s.host, 7, 197, 0, 1, 1, 1, 2);
  // The state changes after the cast has begun, so it is read while the frames run. The pulse at
  // 35 then goes to the aim with the target's flags, 0x55, in place of a hit that names the
  // target.
  s.host.state = 0x10001;
  const auto trace = s.run(35);
  EXPECT_EQ(trace.at(35), std::vector<HostRequest>{hit_d(s.host.at[2], 0x55, 197)});
}

TEST(Spell, TwoElementBitsGiveNoLevelNoAuraAndThePlainFlash) {
  SpellRig s;
  s.w().start_spell_2(s.host, 7, 198, 0, 1, 1, 1, 2);
  const auto trace = s.run(30);
  EXPECT_EQ(s.cast().level, 0u);
  ASSERT_EQ(s.w().particles.added.size(), 1u);
  EXPECT_EQ(s.w().particles.added[0].texture_override, 1);
  EXPECT_EQ(trace.at(30).at(0), sound_at(s.host.at[2], 501));
}

TEST(Spell, OnlyCastersInModeZeroOrTwoAreReleased) {
  for (const std::uint32_t mode : {0u, 1u, 2u, 3u}) {
    for (const std::uint32_t flag : {0u, 1u}) {
      SpellRig s;
      EffectCx cx = s.w().context(s.host);
      SpellCast c;
      c.caster = 1;
      c.caster_flag = flag;
      c.release_mode = mode;
      spell::release_caster(c, cx);
      // release_caster is called directly on a bare cast. Of the eight pairs of mode and flag,
      // only modes 0 and 2 with the flag set send the one request.
      EXPECT_EQ(s.w().requests.size(), flag == 1 && (mode == 0 || mode == 2) ? 1u : 0u) << mode << flag;
    }
  }
}

TEST(Spell, AWorldTakesTheTornadoSoundsFromItsGroup) {
  struct Case {
    std::vector<std::int32_t> listed;
    std::array<std::int32_t, 4> kept;
  } cases[] = {{{7, 8, 9, 10, 11}, {7, 8, 9, 10}}, {{7, 8}, {7, 8, 0, 0}}, {{}, {0, 0, 0, 0}}};
  // A list of five is cut to its first four codes, and a shorter or empty one is filled up with
  // zeros, so a level's lookup finds four entries whatever the group holds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed.size());
    test::ParticleRig rig(16, false, [&c](Effect& g) { g.tornado_se = c.listed; });
    EXPECT_EQ(rig.world.tasks.tables.tornado_sounds, c.kept);
  }
}

TEST(Spell, TablesTakeTheGroupsFirstEntriesAndPadWithZero) {
  Effect g;
  g.tornade_start1 = {1, 2, 3, 4, 5};
  g.tornade_sndcodeb = {-6};
  g.force_ring2 = {1.0f, 2.0f};
  g.exec_ring = {0.5f, 0.25f, 0.125f, 2.0f, 4.0f};
  g.circle_fade = {9, 8, 7, 6};
  g.wave2 = std::vector<float>(9, 3.0f);
  g.wave2_turn = {std::int16_t(-2), 5, 7};
  g.wave3_turn = {4};
  g.summons_wave = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  g.draw_kinds = {4, 8};
  g.draw_subst = {"OBJ_a", "OBJ_b", "OBJ_c", "OBJ_d", "OBJ_e"};
  g.draw_suffix = {"r", "g"};
  const std::vector<qrSkillParam> skills(3);
  const SpellTables t = SpellTables::make(g, skills);
  EXPECT_EQ(t.elements, (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(t.tornado_starts[0], (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(t.tornado_starts[1], (std::array<std::int32_t, 4>{}));
  EXPECT_EQ(t.tornado_starts[5], (std::array<std::int32_t, 4>{-6, 0, 0, 0}));
  EXPECT_EQ(t.force_ring2, (std::array<std::uint32_t, 8>{bits(1.0f), bits(2.0f), 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.exec_ring, (std::array<std::uint32_t, 4>{bits(0.5f), bits(0.25f), bits(0.125f), bits(2.0f)}));
  EXPECT_EQ(t.force_ring, (std::array<std::uint32_t, 4>{}));
  EXPECT_EQ(t.circle_fade, (std::array<std::int32_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(t.wave2[7], bits(3.0f));
  // Two signed 16-bit turns share one word, the first in the low half: -2 becomes 0xFFFE and 5
  // goes above it, giving 0x0005FFFE. The third value, 7, is dropped. A lone turn leaves the upper
  // half zero, as wave3_turn shows.
  EXPECT_EQ(t.wave2_turn, 0x0005FFFEu);
  EXPECT_EQ(t.wave3_turn, 4u);
  EXPECT_EQ(t.wave3, (std::array<std::uint32_t, 10>{}));
  // Each row of three floats fills x, y and z as raw bits, and w is left zero.
  EXPECT_EQ(t.summons_wave[2], (ps2f::Vec4{bits(7), bits(8), bits(9), 0}));
  EXPECT_EQ(t.draw_kinds, (std::array<std::int32_t, 6>{4, 8, 0, 0, 0, 0}));
  EXPECT_EQ(t.draw_subst, (std::vector<std::string>{"OBJ_a", "OBJ_b", "OBJ_c", "OBJ_d"}));
  EXPECT_EQ(t.draw_suffix, (std::vector<std::string>{"r", "g"}));
  // Short name sets are filled with empty names.
  g.draw_subst = {"OBJ_a"};
  EXPECT_EQ(SpellTables::make(g, {}).draw_subst, (std::vector<std::string>{"OBJ_a", "", "", ""}));
}

// A spell's element word is its skill row's flags with the element bits cut to the highest
// set one; the other bits, those above bit 7 among them, stay as they are.
TEST(Spell, EachSkillRowsElementIsItsHighestElementBit) {
  struct Case {
    const char* name;
    std::uint32_t flags, word;
  } cases[] = {
      {"no element", 0x00000002, 0x00000002},
      {"earth alone", 0x00000006, 0x00000006},
      {"darkness alone", 0x00000081, 0x00000081},
      {"water and fire: fire", 0x00000019, 0x00000011},
      {"every element: darkness", 0x000100FE, 0x00010082},
      {"bits above 7 are no element", 0x00000F02, 0x00000F02},
      {"bit 8 beside wood", 0x00000120, 0x00000120},
  };
  std::vector<qrSkillParam> skills;
  // Rows are added in the order of the cases, because a row's index is the spell id its word is
  // looked up by.
  for (const Case& c : cases) skills.push_back(qrSkillParam{.flags = c.flags});
  const SpellTables t = SpellTables::make(Effect{}, skills);
  ASSERT_EQ(t.elements.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // For water and fire, 0x19 is 0x10, 0x08 and 0x01. The lower element bit 0x08 goes, while 0x01
    // lies outside the element bits and stays, which leaves 0x11.
    EXPECT_EQ(t.elements[i], cases[i].word);
  }
}

TEST(Spell, SpellsOutsideTheSystemsAreNotHandled) {
  struct Case {
    std::int32_t spell;
    bool handled;
    std::size_t requests;  // the summons open with a sound at the target, a fall frees its caster
  } cases[] = {{192, false, 0}, {295, false, 0}, {205, true, 1}, {193, true, 1}, {213, true, 0}, {201, true, 0}};
  // Ids 192 and 295 belong to no system, so start_spell returns false and sends nothing. The
  // handled ones cover classes 4, 0, 2 and 3 in turn. Requests are not cleared between the two
  // calls, so the count takes in both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spell);
    SpellRig s;
    s.w().start_spell_2(s.host, 7, c.spell, 0, 1, 1, 1, 2);
    EXPECT_EQ(s.w().start_spell(s.host, 7), c.handled);
    EXPECT_EQ(s.w().requests.size(), c.requests);
  }
}

}  // namespace
}  // namespace tovel::effect
