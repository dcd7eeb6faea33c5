// The asset store with its loader thread, named textures drawn from a QRS file in a
// game archive, frame pictures, and what a change of file source forgets.
#include <fmt/format.h>

#include "archive_builder.h"
#include "pixels.h"
#include "qrs_builder.h"
#include "tovel/data/log.h"

namespace tovel::gs {
namespace {

using testing::expect_near;
using testing::keep_if_failed;
using testing::render;
using testing::small_frame;
using testing::sprite;
using test::QrsColour;

std::optional<GsRenderer> own_renderer(GsAssets assets) {
  auto device = gpu::create_headless_device({"test", {}});
  if (!device) {
    ADD_FAILURE() << "no headless device: " << device.error();
    return std::nullopt;
  }
  return GsRenderer(*device, (*device)->queue(), std::move(assets));
}

ArchiveRef archive_of(std::initializer_list<std::pair<std::string, std::vector<std::uint8_t>>> files) {
  test::ArchiveBuilder b;
  for (const auto& [name, bytes] : files) b.add(name, bytes);
  auto archive = Archive::open(b.build());
  if (!archive) ADD_FAILURE() << archive.error().display();
  return archive ? *archive : nullptr;
}

const std::vector<QrsColour> kPalette{{255, 0, 0, 0x80}, {0, 255, 0, 0x80}, {0, 0, 255, 0x80}, {255, 255, 0, 0x40}};

// The desk file of the tests: an Indexed8 and an Indexed4 texture with their CLUTs, a
// 32-bit texture (not decoded by the renderer), a texture whose own CLUT is missing and
// a spare CLUT.
struct Desk {
  std::int32_t t8 = 0, clut8 = 0, t4 = 0, clut4 = 0, t32 = 0, orphan = 0, spare = 0;
  std::vector<std::uint8_t> bytes;
};

Desk desk_file() {
  Desk d;
  test::QrsBuilder q("xddesk01");
  std::tie(d.t8, d.clut8) = q.indexed8("eight", 1, 1, {0, 1, 2, 3}, kPalette);
  std::tie(d.t4, d.clut4) = q.indexed4("four", 2, 0, {3, 2, 1, 0}, kPalette);
  d.t32 = q.texture({"direct", 0x00, 0, 0, {{1, 2, 3, 4}}, {}, d.clut8}).first;
  d.orphan = q.texture({"orphan", 0x13, 0, 0, {{2}}, {}, 999}).first;
  d.spare = q.palette("spare", {{9, 9, 9, 0x80}, {7, 7, 7, 0x80}, {5, 5, 5, 0x80}});
  d.bytes = q.build();
  return d;
}

// A sprite of `w` x `h` texels at (x, 0) showing the named texture as it is.
GsBatch textured(float x, float w, float h, texref::Named ref) {
  GsBatch b = sprite(x, 0, x + w, h, {128, 128, 128, 128});
  b.vertices[0].u = 0, b.vertices[0].v = 0;
  b.vertices[1].u = w, b.vertices[1].v = h;
  b.texture = std::move(ref);
  b.tfx = 1;
  b.tcc = 1;
  return b;
}

TEST(GsAssets, LoaderThreadFilesDrawByName) {
  testing::capture_warnings();
  const Desk desk = desk_file();
  auto archive = archive_of({{"XDDESK01.QRS", desk.bytes}});
  auto r = own_renderer(GsAssets{});
  if (!r || !archive) return;
  r->set_file_source(archive);
  r->assets().wait_for_loader();

  auto frame = [&] {
    GsFrame f = small_frame(16, 2, 0x00404040);
    f.items.emplace_back(textured(0, 2, 2, {"xddesk01", desk.t8, desk.clut8}));
    f.items.emplace_back(textured(2, 4, 1, {"xddesk01", desk.t4, 0}));  // no CLUT 0: its own
    f.items.emplace_back(textured(6, 2, 1, {"xddesk01", desk.t8, desk.spare}));
    f.items.emplace_back(textured(8, 1, 1, {"xddesk01", desk.t32, desk.clut8}));
    f.items.emplace_back(textured(9, 1, 1, {"xddesk01", desk.orphan, 0}));
    f.items.emplace_back(textured(10, 1, 1, {"xddesk01", desk.orphan, desk.spare}));
    f.items.emplace_back(textured(11, 1, 1, {"xddesk01", 12345, 0}));
    return f;
  };
  auto pic = render(*r, frame());
  const testing::Px red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255},
      grey{128, 128, 128, 255};
  struct Case {
    std::uint32_t x, y;
    testing::Px want;
    const char* what;
  } cases[] = {
      {0, 0, red, "Indexed8 texel 0"},     {1, 0, green, "Indexed8 texel 1"},
      {0, 1, blue, "Indexed8 texel 2"},    {1, 1, yellow, "Indexed8 texel 3"},
      {2, 0, yellow, "Indexed4 texel 0"},  {3, 0, blue, "Indexed4 texel 1"},
      {5, 0, red, "Indexed4 texel 3"},     {6, 0, {9, 9, 9, 255}, "another CLUT"},
      {7, 0, {7, 7, 7, 255}, "another CLUT's second entry"},
      {8, 0, grey, "32-bit texture: vertex colour"},
      {9, 0, grey, "no CLUT at all: vertex colour"},
      {10, 0, {5, 5, 5, 255}, "a CLUT given for a texture without its own"},
      {11, 0, grey, "no such texture"},
  };
  for (const auto& c : cases) expect_near(pic.at(c.x, c.y), c.want, 1, c.what);
  keep_if_failed(pic, "named_textures");

