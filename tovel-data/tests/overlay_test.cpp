// Overlay modules: the header's fields, the failures of a short or foreign file, and
// texts read by address from an image the overlay was added to.
#include <gtest/gtest.h>

#include <cstring>

#include "tovel/data/bytes.h"
#include "tovel/data/overlay.h"

namespace tovel {
namespace {

namespace h = overlay_header;

constexpr std::uint32_t kBase = 0x00480000;

// Header, 8 bytes of text, then data holding "desk" and "top" with its NUL, then a
// text that runs to the end of the data without one.
std::vector<std::uint8_t> module_bytes(std::string_view name = "desktop.prg") {
  std::vector<std::uint8_t> out(h::kSize, 0);
  std::memcpy(out.data(), "MWo3", 4);
  le::store32(out.data() + h::kBase, kBase);
  le::store32(out.data() + h::kTextSize, 8);
  le::store32(out.data() + h::kDataSize, 12);
  le::store32(out.data() + h::kBssSize, 0x20);
  le::store32(out.data() + h::kCtorStart, kBase + 0x40);
  le::store32(out.data() + h::kCtorEnd, kBase + 0x44);
  std::memcpy(out.data() + h::kName, name.data(), std::min<std::size_t>(name.size(), h::kNameSize));
  le::put32(out, 0x03E00008);
  le::put32(out, 0);
  for (char c : std::string_view("desk\0top\0end", 12)) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

TEST(Overlay, ParsesTheHeader) {
  auto m = OverlayModule::parse(module_bytes());
  ASSERT_TRUE(m) << m.error().display();
  EXPECT_EQ(m->name, "desktop.prg");
  EXPECT_EQ(m->base, kBase);
  EXPECT_EQ(m->text_start(), kBase + 64);
  EXPECT_EQ(m->text_size, 8u);
  EXPECT_EQ(m->data_start(), kBase + 72);
  EXPECT_EQ(m->data_size, 12u);
  EXPECT_EQ(m->bss_size, 0x20u);
  EXPECT_EQ(m->end(), kBase + 64 + 8 + 12 + 0x20);
  EXPECT_EQ(m->ctor_start, kBase + 0x40);
  EXPECT_EQ(m->ctor_end, kBase + 0x44);
  EXPECT_EQ(m->image.size(), 84u);
  // A name that fills its whole field has no NUL and stops at the field's end.
  auto full = OverlayModule::parse(module_bytes(std::string(40, 'n')));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->name, std::string(32, 'n'));
}

TEST(Overlay, RejectsForeignAndShortFiles) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string error;
  } cases[] = {
      {"another magic", [](auto& b) { b[3] = '4'; }, "format: not an MWo3 overlay"},
      {"empty", [](auto& b) { b.clear(); }, "format: not an MWo3 overlay"},
      {"header cut", [](auto& b) { b.resize(40); }, "format: overlay header runs past the end: 0x28 of 0x40 bytes"},
      {"data cut", [](auto& b) { b.resize(80); },
       "format: overlay desktop.prg: text and data run past the end at 0x54 (0x50 bytes)"},
      {"sizes that wrap",
       [](auto& b) {
         le::store32(b.data() + h::kBase, 0xFFFFFF00);
         le::store32(b.data() + h::kBssSize, 0x1000);
       },
       "format: overlay desktop.prg: 0xffffff00 plus its sizes runs past the address space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = module_bytes();
    c.damage(bytes);
    auto m = OverlayModule::parse(std::move(bytes));
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().is_format());
    EXPECT_EQ(m.error().display(), c.error);
  }
}

