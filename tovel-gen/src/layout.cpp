// The layout forms' sizes, the builders the manifest declares rows with, and the
// similarity by which the locator chooses among candidate addresses.
#include "tovel/gen/layout.h"

#include <algorithm>
#include <array>

#include "overloaded.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

// An unknown size stays unknown whatever the count, even for a count of 0. The product is formed
// in 64 bits and its low 32 are kept.
std::optional<std::uint32_t> times(std::optional<std::uint32_t> size, std::uint32_t n) {
  if (!size) return std::nullopt;
  return static_cast<std::uint32_t>(std::uint64_t{*size} * n);
}

}  // namespace

// Wraps a plain test in a maker, so both kinds of end are held alike. The tests it hands out all
// call the one shared original, so that test must not keep state between rows; one that does
// belongs in `per_read`.
RowEnd::RowEnd(Test test)
    : make_(std::make_shared<const Maker>([t = std::make_shared<const Test>(std::move(test))] {
        return Test([t](const Value& row) { return (*t)(row); });
      })) {}

// Keeps the maker as given, so a test it makes can hold its own state, such as a count of the rows
// seen.
RowEnd RowEnd::per_read(Maker make) { return RowEnd(std::make_shared<const Maker>(std::move(make))); }

// The size is taken as declared and not worked out from the members, so the two must be kept in
// step by hand. Copies of the layout share one constant definition.
Layout form::RowStruct::make(std::string type_name, std::uint32_t size, std::vector<RowMember> members,
                             std::string doc) {
  return form::RowStruct{std::make_shared<const RowStructDef>(
      RowStructDef{std::move(type_name), size, std::move(members), std::move(doc)})};
}

Layout Layout::rows_fixed(Layout row, std::uint32_t count, std::optional<std::uint32_t> stride) {
  return form::Rows{std::move(row), stride, form::Fixed{count}, std::nullopt, 4096, false};
}

// The end test decides how many rows there are; the count of 0 is only a filler, and makes
// `size()` answer 0.
Layout Layout::rows_until(Layout row, RowEnd end) {
  return form::Rows{std::move(row), std::nullopt, form::Fixed{0}, std::move(end), 4096, false};
}

// Differs from `rows_until` only in the last flag.
Layout Layout::rows_through(Layout row, RowEnd end) {
  return form::Rows{std::move(row), std::nullopt, form::Fixed{0}, std::move(end), 4096, true};
}

// A null pointer reads as none, and that row ends the table.
Layout Layout::texts_to_null() {
  return rows_until(opt_ptr(text()), RowEnd([](const Value& row) { return row.is_none(); }));
}

// Gives the bytes a form takes in place, or none where the data decides it. A pointer is 4
// whatever it leads to, so a row with a pointer to a text has a size though the text has none.
// Fourteen 16-bit numbers are 28 bytes, and 17 such rows 476.
std::optional<std::uint32_t> Layout::size() const {
  using R = std::optional<std::uint32_t>;
  return std::visit(
      Overloaded{
          [](const form::Int& f) -> R { return width(f.kind); },
          [](const form::BitField& f) -> R { return width(f.kind); },
          [](const form::Float&) -> R { return 4; },
          [](const form::Address&) -> R { return 4; },
          [](const form::Text&) -> R { return std::nullopt; },
          [](const form::FixedText& f) -> R { return f.len; },
          [](const form::TextSlots&) -> R { return std::nullopt; },
          [](const form::PackedTexts&) -> R { return std::nullopt; },
          [](const form::TextChunks&) -> R { return std::nullopt; },
          [](const form::Bytes& f) -> R {
            if (auto* fixed = std::get_if<form::Fixed>(&f.length)) return fixed->n;
            return std::nullopt;
          },
          [](const form::HalfList&) -> R { return std::nullopt; },
          [](const form::Ptr&) -> R { return 4; },
          [](const form::OptPtr&) -> R { return 4; },
          [](const form::FuncName&) -> R { return 4; },
          [](const form::CountedTexts&) -> R { return 4; },
          [](const form::CountedRows&) -> R { return 4; },
          [](const form::Array& f) -> R { return times(f.element->size(), f.n); },
          [](const form::Rows& f) -> R {
            auto row = f.row->size();
            if (!row) return std::nullopt;
            if (auto* fixed = std::get_if<form::Fixed>(&f.count)) return times(row, fixed->n);
            // Rows of known size but with a count that depends on the volume give 0, which is not
            // the same answer as none.
            return 0;
          },
          [](const form::Keyed&) -> R { return std::nullopt; },
          [](const form::RowStruct& f) -> R { return f.def->size; },
          [](const form::Omit&) -> R { return 4; },
          [](const form::Custom&) -> R { return std::nullopt; },
          [](const form::OptTextLists&) -> R { return std::nullopt; },
          [](const form::OptHalfPairs&) -> R { return std::nullopt; },
      },
      form_);
}

// Only volume 0 takes the first count: with 89 and 93, volumes 1, 2 and later all get 93.
CountFn count_by_volume(std::uint32_t a, std::uint32_t b) {
  return CountFn([a, b](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> {
    return h.volume == 0 ? a : b;
  });
}

bool is_runtime_group(std::string_view name) {
  // The array's length must match the names: one more fails to compile, and one fewer leaves an
  // empty entry that an empty name would match.
  static constexpr std::array<std::string_view, 24> kRuntime = {
      "book",   "game",   "mail",    "race",    "talk",    "fonts",    "kanji",     "title",
      "voice",  "world",  "battle",  "combat",  "dtmenu",  "effect",   "stream",    "desktop",
      "fieldui", "newgame", "toppage", "loaddisp", "nameentry", "staffroll", "stfroll", "party_chat"};
  return std::find(kRuntime.begin(), kRuntime.end(), name) != kRuntime.end();
}

namespace layout {
namespace {

// Collects the leaves from left to right, as pointers into the value, which must outlive them.
// Nesting is lost, and an empty list adds nothing.
void flatten(const Value& v, std::vector<const Value*>& leaves) {
  if (!v.is_list()) {
    leaves.push_back(&v);
    return;
  }
  for (const Value& item : v.as_list()) flatten(item, leaves);
}

}  // namespace

// Compares leaves by position and divides by the longer count, so missing or extra leaves lower
// the score: 1, 2, 3 against 1, 5, 3, 4 has two equal of four, 0.5. One leaf inserted at the front
// shifts all the rest.
double similarity(const Value& a, const Value& b) {
  std::vector<const Value*> la;
  std::vector<const Value*> lb;
  flatten(a, la);
  flatten(b, lb);
  // Two values without leaves count as alike; this also keeps the division below from being 0 by
  // 0.
  if (la.empty() && lb.empty()) return 1.0;
  std::size_t shorter = std::min(la.size(), lb.size());
  std::size_t equal = 0;
  for (std::size_t i = 0; i < shorter; ++i) equal += (*la[i] == *lb[i]) ? 1 : 0;
  return static_cast<double>(equal) / static_cast<double>(std::max(la.size(), lb.size()));
}

}  // namespace layout
}  // namespace tovel