  const auto lines = log::ConsoleLog::take();
  auto count = [&](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count(fmt::format("gs: no texture 12345 / clut 0 in xddesk01")), 1);
  EXPECT_EQ(count(fmt::format("gs: no texture {} / clut 0 in xddesk01", desk.orphan)), 1);
  EXPECT_EQ(count("psm 0x00 not handled"), 1);
  // The second frame finds everything in the caches and warns no more.
  render(*r, frame());
  EXPECT_TRUE(log::ConsoleLog::take().empty());
  const GsStats s = r->stats();
  EXPECT_EQ(s.file_textures, 4u);
  EXPECT_EQ(s.files_read, 1u);
  EXPECT_EQ(s.bytes_read, desk.bytes.size());
}

// A texture wider than the device takes (a corrupt file) is refused once, by name and
// size, and the frame draws on: the other texture as it is, that one untextured.
TEST(GsAssets, ATextureBeyondTheDevicesLimitIsRefusedAndTheFrameDrawsOn) {
  testing::capture_warnings();
  test::QrsBuilder q("xdwide01");
  auto [wide, wide_clut] = q.indexed8("wide", 10, 0, std::vector<std::uint8_t>(1024, 1), kPalette);
  auto [small, small_clut] = q.indexed8("small", 1, 1, {0, 1, 2, 3}, kPalette);
  auto archive = archive_of({{"XDWIDE01.QRS", q.build()}});
  auto device = gpu::create_headless_device({"test", {.max_texture_dimension_2d = 512}});
  ASSERT_TRUE(device) << device.error();
  if (!archive) return;
  GsRenderer r(*device, (*device)->queue(), GsAssets{});
  r.set_file_source(archive);
  r.assets().wait_for_loader();  // no loader thread left running at exit
  log::ConsoleLog::take();

  auto frame = [&] {
    GsFrame f = small_frame(16, 2, 0x00404040);
    f.items.emplace_back(textured(0, 8, 1, {"xdwide01", wide, wide_clut}));
    f.items.emplace_back(textured(8, 2, 2, {"xdwide01", small, small_clut}));
    return f;
  };
  auto pic = render(r, frame());
  expect_near(pic.at(0, 0), {128, 128, 128, 255}, 1, "the refused texture: vertex colour");
  expect_near(pic.at(8, 0), {255, 0, 0, 255}, 1, "the other texture");
  keep_if_failed(pic, "texture_limit");
  EXPECT_FALSE(r.is_lost());

  const auto lines = log::ConsoleLog::take();
  const std::string want = fmt::format("xdwide01: texture {} is 1024 x 1, more than this graphics device takes (512)", wide);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(want) != std::string::npos; }), 1);
  for (const std::string& l : lines) EXPECT_EQ(l.find("beyond the device's limit"), std::string::npos) << l;
  render(r, frame());
  EXPECT_TRUE(log::ConsoleLog::take().empty());
}

TEST(GsAssets, SpellingsSourcesAndResets) {
  const Desk desk = desk_file();
  auto archive = archive_of({{"xddesk01.qrs", desk.bytes}});
  if (!archive) return;
  GsAssets assets;
  EXPECT_FALSE(assets.set_source(nullptr));  // none and none
  EXPECT_TRUE(assets.set_source(archive));
  assets.wait_for_loader();
  auto lower = assets.get("xddesk01");
  ASSERT_TRUE(lower);
  EXPECT_EQ(assets.files_read(), 1u);  // delivered by the loader
  auto upper = assets.get("XDDESK01");  // another spelling: read again, kept apart
  ASSERT_TRUE(upper);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(assets.get("XDDESK01"), upper);
  EXPECT_EQ(assets.files_read(), 2u);

  EXPECT_FALSE(assets.set_source(archive));  // the same shared archive
  EXPECT_EQ(assets.files_read(), 2u);
  auto twin = archive_of({{"xddesk01.qrs", desk.bytes}});
  EXPECT_TRUE(assets.set_source(twin));  // equal contents, another archive
  EXPECT_EQ(assets.files_read(), 0u);
  assets.wait_for_loader();

  // The base archive answers when the mode source has no such file; a reset drops the
  // mode source.
  auto base = archive_of({{"base.qrs", test::QrsBuilder("base").build()}});
  assets.reset_source(base);
  EXPECT_EQ(assets.files_read(), 0u);
  EXPECT_TRUE(assets.get("base"));
  EXPECT_FALSE(assets.get("xddesk01"));
}

