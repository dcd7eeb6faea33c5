// The console rows a layout derives from volume 1's DWARF, held against the rows the table
// store reads, and the shape a layout writes in the store's grammar.
#include <fmt/format.h>

#include "tovel/data/console_rows.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/layout.h"

namespace tovel::layout {

// Recurses through the layout's form until it reaches leaf words such as `i16` or `text`. A
// required pointer and a custom form take the shape of what they lead to, while an optional
// pointer wraps it in `opt(...)`. Floats and addresses both come out as `u32`. An untrimmed array
// of three signed halves gives `array3(i16)`, and the same array trimmed gives `list(i16)`. The
// text must match the store's grammar character for character, because check_row compares strings.
std::string shape(const Layout& layout) {
  const auto integer = [](IntKind k) { return fmt::format("{}{}", is_signed(k) ? "i" : "u", 8 * width(k)); };
  const auto list = [](const std::string& of) { return fmt::format("list({})", of); };
  const auto opt = [](const std::string& of) { return fmt::format("opt({})", of); };
  return std::visit(
      [&](const auto& f) -> std::string {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, form::Int> || std::is_same_v<F, form::BitField>) return integer(f.kind);
        else if constexpr (std::is_same_v<F, form::Float> || std::is_same_v<F, form::Address>) return "u32";
        else if constexpr (std::is_same_v<F, form::Text> || std::is_same_v<F, form::FixedText>) return "text";
        else if constexpr (std::is_same_v<F, form::TextSlots> || std::is_same_v<F, form::PackedTexts> ||
                           std::is_same_v<F, form::TextChunks> || std::is_same_v<F, form::CountedTexts>)
          return list("text");
        else if constexpr (std::is_same_v<F, form::Bytes>) return list("u8");
        else if constexpr (std::is_same_v<F, form::HalfList>) return list("i16");
        else if constexpr (std::is_same_v<F, form::Ptr>) return shape(*f.target);
        else if constexpr (std::is_same_v<F, form::OptPtr>) return opt(shape(*f.target));
        else if constexpr (std::is_same_v<F, form::FuncName>) return opt("text");
        else if constexpr (std::is_same_v<F, form::CountedRows>) return opt(list(shape(*f.row)));
        else if constexpr (std::is_same_v<F, form::Array>)
          return f.trim ? list(shape(*f.element)) : fmt::format("array{}({})", f.n, shape(*f.element));
        else if constexpr (std::is_same_v<F, form::Rows>) return list(shape(*f.row));
        else if constexpr (std::is_same_v<F, form::Keyed>) return list(shape(*f.element));
        else if constexpr (std::is_same_v<F, form::RowStruct>) {
          // Omitted members are skipped before the comma is added, so they leave no gap: an
          // omitted member, a U8 and an I16 give `{u8,i16}`.
          std::string out = "{";
          for (const RowMember& m : f.def->members) {
            if (m.layout.is<form::Omit>()) continue;
            // A length above 1 means a member already follows the brace.
            if (out.size() > 1) out += ",";
            out += shape(m.layout);
          }
          return out + "}";
        } else if constexpr (std::is_same_v<F, form::Custom>) return shape(*f.result);
        else if constexpr (std::is_same_v<F, form::OptTextLists>) return list(opt(list("text")));
        else if constexpr (std::is_same_v<F, form::OptHalfPairs>) return list("{opt(i16),opt(i16)}");
        else fatal("an omitted member has no shape of its own");
      },
      layout.form());
}

namespace {

// Integers by width only: the file holds the same bytes whatever the sign.
std::string widths(std::string_view s) {
  // A letter is replaced only where a digit follows it and it starts a word, so `{u32,opt(i16)}`
  // becomes `{x32,opt(x16)}` while `text` and `list` keep their letters.
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i)
    if ((out[i] == 'i' || out[i] == 'u') && i + 1 < out.size() && out[i + 1] >= '0' && out[i + 1] <= '9' &&
        (i == 0 || out[i - 1] == '(' || out[i - 1] == '{' || out[i - 1] == ','))
      out[i] = 'x';
  return out;
}

std::string side(std::string_view name, std::string_view shape, std::optional<std::uint32_t> offset) {
  // An empty name means the store does not name the member, so the shape stands alone, as in `i16
  // at 4`.
  std::string out = name.empty() ? std::string(shape) : fmt::format("{} {}", name, shape);
  if (offset) out += fmt::format(" at {}", *offset);
  return out;
}

