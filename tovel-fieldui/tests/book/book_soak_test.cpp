// Random save images through the counter books: every read stays inside the image, and
// the book closes once cancel is pressed with nothing queued, whatever the save holds.
#include <gtest/gtest.h>

#include <random>

#include "book_fixture.h"

namespace tovel::fieldui {
namespace {

using testing::BookRig;

TEST(BookSoak, RandomImagesAlwaysCloseOnCancel) {
  constexpr std::array<std::uint32_t, 4> kCounterBooks{0, 1, 5, 6};
  std::mt19937 random(105);
  for (int image = 0; image < 1000; ++image) {
    SCOPED_TRACE(image);
    SaveData save = testing::random_book_save(random);
    BookRig rig(kCounterBooks[std::size_t(image) % 4], image % 4 == 3 ? 0 : 1);
    rig.context = desktop::SaveContext::from_data(std::make_unique<SaveData>(save));
    rig.open();
    ASSERT_TRUE(rig.book().content);
    for (int f = 0; f < 300; ++f) rig.frame(std::uint32_t(random()) & 0xF0F0u);
    int f = 0;
    for (; f < 3000 && rig.book().step_state != 6; ++f) rig.frame(f % 2 ? 0xFFFFu : 0);
    EXPECT_EQ(rig.book().step_state, 6) << "still open after " << f << " frames";
  }
}

}  // namespace
}  // namespace tovel::fieldui