TEST(GsAssets, CorruptAndMissingFilesAreWarnedOnceAndSkipped) {
  testing::capture_warnings();
  // A palette whose entry count runs past the end of the file.
  test::QrsBuilder q("broken");
  const std::int32_t id = q.object("CLT_cut");
  q.chunk(0x0400, {std::uint8_t(id), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0});
  const auto bytes = q.build();
  auto archive = archive_of({{"broken.qrs", bytes}});
  auto r = own_renderer(GsAssets{archive});
  if (!r || !archive) return;
  for (int i = 0; i < 2; ++i) {
    GsFrame f = small_frame(2, 1);
    f.items.emplace_back(textured(0, 1, 1, {"broken", 0, 0}));
    f.items.emplace_back(textured(1, 1, 1, {"absent", 0, 0}));
    auto pic = render(*r, std::move(f));
    expect_near(pic.at(0, 0), {128, 128, 128, 255}, 0, "broken file: untextured");
    expect_near(pic.at(1, 0), {128, 128, 128, 255}, 0, "absent file: untextured");
  }
  const auto lines = log::ConsoleLog::take();
  ASSERT_EQ(lines.size(), 4u) << fmt::format("{}", fmt::join(lines, "\n"));
  EXPECT_NE(lines[0].find(fmt::format("broken: format: read of 4000 bytes at 0x{:x} runs past the end (0x{:x})",
                                      bytes.size(), bytes.size())),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("gs: no texture 0 / clut 0 in broken"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("absent: not found: absent"), std::string::npos) << lines[2];
}

TEST(GsAssets, ResetKeepsUploadsAndForgetsNamedTextures) {
  const Desk desk = desk_file();
  auto archive = archive_of({{"xddesk01.qrs", desk.bytes}});
  auto r = own_renderer(GsAssets{archive});
  if (!r || !archive) return;
  auto frame = [&] {
    GsFrame f = small_frame(4, 2);
    f.file_textures.push_back(testing::picture(1, 1, 1, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 4}; }));
    f.items.emplace_back(textured(0, 2, 2, {"xddesk01", desk.t8, desk.clut8}));
    return f;
  };
  r->draw(frame());
  EXPECT_EQ(r->stats().file_textures, 1u);
  EXPECT_EQ(r->stats().uploads, 1u);
  r->set_file_source(nullptr);  // no change: none before, none now
  EXPECT_EQ(r->stats().file_textures, 1u);
  r->reset_file_source(archive);
  EXPECT_EQ(r->stats().file_textures, 0u);
  EXPECT_EQ(r->stats().uploads, 1u);
  auto pic = render(*r, frame());  // decoded again when next drawn
  expect_near(pic.at(0, 0), {255, 0, 0, 255}, 1, "decoded again");
  EXPECT_EQ(r->stats().file_textures, 1u);
  EXPECT_EQ(r->stats().uploads_written, 1u);
  EXPECT_EQ(r->stats().uploads_found, 1u);
}

TEST(PictureRgba, IndexedFourAndAlpha) {
  GsFileTexture p;
  p.width = 3;
  p.height = 1;
  p.format = PixelFormat::Indexed4;
  p.data = {0x21};
  p.palette = {{10, 0, 0, 0x80}, {20, 0, 0, 0x7F}, {30, 0, 0, 0x40}};
  const Rgba out = picture_rgba(p);
  // Low nibble first; the third texel reads past the data and takes index 0.
  EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{20, 0, 0, 254, 30, 0, 0, 128, 10, 0, 0, 255}));
  p.format = PixelFormat(7);  // read as Indexed8: byte 0x21 is past the palette
  EXPECT_EQ(picture_rgba(p).bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 0, 0, 255, 10, 0, 0, 255}));
}

TEST(GsRenderer, TheSameFrameTwiceUploadsNothingTheSecondTime) {
  auto r = own_renderer(GsAssets{});
  if (!r) return;
  auto frame = [] {
    GsFrame f = small_frame(4, 4);
    for (int i = 0; i < 3; ++i)
      f.file_textures.push_back(
          testing::picture(i, 2, 2, [i](int, int) { return std::array<std::uint8_t, 4>{std::uint8_t(i), 0, 0, 0x80}; }));
    return f;
  };
  r->draw(frame());
  EXPECT_EQ(r->stats().uploads_written, 3u);
  r->draw(frame());
  EXPECT_EQ(r->stats().uploads_written, 3u);
  EXPECT_EQ(r->stats().uploads_found, 3u);
}

}  // namespace
}  // namespace tovel::gs
