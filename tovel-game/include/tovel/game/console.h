#pragma once
// The debug console: a one-line prompt over the top of the game window with a scrolling
// output above it, line editing, a history kept in the data folder, completion from the
// help lines, and a scroll bar driven by the mouse. It draws itself as an RGBA picture
// that the present lays over the window.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/game/keys.h"

namespace tovel {

// A font the console can draw with: 8 x 16 glyphs of 4-bit palette indices for the
// printable ASCII characters, a width value per character (the advance is 9 - v when v
// is below 8) and a palette of RGBA entries.
struct ConsoleFont {
  // Row y of glyph c - 32 holds column x in bits 4x to 4x + 3.
  std::array<std::array<std::uint32_t, 16>, 95> glyphs{};
  std::array<std::uint8_t, 95> widths{};
  std::vector<std::array<std::uint8_t, 4>> palette;

  bool has_glyph(char32_t c) const { return c >= 32 && c < 127; }
  std::uint8_t index(char32_t c, int x, int y) const {
    return std::uint8_t((glyphs[c - 32][y] >> (4 * x)) & 0xF);
  }
};

// The console's own ASCII font, for a disc that gives no game font.
std::shared_ptr<const ConsoleFont> builtin_console_font();

struct OverlayImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // four per pixel, rows top first
};

struct HelpEntry {
  std::string name;
  std::vector<std::string> args;
  bool operator==(const HelpEntry&) const = default;
};

// The words of a text, split at runs of ASCII white space.
std::vector<std::string> console_words(std::string_view text);

// A help line's usage (before its first double blank): the command and its argument
// specs; none when the usage has no word.
std::optional<HelpEntry> parse_help_line(std::string_view line);

using Rgb = std::array<std::uint8_t, 3>;

// The advance of one character at scale s.
std::uint32_t glyph_advance(const ConsoleFont& font, char32_t c, std::uint32_t s);
// The width of the part before the first double blank; none when there is none or the
// text is an echoed command ("> ...").
std::optional<std::uint32_t> column_width(const ConsoleFont& font, std::uint32_t s, std::string_view text);
std::vector<std::string> wrap_words(const ConsoleFont& font, std::string_view text, std::uint32_t width,
                                    std::uint32_t s);
// Draws one text from (x, y); the glyphs' brightness scales the colour.
void draw_console_text(const ConsoleFont& font, OverlayImage& image, std::int64_t x, std::int64_t y,
                       std::string_view text, Rgb colour, std::uint32_t s);

class Console {
 public:
  static constexpr std::size_t kMaxOutput = 1000, kMaxHistory = 200, kMaxTyped = 120;

  explicit Console(std::shared_ptr<const ConsoleFont> font) : font_(std::move(font)) {}

  void load_history(const std::filesystem::path& path);
  void print(std::string_view text);
  // A key press while open (auto-repeats too); the line to run, when one was entered.
  std::optional<std::string> key(KeyCode key, std::optional<std::string_view> text, bool ctrl);
  // The full help text; rebuilds the command names and the argument specs.
  void set_commands(std::string_view help);
  std::optional<OverlayImage> draw_overlay(std::uint32_t width, std::uint32_t height);

  void click(double x, double y);
  void drag(double y);
  void wheel(std::int32_t lines);
  void release() { dragging_ = false; }

  bool open = false;
  std::shared_ptr<const ConsoleFont> font_;

  const std::string& line() const { return line_; }
  std::size_t cursor() const { return cursor_; }
  const std::vector<std::string>& output() const { return output_; }
  const std::vector<std::string>& history() const { return history_; }
  const std::vector<std::string>& commands() const { return commands_; }
  std::int64_t scroll() const { return scroll_; }
  std::int64_t total_rows() const { return total_rows_; }
  std::int64_t visible_rows() const { return visible_rows_; }
  bool dragging() const { return dragging_; }
  struct Bar {
    std::int64_t x, width, top, bottom;
  };
  Bar bar() const { return {bar_x_, bar_width_, bar_top_, bar_bottom_}; }

 private:
  std::int64_t max_scroll() const;
  void set_scroll(std::int64_t v);
  std::optional<std::string> submit();
  void complete();
  std::int64_t thumb_length() const;
  std::int64_t thumb_top() const;
  bool bar_exists() const { return total_rows_ > visible_rows_; }

  std::string line_;
  std::size_t cursor_ = 0;  // a byte offset on a character boundary
  std::vector<std::string> output_;
  std::vector<std::string> history_;
  std::size_t history_pos_ = 0;
  std::optional<std::filesystem::path> history_path_;
  std::vector<std::string> commands_;
  std::vector<HelpEntry> help_entries_;
  std::int64_t scroll_ = 0;
  std::int64_t total_rows_ = 0, visible_rows_ = 0, bar_x_ = 0, bar_width_ = 0, bar_top_ = 0, bar_bottom_ = 0;
  std::uint32_t scale_ = 1;
  bool dragging_ = false;
  double grab_ = 0;
};

}  // namespace tovel
