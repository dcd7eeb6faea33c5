// The debug console: line editing, the history file, completion from help lines,
// scrolling, the overlay's layout and the mouse on its scroll bar.
#include <fstream>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/game/console.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using namespace keycode;

// Sends each byte as its own key event with key code 0 and the character as text, so it suits
// ASCII only: a longer UTF-8 sequence would arrive in pieces.
void type(Console& c, std::string_view text) {
  for (char ch : text) c.key(0, std::string(1, ch), false);
}

using test::read_text;

TEST(Console, EditsTheLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<KeyCode, bool>> keys;  // key, ctrl
    const char* line;
    std::size_t cursor;
  } cases[] = {
      {"backspace at the cursor", {{kLeft, false}, {kBackspace, false}}, "abce", 3},
      {"delete at the cursor", {{kLeft, false}, {kLeft, false}, {kDelete, false}}, "abce", 3},
      {"home and end", {{kHome, false}, {kRight, false}, {kEnd, false}, {kLeft, false}}, "abcde", 4},
      {"ctrl+a, ctrl+e", {{kA, true}, {kE, true}}, "abcde", 5},
      {"ctrl+u empties", {{kU, true}}, "", 0},
      {"ctrl types nothing", {{kX, true}}, "abcde", 5},
      {"backspace at the start", {{kHome, false}, {kBackspace, false}}, "abcde", 0},
  };
  // Each case starts from "abcde" with the cursor at 5. For the first, left moves it to 4 and
  // backspace takes the d before it, leaving "abce" and 3. Delete after two lefts takes the same
  // d, but from the cursor's right, so the cursor stays at 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console con(nullptr);
    type(con, "abcde");
    // With ctrl held the event still carries the text "x", so the case where ctrl types nothing
    // shows that the text is ignored and not merely absent.
    for (auto [k, ctrl] : c.keys) con.key(k, ctrl ? std::optional<std::string_view>("x") : std::nullopt, ctrl);
    EXPECT_EQ(con.line(), c.line);
    EXPECT_EQ(con.cursor(), c.cursor);
  }
}

TEST(Console, TypesPrintableAsciiOnlyUpTo120Characters) {
  Console c(nullptr);
  // The accented letter, the backtick and the tab are all refused, so the line is still empty when
  // the length limit is tried.
  c.key(0, "\xC3\xA9", false);  // é
  c.key(0, "`", false);
  c.key(0, "\t", false);
  EXPECT_EQ(c.line(), "");
  type(c, std::string(121, 'a'));
  EXPECT_EQ(c.line().size(), 120u);
}

TEST(Console, SubmitsTrimmedLinesIntoTheHistoryFile) {
  const fs::path dir = test::scratch_dir("console_history");
  const fs::path file = dir / "console_history.txt";
  {
    // The stream lives in its own block so that it is closed, and its lines written out, before
    // load_history reads the file.
    std::ofstream out(file);
    for (int i = 0; i < 250; ++i) out << "old " << i << "\n";
  }
  Console c(nullptr);
  c.load_history(file);
  ASSERT_EQ(c.history().size(), 250u);
  type(c, "  help  ");
  // The caller gets the line as typed, blanks and all, and the echo is "> " before that same text.
  // Only the history entry is trimmed.
  EXPECT_EQ(c.key(kEnter, std::nullopt, false), "  help  ");
  EXPECT_EQ(c.history().back(), "help");
  EXPECT_EQ(c.output().back(), ">   help  ");
  std::string text = read_text(file);
  // The file keeps the newest 200 entries while memory keeps them all: 250 old lines and "help"
  // make 251, so "old 0" to "old 50" drop out of the file and "old 51" comes first.
  EXPECT_TRUE(text.starts_with("old 51\n")) << text.substr(0, 20);
  EXPECT_TRUE(text.ends_with("old 249\nhelp\n"));
  type(c, "help");
  c.key(kKeypadEnter, std::nullopt, false);
  EXPECT_EQ(c.history().size(), 251u);  // the same line again adds nothing
  const std::size_t echoed = c.output().size();
  type(c, "   ");
  // A line of blanks is not submitted: nothing is returned or echoed, yet the line is cleared.
  EXPECT_EQ(c.key(kEnter, std::nullopt, false), std::nullopt);
  EXPECT_EQ(c.output().size(), echoed);
  EXPECT_EQ(c.line(), "");

  // Browsing: up to the last entry, down back to an empty line; down at the end does nothing.
  c.key(kDown, std::nullopt, false);
  EXPECT_EQ(c.line(), "");
  c.key(kUp, std::nullopt, false);
  EXPECT_EQ(c.line(), "help");
  c.key(kUp, std::nullopt, false);
  EXPECT_EQ(c.line(), "old 249");
  c.key(kDown, std::nullopt, false);
  c.key(kDown, std::nullopt, false);
  EXPECT_EQ(c.line(), "");

  // A missing file gives no history, and the first line creates it.
  Console fresh(nullptr);
  fresh.load_history(dir / "none.txt");
  EXPECT_TRUE(fresh.history().empty());
  type(fresh, "version");
  fresh.key(kEnter, std::nullopt, false);
  EXPECT_EQ(read_text(dir / "none.txt"), "version\n");
}

