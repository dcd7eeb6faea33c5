// A group file read back into its values, form by form as the build encodes them: the
// tests hand a kit's tables to the synthetic programs through these values.
#include <fmt/format.h>

#include "manifest_values.h"
#include "tovel/data/sjis.h"
#include "tovel/gen/manifest.h"

namespace tovel::test {
namespace {

using Result = std::expected<Value, std::string>;

// Joins the lambdas into one visitor by inheriting each one's call operator. `std::visit` needs a
// match for each form the layout can hold, so a new form without a lambda here fails to compile.
template <class... F>
struct DecodeForms : F... {
  using F::operator()...;
};
template <class... F>
DecodeForms(F...) -> DecodeForms<F...>;

// No table holds more elements of nothing than this; a larger count is a spoilt file.
constexpr std::uint32_t kEmptyElementsMax = 1u << 16;

// The fewest bytes one value of the layout takes in a file, to refuse a count that the
// rest of the file cannot hold before looping over it.
std::uint32_t least_bytes(const Layout& layout) {
  // Works down through the layout and takes the shortest encoding at each step. The result must
  // never exceed what a real value can take, or `count` would refuse good files.
  if (auto* i = layout.as<form::Int>()) return width(i->kind);
  if (auto* b = layout.as<form::BitField>()) return width(b->kind);
  if (layout.is<form::Float>() || layout.is<form::Address>()) return 4;
  // An absent value is a single presence byte.
  if (layout.is<form::OptPtr>() || layout.is<form::FuncName>() || layout.is<form::CountedRows>()) return 1;
  if (auto* p = layout.as<form::Ptr>()) return least_bytes(*p->target);
  if (auto* c = layout.as<form::Custom>()) return least_bytes(*c->result);
  // A trimmed array is written with its own u32 count and may be empty; an untrimmed one has
  // exactly `n` elements and no count.
  if (auto* a = layout.as<form::Array>()) return a->trim ? 4 : a->n * least_bytes(*a->element);
  if (auto* s = layout.as<form::RowStruct>()) {
    std::uint32_t n = 0;
    // Omitted members take no bytes, so a row made only of them has a least size of 0, a case
    // `count` treats apart.
    for (const RowMember& m : s->def->members)
      if (!m.layout.is<form::Omit>()) n += least_bytes(m.layout);
    return n;
  }
  if (layout.is<form::Omit>()) return 0;
  return 4;  // a text or a list: its u32 length
}

// Reads one value after another from a view of the file, which must outlive it. The forms hold no
// offsets, so the layouts have to be read in the order they were written. After an error the
// position may lie in the middle of a value, and the decoder should be dropped.
class Decoder {
 public:
  explicit Decoder(ByteView file) : file_(file) {}
  std::size_t left() const { return file_.size() - at_; }

