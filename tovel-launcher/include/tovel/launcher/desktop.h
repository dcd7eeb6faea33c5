#pragma once
// What the launcher asks of the desktop around it: the system's opener for folders and
// web addresses, the file and folder dialogs, and its own window's redraw and close.
// Tests put a recording stand-in in place of the system's.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovel {

// 0 disc image files, 1 a folder to scan for them, 2 a folder for the saves.
enum class ChooserKind : std::uint8_t { Add = 0, Scan = 1, Saves = 2 };

// The chosen paths; none when the player cancelled; an error when no dialog opened.
using DialogAnswer = std::expected<std::optional<std::vector<std::filesystem::path>>, std::string>;

class Desktop {
 public:
  virtual ~Desktop() = default;
  // A folder in the file manager or an address in the browser. Failures are not
  // reported: the player sees that nothing opened.
  virtual void open(const std::string& target) = 0;
  // The dialog runs elsewhere; the answer arrives later and is taken without waiting.
  virtual std::future<DialogAnswer> choose(ChooserKind kind) = 0;
  virtual void redraw() {}
  // Plain text on the system's clipboard.
  virtual void copy_text(const std::string& text) { (void)text; }
  // The clipboard's plain text; none when it holds none.
  virtual std::optional<std::string> paste_text() { return std::nullopt; }
  virtual void close_window() {}
};

// xdg-open for the opener; the desktop portal over D-Bus for dialogs, zenity when the
// portal does not answer.
std::unique_ptr<Desktop> system_desktop();

// The pieces of the system desktop, for tests and the terminal.
// Starts xdg-open with the target as its one argument, no shell between; the error is
// why it could not start.
std::expected<void, std::string> open_with_system(const std::string& target);
// The dialog through the portal, else zenity, else the error naming both.
DialogAnswer run_file_dialog(ChooserKind kind);
// The file path a file:// address names, percent escapes decoded; none for another form.
std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri);

}  // namespace tovel
