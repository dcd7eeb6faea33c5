// Writing a table value into a group file, as the table store reads it back: little-
// endian, no padding, texts as UTF-8 with a u32 length, lists with a u32 count.
#include <fmt/format.h>

#include <algorithm>

#include "overloaded.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/sjis.h"
#include "tovel/data/text.h"
#include "tovel/gen/layout.h"

namespace tovel::layout {
namespace {

using Out = std::vector<std::uint8_t>;
using Result = std::expected<void, std::string>;

// The low width bytes, stored at once rather than pushed one by one.
void put_int(Out& out, Int128 v, unsigned width) {
  // Eight bytes is the largest width this can write. Negative numbers come out in two's
  // complement: -2 with width 2 gives FE FF.
  std::uint8_t raw[8];
  le::store64(raw, static_cast<std::uint64_t>(v));
  out.insert(out.end(), raw, raw + width);
}

void put_count(Out& out, std::size_t n) {
  if (n > 0xFFFFFFFFu) fatal(fmt::format("a list of {} elements does not fit a u32 count", n));
  le::put32(out, static_cast<std::uint32_t>(n));
}

// The console's Shift-JIS bytes as UTF-8, refused when the conversion would not give the
// same bytes back: the game would then show something other than the console did.
Result put_text(Out& out, const Value& v) {
  // A value of the wrong shape is treated as fatal here and in the helpers below, while a text
  // that cannot be converted is returned as an error for the caller to report.
  if (!v.is_bytes()) fatal(fmt::format("not text: {}", v.debug()));
  const Value::Bytes& sjis = v.as_bytes();
  // ASCII is the same bytes in both and always comes back: most of a group's texts are
  // names and keys that need no conversion.
  if (std::all_of(sjis.begin(), sjis.end(), [](std::uint8_t b) { return b < 0x80; })) {
    put_count(out, sjis.size());
    out.insert(out.end(), sjis.begin(), sjis.end());
    return {};
  }
  std::string utf8 = text::sjis_to_utf8(sjis);
  if (sjis::encode(utf8) != sjis) {
    // The message shows at most the first 24 bytes, so a long text does not flood it.
    std::size_t shown = std::min<std::size_t>(sjis.size(), 24);
    return std::unexpected(fmt::format("does not round-trip through Shift-JIS: [{}]",
                                       fmt::join(sjis.begin(), sjis.begin() + static_cast<std::ptrdiff_t>(shown), ", ")));
  }
  // The count is of UTF-8 bytes, not of the source's: the Shift-JIS pair 82 A0 becomes E3 81 82
  // and is written with length 3.
  put_count(out, utf8.size());
  out.insert(out.end(), utf8.begin(), utf8.end());
  return {};
}

const Value::List& list_of(const Value& v) {
  if (!v.is_list()) fatal(fmt::format("not a list: {}", v.debug()));
  return v.as_list();
}

Int128 number_of(const Value& v) {
  if (!v.is_int()) fatal(fmt::format("not a number: {}", v.debug()));
  return v.as_int();
}

// Writes the number of texts, then each text with its own length. The first failure stops the list
// and leaves what was already appended in the output.
Result put_texts(Out& out, const Value& v) {
  const auto& items = list_of(v);
  put_count(out, items.size());
  for (const Value& item : items) {
    if (auto r = put_text(out, item); !r) return r;
  }
  return {};
}

// A plain number's low bytes, written without the general dispatch: most members of a
// table are these. False for every other form.
bool put_plain(const Layout& layout, const Value& value, Out& out) {
  const Layout::Form& f = layout.form();
  unsigned n;
  if (const auto* i = std::get_if<form::Int>(&f)) {
    n = width(i->kind);
  } else if (const auto* b = std::get_if<form::BitField>(&f)) {
    n = width(b->kind);
  } else if (std::holds_alternative<form::Float>(f) || std::holds_alternative<form::Address>(f)) {
    n = 4;
  } else {
    return false;
  }
  put_int(out, number_of(value), n);
  return true;
}

// Writes no count; put_counted puts one in front, and an untrimmed array goes without.
Result put_each(const Layout& element, const Value::List& items, Out& out) {
  for (const Value& item : items) {
    if (put_plain(element, item, out)) continue;
    if (auto r = encode(element, item, out); !r) return r;
  }
  return {};
}

Result put_counted(const Layout& element, const Value& v, Out& out) {
  const auto& items = list_of(v);
  put_count(out, items.size());
  return put_each(element, items, out);
}

}  // namespace

// Cuts at the first double underscore, drops a leading qrEntry, then raises the first letter:
// qrEntryfooBar__Fv becomes qrEntryfooBar, fooBar and at last FooBar. A symbol that starts with
// the double underscore, or is just qrEntry, is left empty and becomes Unnamed.
std::string tidy_function_name(std::string_view symbol) {
  std::string name(symbol);
  if (auto cut = name.find("__"); cut != std::string::npos) name.resize(cut);
  if (name.starts_with("qrEntry")) name.erase(0, 7);
  if (name.empty()) return "Unnamed";
  // Only ASCII a to z is raised, whatever the locale.
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Picks the writer by the layout's form and recurses through pointers, lists and rows. The form
// itself is not written, so a reader must follow the same layout. Output is appended as it goes,
// and an error leaves the bytes written so far in place.
Result encode(const Layout& layout, const Value& value, Out& out) {
  return std::visit(
      Overloaded{
          [&](const form::Int& f) -> Result {
            put_int(out, number_of(value), width(f.kind));
            return {};
          },
          [&](const form::BitField& f) -> Result {
            put_int(out, number_of(value), width(f.kind));
            return {};
          },
          [&](const form::Float&) -> Result {
            put_int(out, number_of(value), 4);
            return {};
          },
          [&](const form::Address&) -> Result {
            put_int(out, number_of(value), 4);
            return {};
          },
          [&](const form::Text&) -> Result { return put_text(out, value); },
          [&](const form::FixedText&) -> Result { return put_text(out, value); },
          [&](const form::TextSlots&) -> Result { return put_texts(out, value); },
          [&](const form::PackedTexts&) -> Result { return put_texts(out, value); },
          [&](const form::TextChunks&) -> Result { return put_texts(out, value); },
          [&](const form::Bytes&) -> Result {
            if (!value.is_bytes()) fatal(fmt::format("not text: {}", value.debug()));
            // Bytes are copied as they are, with no Shift-JIS conversion.
            put_count(out, value.as_bytes().size());
            le::put_bytes(out, value.as_bytes());
            return {};
          },
          [&](const form::HalfList&) -> Result {
            const auto& items = list_of(value);
            put_count(out, items.size());
            for (const Value& item : items) put_int(out, number_of(item), 2);
            return {};
          },
          [&](const form::Ptr& f) -> Result { return encode(*f.target, value, out); },
          [&](const form::OptPtr& f) -> Result {
            // An absent target is the single byte 0; a present one is 1 followed by the target's
            // own encoding.
            if (value.is_none()) {
              out.push_back(0);
              return {};
            }
            out.push_back(1);
            return encode(*f.target, value, out);
          },
          [&](const form::FuncName&) -> Result {
            if (value.is_none()) {
              out.push_back(0);
              return {};
            }
            if (!value.is_bytes()) fatal(fmt::format("not text: {}", value.debug()));
            out.push_back(1);
            const auto& symbol = value.as_bytes();
            std::string tidy = tidy_function_name(std::string_view(reinterpret_cast<const char*>(symbol.data()), symbol.size()));
            // The length is that of the tidied name, not of the symbol.
            put_count(out, tidy.size());
            out.insert(out.end(), tidy.begin(), tidy.end());
            return {};
          },
          [&](const form::CountedTexts&) -> Result { return put_texts(out, value); },
          [&](const form::CountedRows& f) -> Result {
            // The flag keeps an absent table apart from an empty one: the first is a lone 0, the
            // second a 1 followed by a zero count.
            if (value.is_none()) {
              out.push_back(0);
              return {};
            }
            out.push_back(1);
            return put_counted(*f.row, value, out);
          },
          [&](const form::Array& f) -> Result {
            // Only a trimmed array carries its count. The other kind writes bare elements, so
            // their number has to be known from elsewhere.
            if (f.trim) return put_counted(*f.element, value, out);
            return put_each(*f.element, list_of(value), out);
          },
          [&](const form::Rows& f) -> Result { return put_counted(*f.row, value, out); },
          [&](const form::Keyed& f) -> Result { return put_counted(*f.element, value, out); },
          [&](const form::RowStruct& f) -> Result {
            const auto& items = list_of(value);
            // Counts values separately from members, because omitted members have no value in the
            // row. With members a, an omitted b, and c, the row must hold two values: a takes
            // items[0] and c takes items[1].
            std::size_t next = 0;
            for (const RowMember& m : f.def->members) {
              if (m.layout.is<form::Omit>()) continue;
              if (next >= items.size())
                fatal(fmt::format("a {} row of {} values lacks {}", f.def->type_name, items.size(), m.name));
              const Value& item = items[next++];
              if (put_plain(m.layout, item, out)) continue;
              if (auto r = encode(m.layout, item, out); !r) return r;
            }
            // Surplus values mean that the row and its definition disagree, and the values may
            // have gone to the wrong members.
            if (next != items.size())
              fatal(fmt::format("a {} row of {} values for {} members", f.def->type_name, items.size(), next));
            return {};
          },
          [&](const form::Omit&) -> Result { return std::unexpected(std::string("an omitted member is not written")); },
          [&](const form::Custom& f) -> Result { return encode(*f.result, value, out); },
          [&](const form::OptTextLists&) -> Result {
            const auto& items = list_of(value);
            put_count(out, items.size());
            for (const Value& item : items) {
              // Each element has its own flag, so an absent list in the middle still counts
              // towards the total and keeps its position.
              if (item.is_none()) {
                out.push_back(0);
                continue;
              }
              out.push_back(1);
              if (auto r = put_texts(out, item); !r) return r;
            }
            return {};
          },
          [&](const form::OptHalfPairs&) -> Result {
            const auto& items = list_of(value);
            put_count(out, items.size());
            for (const Value& pair : items) {
              if (list_of(pair).size() != 2) fatal(fmt::format("not a pair: {}", pair.debug()));
              for (const Value& half : list_of(pair)) {
                Int128 v = number_of(half);
                // A negative half stands for an absent one and is written as a flag alone, while
                // zero is a real value. The pair -1 and 5 gives 00, then 01 05 00.
                if (v < 0) {
                  out.push_back(0);
                } else {
                  out.push_back(1);
                  put_int(out, v, 2);
                }
              }
            }
            return {};
          },
      },
      layout.form());
}

}  // namespace tovel::layout