  // Picks the reader for the layout's form and recurses for nested ones. Failures come back as
  // text, to which each level adds its member name or index in front.
  Result read(const Layout& layout) {
    return std::visit(
        DecodeForms{
            [&](const form::Int& f) { return number(width(f.kind), f.kind); },
            [&](const form::BitField& f) { return number(width(f.kind), IntKind::U64); },
            [&](const form::Float&) { return number(4, IntKind::U32); },
            [&](const form::Address&) { return number(4, IntKind::U32); },
            [&](const form::Text&) { return text(); },
            [&](const form::FixedText&) { return text(); },
            [&](const form::TextSlots&) { return texts(); },
            [&](const form::PackedTexts&) { return texts(); },
            [&](const form::TextChunks&) { return texts(); },
            [&](const form::CountedTexts&) { return texts(); },
            [&](const form::Bytes&) -> Result {
              auto n = u32();
              if (!n) return std::unexpected(n.error());
              // Checked before the iterators are formed, as a spoilt length would put them past
              // the end of the file.
              if (*n > left()) return std::unexpected(fmt::format("{} bytes past the end", *n));
              Value::Bytes bytes(file_.begin() + static_cast<std::ptrdiff_t>(at_),
                                 file_.begin() + static_cast<std::ptrdiff_t>(at_ + *n));
              at_ += *n;
              return Value::bytes(std::move(bytes));
            },
            [&](const form::HalfList&) { return counted(Layout::int_of(IntKind::I16)); },
            [&](const form::Ptr& f) { return read(*f.target); },
            [&](const form::OptPtr& f) { return present(*f.target); },
            [&](const form::FuncName&) { return present(Layout::text()); },
            [&](const form::CountedRows& f) -> Result {
              // Absent rows and an empty list differ: presence byte 0 gives none, while 1 followed
              // by a zero count gives a list with nothing in it.
              auto here = flag();
              if (!here) return std::unexpected(here.error());
              if (!*here) return Value::none();
              return counted(*f.row);
            },
            [&](const form::Array& f) -> Result {
              if (f.trim) return counted(*f.element);
              return elements(*f.element, f.n);
            },
            [&](const form::Rows& f) { return counted(*f.row); },
            [&](const form::Keyed& f) { return counted(*f.element); },
            [&](const form::RowStruct& f) -> Result {
              Value::List items;
              for (const RowMember& m : f.def->members) {
                // Skipped here as well as in `least_bytes`, so the resulting list holds only the
                // written members and its indexes can differ from those of the definition.
                if (m.layout.is<form::Omit>()) continue;
                auto v = read(m.layout);
                if (!v) return std::unexpected(fmt::format("{}: {}", m.name, v.error()));
                items.push_back(std::move(*v));
              }
              return Value::list(std::move(items));
            },
            [&](const form::Omit&) -> Result { return std::unexpected(std::string("an omitted member is not in a file")); },
            [&](const form::Custom& f) { return read(*f.result); },
            [&](const form::OptTextLists&) -> Result {
              auto n = count(5);
              if (!n) return std::unexpected(n.error());
              Value::List items;
              for (std::uint32_t i = 0; i < *n; ++i) {
                auto here = flag();
                if (!here) return std::unexpected(here.error());
                if (!*here) {
                  // An absent list keeps its place as none, so the lists after it do not move up.
                  items.push_back(Value::none());
                  continue;
                }
                auto t = texts();
                if (!t) return t;
                items.push_back(std::move(*t));
              }
              return Value::list(std::move(items));
            },
            [&](const form::OptHalfPairs&) -> Result {
              // The shortest pair is two presence bytes, both 0; with both halves present it takes
              // six.
              auto n = count(2);
              if (!n) return std::unexpected(n.error());
              Value::List pairs;
              for (std::uint32_t i = 0; i < *n; ++i) {
                Value::List pair;
                for (int h = 0; h < 2; ++h) {
                  auto here = flag();
                  if (!here) return std::unexpected(here.error());
                  // A negative half is written as absent: it reads back as -1.
                  auto v = *here ? number(2, IntKind::I16) : Result(Value::integer(-1));
                  if (!v) return v;
                  pair.push_back(std::move(*v));
                }
                pairs.push_back(Value::list(std::move(pair)));
              }
              return Value::list(std::move(pairs));
            },
        },
        layout.form());
  }

 private:
  std::expected<std::uint64_t, std::string> raw(unsigned n) {
    if (n > left()) return std::unexpected(fmt::format("{} bytes wanted, {} left", n, left()));
    std::uint64_t v = 0;
    // Little-endian: the bytes 34 12 give 0x1234. Each byte is widened to 64 bits before the
    // shift, since an eight-byte number shifts by up to 56.
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{file_[at_ + i]} << (8 * i);
    at_ += n;
    return v;
  }
  Result number(unsigned n, IntKind kind) {
    auto v = raw(n);
    if (!v) return std::unexpected(v.error());
    return Value::integer(int_of_kind(*v, kind));
  }
  std::expected<std::uint32_t, std::string> u32() {
    auto v = raw(4);
    if (!v) return std::unexpected(v.error());
    return static_cast<std::uint32_t>(*v);
  }
  std::expected<bool, std::string> flag() {
    auto v = raw(1);
    if (!v) return std::unexpected(v.error());
    // Any value but 0 and 1 shows that the reader is out of step with the file or the file is
    // spoilt.
    if (*v > 1) return std::unexpected(fmt::format("presence byte {}", *v));
    return *v == 1;
  }
  // A list's count, refused when the bytes left cannot hold that many elements.
  std::expected<std::uint32_t, std::string> count(std::uint32_t least) {
    auto n = u32();
    if (!n) return n;
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 399
    // bytes left and elements of at least 4, 99 is accepted and 100 refused. Elements that may
    // take no bytes cannot be bounded this way and get the fixed limit.
    if (least > 0 ? *n > left() / least : *n > kEmptyElementsMax)
      return std::unexpected(fmt::format("a count of {} past the end ({} bytes left)", *n, left()));
    return n;
  }
  Result text() {
    auto n = u32();
    if (!n) return std::unexpected(n.error());
    if (*n > left()) return std::unexpected(fmt::format("a text of {} bytes past the end", *n));
    std::string_view utf8(reinterpret_cast<const char*>(file_.data() + at_), *n);
    at_ += *n;
    // The file holds UTF-8, while the values hold the console's Shift-JIS bytes.
    return Value::bytes(sjis::encode(utf8));
  }
  Result texts() {
    // Even an empty text takes the four bytes of its length.
    auto n = count(4);
    if (!n) return std::unexpected(n.error());
    Value::List items;
    for (std::uint32_t i = 0; i < *n; ++i) {
      auto t = text();
      if (!t) return t;
      items.push_back(std::move(*t));
    }
    return Value::list(std::move(items));
  }
  Result present(const Layout& target) {
    auto here = flag();
    if (!here) return std::unexpected(here.error());
    if (!*here) return Value::none();
    return read(target);
  }
  Result elements(const Layout& element, std::uint32_t n) {
    Value::List items;
    for (std::uint32_t i = 0; i < n; ++i) {
      auto v = read(element);
      // Nested failures read from the outside in, such as "[3]: name: " and then the cause.
      if (!v) return std::unexpected(fmt::format("[{}]: {}", i, v.error()));
      items.push_back(std::move(*v));
    }
    return Value::list(std::move(items));
  }
  // The count is checked against the element's least size before the loop, so a spoilt one cannot
  // start a huge list.
  Result counted(const Layout& element) {
    auto n = count(least_bytes(element));
    if (!n) return std::unexpected(n.error());
    return elements(element, *n);
  }

