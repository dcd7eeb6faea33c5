// Upheaval casts frame by frame: each of the sixteen rows against its timeline on the
// first volume and a later one, the casts that would never end, the pillars' rings, ids
// and rise, and a golden transcript of every cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "golden_file.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/upheaval_object.h"
#include "upheaval_rig.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

bool is_pillar(const Element& e) { return e.live != 0 && e.effect_id >= 29 && e.effect_id <= 41; }

// What a cast did, frame by frame.
struct Trace {
  std::vector<int> hits, releases, pillars, puffs, bursts, flashes;
  std::vector<std::pair<int, std::uint32_t>> sounds;  // frame and code, either tag
  int object_from = -1;                               // the first frame its object stood in its slot
  std::vector<std::uint32_t> puff_rows, hit_x;
  std::vector<std::string> lines;
  int end = -1;
};

std::size_t row_of(const test::UpheavalRig& rig, const particle::Generator& g) {
  const auto& rows = rig.world.files.particle_tables.generators;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].identity == g.row.identity && g.has_row()) return i;
  return ~std::size_t{0};
}

// The cast of `row` driven as the battle does, the target walking one unit along x a
// frame; every frame is stepped, and the trace runs `after` frames past the end.
Trace trace(test::UpheavalRig& rig, std::int32_t row, int frames = 400, int after = 0) {
  Trace t;
  rig.cast_at(row);
  for (int f = 0; f <= frames; ++f) {
    rig.host.position[2] = point(float(f), 800, 0);
    rig.follow_target();
    const std::size_t generators = rig.world.particles.live.size();
    std::vector<HostRequest> seen;
    const bool was_done = rig.cast().finished != 0;
    const bool done = rig.cast_frame(f, &seen);
    for (std::size_t i = generators; i < rig.world.particles.live.size(); ++i) {
      (f == 0 ? t.bursts : t.puffs).push_back(f);
      if (f != 0) t.puff_rows.push_back(std::uint32_t(row_of(rig, rig.world.particles.live[i])));
    }
    for (const Element& e : rig.world.elements.slots)
      if (is_pillar(e) && e.age == 0) t.pillars.push_back(f);
    if (done && !was_done && t.end < 0) t.end = f;
    rig.update(&seen);
    const auto& slots = rig.world.tasks.slots;
    const effect::SpellCast& cast = rig.cast();
    if (t.object_from < 0 && cast.task_made != 0 && slots[cast.task_slot].kind == task_kind::kUpheaval)
      t.object_from = f;
    std::size_t elements = 0, tasks = 0;
    for (const Element& e : rig.world.elements.slots) elements += e.live != 0;
    for (const TaskSlot& s : rig.world.tasks.slots) tasks += s.kind != task_kind::kFree;
    // The random draws so far: the battle's count and the host generator's state.
    std::string line = fmt::format("{} {:3} e{} t{} r{}:{:04x}", row, f, elements, tasks, rig.host.battle_draws,
                                   rig.host.random_state() & 0xFFFFu);
    for (const HostRequest& r : seen) {
      if (r.tag() == 1) {
        t.hits.push_back(f);
        t.hit_x.push_back(r.words[5]);
      }
      if (r.tag() == tag::kRelease) t.releases.push_back(f);
      if (r.tag() == tag::kScreenFlash) t.flashes.push_back(f);
      if (r.tag() == tag::kSoundAt || r.tag() == tag::kSoundAtWith) t.sounds.emplace_back(f, r.words[5]);
      line += fmt::format(" {}:{:08x}", r.tag(), test::request_hash(r));
    }
    t.lines.push_back(line);
    if (t.end >= 0 && f >= t.end + after) break;
  }
  return t;
}

std::vector<int> shifted(std::vector<int> frames, int by) {
  for (int& f : frames) f += by;
  return frames;
}

