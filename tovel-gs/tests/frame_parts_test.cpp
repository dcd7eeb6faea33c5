// The room of a drawn frame's end kept for the next frames: what is cut off, what is kept
// and the order it is taken in.
#include <gtest/gtest.h>

#include "tovel/gs/frame.h"

namespace tovel::gs {
namespace {

// Five items, the fourth a model; batch i holds i + 1 vertices. Three pictures, picture
// i holding i + 1 bytes.
GsFrame five_items() {
  GsFrame f;
  for (std::size_t i = 0; i < 5; ++i) {
    if (i == 3) {
      f.items.emplace_back(std::make_unique<ModelDraw>());
      continue;
    }
    GsBatch b;
    b.vertices.resize(i + 1);
    b.prim = 2, b.tcc = 1, b.texture = texref::Picture{7};
    f.items.emplace_back(std::move(b));
  }
  for (std::size_t i = 0; i < 3; ++i) {
    GsFileTexture& t = f.file_textures.emplace_back();
    t.id = static_cast<std::int32_t>(i);
    t.data.assign(i + 1, 9);
  }
  return f;
}

TEST(FrameParts, KeepsTheRoomOfTheFramesEndInItsOrderAndCutsItOff) {
  struct Case {
    const char* name;
    std::size_t first_item, first_picture;
    std::size_t items_left, pictures_left;
  } kCases[] = {
      {"the last three items and the last picture", 2, 2, 2, 2},
      {"all of it", 0, 0, 0, 0},
      {"from past the end: nothing", 9, 9, 5, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GsFrame f = five_items();
    std::vector<const GsVertex*> lists;
    for (std::size_t i = c.first_item; i < f.items.size(); ++i)
      if (auto* b = std::get_if<GsBatch>(&f.items[i])) lists.push_back(b->vertices.data());
    std::vector<const std::uint8_t*> buffers;
    for (std::size_t i = c.first_picture; i < f.file_textures.size(); ++i)
      buffers.push_back(f.file_textures[i].data.data());

    FrameParts parts;
    parts.keep_tail(f, c.first_item, c.first_picture);
    ASSERT_EQ(f.items.size(), c.items_left);
    ASSERT_EQ(f.file_textures.size(), c.pictures_left);
    for (std::size_t i = 0; i < f.items.size(); ++i) {
      if (auto* b = std::get_if<GsBatch>(&f.items[i])) {
        EXPECT_EQ(b->vertices.size(), i + 1) << "kept whole";
      }
    }

    // Each batch taken is a default one in the room of the next batch kept, emptied.
    std::vector<GsItem> items;
    for (const GsVertex* list : lists) {
      GsBatch& b = parts.add_batch(items);
      EXPECT_EQ(b.vertices.data(), list);
      EXPECT_TRUE(b.vertices.empty());
      EXPECT_EQ(b.prim, GsBatch{}.prim);
      EXPECT_EQ(b.tcc, 0);
      EXPECT_FALSE(b.texture);
    }
    EXPECT_EQ(parts.add_batch(items).vertices.capacity(), 0u) << "a new batch once the kept ones are taken";
    EXPECT_EQ(items.size(), lists.size() + 1);

    std::vector<GsFileTexture> list;
    for (const std::uint8_t* buffer : buffers) EXPECT_EQ(parts.add_picture(list).data.data(), buffer);
    EXPECT_EQ(parts.add_picture(list).data.capacity(), 0u);
    EXPECT_EQ(list.size(), buffers.size() + 1);
  }
}

TEST(FrameParts, WhatWasKeptAndNotTakenGivesWayToTheNextFramesEnd) {
  FrameParts parts;
  GsFrame first = five_items(), second = five_items();
  parts.keep_tail(first, 0, 0);
  const GsVertex* last_batch = std::get<GsBatch>(second.items[4]).vertices.data();
  parts.keep_tail(second, 4, 2);
  std::vector<GsItem> items;
  EXPECT_EQ(parts.add_batch(items).vertices.data(), last_batch);
  EXPECT_EQ(parts.add_batch(items).vertices.capacity(), 0u) << "the first frame's batches are gone";
  std::vector<GsFileTexture> list;
  EXPECT_EQ(parts.add_picture(list).data.size(), 3u);
  EXPECT_EQ(parts.add_picture(list).data.capacity(), 0u);
}

}  // namespace
}  // namespace tovel::gs