TEST(Console, KeepsTheLast1000OutputLines) {
  Console c(nullptr);
  for (int i = 1; i <= 1001; ++i) c.print(std::to_string(i));
  ASSERT_EQ(c.output().size(), 1000u);
  EXPECT_EQ(c.output().front(), "2");
  // The text is split at newlines and the carriage return is dropped. The newline at the end adds
  // no empty line, so "a" and "b" are the last two of the 1000.
  c.print("a\r\nb\n");
  EXPECT_EQ(c.output().back(), "b");
  EXPECT_EQ(c.output()[998], "a");
  c.print("");
  EXPECT_EQ(c.output().back(), "b");
}

TEST(Console, CompletesCommandsAndArguments) {
  const fs::path dir = test::scratch_dir("console_complete");
  fs::create_directories(dir / "saves");
  std::ofstream(dir / "save.ps2") << "x";
  const std::string d = dir.string() + "/";
  struct Case {
    // What is typed before tab, the line expected after it, and the last output line if candidates
    // were listed. A single match is completed in full. Several are completed as far as they
    // agree, and listed only when that adds nothing to what was typed.
    const char* name;
    std::string typed;
    std::string line;
    std::string printed;  // empty: nothing printed
  } cases[] = {
      {"one command gets a blank", "sto", "story ", ""},
      {"several: the common prefix first", "p", "pad_", ""},
      {"then the candidates", "pad_", "pad_", "pad_log  pad_move"},
      {"an empty line lists every command", "", "", "import_card  lonely  pad_log  pad_move  story  vsync"},
      {"a word alternative", "pad_log sto", "pad_log stop ", ""},
      {"on|off", "vsync o", "vsync o", "off  on"},
      {"a folder ends with a slash", "import_card " + d + "saves", "import_card " + d + "saves/", ""},
      {"files and folders", "import_card " + d + "sa", "import_card " + d + "save", ""},
      {"N gives nothing", "story 1", "story 1", ""},
      {"unknown command", "nothing x", "nothing x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console con(nullptr);
    // The blank line in the help text must not become a command, and "lonely", which has neither
    // arguments nor a description, must.
    con.set_commands("story N  the story\npad_log [FILE|stop]  a log\npad_move  moves\nvsync [on|off]  sync\n"
                     "import_card PATH  import\n\nlonely");
    // A marker line: if it is still the last output after tab, nothing was printed.
    con.print("x");
    type(con, c.typed);
    con.key(kTab, std::nullopt, false);
    EXPECT_EQ(con.line(), c.line);
    EXPECT_EQ(con.cursor(), c.line.size());
    EXPECT_EQ(con.output().back(), c.printed.empty() ? "x" : c.printed);
  }
}

TEST(Console, ParsesHelpLines) {
  // Two blanks end the command part, and the single blanks before them part the name from its
  // arguments. A line that starts with a blank names no command.
  EXPECT_EQ(parse_help_line("story N  the game again at event N's start"), (HelpEntry{"story", {"N"}}));
  EXPECT_EQ(parse_help_line("pad_log [FILE|stop]  write"), (HelpEntry{"pad_log", {"[FILE|stop]"}}));
  EXPECT_EQ(parse_help_line("version"), (HelpEntry{"version", {}}));
  EXPECT_EQ(parse_help_line("  x"), std::nullopt);
}

TEST(Console, ScrollsByPagesWheelAndTheBar) {
  Console c(builtin_console_font());
  for (int i = 0; i < 3; ++i) c.print("line");
  c.key(kPageUp, std::nullopt, false);
  EXPECT_EQ(c.scroll(), 2);  // before any draw: lines less one

  for (int i = 0; i < 97; ++i) c.print("line " + std::to_string(i));
  c.open = true;
  // Drawing sets the row counts that scrolling relies on, so the overlay is drawn before paging is
  // checked. With 11 rows showing out of 100, the furthest scroll is 100 - 11 = 89.
  auto image = c.draw_overlay(800, 600);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->height, 240u);
  EXPECT_EQ(c.visible_rows(), 11);
  EXPECT_EQ(c.total_rows(), 100);
  c.key(kPageDown, std::nullopt, false);
  c.key(kPageDown, std::nullopt, false);
  EXPECT_EQ(c.scroll(), 0);
  // Scroll counts rows up from the newest line. A wheel step past the end is held at 89, and 80
  // rows back down leaves 9.
  c.wheel(1000);
  EXPECT_EQ(c.scroll(), 89);
  c.wheel(-80);
  EXPECT_EQ(c.scroll(), 9);

  // Clicks above and below the thumb move by a page; a drag to the top shows the oldest.
  const auto bar = c.bar();
  // A page is the 11 visible rows: above the thumb 9 becomes 20, and below it 20 goes back to 9.
  c.click(double(bar.x + 1), double(bar.top + 1));
  EXPECT_EQ(c.scroll(), 20);
  c.click(double(bar.x + 1), double(bar.bottom - 1));
  EXPECT_EQ(c.scroll(), 9);
  c.draw_overlay(800, 600);
  c.click(double(bar.x + 1), 170.0);  // on the thumb, rows 165 to 185
  ASSERT_TRUE(c.dragging());
  c.drag(-1000);
  EXPECT_EQ(c.scroll(), 89);
  c.release();
  // After release a drag moves nothing, or this one would have brought the view back down to the
  // newest lines.
  c.drag(1000);
  EXPECT_EQ(c.scroll(), 89);
}