TEST(UpheavalCast, EachRowFollowsItsTimelineOnTheFirstAndALaterVolume) {
  // The object starts at frame 20 and steps that frame; the cast ends on the frame after
  // its last step.
  constexpr int s = 20;
  struct Case {
    const char* name;
    std::int32_t row;
    std::vector<int> pillars, hits;
    int end;  // -1: checked apart
  } kCases[] = {
      {"rocks 1", 201, {35, 37, 39, 41}, {49}, 71},
      {"rocks 2", 202, {35, 37, 39, 41, 55, 57, 59, 61}, {49, 69}, 91},
      {"rocks 3", 203, {}, shifted({49, 69, 89}, s), s + 112},
      {"rocks 4", 204, {}, shifted({49, 69, 89, 109}, s), s + 132},
      {"ice 1", 217, {35, 37, 39, 41}, {49}, 71},
      {"ice 2", 218, {35, 37, 39, 41, 55, 57, 59, 61}, {49, 69}, 91},
      {"ice 3", 219, {}, {}, -1},
      {"ice 4", 220, {}, {}, -1},
      {"tree 1", 249, {35, 37, 39, 41}, {49}, 71},
      {"tree 2", 250, {35, 37, 39, 41, 55, 57, 59, 61}, {49, 69}, 91},
      {"tree 3", 251, {}, shifted({49, 69, 89}, s), s + 112},
      {"tree 4", 252, {}, shifted({49, 69, 89, 109}, s + 21), -1},
      {"hands 1", 281, {35, 37, 39, 41}, {49}, 71},
      {"hands 2", 282, {35, 37, 39, 41, 55, 57, 59, 61}, {49, 69}, 91},
      {"hands 3", 283, {}, shifted({80, 100, 120}, s), s + 127},
      {"hands 4", 284, {}, shifted({80, 100, 120, 140}, s), s + 147},
  };
  for (const std::uint8_t volume : {0, 2}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(fmt::format("{} on volume index {}", c.name, volume));
      test::UpheavalRig rig(volume);
      const Trace t = trace(rig, c.row);
      const std::int32_t level = c.row - (c.row - 201) / 16 * 16 - 200;
      EXPECT_EQ(rig.cast().level, std::uint32_t(level));
      EXPECT_EQ(t.bursts, (std::vector<int>{0, 0}));
      const std::size_t puff = c.row >= 281 ? 146 : c.row >= 217 && c.row <= 220 ? 145 : 144;
      EXPECT_EQ(t.puffs.front(), 20);
      EXPECT_EQ(t.puff_rows.front(), puff);
      EXPECT_EQ(t.pillars, c.pillars);
      if (c.row != 219 && c.row != 220) {
        EXPECT_EQ(t.hits, c.hits);
      }
      if (c.end >= 0) {
        EXPECT_EQ(t.end, c.end);
      }
      EXPECT_GT(t.end, 0);
      EXPECT_EQ(rig.cast().in_progress, 0u);
      // One release notice: at 35 on the first volume, at 93 or the earlier end on the others.
      const int release = volume == 0 ? 35 : std::min(93, t.end);
      EXPECT_EQ(t.releases, std::vector<int>{release});
      // Below level 3 the hit takes the cast's own aim: the followed one on the first
      // volume, the one kept from the cast's start on the others.
      if (level <= 2) {
        EXPECT_EQ(real(t.hit_x.front()), volume == 0 ? 49.0f : 0.0f);
      }
      // The object is a task of kind 7 from frame 20 on; levels 1 and 2 have none.
      EXPECT_EQ(rig.cast().task_made, level >= 3 ? 1u : 0u);
      EXPECT_EQ(t.object_from, level >= 3 ? 20 : -1);
      // Each ring hit comes with its sound in the same frame: 171 for the hands, else 56.
      const std::uint32_t hit_sound = level >= 3 && c.row >= 281 ? 171 : 56;
      for (const int h : t.hits) {
        EXPECT_TRUE(std::ranges::count(t.sounds, std::pair{h, hit_sound}) >= 1 || c.row == 219 || c.row == 220) << h;
      }
      // The shows' openings: the ice's sound and flash, the great tree's two sounds, the
      // hands' call.
      const auto sounds_at = [&](int f) {
        std::vector<std::uint32_t> codes;
        for (const auto& [frame, code] : t.sounds)
          if (frame == f) codes.push_back(code);
        return codes;
      };
      EXPECT_EQ(t.flashes, c.row == 220 ? std::vector<int>{s + 15} : std::vector<int>{});
      std::vector<std::uint32_t> opening;
      if (c.row == 220) opening = {227};
      if (c.row == 252) opening = {56, 67};
      if (c.row == 283 || c.row == 284) opening = {191};
      EXPECT_EQ(sounds_at(s), opening);
    }
  }
}