TEST(Overlay, ChecksTheHeaderAgainstTheExecutablesSection) {
  auto m = OverlayModule::parse(module_bytes());
  ASSERT_TRUE(m);
  // The module's text and data are 20 bytes, its bss 0x20; the space starts at its base.
  const std::uint32_t space_end = kBase + 0x1000;
  struct Case {
    const char* name;
    OverlayPlacement placement;
    std::string error;  // empty when the header holds
  } cases[] = {
      {"section of text and data", {"desktop", kBase, space_end, kBase + 64, 20, std::nullopt}, ""},
      {"section with the header", {"desktop", kBase, space_end, kBase, 84, std::nullopt}, ""},
      {"space starting at the text", {"desktop", kBase + 64, space_end, kBase + 64, 20, 0x20}, ""},
      {"base outside the space",
       {"desktop", 0x00500000, 0x00501000, kBase + 64, 20, std::nullopt},
       "format: overlay desktop: the header gives base 0x00480000, text 0x8, data 0xc, bss 0x20, but the "
       "executable's desktop.prg section lies at 0x00480040 with 0x14 bytes in overlay space 0x00500000-0x00501000"},
      {"sizes the section does not hold",
       {"desktop", kBase, space_end, kBase + 64, 24, std::nullopt},
       "format: overlay desktop: the header gives base 0x00480000, text 0x8, data 0xc, bss 0x20, but the "
       "executable's desktop.prg section lies at 0x00480040 with 0x18 bytes in overlay space 0x00480000-0x00481000"},
      {"section elsewhere",
       {"desktop", kBase, space_end, kBase + 0x100, 20, std::nullopt},
       "format: overlay desktop: the header gives base 0x00480000, text 0x8, data 0xc, bss 0x20, but the "
       "executable's desktop.prg section lies at 0x00480100 with 0x14 bytes in overlay space 0x00480000-0x00481000"},
      {"another bss",
       {"desktop", kBase, space_end, kBase + 64, 20, 0x40},
       "format: overlay desktop: the header gives base 0x00480000, text 0x8, data 0xc, bss 0x20, but the "
       "executable's desktop.prg section lies at 0x00480040 with 0x14 bytes, bss 0x40 in overlay space "
       "0x00480000-0x00481000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = check_placement(*m, c.placement);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error().display();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

TEST(Overlay, LoadsOnlyTheHeaderTextAndData) {
  auto bytes = module_bytes();
  bytes.insert(bytes.end(), {0xEE, 0xEE, 0xEE, 0xEE});  // padding past the data
  auto m = OverlayModule::parse(std::move(bytes));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->image.size(), 88u);
  EXPECT_EQ(m->loaded().size(), 84u);
  EXPECT_EQ(m->loaded().data(), m->image.data());
}

TEST(Overlay, ReadsTextsOutOfAnImage) {
  auto m = OverlayModule::parse(module_bytes());
  ASSERT_TRUE(m);
  ExeImage image = ExeImage::add_overlay({}, *m);
  ASSERT_EQ(image.sections.size(), 3u);
  const std::uint32_t data = m->data_start();
  struct Case {
    std::uint32_t address;
    std::string text;   // when found
    std::string error;  // otherwise
  } cases[] = {
      {data, "desk", ""},
      {data + 2, "sk", ""},
      {data + 4, "", ""},  // the NUL itself: an empty text
      {data + 5, "top", ""},
      {data + 9, "end", ""},  // ends in bss, whose zeros follow the data
      {m->text_start(), std::string("\x08\x00", 1), ""},
      {kBase, "", "not found: 0x00480000 is outside the image"},  // the header is not a section
      {m->end(), "", "not found: 0x00480074 is outside the image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto t = exe::string_at(image, c.address);
    if (!c.error.empty()) {
      ASSERT_FALSE(t);
      EXPECT_EQ(t.error().display(), c.error);
      continue;
    }
    ASSERT_TRUE(t) << t.error().display();
    EXPECT_EQ(std::string(t->begin(), t->end()), c.text);
  }
  // Without bss behind it, a text at the data's end never ends.
  auto bytes = module_bytes();
  le::store32(bytes.data() + h::kBssSize, 0);
  auto bare = OverlayModule::parse(std::move(bytes));
  auto t = exe::string_at(ExeImage::add_overlay({}, *bare), data + 9);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().display(), "format: the text at 0x00480051 runs to the end of the image without a NUL");
}

}  // namespace
}  // namespace tovel
