/*
 * Reads and writes the launcher's settings as lines of key = value. Reading does not fail: a
 * missing file, absent key or malformed string falls back to a default. Writing builds and checks
 * the full text before replacing the file. string_value and quote_value must stay mirror images,
 * or a stored value would read back changed.
 */
#include "tovel/launcher/launcher_settings.h"

#include <system_error>

#include "text_file.h"
#include "tovel/data/datadir.h"
#include "tovel/data/utf8.h"

namespace tovel {

// The first line with the key wins, and the value is everything after the first equals sign,
// trimmed: "a = b=c" gives "b=c" for a.
std::optional<std::string> raw_value(std::string_view text, std::string_view key) {
  for (;;) {
    // Without a final line break nl is npos, and substr then takes the whole rest as the last
    // line.
    auto nl = text.find('\n');
    std::string_view line = trim_unicode(text.substr(0, nl));
    if (!line.starts_with('#')) {
      auto eq = line.find('=');
      if (eq != std::string_view::npos && trim_unicode(line.substr(0, eq)) == key)
        return std::string(trim_unicode(line.substr(eq + 1)));
    }
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

std::optional<std::string> string_value(std::string_view text, std::string_view key) {
  auto raw = raw_value(text, key);
  if (!raw || raw->size() < 2 || raw->front() != '"' || raw->back() != '"') return std::nullopt;
  std::string_view inner(raw->data() + 1, raw->size() - 2);
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\') {
      // A backslash at the very end means the closing quote was itself escaped, so the string is
      // unfinished.
      if (++i == inner.size()) return std::nullopt;
    }
    out.push_back(inner[i]);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Escapes just the two characters that would confuse string_value: a"b is stored as "a\"b". Line
// breaks are not escaped, which is why unwritable refuses them.
std::string quote_value(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

LauncherSettings parse_launcher_settings(std::string_view text) {
  LauncherSettings s;
  if (auto folder = string_value(text, "save_folder")) s.save_folder = std::filesystem::path(*folder);
  s.skip_version = string_value(text, "skip_version");
  // An absent key compares unequal too, so checks stay on unless the value is a bare false.
  s.check_for_updates = raw_value(text, "check_for_updates") != "false";
  return s;
}

LauncherSettings read_launcher_settings(const std::filesystem::path& data) {
  return parse_launcher_settings(read_utf8_file(DataDir::launcher_toml(data)).value_or(""));
}

namespace {

// A value the reader would not give back as written is refused rather than stored:
// the player would find the saves or the skipped release quietly gone.
std::optional<std::string> unwritable(std::string_view what, std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return std::string(what) + " holds a line break";
  if (!utf8::valid(text)) return std::string(what) + " is not UTF-8 text";
  return std::nullopt;
}

}  // namespace

// Leaves out whatever equals the default, since absence reads back as the default.
std::expected<std::string, std::string> launcher_settings_text(const LauncherSettings& settings) {
  std::string text(kLauncherTomlHeader);
  text += '\n';
  if (settings.save_folder) {
    const std::string& folder = settings.save_folder->native();
    if (auto why = unwritable("the save folder's path", folder)) return std::unexpected(*why);
    // An empty path would read back as absent, which is what it means anyway.
    if (!folder.empty()) text += "save_folder = " + quote_value(folder) + "\n";
  }
  if (!settings.check_for_updates) text += "check_for_updates = false\n";
  if (settings.skip_version) {
    if (auto why = unwritable("the skipped version", *settings.skip_version)) return std::unexpected(*why);
    if (!settings.skip_version->empty()) text += "skip_version = " + quote_value(*settings.skip_version) + "\n";
  }
  return text;
}

std::expected<void, std::string> write_launcher_settings(const LauncherSettings& settings,
                                                         const std::filesystem::path& data) {
  // A refused value returns here, before the disk is touched, so the old file survives.
  auto text = launcher_settings_text(settings);
  if (!text) return std::unexpected(text.error());
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (ec) return std::unexpected(ec.message());
  return replace_file(DataDir::launcher_toml(data), *text);
}

std::filesystem::path effective_save_folder(const LauncherSettings& settings, const std::filesystem::path& data) {
  return settings.save_folder ? *settings.save_folder : DataDir::memcard_slot1(data);
}

}  // namespace tovel