TEST(UpheavalCast, TheIceAndTheGreatTreeEndWhenTheirShowsDo) {
  struct Case {
    const char* name;
    std::int32_t row;
    std::uint8_t volume;
    std::size_t hits;
  } kCases[] = {
      {"level 4 ice, first volume: two waves' hits and the shatter's", 220, 0, 3},
      {"level 4 ice, a later volume: three waves' hits and the shatter's", 220, 2, 4},
      {"level 3 ice: the two hit frames and the shatter's", 219, 0, 3},
      {"the great tree: four ring hits", 252, 0, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::UpheavalRig rig(c.volume);
    const Trace t = trace(rig, c.row, 600, 2);
    EXPECT_EQ(t.hits.size(), c.hits);
    ASSERT_GT(t.end, 0);
    // The last hit is the show's; the cast ends within a few frames of the show's end.
    EXPECT_LT(t.hits.back(), t.end);
    const auto& slots = rig.world.tasks.slots;
    EXPECT_TRUE(std::none_of(slots.begin(), slots.end(), [](const TaskSlot& s) {
      return s.kind == task_kind::kUpheaval;
    })) << "the next task pass drops the finished object";
  }
}

TEST(UpheavalCast, CastsThatWouldNeverEndAreEnded) {
  struct Case {
    const char* name;
    std::uint32_t word;  // the row's element word
    std::int32_t row;
    bool fill_tasks;
    int end;
    std::vector<int> hits;
  } kCases[] = {
      {"no element bit", 0x00, 201, false, 71, {49}},
      {"two element bits", 0x0C, 203, false, 71, {49}},
      {"element bit 4", 0x10, 204, false, 71, {49}},
      {"element bit 6", 0x40, 202, false, 71, {49}},
      {"a level 3 rock ring with no task slot free", 0x04, 203, true, 21, {}},
      {"a level 4 hand ring with no task slot free", 0x80, 284, true, 21, {}},
  };
  for (const std::uint8_t volume : {0, 2}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(fmt::format("{} on volume index {}", c.name, volume));
      test::UpheavalRig rig(volume);
      rig.world.tasks.tables.elements[std::size_t(c.row)] = c.word;
      if (c.fill_tasks)
        for (TaskSlot& slot : rig.world.tasks.slots) slot.kind = task_kind::kPlaceholder;
      const Trace t = trace(rig, c.row, 200, 40);
      EXPECT_EQ(t.end, c.end);
      EXPECT_EQ(t.hits, c.hits);
      EXPECT_TRUE(t.pillars.empty());
      EXPECT_EQ(rig.cast().task_made, 0u);
      EXPECT_EQ(rig.cast().in_progress, 0u);
      EXPECT_EQ(t.puff_rows.front(), c.word == 0x80 ? 146u : 144u);
      // The notice once: at 35 first, else at the mended end.
      EXPECT_EQ(t.releases, std::vector<int>{volume == 0 ? 35 : c.end});
      if (!c.fill_tasks) {
        EXPECT_EQ(rig.cast().level, 0u);
      }
    }
  }
}

