// A long seeded run over random scripts: repeatable blocks, set_block 30 and waits that
// never end. The problem list and the trace stay under their caps and no frame takes
// more than the script's instructions and a thousand host calls.
#include <gtest/gtest.h>

#include <random>

#include "vm_input.h"

namespace tovel::event {
namespace soak_cases {

using test::block;
using test::cond;
using test::event;
using test::ins;

std::vector<ScriptEvent> random_events(std::mt19937& rng) {
  const std::vector<ScriptInstruction> pool = {
      ins(3),          ins(1, {30}),  ins(1, {-1}),    ins(1, {7}),  ins(2, {70}),  ins(4, {5}),   ins(4, {200}),
      ins(5, {0}),     ins(5, {1}),   ins(7, {0}),     ins(8, {2}),  ins(6),        ins(9, {3}),   ins(114, {2}),
      ins(149, {5}),   ins(123),      ins(155),        ins(156),     ins(152),      ins(136, {1}), ins(38),
      ins(79, {3}),    ins(0, {-1}),  ins(0, {-2}),    ins(10, {1, 2, 3, 4}),      ins(93, {0, 1, 2, 3})};
  const std::vector<ScriptCondition> conditions = {cond(15, {0, 2}), cond(1, {3}),  cond(13, {-1, 0}),
                                                   cond(22, {-1}),   cond(31, {}),  cond(2, {4, 1}),
                                                   cond(9, {1, 0, 0}), cond(0, {52})};
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<ScriptEvent> events;
  const std::uint16_t numbers[] = {10, 52, 60, 160, 260, 360, 401, 420, 499};
  for (std::uint16_t n : numbers) {
    std::vector<ScriptBlock> blocks;
    for (std::size_t b = 0, count = 1 + pick(5); b < count; ++b) {
      std::vector<ScriptInstruction> list;
      for (std::size_t k = 0, m = pick(6); k < m; ++k) list.push_back(pool[pick(pool.size())]);
      std::vector<ScriptCondition> when;
      if (pick(3) == 0) when.push_back(conditions[pick(conditions.size())]);
      blocks.push_back(block(list, when));
    }
    ScriptEvent e = event(n, blocks);
    e.messages.push_back(make_message(pick(4), std::nullopt, std::vector<std::string>{"line"}));
    e.messages.push_back(make_message(3, std::nullopt, std::vector<std::string>{"line"}));
    events.push_back(e);
  }
  return events;
}

TEST(EventSoak, HundredThousandFramesStayBounded) {
  std::mt19937 rng(87);
  std::uint64_t frames = 0;
  std::size_t most_problems = 0, longest_trace = 0;
  for (int round = 0; frames < 100000; ++round) {
    // Every other round has hosts that answer in the end, so passes go on in play.
    const bool tame = round % 2 == 0;
    test::VmInput input;
    input.volume = static_cast<std::uint8_t>(rng() % 4);
    input.events = random_events(rng);
    input.busy = !tame && rng() % 2 ? 255 : 3;             // some tasks stay busy for good
    input.flags = !tame && rng() % 3 == 0 ? 0x80 : 0;      // some messages are never answered
    input.menu = !tame && rng() % 4 == 0 ? 41 : 0;         // some menus never close
    input.party = {0, 3, static_cast<std::int8_t>(rng() % 21)};
    std::uint64_t instructions = 0;
    for (const ScriptEvent& e : input.events) {
      for (const ScriptBlock& b : e.blocks) instructions += b.instructions.size();
    }
    test::VmDriver d = test::drive(input);
    d.host.busy_calls.fill(input.busy == 255 ? 1 << 30 : 3);
    d.vm.trace.emplace();
    for (int k = 0; k < 10000; ++k, ++frames) {
      if (k % 2500 == 0) {
        d.vm.restart(d.host);
        d.vm.state.phase = tame ? 5 : test::phase_of(static_cast<std::uint8_t>(rng()));
      }
      const std::uint64_t before = d.host.calls + d.host.lines.size();
      d.vm.step(d.host);
      ASSERT_LE(d.host.calls + d.host.lines.size() - before, instructions + 1000);
      d.forget_lines();
    }
    most_problems = std::max(most_problems, d.vm.problems.size());
    longest_trace = std::max(longest_trace, d.vm.trace->size());
    ASSERT_LE(d.vm.problems.size(), EventVm::kProblemCap);
    ASSERT_LE(d.vm.trace->size(), TraceLog::kCapacity);
  }
  EXPECT_EQ(longest_trace, TraceLog::kCapacity) << "the trace filled and kept its cap";
  EXPECT_GT(most_problems, 0u);
}

}  // namespace soak_cases
}  // namespace tovel::event