std::optional<std::string> differs(const std::string& type, std::string_view member, std::string dwarf,
                                   std::string store) {
  // Holds a value on every call; the optional return type lets check_row hand the sentence
  // straight back as its own result.
  return fmt::format("{} in volume 1's DWARF differs from the table store's at {}: {} against {}", type, member,
                     dwarf, store);
}

std::optional<std::string> check_row(const RowStructDef& def, const store::ConsoleRow& row) {
  // Omitted members are dropped first, because the two sides are paired by position and one
  // omitted member would shift all the pairs after it.
  std::vector<const RowMember*> read;
  read.reserve(def.members.size());
  for (const RowMember& m : def.members)
    if (!m.layout.is<form::Omit>()) read.push_back(&m);
  std::size_t at = 0;  // the next member read
  for (std::size_t i = 0; i < row.members.size(); ++i) {
    const store::ConsoleMember& want = row.members[i];
    const std::string want_shape = store::console_shape(want);
    // A store member with an empty shape has nothing to compare. It uses up no DWARF member, so
    // `at` stays put while `i` moves on, and the two indexes may drift apart.
    if (want_shape.empty()) continue;
    const RowMember* got = at < read.size() ? read[at] : nullptr;
    ++at;
    // Every group's build checks every row it writes, and nearly all agree: the sentence
    // is made only for the one that does not.
    const auto label = [&] { return want.name.empty() ? fmt::format("member {}", i) : std::string(want.name); };
    const auto store_side = [&] { return side(want.name, want_shape, want.offset); };
    if (got == nullptr) return differs(def.type_name, label(), "nothing", store_side());
    // Name and offset count only where the store gives them; a store member with neither is
    // matched by position and shape alone.
    const bool placed = (want.name.empty() || got->name == want.name) && (!want.offset || got->offset == *want.offset);
    // Avoids building and normalising two strings. `u16` has three characters, and its tail `16`
    // equals 8 * 2 for an I16 or a U16, so the sign is ignored here just as widths() ignores it
    // below.
    if (placed && got->layout.is<form::Int>() && want_shape.size() >= 2 && want_shape.size() <= 3 &&
        (want_shape[0] == 'i' || want_shape[0] == 'u') &&
        want_shape.substr(1) == std::to_string(8 * width(std::get<form::Int>(got->layout.form()).kind)))
      continue;  // a plain integer of the same width, the most common member by far
    const std::string got_shape = shape(got->layout);
    // The message shows the shapes with their signs, though the comparison leaves them out. The
    // DWARF name and offset appear only when the store states its own, so the two sides read
    // alike.
    if (!placed || widths(got_shape) != widths(want_shape))
      return differs(def.type_name, label(), side(want.name.empty() ? "" : got->name, got_shape,
                                                  want.offset ? std::optional(got->offset) : std::nullopt),
                     store_side());
  }
  // The store's row ran out first. Without this test a struct with extra members at its end would
  // pass, since the loop above walks the store's members alone.
  if (read.size() > at) {
    const RowMember* extra = read[at];
    return differs(def.type_name, fmt::format("member {}", row.members.size()),
                   side(extra->name, shape(extra->layout), extra->offset), "nothing");
  }
  return std::nullopt;
}

}  // namespace

// Walks down through pointers, rows, arrays and custom results to the structs inside, and returns
// the first difference found. An empty result means no difference was found, which includes
// layouts that hold no struct at all.
std::optional<std::string> check_console_rows(const Layout& layout) {
  return std::visit(
      [&](const auto& f) -> std::optional<std::string> {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, form::Ptr> || std::is_same_v<F, form::OptPtr>) return check_console_rows(*f.target);
        else if constexpr (std::is_same_v<F, form::CountedRows> || std::is_same_v<F, form::Rows>)
          return check_console_rows(*f.row);
        else if constexpr (std::is_same_v<F, form::Array> || std::is_same_v<F, form::Keyed>)
          return check_console_rows(*f.element);
        else if constexpr (std::is_same_v<F, form::Custom>) return check_console_rows(*f.result);
        else if constexpr (std::is_same_v<F, form::RowStruct>) {
          // A struct is looked up by its type name. One without a console row is not compared
          // itself, but its members are still walked below.
          if (const store::ConsoleRow* row = store::console_row(f.def->type_name))
            if (auto d = check_row(*f.def, *row)) return d;
          // The outer struct is compared before those nested in it, so a mismatch in the outer row
          // is the one reported.
          for (const RowMember& m : f.def->members)
            if (auto d = check_console_rows(m.layout)) return d;
          return std::nullopt;
        } else return std::nullopt;
      },
      layout.form());
}

}  // namespace tovel::layout
