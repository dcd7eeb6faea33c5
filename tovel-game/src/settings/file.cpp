#include "tovel/game/settings_file.h"
#include "text_trim.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/data/file_io.h"
#include "tovel/data/utf8.h"

namespace tovel {

namespace {

constexpr std::string_view kHeader =
    "# tovel's settings, kept for all four parts. The launcher's Settings page,\n"
    "# the game's Option menus and F11 change them; a setting left out takes its\n"
    "# default.\n";
constexpr std::string_view kKeptHeading = "# Not tovel's, kept as they were.";

// One line of the file as reading sees it.
struct Line {
  std::string_view whole;  // trimmed, comment included
  std::string_view key, value;
  bool has_equals = false;
};

Line read_line(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  Line l;
  l.whole = trim(raw);
  std::string_view code = raw.substr(0, raw.find('#'));
  code = trim(code);
  auto eq = code.find('=');
  if (eq == std::string_view::npos) return l;
  l.has_equals = true;
  l.key = trim(code.substr(0, eq));
  l.value = trim(code.substr(eq + 1));
  return l;
}

template <class Fn>
void each_line(std::string_view text, Fn&& fn) {
  while (!text.empty()) {
    auto nl = text.find('\n');
    fn(read_line(text.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}


}  // namespace

std::optional<std::filesystem::path> settings_file_path() {
  auto root = DataDir::root();
  if (!root) return std::nullopt;
  return DataDir::settings_toml(*root);
}

Settings parse_settings(std::string_view text) {
  Settings s;
  each_line(text, [&](const Line& l) {
    if (!l.has_equals) return;
    const SettingDesc* d = setting_by_key(l.key);
    if (!d) return;
    if (auto v = d->parse_text(l.value)) s.set(d->id, *v);
  });
  return s;
}

std::optional<Settings> load_settings(const std::filesystem::path& path) {
  auto text = read_utf8_file(path);
  if (!text) return std::nullopt;
  return parse_settings(*text);
}

std::string write_settings(std::string_view old_text, std::span<const SettingChange> changes) {
  std::array<std::optional<std::string>, kSettingCount> lines;
  std::vector<std::string_view> kept;
  each_line(old_text, [&](const Line& l) {
    if (!l.has_equals) return;
    const SettingDesc* d = setting_by_key(l.key);
    if (!d) {
      kept.push_back(l.whole);
      return;
    }
    // A bad value's line goes; an earlier good line of the key stays, as reading
    // keeps its value too.
    if (d->parse_text(l.value)) lines[static_cast<std::size_t>(d->id)] = std::string(l.whole);
  });
  for (const auto& [id, value] : changes) {
    auto& slot = lines[static_cast<std::size_t>(id)];
    const SettingDesc& d = setting(id);
    if (value) {
      slot = fmt::format("{} = {}", d.key, d.value_text(d.coerce(*value)));
    } else {
      slot.reset();
    }
  }

  std::string out(kHeader);
  for (SettingPage page : {SettingPage::Display, SettingPage::Sound, SettingPage::Controls, SettingPage::Gameplay}) {
    bool heading = false;
    for (const SettingDesc& d : setting_table()) {
      const auto& line = lines[static_cast<std::size_t>(d.id)];
      if (d.page != page || !line) continue;
      if (!heading) {
        out += fmt::format("\n# {}\n", page_name(page));
        heading = true;
      }
      out += *line;
      out += '\n';
    }
  }
  if (!kept.empty()) {
    out += '\n';
    out += kKeptHeading;
    out += '\n';
    for (std::string_view l : kept) {
      out += l;
      out += '\n';
    }
  }
  return out;
}

namespace {

// Writes the whole text to a fresh file beside `path` and renames it over `path`: a
// crash or a full disc mid-write leaves the old settings as they were. The launcher and
// a game may save at the same moment, so each writer has a scratch name of its own.
std::expected<void, DataError> replace_file(const std::filesystem::path& path, std::string_view text) {
  if (auto written = write_replacing(path, text, Scratch::Unique); !written)
    return std::unexpected(DataError::io_errno(written.error().error_number));
  return {};
}

}  // namespace

std::expected<void, DataError> save_settings(const std::filesystem::path& path,
                                              std::span<const SettingChange> changes) {
  std::string old = read_utf8_file(path).value_or(std::string());
  std::string text = write_settings(old, changes);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(DataError::io_errno(ec.value()));
  }
  return replace_file(path, text);
}

}  // namespace tovel
