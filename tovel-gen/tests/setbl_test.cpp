// The setbl placement over fixture programs: the blob written out byte by byte, the start
// and end of the set data, the pointer tables' extents, and each way a layout fails it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <thread>

#include "placement_builder.h"
#include "sound_fixture.h"
#include "tovel/gen/placement/sound.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::GlobalsImage;
using test::SetblGlobals;

// The tables start 4 bytes past an 8-byte boundary, so that the set data after their
// seven words needs no padding.
constexpr std::uint32_t kSetblBase = 0x00300004;
constexpr std::uint32_t kStart = kSetblBase + 28;

struct SetblLayout {
  SetblGlobals globals = test::setbl_fixture();
  std::function<void(GlobalsImage&)> change = [](GlobalsImage&) {};
};

Program setbl_program(const SetblLayout& layout, test::BuiltImage* built = nullptr) {
  GlobalsImage image(kSetblBase);
  test::add_setbl_globals(image, layout.globals);
  layout.change(image);
  test::BuiltImage b = image.build();
  auto p = Program::load(test::image_executable(b));
  EXPECT_TRUE(p) << p.error();
  if (built) *built = b;
  return std::move(*p);
}

// The fixture's blob, written out: seven rows from the start, spcSeTbl's four entries
// (the start, its second row, a null, spc1SeData + 16), enemySeTbl's three (inuSeData, a
// null, spc1SeData) and inuSeData's row.
std::vector<std::uint8_t> fixture_blob() {
  test::TableBytes b;
  b.u32(kStart).u32(7);
  for (std::uint8_t seed : {0x10, 0x18, 0x40, 0x48, 0x50, 0x80, 0x88})
    b.u32(seed | (seed + 1) << 8 | (seed + 2) << 16 | std::uint32_t(seed + 3) << 24).u8(seed + 4).u8(seed + 5);
  b.u32(4).u8(1).u16(0).u8(1).u16(1).u8(0).u8(1).u16(4);
  b.u32(3).u8(1).u16(5).u8(0).u8(1).u16(2);
  b.u16(5);
  return b.bytes();
}

TEST(Setbl, WritesTheRowsAndTheTablesAsRowNumbers) {
  const Program p = setbl_program({});
  const auto made = sound::setbl_blob(p);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, fixture_blob());

  // The generator reads the volume's gcmn from this thread's cache.
  placement::GeneratorResult run;
  std::thread([&] {
    volume::insert({std::make_shared<const Program>(p), "gcmn", 0});
    run = sound::generate_setbl(0);
  }).join();
  ASSERT_TRUE(run) << run.error();
  ASSERT_TRUE(*run);
  EXPECT_EQ(**run, fixture_blob());
}

TEST(Setbl, FindsTheDataAndTheTablesExtents) {
  struct Case {
    const char* name;
    SetblLayout layout;
    std::vector<std::uint8_t> head;  // what the blob begins with (all of it, for a whole blob)
  };
  const auto whole = [](test::TableBytes b) { return b.bytes(); };
  Case cases[] = {
      {"without spc0SeData the start is spcSeTbl's first word",
       {.globals = [] {
          SetblGlobals g = test::setbl_fixture();
          g.parts.erase(g.parts.begin());
          g.spc = {"spc1SeData", "spc1SeData+8", "", "spc1SeData+16"};
          return g;
        }()},
       whole(test::TableBytes().u32(kStart).u32(5))},
      {"a recorded size past the next table does not lengthen it",
       {.change = [](GlobalsImage& g) { g.at("spcSeTbl").recorded(24); }},
       fixture_blob()},
      {"an end equal to the start writes no row",
       {.globals = {.parts = {{"spc0SeData", {}}, {"inuSeData", {}}}, .spc = {"", ""}, .enemy = {""}}},
       whole(test::TableBytes().u32(kSetblBase + 12).u32(0).u32(2).u8(0).u8(0).u32(1).u8(0).u16(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = sound::setbl_blob(setbl_program(c.layout));
    ASSERT_TRUE(made) << made.error();
    ASSERT_GE(made->size(), c.head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(made->begin(), made->begin() + c.head.size()), c.head);
  }
}

TEST(Setbl, FailsOnLayoutsItCannotRead) {
  struct Case {
    const char* name;
    SetblLayout layout;
    std::string error;
  };
  const auto spc = [](std::vector<std::string> targets) {
    SetblGlobals g = test::setbl_fixture();
    g.spc = std::move(targets);
    return g;
  };
  Case cases[] = {
      {"a start 4 bytes off a row",
       {.change = [](GlobalsImage& g) { g.unname("spc0SeData"), g.at("spcSeTbl").pointers[0].offset = 4; }},
       "setbl.cpp's data is not in 8-byte rows"},
      {"a length 4 bytes off a row", {.change = [](GlobalsImage& g) { g.at("inuSeData").recorded(12); }},
       "setbl.cpp's data is not in 8-byte rows"},
      {"a pointer at the end", {spc({"spc0SeData", "inuSeData+16", "", ""})},
       fmt::format("spcSeTbl[1] = 0x{:08x} is not a row of setbl.cpp", kStart + 56)},
      {"a pointer between rows", {spc({"spc0SeData", "spc0SeData+4", "", ""})},
       fmt::format("spcSeTbl[1] = 0x{:08x} is not a row of setbl.cpp", kStart + 4)},
      {"a pointer below the start", {spc({"spc1SeData", "enemySeTbl", "", ""}), [](GlobalsImage& g) { g.unname("spc0SeData"); }},
       fmt::format("spcSeTbl[1] = 0x{:08x} is not a row of setbl.cpp", kSetblBase + 16)},
      {"a table past the data with nothing above it", {.globals = [] {
         SetblGlobals g = test::setbl_fixture();
         g.tables_after = true;
         return g;
       }()},
       "enemySeTbl lies past setbl.cpp's data"},
      {"no spc0SeData and no spcSeTbl", {.change = [](GlobalsImage& g) { g.unname("spc0SeData"), g.unname("spcSeTbl"); }},
       "no symbol spcSeTbl"},
      {"no spcSeTbl", {.change = [](GlobalsImage& g) { g.unname("spcSeTbl"); }}, "no symbol spcSeTbl"},
      {"no inuSeData", {.change = [](GlobalsImage& g) { g.unname("inuSeData"); }}, "no symbol inuSeData"},
      {"no enemySeTbl", {.change = [](GlobalsImage& g) { g.unname("enemySeTbl"); }}, "no symbol enemySeTbl"},
      {"inuSeData past the program", {.change = [](GlobalsImage& g) { g.at("inuSeData").recorded(0x10000); }},
       fmt::format("0x{:08x} is not mapped", kStart + 56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = sound::setbl_blob(setbl_program(c.layout));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
