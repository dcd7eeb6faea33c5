/*
 * Drives a TestCard one step at a time and checks its selection, its status line and the batches
 * it draws. The helpers make texture lists and pads with few values set, so a case names only what
 * it varies. The drawing checks rely on the order of a frame's items: the background, then the
 * highlight, then a batch for each texture. The last test builds cards from an archive in memory
 * through the asset store, including files that give no card.
 */
#include "tovel/game/test_card.h"

#include <cmath>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/gs/assets.h"

namespace tovel {
namespace {

using Texture = TestCard::Texture;

// The squares share id 0, which is enough where a test looks only at the count or the glow.
std::vector<Texture> squares(std::size_t n) {
  return std::vector<Texture>(n, Texture{0, 16, 16});
}

PadFrame repeat(std::uint32_t bits) {
  PadFrame f;
  f.repeat = bits;
  return f;
}

// at and get both throw on a missing item or one of another kind, so a wrong layout fails the test
// at once.
const gs::GsBatch& batch(const gs::GsFrame& f, std::size_t i) { return std::get<gs::GsBatch>(f.items.at(i)); }

// Up and down move by eight, left and right by one, modulo the count: with ten, up from 3 is -5
// and wraps to 5, and down from 3 is 11 and wraps to 1. With five, eight back is three back, so 4
// goes to 1.
TEST(TestCard, MovesTheHighlightWithWrapping) {
  struct Case {
    const char* name;
    std::size_t count, from;
    std::uint32_t bits;
    std::size_t to;
  } kCases[] = {
      {"up with ten", 10, 3, pad::kUp, 5},
      {"down with ten", 10, 3, pad::kDown, 1},
      {"left from the first", 10, 0, pad::kLeft, 9},
      {"up with five subtracts three", 5, 4, pad::kUp, 1},
      {"right and down together", 20, 0, pad::kRight | pad::kDown, 9},
      {"no textures stays", 0, 0, pad::kRight | pad::kUp, 0},
      {"held without repeat does nothing", 10, 2, 0, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestCard card("f", squares(c.count));
    // A card starts at texture 0, so this many steps to the right reach the case's start; the
    // assertion below confirms it.
    for (std::size_t i = 0; i < c.from; ++i) card.step(repeat(pad::kRight));
    ASSERT_EQ(card.selected(), c.from);
    PadFrame pad = repeat(c.bits);
    // Right is held in every case, so a card that moved on held buttons would end one further on.
    pad.held = pad::kRight;
    card.step(pad);
    EXPECT_EQ(card.selected(), c.to);
  }
}

TEST(TestCard, StatusText) {
  // The selection is shown plus one even with no textures, hence 1/0, and the size is left out.
  TestCard empty("xddesk01", {});
  EXPECT_EQ(empty.status_text(), "test card xddesk01 - texture 1/0");
  TestCard card("xddesk01", {{1, 256, 128}, {2, 16, 16}});
  EXPECT_EQ(card.status_text(), "test card xddesk01 - texture 1/2 (256x128)");
  card.step(repeat(pad::kLeft));
  EXPECT_EQ(card.status_text(), "test card xddesk01 - texture 2/2 (16x16)");
  EXPECT_EQ(card.console_command("help"), "no console commands here");
  EXPECT_EQ(card.frame_divisor(), 1u);
  EXPECT_TRUE(card.take_requests().empty());
}

TEST(TestCard, DrawsTheBackgroundTheHighlightAndEachTextureInItsCell) {
  std::vector<Texture> textures{{7, 256, 128}, {8, 16, 16}};
  // Ids 20 to 26 bring the count to nine: eight fill the first row and the ninth begins the
  // second.
  for (int i = 0; i < 7; ++i) textures.push_back({std::uint64_t(20 + i), 32, 64});
  TestCard card("xddesk01", textures);
  gs::GsFrame f = card.step(PadFrame{});
  EXPECT_EQ(f.clear_colour, 0x301810u);
  EXPECT_EQ(f.width, 512);
  EXPECT_EQ(f.height, 448);
  ASSERT_EQ(f.items.size(), 1 + 1 + textures.size());

  const gs::GsBatch& back = batch(f, 0);
  ASSERT_EQ(back.vertices.size(), 4u);
  EXPECT_FALSE(back.texture);
  EXPECT_EQ(back.vertices[3].x, 512);
  EXPECT_EQ(back.vertices[3].y, 448);
  EXPECT_EQ(back.vertices[0].rgba, (std::array<std::uint8_t, 4>{0x20, 0x30, 0x60, 0x80}));

  // The highlight of texture 0 (256 x 128 drawn 64 x 32), pulsing at counter 1.
  const gs::GsBatch& glow = batch(f, 1);
  EXPECT_FALSE(glow.texture);
  // The highlight reaches 4 beyond the drawn texture on each side: 16 to 80 across becomes 12 to
  // 84, and 16 to 48 down becomes 12 to 52.
  EXPECT_EQ(glow.vertices[0].x, 12);
  EXPECT_EQ(glow.vertices[0].y, 12);
  EXPECT_EQ(glow.vertices[1].x, 84);
  EXPECT_EQ(glow.vertices[1].y, 52);
  // About 63 * 0.0998 + 64 = 70.3, cut to 70. The float sine and the cut are part of the expected
  // value.
  EXPECT_EQ(glow.vertices[1].rgba[3], std::uint8_t(63 * std::sin(0.1f) + 64));

  // Textures are scaled until the longer side is 64, and cells lie 72 apart. Item numbers are the
  // texture's index plus two, for the background and the highlight.
  struct Cell {
    std::size_t item;
    float x0, y0, x1, y1, u1, v0;
    std::int32_t id;
  } kCells[] = {
      {2, 16, 16, 80, 48, 256, 128, 7},      // 256 x 128 at one quarter
      {3, 88, 16, 152, 80, 16, 16, 8},      // 16 x 16 enlarged four times
      {10, 16, 88, 48, 152, 32, 64, 26},    // the ninth starts the second row
  };
  for (const Cell& c : kCells) {
    SCOPED_TRACE(c.item);
    const gs::GsBatch& b = batch(f, c.item);
    ASSERT_TRUE(b.texture);
    const auto& ref = std::get<gs::texref::Named>(*b.texture);
    EXPECT_EQ(ref.file, "xddesk01");
    EXPECT_EQ(ref.texture, c.id);
    EXPECT_EQ(b.vertices[0].x, c.x0);
    EXPECT_EQ(b.vertices[0].y, c.y0);
    EXPECT_EQ(b.vertices[1].x, c.x1);
    EXPECT_EQ(b.vertices[1].y, c.y1);
    // v runs against y: the top vertex has the texture's height and the bottom one 0. Both
    // coordinates are in texels.
    EXPECT_EQ(b.vertices[0].v, c.v0);
    EXPECT_EQ(b.vertices[1].v, 0);
    EXPECT_EQ(b.vertices[0].u, 0);
    EXPECT_EQ(b.vertices[1].u, c.u1);
  }
}

TEST(TestCard, GlowPulsesBetweenOneAnd127) {
  // At a tenth of a radian a step a cycle takes about 63 steps, so 200 steps pass the top and the
  // bottom several times. Steps rarely land exactly on a peak and the alpha is cut to a whole
  // number, which is why each end allows two values.
  TestCard card("f", squares(1));
  int lo = 255, hi = 0;
  for (int i = 0; i < 200; ++i) {
    const int a = batch(card.step(PadFrame{}), 1).vertices[1].rgba[3];
    lo = std::min(lo, a), hi = std::max(hi, a);
  }
  EXPECT_GE(lo, 1);
  EXPECT_LE(lo, 2);
  EXPECT_GE(hi, 126);
  EXPECT_LE(hi, 127);
}

// The card's texture list comes from the renderer's asset store: ids and sizes in the
// file's order, none for a file the store cannot give.
TEST(TestCard, TakesItsTexturesFromTheAssetStore) {
  test::QrsBuilder q("xddesk01");
  // The two numbers after the name are powers of two: 8 and 7 give 256 x 128, and 2 and 4 below
  // give 4 x 16.
  q.indexed8("wide", 8, 7, std::vector<std::uint8_t>(256 * 128, 0), {{0x80, 0, 0, 0x80}});
  q.indexed4("tall", 2, 4, std::vector<std::uint8_t>(4 * 16, 1), {{0, 0, 0, 0x80}, {0, 0x80, 0, 0x80}});
  test::QrsBuilder none("empty");
  auto archive = Archive::open(test::ArchiveBuilder()
                                   .add("xddesk01.qrs", q.build())
                                   .add("empty.qrs", none.build())
                                   .add("broken.qrs", std::string_view("not a qrs file"))
                                   .build());
  ASSERT_TRUE(archive);
  gs::GsAssets assets(*archive);

  auto card = TestCard::create(assets, "xddesk01");
  ASSERT_TRUE(card);
  // Texture objects are named first, each followed by its palette: ids 0 and 2.
  EXPECT_EQ(card->textures(), (std::vector<Texture>{{0, 256, 128}, {2, 4, 16}}));
  EXPECT_EQ(card->status_text(), "test card xddesk01 - texture 1/2 (256x128)");

  auto empty = TestCard::create(assets, "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status_text(), "test card empty - texture 1/0");
  // With nothing to select, the background is drawn alone, without a highlight.
  EXPECT_EQ(empty->step(PadFrame{}).items.size(), 1u);

  // A file that does not parse, a missing file and a store without an archive give no card,
  // whereas a valid file with no textures gives an empty one.
  EXPECT_FALSE(TestCard::create(assets, "broken"));
  EXPECT_FALSE(TestCard::create(assets, "nothere"));
  gs::GsAssets nothing;
  EXPECT_FALSE(TestCard::create(nothing, "xddesk01"));
}

}  // namespace
}  // namespace tovel