TEST(UpheavalCast, AMissingTargetEndsTheCastAtOnceButTheFramesGoOn) {
  struct Case {
    const char* name;
    std::uint32_t mode, caster_flag;
    std::size_t notices;
  } kCases[] = {
      {"a character's cast in mode 0", 0, 1, 1},
      {"a character's cast in mode 2", 2, 1, 1},
      {"a character's cast in mode 1", 1, 1, 0},
      {"a cast with no caster", 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::UpheavalRig rig;
    rig.host.present[2] = false;
    rig.cast_at(202, c.mode, c.caster_flag);
    std::vector<HostRequest> seen;
    std::size_t pillars = 0;
    for (int f = 0; f <= 100; ++f) {
      rig.cast_frame(f, &seen);
      if (f == 0) {
        EXPECT_EQ(rig.cast().finished, 1u);
      }
      for (const Element& e : rig.world.elements.slots) pillars += is_pillar(e) && e.age == 0;
      rig.update(&seen);
    }
    EXPECT_EQ(std::ranges::count_if(seen, [](const HostRequest& r) { return r.tag() == tag::kRelease; }),
              std::ptrdiff_t(c.notices));
    EXPECT_EQ(pillars, 8u);
    const auto is_hit = [&](const HostRequest& r) { return r.tag() == c.caster_flag && r.words[4] == 7; };
    EXPECT_EQ(std::ranges::count_if(seen, is_hit), 2);
  }
}

TEST(UpheavalCast, PillarsStandOnTheirRingsWithIdsCyclingByNumber) {
  struct Case {
    const char* name;
    std::int32_t row;
    std::vector<EffectId> ids;
  } kCases[] = {
      {"level 1 rocks: four on the near ring", 201, {30, 31, 32, 29}},
      {"level 2 ice: eight, the last four on the far ring", 218, {34, 35, 36, 33, 34, 35, 36, 33}},
      {"level 2 trees", 250, {38, 39, 40, 37, 38, 39, 40, 37}},
      {"level 2 hands: always 41", 282, {41, 41, 41, 41, 41, 41, 41, 41}},
  };
  for (const std::uint8_t volume : {0, 2}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(fmt::format("{} on volume index {}", c.name, volume));
      test::UpheavalRig rig(volume);
      rig.cast_at(c.row);
      std::vector<EffectId> ids;
      for (int f = 0; f <= 61; ++f) {
        // The target walks 10 along x a frame.
        rig.host.position[2] = point(float(10 * f), 800, 0);
        rig.follow_target();
        rig.cast_frame(f);
        for (const Element& e : rig.world.elements.slots) {
          if (!is_pillar(e) || e.age != 0) continue;
          ids.push_back(e.effect_id);
          const float cx = volume == 0 ? float(10 * f) : 0.0f;
          const float dx = real(e.anchor.x) - cx, dy = real(e.anchor.y) - 800.0f;
          const float r = ids.size() <= 4 ? 150.0f : 200.0f;
          EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), r, 0.01f) << "pillar " << ids.size();
          // The pillars' yaw is their ring angle less a quarter turn.
          const std::size_t n = ids.size() - 1;
          const float angle = float(std::int16_t(n * 0x2000)) * 3.14159265f / 32768.0f - 1.5707963f;
          EXPECT_NEAR(std::remainder(real(e.rotation.z) - angle, 6.2831853f), 0.0f, 2e-4f) << "a 16-bit turn";
          EXPECT_EQ(e.life, 80);
          EXPECT_EQ(e.fogged, 1);
        }
        rig.update();
      }
      EXPECT_EQ(ids, c.ids);
    }
  }
}

TEST(UpheavalCast, AFullElementPoolPlacesNoPillarAndTheCastGoesOn) {
  test::UpheavalRig rig;
  for (Element& e : rig.world.elements.slots) e.live = 1;
  std::vector<HostRequest> seen;
  rig.cast_at(202);
  int end = -1;
  for (int f = 0; f <= 100 && end < 0; ++f)
    if (rig.cast_frame(f, &seen)) end = f;
  EXPECT_EQ(end, 91);
  EXPECT_EQ(std::ranges::count_if(seen, [](const HostRequest& r) { return r.tag() == 1; }), 2);
  for (const Element& e : rig.world.elements.slots) EXPECT_EQ(e.effect_id, 0);
}

