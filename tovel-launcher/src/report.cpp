/*
 * Gathers and writes the text of a bug report, with the player's home folder and user name hidden.
 * last_lines and newest_log supply the log part, compose lays out the facts and passes the
 * finished text through scrub, and issue_url packs a title and body into a query string.
 * display_path puts a single path through the same scrub for showing. The helpers at the top walk
 * UTF-8 by scalar value, because the user name is matched without case and as a whole word.
 */
#include "tovel/launcher/report.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "tovel/data/utf8.h"
#include "tovel/launcher/logs.h"
#include "tovel/launcher/unique_fd.h"

namespace tovel {

namespace {

// Decodes one scalar value of valid UTF-8 at i and moves i past it.
char32_t next_scalar(std::string_view s, std::size_t& i) {
  // The lead byte gives the length: in C3 A9 the lead is below 0xE0, so two bytes, and (0x03 << 6)
  // | 0x29 makes 0xE9.
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A sequence that runs past the end is taken as one byte, so nothing is read beyond s and i
  // still moves on.
  if (i + std::size_t(len) > s.size()) len = 1;
  char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
  for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
  i += std::size_t(len);
  return c;
}

void put_scalar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::vector<char32_t> scalars(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) out.push_back(next_scalar(s, i));
  return out;
}

// The Unicode tables of the C library, whatever locale the program runs in.
locale_t unicode_locale() {
  // Made once on first use and kept for the whole run; newlocale can fail and give null, so
  // callers test it.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

char32_t lower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (locale_t loc = unicode_locale()) return char32_t(towlower_l(wint_t(c), loc));
  return c;
}

bool word_scalar(char32_t c) {
  // Dash, dot and underscore count as part of a word, so a user name abc is left alone in abc-2
  // and abc.log.
  if (c == '-' || c == '.' || c == '_') return true;
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (locale_t loc = unicode_locale()) return iswalnum_l(wint_t(c), loc) != 0;
  return true;  // unknown: never replace beside it
}

std::string lower_text(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) put_scalar(out, lower(next_scalar(s, i)));
  return out;
}

void replace_every(std::string& text, std::string_view what, std::string_view with) {
  // find matches an empty string without moving on, so the loop would never end.
  if (what.empty()) return;
  std::string out;
  std::size_t i = 0;
  for (std::size_t at; (at = text.find(what, i)) != std::string::npos; i = at + what.size()) {
    out.append(text, i, at - i);
    out += with;
  }
  out.append(text, i);
  text = std::move(out);
}

// The scalar value that ends just before byte `at`, and the one that starts at `at`.
std::optional<char32_t> scalar_before(std::string_view s, std::size_t at) {
  if (at == 0) return std::nullopt;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return next_scalar(s, start);
}

std::optional<char32_t> scalar_at(std::string_view s, std::size_t at) {
  if (at >= s.size()) return std::nullopt;
  return next_scalar(s, at);
}

std::optional<std::int64_t> mtime_ns(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

HomeAndUser home_and_user() {
  HomeAndUser out;
  if (const char* home = std::getenv("HOME")) out.home = home;
  // A name that is not UTF-8 is taken in its shown form (U+FFFD for each broken part), as
  // paths are shown, so it is still taken out rather than left in.
  if (const char* user = std::getenv("USER"); user && *user) out.user = utf8::lossy(user);
  return out;
}

// Reads backwards in blocks, so a long log costs only its tail. A file that cannot be opened, is
// empty or fails midway gives no lines.
std::vector<std::string> last_lines(const std::filesystem::path& path, std::size_t n) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  const off_t size = ::lseek(fd.get(), 0, SEEK_END);
  if (size <= 0) return {};
  constexpr off_t kBlock = 16384;
  std::string bytes;
  off_t start = size;
  while (start > 0) {
    // More than n newlines are needed, because the first line in hand may be cut. With n = 40, 41
    // newlines leave 40 whole lines after that first one is dropped.
    if (std::size_t(std::count(bytes.begin(), bytes.end(), '\n')) > n) break;
    const off_t from = std::max<off_t>(0, start - kBlock);
    std::string block(std::size_t(start - from), '\0');
    for (std::size_t done = 0; done < block.size();) {
      ssize_t got = ::pread(fd.get(), block.data() + done, block.size() - done, from + off_t(done));
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes here means the file shrank after its size was taken; a partly filled block
      // would put NUL bytes in the result.
      if (got <= 0) return {};
      done += std::size_t(got);
    }
    bytes.insert(0, block);
    start = from;
  }
  // Decoded only after the blocks are joined, so a character split between two blocks stays whole.
  // One cut at the very front falls in the line dropped below.
  std::string text = utf8::lossy(bytes);
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (start > 0 && !lines.empty()) lines.erase(lines.begin());  // cut mid-line
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - std::ptrdiff_t(n));
  return lines;
}

std::optional<std::filesystem::path> newest_log(const std::filesystem::path& logs) {
  auto games = list_logs(logs, LogKind::Game), builds = list_logs(logs, LogKind::Build);
  if (games.empty() && builds.empty()) return std::nullopt;
  if (games.empty()) return builds.back();
  if (builds.empty()) return games.back();
  const auto g = mtime_ns(games.back()), b = mtime_ns(builds.back());
  // A time that cannot be read loses to one that can; on equal times, or when neither can be read,
  // the build log wins.
  const bool build_wins = (b && !g) || (b && g && *b >= *g) || (!b && !g);
  return build_wins ? builds.back() : games.back();
}

