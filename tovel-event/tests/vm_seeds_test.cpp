// The machine's committed fuzz seeds are the tests' scripts, each read back to the very
// bytes it was written from. TOVEL_WRITE_SEEDS=1 writes them afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "vm_input.h"

namespace tovel::event {
namespace seed_cases {

// The path is joined from string literals at compile time, so TOVEL_SOURCE_ROOT must be a literal
// and the working directory does not matter.
const std::filesystem::path kRoot = TOVEL_SOURCE_ROOT "/tovel-event/fuzz/corpus/vm_fuzz";

TEST(VmSeeds, AreTheTestsScriptsAndReadBack) {
  const auto seeds = test::seed_inputs();
  // Only the variable's presence counts, so even the value 0 writes the files. The checks below
  // then run on what was just written.
  if (std::getenv("TOVEL_WRITE_SEEDS")) {
    std::filesystem::create_directories(kRoot);
    for (const auto& s : seeds) {
      const auto bytes = test::encode_vm_input(s.input);
      // The stream is a temporary that closes at the end of this statement, so the bytes are on
      // file before the loop below opens it again.
      std::ofstream(kRoot / s.name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
  }
  std::set<std::string> names;
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.name);
    std::ifstream in(kRoot / s.name, std::ios::binary);
    ASSERT_TRUE(in) << "missing seed";
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, test::encode_vm_input(s.input));
    const test::VmInput back = test::decode_vm_input(bytes);
    EXPECT_EQ(back.events, s.input.events);
    // The events are compared directly above; encoding the decoded input again covers whatever
    // else the bytes carry.
    EXPECT_EQ(test::encode_vm_input(back), bytes);
    names.insert(s.name);
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kRoot)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("bytecode_")) files.insert(name);  // the bytecode form's own seeds
  }
  // Equality works both ways: a file left behind by a renamed or dropped seed fails here too.
  // Writing the seeds deletes nothing, so such a file must be removed by hand.
  EXPECT_EQ(files, names);
}

TEST(VmSeeds, RunThreeHundredFramesWithinTheirBudget) {
  for (const auto& s : test::seed_inputs()) {
    SCOPED_TRACE(s.name);
    test::VmDriver d = test::drive(s.input);
    for (int k = 0; k < 300; ++k) {
      // The host's lines pile up over the whole run, so each step is measured by the difference.
      const std::uint64_t before = d.host.calls + d.host.lines.size();
      d.vm.step(d.host);
      EXPECT_LE(d.host.calls + d.host.lines.size() - before, 1000u + 400u);
    }
  }
}

}  // namespace seed_cases
}  // namespace tovel::event
