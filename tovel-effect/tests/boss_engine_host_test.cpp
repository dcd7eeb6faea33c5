// Brannoch's pieces on the effect engine: the host's five operations, the battle
// commands it turns into the engine's, and a piece of each record type stepped through
// scripted steps whose commands are carried out after the step, and the battle library's
// own trail, storm and sparks run to their ends.
#include "tovel/effect/boss/engine_host.h"

#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;
using test::real;

TEST(BossEngineHost, ItsFiveOperationsAnswerFromTheEffectWorld) {
  test::TaskHost h;
  // The subject stands 100 units short of the far edge, so that a point on the other side of it is
  // near once unwrapped.
  h.subject = point(23900, 0, 0);
  h.random_value = 0x1234;
  BossEffectView view(h, 2);
  EngineBossHost host(view);
  EXPECT_EQ(host.rand().next_u32(), 0x1234u);
  // The field wraps at ±24000: a point just past the far edge is the subject's neighbour.
  const ps2f::Vec4 near = host.unwrap_point(point(-23900, 5, 7));
  // Unwrapping moves the point by a whole field width to the subject's side: -23900 + 48000 =
  // 24100, which is 200 units from the subject.
  EXPECT_EQ(real(near.x), 24100.0f);
  EXPECT_EQ(real(near.z), 7.0f);
  // Wrapping goes the other way, on y as well as x: 24100 - 48000 = -23900 and -24100 + 48000 =
  // 23900. A z inside the field keeps its bits, and w comes out as one although 0 went in.
  const ps2f::Vec4 wrapped = host.wrap_point({bits(24100), bits(-24100), bits(9), 0});
  EXPECT_EQ(real(wrapped.x), -23900.0f);
  EXPECT_EQ(real(wrapped.y), 23900.0f);
  EXPECT_EQ(wrapped.z, bits(9));
  EXPECT_EQ(wrapped.w, ps2f::kOne);
  // The points are 100 apart in z, which does not count: the distance is the root of 3 * 3 + 4 *
  // 4, so 5.
  EXPECT_EQ(real(host.plane_distance(point(0, 0, 50), point(3, 4, -50))), 5.0f);
  // The command is turned into the engine's kind and gathered in the view's list, where the caller
  // finds it.
  host.push_command(battle::cmd::Cue{12});
  ASSERT_EQ(view.commands.size(), 1u);
  EXPECT_EQ(std::get<boss_command::Sound>(view.commands[0]).sound, 12u);
}

// Writes nine words into the request's bytes, lowest byte first: the kind, a position of four
// words and a rotation of four. Word 1, the float 1 or 0x3F800000, fills bytes 4 to 7 as 00, 00,
// 80, 3F.
battle::cmd::EffectStart burst_start() {
  battle::cmd::EffectStart s;
  const std::uint32_t words[] = {2, bits(1), bits(2), bits(3), ps2f::kOne, 0, 0, bits(0.5f), ps2f::kOne};
  for (std::size_t k = 0; k < std::size(words); ++k)
    for (std::size_t b = 0; b < 4; ++b) s.request[4 * k + b] = std::uint8_t(words[k] >> (8 * b));
  return s;
}