TEST(Console, DrawsItsOverlayAtOneOrTwoPixelsAGlyphPixel) {
  struct Case {
    std::uint32_t h, height, scale_row;
  } cases[] = {{1400, 560, 36}, {1399, 559, 18}, {100, 66, 18}, {50, 50, 18}};
  // The height is two fifths of the window's, rounded down: 1400 gives 560 and 1399 gives 559. It
  // is at least 66, which a window of 100 gets instead of 40, but never more than the window
  // itself, so 50 stays 50.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.h);
    Console c(builtin_console_font());
    c.open = true;
    auto image = c.draw_overlay(640, k.h);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->height, k.height);
    EXPECT_EQ(image->rgba.size(), std::size_t(640) * k.height * 4);
    // The background, and the bottom row in the edge colour.
    EXPECT_EQ(image->rgba[3], 216);
    const std::size_t last = (std::size_t(k.height - 1) * 640) * 4;
    EXPECT_EQ(image->rgba[last], 112);
  }
  Console closed(builtin_console_font());
  EXPECT_FALSE(closed.draw_overlay(640, 480).has_value());
  Console fontless(nullptr);
  fontless.open = true;
  EXPECT_FALSE(fontless.draw_overlay(640, 480).has_value());
}

TEST(Console, LaysHelpLinesOutInTwoColumnsButNeverEchoes) {
  const auto font = builtin_console_font();
  // The width of the seven letters of "version", at 8 pixels a glyph and twice that at scale 2.
  EXPECT_EQ(column_width(*font, 1, "version  the build"), 7u * 8);
  EXPECT_EQ(column_width(*font, 2, "version  the build"), 7u * 16);
  // An echoed line has no command column even when it holds two blanks in a row, so what a player
  // typed is not split in two.
  EXPECT_EQ(column_width(*font, 1, "> version  x"), std::nullopt);
  EXPECT_EQ(column_width(*font, 1, "no double blank"), std::nullopt);

  // 40 pixels hold five glyphs, just enough for "aa bb". A word longer than the line is cut where
  // the width runs out, here after four glyphs.
  EXPECT_EQ(wrap_words(*font, "aa bb cc", 40, 1), (std::vector<std::string>{"aa bb", "cc"}));
  EXPECT_EQ(wrap_words(*font, "abcdefghij", 32, 1), (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_TRUE(wrap_words(*font, "", 32, 1).empty());

  // The command column of a help line is drawn in the echo colour at x 6; its text
  // starts at the second column.
  Console c(font);
  c.open = true;
  c.print("version  the build this game was made from");
  auto image = c.draw_overlay(800, 600);
  ASSERT_TRUE(image.has_value());
  // Looks down the whole image height between x0 and x1, x1 left out, for a pixel strong in red
  // and green but weak in blue.
  auto yellowish_in = [&](std::uint32_t x0, std::uint32_t x1) {
    for (std::uint32_t y = 0; y < image->height; ++y)
      for (std::uint32_t x = x0; x < x1; ++x) {
        const std::uint8_t* p = &image->rgba[(std::size_t(y) * image->width + x) * 4];
        if (p[0] > 200 && p[1] > 150 && p[2] < 120) return true;
      }
    return false;
  };
  // The seven letters at 8 pixels each cover 56 pixels from x 6. The description, from x 146 on,
  // must show none of that colour.
  EXPECT_TRUE(yellowish_in(6, 6 + 56));
  EXPECT_FALSE(yellowish_in(146, 400));
}

}  // namespace
}  // namespace tovel
