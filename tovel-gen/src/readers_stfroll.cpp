// Brackmoore's field staff roll. Its tables have no symbol of their own: the roll's thread
// names a marker text, its main runs the roll's steps, and the step that sets up the
// comets builds the tables' address first thing. Following those calls finds the tables
// on a volume whose code moved them.
#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "tovel/gen/codescan.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

constexpr std::uint32_t kTableWords = 256;
constexpr std::uint32_t kPage = 0x1000;

struct Span {
  std::uint32_t start = 0;
  std::vector<std::uint8_t> bytes;  // what reads of the range, pages that do not read as zero
};

// The handle's own module first, then the main executable: where the roll's code and
// texts can lie.
std::vector<Span> loaded_spans(const ProgramHandle& h) {
  std::vector<LoadedRange> ranges;
  if (auto overlay = h->overlay_range()) ranges.push_back(*overlay);
  ranges.push_back(h->main_range());
  std::vector<Span> out;
  for (const LoadedRange& r : ranges) {
    Span s{r.start, std::vector<std::uint8_t>(r.size, 0)};
    for (std::uint32_t at = 0; at < r.size; at += kPage) {
      const std::uint32_t n = std::min(kPage, r.size - at);
      (void)h->read_into(r.start + at, std::span(s.bytes).subspan(at, n));
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::uint32_t word_at(const Span& s, std::size_t byte) {
  return std::uint32_t{s.bytes[byte]} | std::uint32_t{s.bytes[byte + 1]} << 8 | std::uint32_t{s.bytes[byte + 2]} << 16 |
         std::uint32_t{s.bytes[byte + 3]} << 24;
}

std::expected<std::vector<std::uint8_t>, std::string> marker_text(std::uint8_t volume) {
  auto answer = seam::find(kStfRollMarkerSeam, volume);
  if (!answer) {
    if (answer.error() == fmt::format("{}: {} is not ported yet", Volume::from_index(volume).upper(), kStfRollMarkerSeam))
      return std::unexpected(fmt::format("{}: the staff roll's marker text is not ported yet", Volume::from_index(volume).upper()));
    return std::unexpected(answer.error());
  }
  std::vector<std::uint8_t> text;
  for (std::uint32_t w : *answer)
    for (int k = 0; k < 4; ++k) {
      const auto b = static_cast<std::uint8_t>(w >> (8 * k));
      if (b == 0) return text;
      text.push_back(b);
    }
  return text;
}

// The functions a function calls, each once, in the order of their first call.
std::vector<std::uint32_t> callees(const ProgramHandle& h, const Symbol& function) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t at = function.value; at + 4 <= function.value + function.size; at += 4) {
    auto w = h->read_u32(at);
    if (!w) break;
    if (!mips::is_jal(*w)) continue;
    const std::uint32_t target = mips::jal_target(at, *w);
    if (std::find(out.begin(), out.end(), target) == out.end()) out.push_back(target);
  }
  return out;
}

// The function holding the first lui/addiu pair that builds a marker text's address.
std::expected<const Symbol*, std::string> roll_thread(const ProgramHandle& h, const std::vector<std::uint8_t>& text) {
  const std::vector<Span> spans = loaded_spans(h);
  std::vector<std::uint32_t> places;
  std::vector<std::uint8_t> wanted = text;
  wanted.push_back(0);
  for (const Span& s : spans)
    for (auto it = std::search(s.bytes.begin(), s.bytes.end(), wanted.begin(), wanted.end()); it != s.bytes.end();
         it = std::search(it + 1, s.bytes.end(), wanted.begin(), wanted.end()))
      places.push_back(s.start + static_cast<std::uint32_t>(it - s.bytes.begin()));
  for (const Span& s : spans) {
    for (std::size_t i = 0; !places.empty() && i + 8 <= s.bytes.size(); i += 4) {
      auto address = mips::lui_addiu(word_at(s, i), word_at(s, i + 4));
      if (!address || std::find(places.begin(), places.end(), *address) == places.end()) continue;
      auto hit = h->symbol_at(s.start + static_cast<std::uint32_t>(i));
      if (hit && hit->symbol->type == 2 && hit->offset < hit->symbol->size) return hit->symbol;
    }
  }
  return std::unexpected(fmt::format("no code names {}", std::string(text.begin(), text.end())));
}

std::expected<std::uint32_t, std::string> roll_tables(const ProgramHandle& h) {
  auto text = marker_text(h.volume);
  if (!text) return std::unexpected(text.error());
  auto thread = roll_thread(h, *text);
  if (!thread) return std::unexpected(thread.error());
  const std::vector<std::uint32_t> steps = callees(h, **thread);
  if (steps.size() < 3) return std::unexpected(std::string("the staff roll's thread makes fewer than 3 calls"));
  auto main = codescan::function_at(h, steps[2]);
  if (!main) return std::unexpected(main.error());
  const std::vector<std::uint32_t> parts = callees(h, **main);
  if (parts.size() < 7) return std::unexpected(std::string("the staff roll's main makes fewer than 7 calls"));
  const std::uint32_t setup = parts[6];
  // One word more completes a pair that starts at the last word looked at.
  std::vector<std::uint32_t> code;
  for (std::uint32_t i = 0; i <= kTableWords; ++i) {
    auto w = h->read_u32(setup + 4 * i);
    if (!w) break;
    code.push_back(*w);
  }
  const std::vector<std::uint32_t> built = mips::lui_addiu_addresses(code, 0, kTableWords);
  if (built.empty()) return std::unexpected(fmt::format("0x{:08x} builds no table", setup));
  return built.front();
}

}  // namespace

CustomReader read_stfroll(Layout x, std::uint32_t offset) {
  return CustomReader([x = std::move(x), offset](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto base = roll_tables(h);
    if (!base) return std::unexpected(base.error());
    return layout::read(x, h, *base + offset);
  });
}

Layout stfroll_field(std::uint32_t offset, Layout x) {
  CustomReader reader = read_stfroll(x, offset);
  return form::Custom{std::move(reader), std::move(x)};
}

RowEnd line_end() {
  return RowEnd([](const Value& row) {
    const auto& items = row.as_list();
    return items.size() == 3 && items[2].is_none();
  });
}

Layout stfroll_lines() {
  static const Layout line = form::RowStruct::make(
      "StfRollLine", 12,
      {{"x", 0, form::Float{}}, {"y", 4, form::Float{}}, {"text", 8, Layout::opt_ptr(Layout::text())}},
      "A line of Brackmoore's field staff roll: where it starts (`x`, and `y`, which the roll rewrites as it adds the "
      "line) and its text (none: the table's end).");
  return Layout::rows_through(line, line_end());
}

GroupField before_brackmoore_zero(GroupField field) {
  for (std::uint8_t v = 0; v < 3; ++v) field.fixed_values.emplace_back(v, Value::integer(0));
  return field;
}

GroupField before_brackmoore_empty(GroupField field) {
  for (std::uint8_t v = 0; v < 3; ++v) field.fixed_values.emplace_back(v, Value::list({}));
  return field;
}

}  // namespace tovel::manifest