TEST(BossEngineHost, EachBattleCommandBecomesTheEnginesOwn) {
  struct Case {
    const char* name;
    battle::BattleCommand in;
    // The expected index follows the order of the variant's alternatives, so reordering them
    // changes this table too.
    std::size_t index;  // in the engine's command variant
  } kCases[] = {
      {"a cue at a point is a sound there", battle::cmd::CueAt{point(1, 2, 3), 40}, 0},
      {"a cue is a sound", battle::cmd::Cue{41}, 1},
      {"a cue with a byte is a sound with it", battle::cmd::CueByte{42, 7}, 2},
      {"an effect start is a starter", burst_start(), 3},
      {"anything else is ignored", battle::cmd::Kind0{}, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const BossEffectCommand out = effect_command(c.in);
    // Stops the case on a wrong alternative. Without it the get_if blocks below would all be
    // skipped and their checks would silently not run.
    ASSERT_EQ(out.index(), c.index);
    if (const auto* s = std::get_if<boss_command::SoundAt>(&out)) {
      EXPECT_EQ(s->point, point(1, 2, 3));
      EXPECT_EQ(s->sound, 40u);
    }
    if (const auto* s = std::get_if<boss_command::SoundWith>(&out)) {
      EXPECT_EQ(s->sound, 42u);
      EXPECT_EQ(s->option, 7);
    }
    if (const auto* s = std::get_if<boss_command::Starter>(&out)) {
      EXPECT_EQ(s->request.kind, 2u);
      EXPECT_EQ(s->request.position, point(1, 2, 3));
      EXPECT_EQ(s->request.rotation, (ps2f::Vec4{0, 0, bits(0.5f), ps2f::kOne}));
    }
  }
}

// A record that counts its frames; each scripted step pushes a sound naming its tag and
// the frame, and the storm's ends on its second frame.
struct Counted final : battle::PoolState {
  std::int32_t frames = 0;
  std::unique_ptr<battle::PoolState> clone() const override { return std::make_unique<Counted>(*this); }
  // A record of another type makes the cast give null, which counts as different.
  bool same(const battle::PoolState& o) const override {
    const auto* c = dynamic_cast<const Counted*>(&o);
    return c && c->frames == frames;
  }
  void append_words(std::vector<std::uint32_t>& out) const override { out.push_back(std::uint32_t(frames)); }
};

// The record has to be a Counted, since the cast is unchecked. The sound is ten times the tag plus
// the frame, so 12 means tag 1 on its second frame.
battle::EffectStepAnswer scripted(battle::PoolState& r, battle::BattleHost& host, std::int32_t tag, bool ends) {
  auto& c = static_cast<Counted&>(r);
  ++c.frames;
  host.push_command(battle::cmd::Cue{tag * 10 + c.frames});
  // The first value says whether the piece lives on; it is false only on frame 2 of a script that
  // ends.
  return {!(ends && c.frames == 2), std::nullopt};
}

TEST(BossEngineHost, APieceOfEachTypeStepsByItsTagAndCarriesOutItsCommands) {
  // The steps stand in tag order, 0 to 2, and a piece's tag is its type less 6. Only the middle
  // one ends.
  const battle::EffectRecordSteps steps{
      [](battle::PoolState& r, battle::BattleHost& h) { return scripted(r, h, 0, false); },
      [](battle::PoolState& r, battle::BattleHost& h) { return scripted(r, h, 1, true); },
      [](battle::PoolState& r, battle::BattleHost& h) { return scripted(r, h, 2, false); }};
  // Count and radius are kept for type 7 alone; types 6 and 8 drop what they are given and hold 0.
  struct Case {
    std::uint8_t type;
    std::int32_t count, want_count;
    std::uint32_t want_radius;
    std::vector<bool> alive;
    std::vector<std::uint32_t> sounds;
  } kCases[] = {
      {6, 5, 0, 0, {true, true}, {1, 2}},
      {7, 16, 16, bits(200), {true, false}, {11, 12}},
      {8, -3, 0, 0, {true, true}, {21, 22}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.type));
    test::TaskRig rig;
    auto piece = BrannochPiece::make(c.type, bits(200), c.count, battle::PoolBox(std::make_unique<Counted>()));
    ASSERT_TRUE(piece.has_value());
    EXPECT_EQ(piece->tag, c.type - 6);
    EXPECT_EQ(piece->count, c.want_count);
    EXPECT_EQ(piece->radius, c.want_radius);
    std::vector<bool> alive;
    for (int f = 0; f < 2; ++f) {
      EffectCx cx = rig.cx();
      // Type 7 answers false on its second frame, yet sound 12 is still expected: the commands of
      // a piece's last step are carried out too.
      alive.push_back(piece->step(rig.world.elements, cx, steps));
    }
    EXPECT_EQ(alive, c.alive);
    std::vector<std::uint32_t> sounds;
    for (const auto& r : rig.host.requests)
      if (r.tag() == tag::kSound) sounds.push_back(r.words[1]);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(rig.world.requests.size(), 2u);  // handed to the host and kept
  }
  // Type 5 lies just below the range of 6 to 8, so no piece is made.
  EXPECT_FALSE(BrannochPiece::make(5, 0, 1, {}).has_value());
}

// With no step functions given, the piece reports itself alive, its frame count stays 0 and no
// request goes out.
TEST(BossEngineHost, AnAbsentStepKeepsThePieceAsItIs) {
  test::TaskRig rig;
  auto piece = BrannochPiece::make(8, 0, 4, battle::PoolBox(std::make_unique<Counted>()));
  ASSERT_TRUE(piece.has_value());
  EffectCx cx = rig.cx();
  EXPECT_TRUE(piece->step(rig.world.elements, cx, {}));
  EXPECT_EQ(static_cast<const Counted*>(piece->record.get())->frames, 0);
  EXPECT_TRUE(rig.host.requests.empty());
}

TEST(BossEngineHost, BrannochsOwnTrailStormAndSparksRunThroughTheEngineToTheirEnds) {
  for (const std::uint8_t type : {std::uint8_t{6}, std::uint8_t{7}, std::uint8_t{8}}) {
    SCOPED_TRACE(int(type));
    test::TaskRig rig;
    EffectCx made = rig.cx();
    BossEffectView view(made.host, made.files.volume);
    // The make functions need a battle host as the steps do, so one is set up over the effect
    // context before there is a piece.
    EngineBossHost host(view);
    namespace eff = battle::brannoch::eff;
    // The step is chosen by the type and works on the record, so each type must be paired with its
    // own kind of record.
    battle::PoolBox record =
        type == 6   ? battle::PoolBox(std::make_unique<eff::Trail>(
                        eff::make_trail(host, point(0, -1000, 3000), point(0, 0, 0), 9, bits(500), bits(50))))
        : type == 7 ? battle::PoolBox(std::make_unique<eff::BoltStorm>(eff::make_rings(host, point(0, 0, 0), bits(200), 4)))
                    : battle::PoolBox(std::make_unique<eff::SparkField>(eff::make_sparks(host, point(0, 0, 0), 4)));
    auto piece = BrannochPiece::make(type, bits(200), 4, std::move(record));
    ASSERT_TRUE(piece.has_value());
    int frames = 0;
    // Runs until a step answers false. The limit keeps a piece that never ends from hanging the
    // test: it leaves the loop at 500 and fails the check below. The step that ends the piece is
    // counted as well.
    for (bool on = true; on && frames < 500; ++frames) {
      EffectCx cx = rig.cx();
      on = piece->step(rig.world.elements, cx, battle::brannoch::eff::record_steps());
    }
    EXPECT_LT(frames, 500);
    std::size_t sounds = 0;
    // Counts plain sounds and sounds with an option byte, not sounds at a point. Each of the three
    // pieces must make at least one.
    for (const auto& r : rig.host.requests) sounds += r.tag() == tag::kSound || r.tag() == tag::kSoundWith ? 1 : 0;
    EXPECT_GT(sounds, 0u);
  }
}

}  // namespace
}  // namespace tovel::effect::boss