TEST(UpheavalPillar, RisesBouncesHoldsSinksAndFadesBitForBit) {
  test::UpheavalRig rig;
  EffectCx cx = rig.cx();
  Elements& pool = rig.world.elements;
  pool.reset_slot(cx, 0, 29);
  Element& e = pool.at(0);
  e.anchor = point(100, 200, 30);
  e.life = 80;
  // The rise table by hand: v and h after each step t.
  std::uint32_t v = 0, h = 0;
  std::size_t burst_at = 0;
  for (std::uint32_t t = 0; t < 80 && e.live != 0; ++t) {
    if (t == 0) {
      v = bits(45.0f), h = bits(-500.0f);
    } else if (t <= 13) {
      v = ps2f::sub(v, bits(1.1f)), h = ps2f::add(h, v);
    } else if (t <= 16) {
      v = ps2f::mul(bits(-0.5f), v), h = ps2f::add(h, v);
    } else if (t <= 26) {
      v = bits(-10.0f);
    } else {
      h = ps2f::add(h, v);
    }
    std::uint32_t alpha = ps2f::kOne;
    if (t < 7) alpha = ps2f::div(ps2f::from_i32(std::int32_t(t)), bits(6.0f));
    if (t >= 25) alpha = ps2f::div(ps2f::from_i32(80 - std::int32_t(t)), bits(55.0f));
    std::size_t before = 0, after = 0;
    for (const Element& x : pool.slots) before += x.live;
    pool.step(cx, 0);
    for (const Element& x : pool.slots) after += x.live;
    if (after > before) burst_at = t;
    SCOPED_TRACE(t);
    EXPECT_EQ(e.motion.x, v);
    EXPECT_EQ(e.anchor.w, h);
    EXPECT_EQ(e.position.z, ps2f::add(bits(30.0f), h));
    EXPECT_EQ(e.position.x, bits(100.0f));
    EXPECT_EQ(e.position.w, ps2f::kOne);
    EXPECT_EQ(e.alpha, alpha);
    if (t == 14) {
      EXPECT_EQ(after - before, 12u) << "six pieces and six chunks";
    }
  }
  EXPECT_EQ(burst_at, 14u);
}

TEST(UpheavalCast, EveryRowMatchesTheGoldenTranscript) {
  std::vector<std::string> lines;
  for (const std::uint8_t volume : {0, 2})
    for (const auto& [first, word] : test::kUpheavalRows)
      for (std::int32_t n = 0; n < 4; ++n) {
        test::UpheavalRig rig(volume);
        for (std::string& line : trace(rig, first + n).lines) lines.push_back(fmt::format("v{} {}", volume, line));
      }
  test::expect_golden(lines, "upheaval_casts.txt");
}

// With no effect file at all the pillars, rocks, trees, hands and ice draw nothing, yet
// every cast keeps its frames: the same elements, tasks, random draws and requests.
TEST(UpheavalCast, WithoutItsFilesEveryCastKeepsItsWholeSchedule) {
  for (const auto& [first, word] : test::kUpheavalRows)
    for (std::int32_t n = 0; n < 4; ++n) {
      SCOPED_TRACE(first + n);
      test::UpheavalRig with, without;
      test::drop_effect_files(without.world);
      ASSERT_TRUE(object_ref(with.world.files, "particle", "CMP_rock0").found);
      ASSERT_FALSE(object_ref(without.world.files, "particle", "CMP_rock0").found);
      EXPECT_EQ(trace(without, first + n).lines, trace(with, first + n).lines);
    }
}

}  // namespace
}  // namespace tovel::effect
