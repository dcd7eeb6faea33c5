/*
 * Checks a headless run's per-frame lines against a kept file, or prints them, and reads the
 * command line that chooses between the two. The file name in the parsed arguments decides: an
 * empty one means print. Checking stops at the first line that differs, where a function from the
 * caller can explain the difference; the hash-part comparison and the joining of names are there
 * to build such an account.
 */
#include "step_lines.h"

#include <fmt/core.h>

#include <charconv>
#include <fstream>

namespace tovel::test {
namespace {

// Splits at spaces and skips empty words, so "a  b" gives two words. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> line_words(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    if (space != 0) out.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return out;
}

}  // namespace

std::vector<std::string> differing_hash_parts(std::string_view kept, std::string_view now,
                                              std::span<const std::string_view> names) {
  const std::vector<std::string_view> a = line_words(kept), b = line_words(now);
  // Three words come before the parts, so with two names a line must have five. This test has to
  // come first: the indexing below relies on both lines having that length.
  if (a.size() != 3 + names.size() || b.size() != a.size() || a[0] != "frame" || b[0] != "frame") {
    return {"the line's form"};
  }
  if (a[1] != b[1]) return {"the frame number"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (a[3 + i] != b[3 + i]) out.emplace_back(names[i]);
  }
  if (out.empty() && a[2] != b[2]) out.emplace_back("the whole hash");
  return out;
}

std::optional<std::uint32_t> frame_count(std::string_view text) {
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops quietly at the first non-digit, so "12x" parses as 12 and only the end test
  // refuses it. "4294967296" fails as out of range, an empty text or a leading sign as invalid.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

int check_step_lines(std::span<const std::string> lines, const std::string& file,
                     const std::function<std::string(const std::string& kept, const std::string& now)>& differing) {
  std::ifstream in(file);
  if (!in) {
    fmt::print(stderr, "{}: cannot be read\n", file);
    return 1;
  }
  std::vector<std::string> kept;
  for (std::string line; std::getline(in, line);) kept.push_back(line);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n >= kept.size()) {
      fmt::print(stderr, "{} ends before frame {}\n", file, n);
      return 1;
    }
    if (kept[n] == lines[n]) continue;
    fmt::print(stderr, "frame {} differs from {} in: {}\n  kept: {}\n  now:  {}\n", n, file,
               differing(kept[n], lines[n]), kept[n], lines[n]);
    return 1;
  }
  // A short file has already returned inside the loop, so only a longer one gets here: 5 lines
  // kept against 3 made, the first 3 equal.
  if (kept.size() != lines.size()) {
    fmt::print(stderr, "{} keeps {} lines, the run made {}\n", file, kept.size(), lines.size());
    return 1;
  }
  return 0;
}

std::optional<StepArgs> step_args(int argc, char** argv, bool takes_png) {
  StepArgs args;
  // Tells "--frames 0", which is accepted, from no count at all; both leave `frames` at 0.
  bool given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    if (flag == "--frames") {
      const auto count = frame_count(argv[++i]);
      if (!count) return std::nullopt;
      args.frames = *count;
      given = true;
    } else if (flag == "--check") {
      args.check = argv[++i];
    } else if (flag == "--png" && takes_png) {
      args.png = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (!given) return std::nullopt;
  return args;
}

int finish_step_lines(std::span<const std::string> lines, const std::string& check,
                      const std::function<std::string(const std::string& kept, const std::string& now)>& differing) {
  if (!check.empty()) {
    return check_step_lines(lines, check, [&](const std::string& kept, const std::string& now) {
      return differing ? differing(kept, now) : fmt::format("kept \"{}\", now \"{}\"", kept, now);
    });
  }
  for (const std::string& line : lines) fmt::print("{}\n", line);
  return 0;
}

}  // namespace tovel::test