namespace report {

std::string scrub(std::string text, const std::optional<std::string>& home, const std::optional<std::string>& user) {
  if (home) {
    const std::string shown = utf8::lossy(*home);
    // A home of one character, such as /, would turn each slash in the text into a tilde.
    if (shown.size() >= 2) {
      std::string forward = shown, backward = shown;
      std::replace(forward.begin(), forward.end(), '\\', '/');
      std::replace(backward.begin(), backward.end(), '/', '\\');
      for (const std::string& spelling : {shown, forward, backward}) replace_every(text, spelling, "~");
    }
  }
  // Length is counted in scalars, not bytes. A name of one or two letters would match by chance
  // too often, so it is left in place.
  if (!user || scalars(utf8::lossy(*user)).size() < 3) return text;
  text = utf8::lossy(text);
  const std::string low = lower_text(text), name = lower_text(utf8::lossy(*user));
  // Positions are shared between the text and its lower case only when no letter changes
  // its length; otherwise the name stays rather than cutting the wrong bytes.
  if (low.size() != text.size()) return text;
  std::string out;
  std::size_t i = 0;
  for (std::size_t at; (at = low.find(name, i)) != std::string::npos; i = at + name.size()) {
    const std::size_t end = at + name.size();
    const auto before = scalar_before(low, at), after = scalar_at(low, end);
    const bool alone = !(before && word_scalar(*before)) && !(after && word_scalar(*after));
    // The search runs in low but the bytes come from text, so the rest keeps its case. For user
    // abc, /data/ABC/x loses the name, since a slash stands on both sides, while xabc keeps it.
    out.append(text, i, at - i);
    if (alone) out += "<user>";
    else out.append(text, at, name.size());
  }
  out.append(text, i);
  return out;
}

std::string compose(const ReportFacts& f, const std::optional<std::string>& home, const std::optional<std::string>& user) {
  std::string t = "**What happened** (where you were, what you did, what you expected):\n\n\n\n";
  t += "**System**\n\n";
  t += fmt::format("- tovel-quodle {}, {}\n", f.version, f.build);
  t += fmt::format("- OS: {}\n", f.os);
  t += fmt::format("- GPU: {}\n", f.gpu);
  t += "\n**Discs**\n\n";
  for (const std::string& d : f.discs) t += fmt::format("- {}\n", d);
  t += fmt::format("\nSave folder: {}\n", f.save_folder);
  if (!f.log_lines.empty()) {
    t += fmt::format("\n**Last lines of {}**\n\n```\n", f.log_name);
    for (const std::string& l : f.log_lines) t += l + "\n";
    t += "```\n";
  }
  // Scrubbing comes last and covers the whole text, so disc messages, the save folder, the log's
  // name and its lines pass through it.
  return scrub(std::move(t), home, user);
}

// A file that cannot be opened, is not UTF-8 or has no PRETTY_NAME line gives the plain base text.
std::string os_description(const std::filesystem::path& os_release) {
  const std::string base = "linux x86_64";
  std::ifstream in(os_release, std::ios::binary);
  if (!in) return base;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!utf8::valid(text)) return base;
  std::string_view rest = text;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("PRETTY_NAME=")) {
      line.remove_prefix(12);
      while (!line.empty() && line.front() == '"') line.remove_prefix(1);
      while (!line.empty() && line.back() == '"') line.remove_suffix(1);
      return fmt::format("{} ({})", line, base);
    }
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return base;
}

std::string url_encode(std::string_view text) {
  std::string out;
  for (char ch : text) {
    // The unsigned cast keeps bytes above 0x7F from turning negative, so each makes two hex
    // digits: C3 A9 becomes %C3%A9, and a space becomes %20.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~')
      out += ch;
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string issue_url(std::string_view new_issue_page, std::string_view title, std::string_view body) {
  std::string used(body);
  if (body.size() > 6000) {
    // The limit counts bytes before encoding, which can triple them. The cut steps back to the
    // start of a character, so no half character is sent.
    std::size_t cut = 6000;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
    used = fmt::format("{}\n...\n(cut: \"Copy bug report\" has all of it)", body.substr(0, cut));
  }
  return fmt::format("{}?title={}&body={}", new_issue_page, url_encode(title), url_encode(used));
}

}  // namespace report

std::string display_path(const std::string& text) {
  const HomeAndUser hu = home_and_user();
  return report::scrub(utf8::lossy(text), hu.home, hu.user);
}

std::string shorten_middle(const std::string& text) {
  const auto s = scalars(text);
  // 43 + 3 dots + 44 = 90, so a shortened text is as long as the longest one left whole. Counting
  // scalars keeps characters uncut.
  if (s.size() <= 90) return text;
  std::string out;
  for (std::size_t i = 0; i < 43; ++i) put_scalar(out, s[i]);
  out += "...";
  for (std::size_t i = s.size() - 44; i < s.size(); ++i) put_scalar(out, s[i]);
  return out;
}

}  // namespace tovel
