// The system entries' copy: independent of the original, the states behind a pointer
// included, with the shared model file held once more.
#include "tovel/world/systems/copy.h"

#include <gtest/gtest.h>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/sky.h"

namespace tovel::systems {
namespace {

TEST(SystemCopy, ACopyIsIndependentAndHoldsTheSharedFileOnceMore) {
  auto file = std::make_shared<const desktop::QrsFile>();
  auto sky = std::make_shared<SkyState>();
  sky->file = file;
  sky->names = {"SKY_a"};
  sky->models.push_back(SkyModel{});
  std::vector<SystemEntry> entries;
  entries.push_back({3, sky});
  entries.push_back({34, Counter{4, 5, 6}});
  // An entry may hold a null state pointer, so the copy has to test it before it clones what the
  // pointer leads to.
  entries.push_back({3, std::shared_ptr<SkyState>{}});
  // The count is taken once the original is fully set up, so a later rise of one can only come
  // from the copied state's own pointer to the file.
  const long holders = file.use_count();

  std::vector<SystemEntry> copy = copy_entries(entries);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(file.use_count(), holders + 1) << "one more holder of the model file";
  auto& copied = std::get<std::shared_ptr<SkyState>>(copy[0].state);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied.get(), sky.get()) << "a state of its own";
  EXPECT_EQ(copied->file, file);
  // Both edits go through a reference into the copy, so a copy that shared the pointer or its
  // vectors would show them in the original below.
  copied->names.push_back("SKY_b");
  copied->models.clear();
  EXPECT_EQ(sky->names, std::vector<std::string>{"SKY_a"});
  EXPECT_EQ(sky->models.size(), 1u);

  EXPECT_EQ(copy[1].kind, 34u);
  auto& counter = std::get<Counter>(copy[1].state);
  EXPECT_EQ(counter.b, 5u);
  counter.b = 9;
  EXPECT_EQ(std::get<Counter>(entries[1].state).b, 5u);
  EXPECT_EQ(std::get<std::shared_ptr<SkyState>>(copy[2].state), nullptr) << "an empty state stays empty";
}

}  // namespace
}  // namespace tovel::systems
