// The launcher's desktop and the desktop group's record live in one program under two
// names: a type of one name defined twice would share one destructor between them, and
// the record's lists would never be freed (or a list's storage would be overwritten).
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "placement_builder.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/store.h"
#include "tovel/launcher/desktop.h"

namespace tovel {
namespace {

// A desktop that only notes that it went away.
class NotingDesktop : public Desktop {
 public:
  explicit NotingDesktop(bool& gone) : gone_(gone) {}
  ~NotingDesktop() override { gone_ = true; }
  void open(const std::string&) override {}
  std::future<DialogAnswer> choose(ChooserKind) override { return {}; }

 private:
  bool& gone_;
};

// A desktop group of two wallpapers (one with a comment) and one news headline.
test::TableBytes two_walls_and_a_headline() {
  test::TableBytes b;
  b.u32(2);
  b.option_text("Dunes").i32(1).option_text("wall01").option_text("thumb01").u8(1).u32(2).text("Sand").text("and sky");
  b.option_text(std::nullopt).i32(2).option_text("wall02").option_text(std::nullopt).u8(0);
  b.u32(0).u32(0).u32(0);  // no music, movies or movie bounds
  b.u32(1).i32(7).i32(20260101).option_text("Headline").option_text("Head").option_text("page01").i32(3);
  for (int i = 0; i < 7; ++i) b.text("mail");
  b.u32(1).text("1 mail");
  b.text("stream").text("sound");
  b.u32(1).text("locked");
  return b;
}

TEST(DesktopRecord, DecodesAndGoesAwayBesideTheLaunchersDesktop) {
  const test::TableBytes file = two_walls_and_a_headline();
  {
    auto loaded = store::decode_group<DesktopTables>(file.bytes(), "Saltwhirl's desktop", &store::read_group_record<DesktopTables>);
    ASSERT_TRUE(loaded) << loaded.error();
    const auto& desk = *static_cast<const DesktopTables*>(loaded->record);
    ASSERT_EQ(desk.walls.size(), 2u);
    EXPECT_EQ(desk.walls[0].title, "Dunes");
    ASSERT_TRUE(desk.walls[0].comment);
    EXPECT_EQ(*desk.walls[0].comment, (std::vector<std::string_view>{"Sand", "and sky"}));
    EXPECT_FALSE(desk.walls[1].thumb);
    ASSERT_EQ(desk.news.size(), 1u);
    EXPECT_EQ(desk.news[0].page, "page01");
    EXPECT_EQ(desk.mail_count, (std::vector<std::string_view>{"1 mail"}));
    EXPECT_EQ(desk.audio_lock, (std::vector<std::string_view>{"locked"}));
  }
  bool gone = false;
  std::unique_ptr<Desktop> own = std::make_unique<NotingDesktop>(gone);
  own.reset();
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace tovel
