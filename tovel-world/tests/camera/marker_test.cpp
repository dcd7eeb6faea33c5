/*
 * Builds small animation files in memory and checks the marker points read back from the clip
 * inside them. MarkerAnimation takes the file and a short name, load looks for the clip, step
 * advances it, and marker then reads one point by its index. The last test covers two list helpers
 * that need no file.
 */
#include "tovel/world/camera/marker.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "qrs_builder.h"

namespace tovel::world {
namespace {

std::uint32_t marker_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A clip "ANM_strgate0" of ten frames that holds the camera and target markers in place
// (and the character marker too when asked).
desktop::QrsFileRef marker_file(bool with_character) {
  test::QrsBuilder q;
  q.object("OBJ_root");  // object 0 names no clip
  const std::int32_t anm = q.object("ANM_strgate0");
  const std::int32_t cam = q.object("OBJ_marker_cam1");
  const std::int32_t target = q.object("OBJ_marker_target0");
  // The object is there in both variants; it is the missing controller that leaves the character
  // marker empty.
  const std::int32_t man = q.object("OBJ_marker_man0");
  test::AnimBuilder a(anm, 10);
  a.controller(cam, 1, {test::ctl::vec3({100.0f, -50.0f, 25.0f})});
  a.controller(target, 1, {test::ctl::vec3({0.0f, 300.0f, 10.0f})});
  if (with_character) a.controller(man, 1, {test::ctl::vec3({7.0f, 8.0f, 9.0f})});
  q.anim(a);
  auto file = desktop::QrsFile::parse("markers", q.build());
  if (!file) ADD_FAILURE() << file.error().display();
  // A parse failure is reported here and a null file handed on, for which load returns false, so
  // the caller's assertion stops the test.
  return file ? *file : nullptr;
}

TEST(MarkerAnimation, GivesTheMarkersOfItsClip) {
  struct Case {
    const char* name;
    bool with_character;
    std::size_t index;
    MarkerPoint want;
  } kCases[] = {
      {"the camera", false, 0, {1, {marker_bits(100.0f), marker_bits(-50.0f), marker_bits(25.0f), 0x3F800000u}}},
      {"the target", false, 1, {1, {0, marker_bits(300.0f), marker_bits(10.0f), 0x3F800000u}}},
      {"no character marker", false, 2, {}},
      {"the character", true, 2, {1, {marker_bits(7.0f), marker_bits(8.0f), marker_bits(9.0f), 0x3F800000u}}},
      {"past the table", true, 3, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The short name "gate" stands for the clip ANM_strgate0. Index 0 is the camera, 1 the target
    // and 2 the character; an index with nothing behind it gives a default MarkerPoint.
    MarkerAnimation anim(marker_file(c.with_character), "gate");
    EXPECT_EQ(anim.clip_name(), "ANM_strgate0");
    ASSERT_TRUE(anim.load());
    anim.step();
    EXPECT_EQ(anim.marker(c.index), c.want);
  }
}

TEST(MarkerAnimation, WithoutAClipOrAfterAResetNothingMoves) {
  MarkerAnimation missing(marker_file(true), "door");
  EXPECT_FALSE(missing.load()) << "no clip of that name";
  EXPECT_EQ(missing.step(), 0u);
  EXPECT_EQ(missing.marker(0), MarkerPoint{});
  MarkerAnimation no_file(nullptr, "gate");
  EXPECT_FALSE(no_file.load());
  // A player exists after load even though there was no file, whereas reset below takes the player
  // away.
  EXPECT_TRUE(no_file.player().has_value()) << "a player without a clip";
  MarkerAnimation anim(marker_file(true), "gate");
  ASSERT_TRUE(anim.load());
  anim.reset();
  EXPECT_FALSE(anim.player().has_value());
  EXPECT_EQ(anim.step(), 0u);
  EXPECT_EQ(anim.marker(1), MarkerPoint{});
}

TEST(MarkerCallbacks, HiddenNodesAndTheListHoldingAnId) {
  const std::vector<std::int32_t> hidden{4, 9};
  EXPECT_FALSE(not_hidden(hidden, 9));
  EXPECT_TRUE(not_hidden(hidden, 5));
  // 2 is in the first two lists and 7 in the last two. The earlier list wins and comes back whole,
  // in its own order, paired with the id.
  const std::vector<std::vector<std::int32_t>> lists{{1, 2}, {3, 7, 2}, {7}};
  struct Case {
    std::int32_t id;
    std::optional<std::pair<std::int32_t, std::vector<std::int32_t>>> want;
  } kCases[] = {
      {2, std::pair{2, std::vector<std::int32_t>{1, 2}}},
      {7, std::pair{7, std::vector<std::int32_t>{3, 7, 2}}},
      {11, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(list_holding(lists, c.id), c.want);
  }
}

}  // namespace
}  // namespace tovel::world
