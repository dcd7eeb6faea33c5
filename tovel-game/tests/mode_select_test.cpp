/*
 * Checks the two small languages of the command line: the text that names a mode and the schedule
 * of button presses. A mode text is first read into a plain choice by select_mode; parse_mode then
 * builds that choice from the assets and options, so errors in the text come out before any disc
 * is touched. Both parsers return either a value or a message that quotes the text at fault.
 */
#include "tovel/game/mode_select.h"

#include <gtest/gtest.h>

#include "tovel/game/press.h"
#include "tovel/gs/assets.h"
#include "tovel/input/pad.h"

namespace tovel {
namespace {

TEST(ModeSelect, ReadsEveryModeText) {
  // Each choice in full: their names (Game, World, TestCard) are also the modes', the
  // table store's and the world's in the files compiled beside this one.
  namespace mc = mode_choice;
  // For loose, the part after the last colon is a stream number only if it reads as an unsigned
  // number, with + allowed; otherwise it stays in the path, as in PATH:-3. A number alone keeps
  // the default path. In an area's layout the first two values are required. The optional ones
  // stop at the first that is not a number, so 1,2,x,4 loses the 4 too, and a fifth is ignored.
  struct Case {
    const char* text;
    ModeChoice choice;
  } kCases[] = {
      {"game", mc::Game{}},
      {"game:anything", mc::Game{}},
      {"desktop:1", mc::Desktop{}},
      {"world", mc::World{}},
      {"world:3", mc::World{3}},
      {"world:+5", mc::World{5}},
      {"field:12", mc::Area{false, 12, std::nullopt}},
      {"dungeon:-3/1,2", mc::Area{true, -3, mc::Layout{1, 2, std::nullopt, std::nullopt}}},
      {"field:4/1,2,3,4,5", mc::Area{false, 4, mc::Layout{1, 2, 3, 4}}},
      {"field:4/1,2,x,4", mc::Area{false, 4, mc::Layout{1, 2, std::nullopt, std::nullopt}}},
      {"story:12", mc::Story{12}},
      {"test-card", mc::TestCard{"xddesk01"}},
      {"test-card:", mc::TestCard{"xddesk01"}},
      {"test-card:xtitle", mc::TestCard{"xtitle"}},
      {"loose:STREAM/STR1.BIN:12", mc::Loose{"STREAM/STR1.BIN", 12}},
      {"loose:7", mc::Loose{"STREAM/STRT.BIN", 7}},
      {"loose:a:b", mc::Loose{"a:b", 0}},
      {"loose:PATH:", mc::Loose{"PATH:", 0}},
      {"loose:PATH:+3", mc::Loose{"PATH", 3}},
      {"loose:PATH:-3", mc::Loose{"PATH:-3", 0}},
      {"loose", mc::Loose{"STREAM/STRT.BIN", 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    auto r = select_mode(c.text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.choice);
  }
}

// Mode names are case-sensitive. A value that does not fit the number type, such as 99999999999,
// is reported as not a number, while 6 and -1 are read and then refused as out of range.
TEST(ModeSelect, ErrorTexts) {
  const std::string kStory =
      "story:abc: want an event, one of [3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, "
      "27, 28, 29, 30, 31, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 201, 202, "
      "203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 301, 302, 303, 304, 305, "
      "306, 307, 308, 309, 310, 311, 312, 313, 314]";
  // The message for field:x/1,2 quotes only field:x, because the area number is checked without
  // the layout. The last case reuses kStory from its first ", 11" on, so the event list is written
  // out only once.
  struct Case {
    const char* text;
    std::string error;
  } kCases[] = {
      {"Game", "unknown mode Game"},
      {"", "unknown mode "},
      {":x", "unknown mode :x"},
      {"world:6", "world:6: only Sel Varin (0), Brae Tolland (1) and Orla Tenmi (2) are ported"},
      {"world:-1", "world:-1: only Sel Varin (0), Brae Tolland (1) and Orla Tenmi (2) are ported"},
      {"world:x", "world:x: want a town number"},
      {"world:99999999999", "world:99999999999: want a town number"},
      {"field", "field:: want a story area number"},
      {"field:x/1,2", "field:x: want a story area number"},
      {"dungeon:12/5", "dungeon:12/5: want TYPE,ROW"},
      {"dungeon:12/5,x,7", "dungeon:12/5,x,7: want TYPE,ROW"},
      {"story:abc", kStory},
      {"story:", "story:: want an event, one of [3, 4, 10" + kStory.substr(kStory.find(", 11"))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    auto r = select_mode(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(ModeSelect, ModesWithoutTheirPartsSayTheyAreNotBuilt) {
  // No archive is loaded into these assets, so a picture's name cannot be found in them, and with
  // default options there is no disc either.
  gs::GsAssets assets;
  // The story, area and loose-stream starts are built: without a disc they say which
  // disc they could not open.
  for (const char* text : {"story:10", "world:1", "field:3", "dungeon:3/1,2", "loose", "loose:STREAM/X.BIN:3"}) {
    SCOPED_TRACE(text);
    auto r = parse_mode(text, assets, ModeOptions{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().find("not built yet"), std::string::npos) << r.error();
    // Each message has to stay on a single line.
    EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
  }
  // The game is built: without a disc its title cannot open the source.
  auto game = parse_mode("game", assets, ModeOptions{});
  ASSERT_FALSE(game);
  EXPECT_TRUE(game.error().starts_with("--mode game: ")) << game.error();
  EXPECT_EQ(game.error().find("not built yet"), std::string::npos) << game.error();
  auto missing = parse_mode("test-card:nothere", assets, ModeOptions{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "nothere: not in DATA.BIN");
  // The text's own error comes before the build.
  auto bad = parse_mode("world:9", assets, ModeOptions{});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("world:9: only"));
}

TEST(PressSchedule, ReadsItems) {
  using K = ScheduledPress::Kind;
  // The kind is left at its default, which stands for a button. The first and last frames are
  // stored as given: 20-10 keeps first 20 and last 10 and is neither swapped nor refused.
  auto button = [](std::uint32_t first, std::uint32_t last, std::uint32_t mask) {
    ScheduledPress p;
    p.first = first, p.last = last, p.mask = mask;
    return p;
  };
  // A stick item covers one frame. Positions are bytes with 128 as the middle, so up is (128, 0)
  // and right is (255, 128).
  auto stick = [](std::uint32_t f, K kind, std::uint8_t x, std::uint8_t y) {
    ScheduledPress p;
    p.first = p.last = f, p.kind = kind, p.x = x, p.y = y;
    return p;
  };
  ScheduledPress hook;
  // Hook names are lowered before they are stored, so GateOut and gateout give the same item.
  hook.first = hook.last = 30, hook.hook = "gateout";
  // A slash separates a stick from a button: l128/20 is a stick position, while l1 is a button.
  // Empty items between commas are skipped, and an empty text is a valid schedule with no presses.
  struct Case {
    const char* desc;
    std::vector<ScheduledPress> schedule;
  } kCases[] = {
      {"10:x", {button(10, 10, pad::kCross)}},
      {"10-20:X", {button(10, 20, pad::kCross)}},
      {"5:LUP", {stick(5, K::LeftStick, 128, 0)}},
      {"7:rright", {stick(7, K::RightStick, 255, 128)}},
      {"8:l128/20", {stick(8, K::LeftStick, 128, 20)}},
      {"9:R0/255", {stick(9, K::RightStick, 0, 255)}},
      {"30:gateout", {hook}},
      {"30:GateOut", {hook}},
      {"20-10:o", {button(20, 10, pad::kCircle)}},
      {"+1:start,2:Select", {button(1, 1, pad::kStart), button(2, 2, pad::kSelect)}},
      {"0-4294967295:l1", {button(0, 4294967295u, pad::kL1)}},
      {",,120:cross", {button(120, 120, pad::kCross)}},
      {"1:x,,2:o,", {button(1, 1, pad::kCross), button(2, 2, pad::kCircle)}},
      {"10-5:start", {button(10, 5, pad::kStart)}},
      {"+7:l1", {button(7, 7, pad::kL1)}},
      {"5:up", {button(5, 5, pad::kUp)}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.desc);
    auto r = parse_press_schedule(c.desc);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.schedule);
  }
}

TEST(PressSchedule, Errors) {
  // Frames are 32-bit: 4294967295 is accepted above and 4294967296 is refused here. Stick values
  // end at 255, so 256 fails. One bad item refuses the whole schedule, and the message quotes only
  // that item: 1:x,2:jump reports 2:jump.
  struct Case {
    const char* desc;
    const char* error;
  } kCases[] = {
      {"10", "10: want FRAME:BUTTON"},
      {"a:x", "a:x: bad frame"},
      {"1-:x", "1-:x: bad frame"},
      {"-1:x", "-1:x: bad frame"},
      {"4294967296:x", "4294967296:x: bad frame"},
      {"1:jump", "1:jump: unknown button"},
      {"1:l128/256", "1:l128/256: bad stick position"},
      {"1:r/20", "1:r/20: bad stick position"},
      {"1:l1/x", "1:l1/x: bad stick position"},
      {"1:x1/2", "1:x1/2: unknown button"},
      {"-:x", "-:x: bad frame"},
      {":x", ":x: bad frame"},
      {"7-:x", "7-:x: bad frame"},
      {"7", "7: want FRAME:BUTTON"},
      {"1:x,2:jump", "2:jump: unknown button"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.desc);
    auto r = parse_press_schedule(c.desc);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace tovel
