// Every level 3 and 4 summon row cast on the first and the third volume, frame by frame
// until the cast ends: the frames where its requests or its tasks change, kept as a
// golden transcript, and the laws every trace keeps.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "golden_file.h"
#include "summoned_rig.h"
#include "tovel/effect/summoned.h"

namespace tovel::effect::summoned {
namespace {

constexpr std::int32_t kRows[] = {207, 208, 223, 224, 239, 240, 255, 256, 271, 272, 287, 288, 293, 294};

std::string request_word(const HostRequest& q) {
  switch (q.tag()) {
    case tag::kSoundAt: return fmt::format("s{}", q.words[5]);
    case tag::kSoundAtWith: return fmt::format("s{}/{}", q.words[5], q.words[6]);
    case tag::kHitB: return "HIT";
    default: return fmt::format("t{}", q.tag());
  }
}

struct Trace {
  std::vector<std::string> lines;
  std::size_t hits = 0;
  std::uint32_t level = 0, last_frame = 0;
  bool finished = false, body_made = false;
};

Trace trace(std::uint8_t volume, std::int32_t row) {
  BodyRig s(volume);
  auto& counts = s.w().tasks.systems.summoned;
  counts.fire = {1, 2, 3, 5};
  counts.water = {1, 2, 2, 6};
  counts.soil = {1, 2, 4, 6};
  counts.thunder_rings = counts.tree_rings = counts.goblin_rings = {1, 1, 2, 3};
  s.cast_at(row);
  Trace t;
  std::size_t seen = 0;
  std::string last_tasks;
  for (std::uint32_t f = 0; f <= 900 && s.cast().finished == 0; ++f) {
    s.run(int(f), int(f));
    std::string requests;
    for (; seen < s.w().requests.size(); ++seen) {
      const HostRequest& q = s.w().requests[seen];
      if (q.tag() == tag::kHitB) ++t.hits;
      requests += " " + request_word(q);
    }
    std::map<std::int64_t, int> kinds;
    for (const TaskSlot& slot : s.w().tasks.slots)
      if (slot.kind >= 0) ++kinds[slot.kind];
    std::string tasks;
    for (const auto& [kind, n] : kinds) tasks += fmt::format(" k{}:{}", kind, n);
    if (kinds.contains(task_kind::kSummonedBody)) t.body_made = true;
    if (requests.empty() && tasks == last_tasks) continue;
    last_tasks = tasks;
    t.lines.push_back(fmt::format("v{} {} {:3} L{} |{} |{}", volume, row, f, s.cast().level, requests, tasks));
  }
  t.level = s.cast().level;
  t.last_frame = s.cast().frame;
  t.finished = s.cast().finished != 0;
  return t;
}

TEST(SummonedTraces, EveryRowOnBothVolumeClassesMatchesTheGoldenTranscript) {
  std::vector<std::string> lines;
  for (const std::uint8_t volume : {0, 2})
    for (const std::int32_t row : kRows) {
      SCOPED_TRACE(testing::Message() << row << " on volume " << int(volume));
      const Trace t = trace(volume, row);
      // Each cast reaches its body, ends, and is hit by its body's program once.
      EXPECT_TRUE(t.finished);
      EXPECT_TRUE(t.body_made);
      EXPECT_EQ(t.hits, 1u);
      EXPECT_GE(t.level, 3u);
      EXPECT_GT(t.last_frame, 30u);
      lines.insert(lines.end(), t.lines.begin(), t.lines.end());
    }
  test::expect_golden(lines, "summoned_casts.txt");
}

}  // namespace
}  // namespace tovel::effect::summoned