  ByteView file_;
  // Index of the next unread byte. It moves only after a check against `left()`, so it never
  // passes the end and the subtraction there cannot wrap.
  std::size_t at_ = 0;
};

}  // namespace

// One decoder runs through all fields in the group's order, and the values come back in that same
// order, one a field. The first failure ends the reading, with no partial result.
std::expected<std::vector<Value>, std::string> decode_group_file(const Group& group, ByteView file) {
  Decoder d(file);
  std::vector<Value> values;
  values.reserve(group.fields.size());
  for (const GroupField& field : group.fields) {
    auto v = d.read(field.layout);
    if (!v) return std::unexpected(fmt::format("{}.{}: {}", group.name, field.name, v.error()));
    values.push_back(std::move(*v));
  }
  // Bytes left over mean that the file and the layouts disagree, even though each field could be
  // read.
  if (d.left() != 0) return std::unexpected(fmt::format("{}: {} bytes past the last field", group.name, d.left()));
  return values;
}

// Compares field by field through the values, encoding both sides again and matching the bytes. An
// empty list means no difference; a file that cannot be decoded is an error instead.
std::expected<std::vector<std::string>, std::string> differing_fields(const Group& group, ByteView a, ByteView b) {
  auto left = decode_group_file(group, a);
  if (!left) return std::unexpected(left.error());
  auto right = decode_group_file(group, b);
  if (!right) return std::unexpected(right.error());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    Bytes x, y;
    auto ex = layout::encode(group.fields[i].layout, (*left)[i], x);
    auto ey = layout::encode(group.fields[i].layout, (*right)[i], y);
    // A value that cannot be encoded counts as differing, even if both sides fail alike.
    if (!ex || !ey || x != y) out.push_back(group.fields[i].name);
  }
  return out;
}

// A field listed several times appears once here, while the report below keeps each entry in list
// order.
std::set<std::string> not_placed_fields(const std::vector<NotPlaced>& list) {
  std::set<std::string> out;
  for (const NotPlaced& n : list) out.insert(n.field);
  return out;
}

std::string not_placed_report(const std::vector<NotPlaced>& list) {
  std::string out;
  for (const NotPlaced& n : list) out += fmt::format("{} ({}): {}\n", n.field, n.seeded ? "seeded" : "adjusted", n.reason);
  return out;
}

// Each file's name must be a group of the manifest. One unknown name or unreadable file fails the
// whole call, so the caller never gets only some of the values.
std::expected<GivenValues, std::string> given_values(const std::vector<Group>& groups,
                                                     const std::map<std::string, Bytes>& files) {
  GivenValues out;
  for (const auto& [name, file] : files) {
    const Group* group = manifest::find_group(groups, name);
    if (group == nullptr) return std::unexpected(fmt::format("no group {} in the manifest", name));
    auto values = decode_group_file(*group, file);
    if (!values) return std::unexpected(values.error());
    // Values and fields share their index, as `decode_group_file` returns one value a field.
    for (std::size_t i = 0; i < values->size(); ++i)
      out.emplace(fmt::format("{}.{}", name, group->fields[i].name), std::move((*values)[i]));
  }
  return out;
}

}  // namespace tovel::test
