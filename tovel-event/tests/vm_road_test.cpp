// One message from the pass that starts its event to the block its answer opens, frame by
// frame against the recording host.
#include <gtest/gtest.h>

#include "vm_driver.h"

namespace tovel::event {
namespace road_cases {

using test::block;
using test::cond;
using test::event;
using test::ins;
using test::VmDriver;

// Event 52: block 0 asks message 0 (a record whose answer is kept); block 1 runs only
// for answer 2 of that message and ends the event; block 2 runs only for answer 1.
VmDriver road() {
  ScriptEvent e = event(52, {block({ins(5, {0})}), block({ins(0, {-1})}, {cond(15, {0, 2})}),
                             block({ins(1, {20})}, {cond(15, {0, 1})})});
  e.messages.push_back(make_message(3, std::nullopt, std::vector<std::string>{"Which way?"}));
  VmDriver d({e}, 0);
  d.host.answer_frame = 30;
  d.host.check_answer = 2;
  d.vm.state.phase = 5;
  return d;
}

std::string frames_with_news(const std::string& report) {
  // Only the frames in which something was recorded or changed.
  std::string out, frame;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("frame ")) {
      frame = line;
    } else if (!line.starts_with("  hash")) {
      if (!frame.empty()) out += frame + "\n", frame.clear();
      out += line + "\n";
    }
  }
  return out;
}

TEST(EventRoad, OneMessageFromItsPassToTheBlockItsAnswerOpens) {
  VmDriver d = road();
  const std::string report = d.run(60);
  EXPECT_EQ(frames_with_news(report),
            "frame 2 phase 5\n"
            "  message_open event=52 msg=0 Speech Field\n"
            "frame 41 phase 5\n"
            "  event 52: 0x0 -> 0x8000000000000003\n");
  EXPECT_EQ(d.vm.state.answer, (Answer{2, 0}));
  EXPECT_EQ(d.word(52), test::kEnded | 3u) << "block 0 and block 1 recorded, the event ended";
  // Ended: later passes start it no more.
  EXPECT_EQ(d.vm.cursor.mode, VmMode::PassStart);

  VmDriver again = road();
  EXPECT_EQ(again.run(60), report) << "the same lines and hashes on a second run";
  EXPECT_EQ(again.state_hash(), d.state_hash());
}

}  // namespace road_cases
}  // namespace tovel::event
