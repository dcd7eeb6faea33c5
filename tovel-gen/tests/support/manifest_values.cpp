// A given value written into console memory as the build's reader reads it back: the
// reader's steps run backwards, form by form. Whatever the reader would read otherwise
// (a text the console could not hold, a list longer than its room) is refused with the
// reason, so the disc keeps its seeded value there instead.
#include <fmt/format.h>

#include <algorithm>

#include "manifest_values.h"
#include "tovel/data/fatal.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/program.h"
#include "tovel/gen/volume.h"

namespace tovel::test {
namespace {

// Counts the closing zero, so the longest text put_text takes is 65535 bytes.
constexpr std::uint32_t kTextMax = 65536;

// `max` is the room including the closing zero: with 8, a text of 7 bytes passes and one of 8 does
// not. Zero is among the refused control bytes, because it would end the text early when read.
std::expected<void, std::string> check_text(const Value::Bytes& t, std::uint32_t max) {
  if (t.size() >= max) return std::unexpected(fmt::format("a text of {} bytes in {}", t.size(), max));
  for (std::uint8_t c : t)
    if (c < 0x20 && c != '\t' && c != '\n') return std::unexpected(fmt::format("a text with byte {}", c));
  return {};
}

// An explicit stride wins over the row's own size. The result is 0 when neither is known, which
// put_rows refuses before it steps anywhere.
std::uint32_t step_of(const form::Rows& f) { return f.stride.value_or(f.row->size().value_or(0)); }

// True when a row of zero bytes reads back: no pointer that must not be NULL in it.
bool zero_reads(const Layout& layout) {
  // Address is here because its value must equal the place it lies at, which zero bytes do not
  // promise. The containers below ask the same of what they hold, down to the last nested member.
  if (layout.is<form::Ptr>() || layout.is<form::Custom>() || layout.is<form::Address>()) return false;
  if (auto* a = layout.as<form::Array>()) return zero_reads(*a->element);
  if (auto* k = layout.as<form::Keyed>()) return zero_reads(*k->element);
  // Rows that stop at an end test count as not reading from zeros, whatever their test is.
  if (auto* r = layout.as<form::Rows>()) return !r->end && zero_reads(*r->row);
  if (auto* s = layout.as<form::RowStruct>())
    return std::all_of(s->def->members.begin(), s->def->members.end(), [](const RowMember& m) { return zero_reads(m.layout); });
  return true;
}

}  // namespace

// The bytes a value takes at its own address, without those of its pointer targets; nothing when
// the size cannot be told. It measures and does not validate: a value of the wrong kind mostly
// falls through to the layout's size, and put refuses it later. What is counted here must match
// what put stores, since write and pointer reserve room by it.
std::optional<std::uint64_t> value_extent(const Layout& layout, const Value& value,
                                          const std::function<std::uint32_t(const form::Count&)>& count) {
  const auto list = [&]() -> const Value::List* { return value.is_list() ? &value.as_list() : nullptr; };
  if (auto* t = layout.as<form::Text>(); t && value.is_bytes()) return value.as_bytes().size() + 1;
  if (auto* c = layout.as<form::TextChunks>(); c && list()) return std::uint64_t{c->chunk} * list()->size() + 1;
  if (auto* p = layout.as<form::PackedTexts>(); p && list()) {
    // Missing texts are filled out with empty ones.
    std::uint64_t n = list()->size() < p->count ? p->count - list()->size() : 0;
    for (std::size_t k = 0; k < list()->size() && k < p->count; ++k) {
      const Value& t = (*list())[k];
      n += t.is_bytes() ? t.as_bytes().size() + 1 : 0;
    }
    return n;
  }
  if (auto* t = layout.as<form::TextSlots>()) return std::uint64_t{t->count} * t->stride;
  if (auto* b = layout.as<form::Bytes>(); b && value.is_bytes()) return value.as_bytes().size();
  // A two-byte count, then two bytes an item: three items take 8 bytes.
  if (auto* h = layout.as<form::HalfList>(); h && list()) return 2 + 2 * list()->size();
  if (auto* r = layout.as<form::Rows>(); r && list()) {
    // With an end test the list sets the length, plus one end row unless the list already carries
    // it. Otherwise the program's count does, however long the list is, because put_rows cuts or
    // pads to it.
    const std::uint64_t n = r->end ? list()->size() + (r->keep_terminator ? 0 : 1) : count(r->count);
    return n * step_of(*r);
  }
  if (auto* s = layout.as<form::RowStruct>(); s && s->def->size == 0) {
    // A row reached only through pointers: as far as its last member reaches.
    if (!value.is_list()) return std::nullopt;
    // Members may come in any order of offset, so the furthest end is kept: a word at offset 4 and
    // a five-byte text at offset 8 give 13. Omitted members have no value in the list, so `next`
    // does not move for them.
    std::uint64_t end = 0;
    std::size_t next = 0;
    for (const RowMember& m : s->def->members) {
      if (m.layout.is<form::Omit>()) continue;
      if (next >= value.as_list().size()) return std::nullopt;
      auto n = value_extent(m.layout, value.as_list()[next++], count);
      if (!n) return std::nullopt;
      end = std::max(end, m.offset + *n);
    }
    return end;
  }
  if (layout.is<form::Custom>()) return std::nullopt;
  return layout.size();
}

// The way in for a whole value: the size is checked against `room` before anything is stored, then
// put does the work. `room` covers the value itself; its pointer targets are bounded by alloc.
std::expected<void, std::string> ValueWriter::write(const Layout& layout, const Value& value, std::uint32_t address,
                                                    std::uint32_t room) {
  auto extent = value_extent(layout, value, hooks_->count);
  if (!extent) return std::unexpected(std::string("a value of no known size"));
  if (*extent > room) return std::unexpected(fmt::format("{} bytes where {} lie free", *extent, room));
  // Remembered so that a refused value gives back the target room it had taken, in the table's
  // region and in the separate target region if there is one. Without this, refused values would
  // use up the space of later ones.
  const std::uint32_t next = r_->next, target_next = targets_ ? targets_->next : 0;
  auto r = put(layout, value, address);
  if (!r) {
    r_->next = next;
    if (targets_) targets_->next = target_next;
  }
  return r;
}

// The end is summed in 64 bits so that it cannot wrap. In a region of 0x100 bytes from 0x1000,
// four bytes at 0x10FC fit and at 0x10FD do not.
std::expected<void, std::string> ValueWriter::store(std::uint32_t address, ByteView bytes) {
  if (address < r_->base || address - r_->base + std::uint64_t{bytes.size()} > r_->bytes.size())
    return std::unexpected(fmt::format("0x{:08x} is outside its region", address));
  r_->put(address, bytes);
  return {};
}

// Target room ends at the hook's limit or at the region's end, whichever comes first.
std::expected<std::uint32_t, std::string> ValueWriter::alloc(std::uint32_t size) {
  const std::uint64_t end = std::min<std::uint64_t>(hooks_->limit(*r_), std::uint64_t{r_->base} + r_->bytes.size());
  if (std::uint64_t{r_->next} + size > end)
    return std::unexpected(fmt::format("no room for {} bytes of pointer targets", size));
  return r_->alloc(size);
}

// Places a pointer's target and gives its address, which the caller then stores in the table. The
// size cap keeps the narrowing to 32 bits exact.
std::expected<std::uint32_t, std::string> ValueWriter::pointer(const Layout& target, const Value& value) {
  auto extent = value_extent(target, value, hooks_->count);
  if (!extent || *extent > 0xFFFFFF) return std::unexpected(std::string("a pointer target of no known size"));
  Region* table = r_;
  // While the target is written, r_ is the target region, so pointers nested in it allocate there
  // too. It must be set back on failure as well, since write rewinds r_->next and expects the
  // table's region.
  if (targets_ != nullptr) r_ = targets_;
  // At least 4 bytes are taken, so an empty target still has room of its own. The target is
  // allocated before its contents are put, so targets nested in it are allocated after it.
  auto at = alloc(static_cast<std::uint32_t>(std::max<std::uint64_t>(*extent, 4)));
  std::expected<void, std::string> r = at ? put(target, value, *at) : std::unexpected(at.error());
  r_ = table;
  if (!r) return std::unexpected(r.error());
  return *at;
}

std::expected<void, std::string> ValueWriter::put_text(const Value::Bytes& text, std::uint32_t address) {
  if (auto ok = check_text(text, kTextMax); !ok) return ok;
  Bytes bytes(text);
  bytes.push_back(0);
  return store(address, bytes);
}

// Picks the writer by the layout's form; containers call it again for their elements. Each branch
// refuses a value its reader could not give back, so a new form needs a branch here and its size
// in value_extent.
std::expected<void, std::string> ValueWriter::put(const Layout& layout, const Value& value, std::uint32_t address) {
  // Stores the low `n` bytes of `v`, lowest first, with `n` at most 8. A negative number keeps its
  // two's complement form: -2 in two bytes is FE FF.
  const auto word = [&](std::uint32_t at, std::uint64_t v, unsigned n) {
    std::uint8_t b[8];
    le::store64(b, v);
    return store(at, ByteView(b, n));
  };
  const auto want_list = [&]() -> std::expected<const Value::List*, std::string> {
    if (!value.is_list()) return std::unexpected(fmt::format("not a list: {}", value.debug()));
    return &value.as_list();
  };
  if (auto* i = layout.as<form::Int>()) {
    if (!value.is_int()) return std::unexpected(fmt::format("not a number: {}", value.debug()));
    return word(address, static_cast<std::uint64_t>(value.as_int()), width(i->kind));
  }
  if (auto* b = layout.as<form::BitField>()) {
    // Three bits take 0 to 7. The test on `bits` comes before the shift because shifting a 64-bit
    // value by 64 is undefined.
    if (!value.is_int() || value.as_int() < 0 || (b->bits < 64 && value.as_int() >> b->bits != 0) || b->shift >= 64)
      return std::unexpected(fmt::format("{} does not fit {} bits", value.debug(), b->bits));
    // Bit fields share their storage unit with their neighbours: only their own bits change.
    const unsigned n = width(b->kind);
    if (address < r_->base || address - r_->base + n > r_->bytes.size())
      return std::unexpected(fmt::format("0x{:08x} is outside its region", address));
    // The unit is read, changed and stored whole. For 3 bits at shift 2 in a byte holding 0xFF,
    // the mask is 0x1C; writing 5 keeps 0xE3, adds 0x14 and stores 0xF7.
    std::uint64_t raw = 0;
    for (unsigned k = 0; k < n; ++k) raw |= std::uint64_t{r_->bytes[address - r_->base + k]} << (8 * k);
    const std::uint64_t mask = (b->bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b->bits) - 1) << b->shift;
    raw = (raw & ~mask) | ((static_cast<std::uint64_t>(value.as_int()) << b->shift) & mask);
    return word(address, raw, n);
  }
  // The value carries the float's 32 bits as an integer; they are stored as they are, with no
  // conversion from a number.
  if (layout.is<form::Float>()) {
    if (!value.is_int()) return std::unexpected(fmt::format("not a number: {}", value.debug()));
    return word(address, static_cast<std::uint64_t>(value.as_int()), 4);
  }
  if (layout.is<form::Address>()) {
    // The reader gives where the value lies, so only that address reads back.
    if (!value.is_int() || value.as_int() != address)
      return std::unexpected(fmt::format("an address {} read at 0x{:08x}", value.debug(), address));
    return {};
  }
  // Nothing is stored, so the bytes already there stay.
  if (layout.is<form::Omit>()) return {};
  if (layout.is<form::Text>()) {
    if (!value.is_bytes()) return std::unexpected(fmt::format("not text: {}", value.debug()));
    return put_text(value.as_bytes(), address);
  }
  if (auto* f = layout.as<form::FixedText>()) {
    if (!value.is_bytes()) return std::unexpected(fmt::format("not text: {}", value.debug()));
    // A fixed text needs no closing zero, so one is added to the length to let a text fill its
    // field: with `len` 8, 8 bytes pass and 9 do not. Shorter ones are filled with zeros.
    if (auto ok = check_text(value.as_bytes(), f->len + 1); !ok) return ok;
    Bytes bytes(value.as_bytes());
    bytes.resize(f->len, 0);
    return store(address, bytes);
  }
  // Texts of a count the program gives: cut to it, or filled out with empty ones.
  const auto texts_of = [&](std::uint32_t n) -> std::expected<Value::List, std::string> {
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    Value::List all = **items;
    if (all.size() != n) {
      // The change is noted, not refused, so the caller can tell that the disc holds something
      // other than the given list: 3 texts for a count of 5 give "3 texts filled to the program's
      // 5".
      adjusted_.push_back(fmt::format("{} texts {} to the program's {}", all.size(), all.size() > n ? "cut" : "filled", n));
      all.resize(n, Value::text(""));
    }
    return all;
  };
  if (auto* s = layout.as<form::TextSlots>()) {
    auto items = texts_of(s->count);
    if (!items) return std::unexpected(items.error());
    for (std::uint32_t k = 0; k < s->count; ++k) {
      const Value& t = (*items)[k];
      if (!t.is_bytes()) return std::unexpected(std::string("a slot that is not text"));
      // The stride includes the closing zero: a slot of 16 holds 15 bytes of text. Bytes of the
      // slot after that zero are not touched.
      if (auto ok = check_text(t.as_bytes(), s->stride); !ok) return ok;
      if (auto r = put_text(t.as_bytes(), address + k * s->stride); !r) return r;
    }
    return {};
  }
  if (auto* p = layout.as<form::PackedTexts>()) {
    auto items = texts_of(p->count);
    if (!items) return std::unexpected(items.error());
    std::uint32_t at = address;
    for (const Value& t : *items) {
      if (!t.is_bytes()) return std::unexpected(std::string("a packed text that is not text"));
      if (auto r = put_text(t.as_bytes(), at); !r) return r;
      at += static_cast<std::uint32_t>(t.as_bytes().size() + 1);
    }
    return {};
  }
  if (auto* c = layout.as<form::TextChunks>()) {
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    // Each piece filled out to its chunk with spaces, which the reader trims again.
    Bytes all;
    for (const Value& t : **items) {
      // A piece that ends in a space is refused because the reader's trim would lose it. With
      // chunks of 4, "ab" and "cd" become one text, "ab  cd  ", the last piece filled out like the
      // others.
      if (!t.is_bytes() || t.as_bytes().size() > c->chunk || (!t.as_bytes().empty() && t.as_bytes().back() == ' '))
        return std::unexpected(std::string("a piece that does not fill its chunk back"));
      Bytes piece = t.as_bytes();
      piece.resize(c->chunk, ' ');
      all.insert(all.end(), piece.begin(), piece.end());
    }
    return put_text(all, address);
  }
  if (auto* b = layout.as<form::Bytes>()) {
    if (!value.is_bytes()) return std::unexpected(fmt::format("not bytes: {}", value.debug()));
    // Unlike texts and rows, raw bytes are neither cut nor filled: their length must be the
    // program's.
    const std::uint32_t n = hooks_->count(b->length);
    if (value.as_bytes().size() != n) return std::unexpected(fmt::format("{} bytes for {}", value.as_bytes().size(), n));
    for (const form::ByteRange& z : b->zeroed)
      for (std::uint32_t k = z.start; k < z.end && k < n; ++k)
        if (value.as_bytes()[k] != 0) return std::unexpected(std::string("bytes where the reader zeroes them"));
    return store(address, value.as_bytes());
  }
  if (auto* h = layout.as<form::HalfList>()) {
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    // `max` is signed, and a negative one counts as 0; cast directly to an unsigned size it would
    // let nearly any list through.
    if ((*items)->size() > static_cast<std::size_t>(std::max<std::int16_t>(h->max, 0)))
      return std::unexpected(fmt::format("{} halves past {}", (*items)->size(), h->max));
    // The count comes first, then the items: 5 and 9 are stored as 02 00 05 00 09 00.
    if (auto r = word(address, (*items)->size(), 2); !r) return r;
    for (std::size_t k = 0; k < (*items)->size(); ++k) {
      const Value& v = (**items)[k];
      if (!v.is_int()) return std::unexpected(std::string("a half that is not a number"));
      if (auto r = word(address + 2 + 2 * static_cast<std::uint32_t>(k), static_cast<std::uint64_t>(v.as_int()), 2); !r)
        return r;
    }
    return {};
  }
  if (auto* p = layout.as<form::Ptr>()) {
    auto at = pointer(*p->target, value);
    if (!at) return std::unexpected(at.error());
    return word(address, *at, 4);
  }
  if (auto* o = layout.as<form::OptPtr>()) {
    if (value.is_none()) return word(address, 0, 4);
    auto at = pointer(*o->target, value);
    if (!at) return std::unexpected(at.error());
    return word(address, *at, 4);
  }
  // The given value is a function's name while memory holds its address, so the hook looks the
  // name up, and a name it does not know is refused.
  if (layout.is<form::FuncName>()) {
    if (value.is_none()) return word(address, 0, 4);
    if (!value.is_bytes()) return std::unexpected(fmt::format("not a name: {}", value.debug()));
    const auto& name = value.as_bytes();
    auto at = hooks_->function(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    if (!at) return std::unexpected(fmt::format("no entry function {}", value.debug()));
    return word(address, *at, 4);
  }
  if (auto* c = layout.as<form::CountedTexts>()) {
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    // An empty list needs no target: it is stored as a NULL pointer and a count of 0.
    std::uint32_t at = 0;
    if (!(*items)->empty()) {
      auto p = pointer(form::PackedTexts{static_cast<std::uint32_t>((*items)->size())}, value);
      if (!p) return std::unexpected(p.error());
      at = *p;
    }
    if (auto r = word(address, at, 4); !r) return r;
    return word(address + c->count_offset, (*items)->size(), 4);
  }
  if (auto* c = layout.as<form::CountedRows>()) {
    // None becomes a NULL pointer and the count word is left alone. An empty list goes on to
    // pointer() and gets a target address with a count of 0, which keeps the two apart.
    if (value.is_none()) return word(address, 0, 4);
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    auto size = c->row->size();
    if (!size) return std::unexpected(std::string("counted rows of no size"));
    const auto n = static_cast<std::uint32_t>((*items)->size());
    auto p = pointer(Layout::rows_fixed(*c->row, n), value);
    if (!p) return std::unexpected(p.error());
    if (auto r = word(address, *p, 4); !r) return r;
    return word(address + static_cast<std::uint32_t>(c->count_offset), n, 4);
  }
  if (auto* a = layout.as<form::Array>()) {
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    const std::uint32_t step = a->element->size().value_or(0);
    Value::List all = **items;
    if (a->trim) {
      // The reader drops trailing elements equal to the trim: the rest of the array is those.
      if (!all.empty() && all.back() == *a->trim) return std::unexpected(std::string("a trimmed array ending in its trim"));
      if (all.size() > a->n) return std::unexpected(fmt::format("{} elements for {}", all.size(), a->n));
      // With a trim of 0 and four elements, the given 5 and 7 are stored as 5, 7, 0, 0.
      all.resize(a->n, *a->trim);
    }
    if (all.size() != a->n) return std::unexpected(fmt::format("{} elements for {}", all.size(), a->n));
    for (std::uint32_t k = 0; k < a->n; ++k)
      if (auto r = put(*a->element, all[k], address + k * step); !r) return r;
    return {};
  }
  if (auto* rows = layout.as<form::Rows>()) return put_rows(*rows, value, address);
  if (auto* k = layout.as<form::Keyed>()) {
    auto items = want_list();
    if (!items) return std::unexpected(items.error());
    // One row for each key, in the keys' order. The keys themselves are not stored; they only set
    // how many rows there must be.
    if ((*items)->size() != k->keys.size()) return std::unexpected(fmt::format("{} rows for {} keys", (*items)->size(), k->keys.size()));
    const std::uint32_t step = k->element->size().value_or(0);
    for (std::size_t i = 0; i < k->keys.size(); ++i)
      if (auto r = put(*k->element, (**items)[i], address + static_cast<std::uint32_t>(i) * step); !r) return r;
    return {};
  }
  if (auto* s = layout.as<form::RowStruct>()) return put_struct(*s, value, address);
  // A Custom reader finds its table itself, and its results only come through one.
  return std::unexpected(std::string("a table its own reader finds"));
}

// Values are matched to members by order, not by name, and omitted members take none. Each level
// puts its member's name before the reason, so a nested failure reads as a path to the field.
std::expected<void, std::string> ValueWriter::put_struct(const form::RowStruct& f, const Value& value, std::uint32_t address) {
  if (!value.is_list()) return std::unexpected(fmt::format("not a row: {}", value.debug()));
  const auto& items = value.as_list();
  std::size_t next = 0;
  for (const RowMember& m : f.def->members) {
    if (m.layout.is<form::Omit>()) continue;
    if (next >= items.size()) return std::unexpected(fmt::format("a {} row lacks {}", f.def->type_name, m.name));
    if (auto r = put(m.layout, items[next++], address + m.offset); !r)
      return std::unexpected(fmt::format("{}: {}", m.name, r.error()));
  }
  // Left-over values mean that the list and the row type disagree, so they are refused as missing
  // ones are.
  if (next != items.size()) return std::unexpected(fmt::format("{} values for a {} row", items.size(), f.def->type_name));
  return {};
}

// Two ways to bound the rows: an end test, where the list sets the length, or a count of the
// program's, to which the list is fitted.
std::expected<void, std::string> ValueWriter::put_rows(const form::Rows& f, const Value& value, std::uint32_t address) {
  if (!value.is_list()) return std::unexpected(fmt::format("not rows: {}", value.debug()));
  const std::uint32_t step = step_of(f);
  if (step == 0) return std::unexpected(std::string("rows of no size"));
  Value::List rows = value.as_list();
  if (f.end) {
    // The reader stops at the first row its test ends on: only the last may, and only
    // when it keeps it; else the end row goes after the given ones.
    RowEnd::Test ends = f.end->start();
    // The test is started afresh and asked once of each row in order, as a reader would meet them.
    // With a kept end row, three rows must answer no, no, yes; without one, all must answer no.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (ends(rows[i]) != (f.keep_terminator && i + 1 == rows.size()))
        return std::unexpected(fmt::format("row {} of {} reads as the end or not", i, rows.size()));
    if (f.keep_terminator && rows.empty()) return std::unexpected(std::string("no end row to keep"));
    // One place is kept for the end row, so a limit of 10 takes 9 rows.
    if (rows.size() + 1 > f.limit) return std::unexpected(fmt::format("{} rows past the limit {}", rows.size(), f.limit));
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (auto r = put(*f.row, rows[i], address + static_cast<std::uint32_t>(i) * step); !r) return r;
    if (!f.keep_terminator) hooks_->end(*r_, *f.row, *f.end, address + static_cast<std::uint32_t>(rows.size()) * step);
    return {};
  }
  // A count the program gives: rows cut to it, or padded with empty rows (copies of the
  // last where an empty row would not read).
  const std::uint32_t n = hooks_->count(f.count);
  // No rows at all where the program has some says nothing of them: the disc's own stay.
  if (rows.empty() && n > 0) return std::unexpected(fmt::format("no rows for the program's {}", n));
  if (rows.size() != n) {
    adjusted_.push_back(fmt::format("{} rows {} to the program's {}", rows.size(), rows.size() > n ? "cut" : "padded", n));
    // Padding goes in before the given rows: 2 rows for a count of 4 fill places 2 and 3 here, and
    // the loop below writes 0 and 1. `rows` itself does not grow, so that loop leaves the padding
    // alone. Copies of the last row go through put, so each gets pointer targets of its own.
    const bool zeros = zero_reads(*f.row);
    if (rows.size() > n) rows.resize(n);
    for (std::uint32_t i = static_cast<std::uint32_t>(rows.size()); i < n; ++i) {
      if (zeros) {
        if (auto r = store(address + i * step, Bytes(f.row->size().value_or(step), 0)); !r) return r;
      } else if (rows.empty()) {
        return std::unexpected(std::string("no row to pad with"));
      } else if (auto r = put(*f.row, rows.back(), address + i * step); !r) {
        return r;
      }
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (auto r = put(*f.row, rows[i], address + static_cast<std::uint32_t>(i) * step); !r) return r;
  return {};
}

// Loads the finished programs afresh and reads the values through the build's own reader, to find
// what later writes changed. It returns the given fields that no longer read as given, and pairs
// of a given field and the seeded one it spoils.
ReadBack read_back(const Bytes& executable, const std::vector<std::pair<std::string, Bytes>>& overlays,
                   std::uint8_t volume, const std::vector<PlacedValue>& placed, const std::vector<PlacedValue>& seeded) {
  auto main = Program::load(executable);
  if (!main) fatal(main.error());
  std::map<std::string, ProgramHandle, std::less<>> handles;
  auto shared = std::make_shared<const Program>(std::move(*main));
  for (std::size_t i = 0; i < overlays.size() && i < volume::kModules.size(); ++i) {
    auto overlay = OverlayModule::parse(overlays[i].second);
    if (!overlay) fatal(overlay.error().display());
    const std::string module(volume::kModules[i]);
    handles[module] = {std::make_shared<const Program>(shared->with_overlay(module, std::move(*overlay))), module, volume};
  }
  const ProgramHandle main_handle{shared, std::nullopt, volume};
  // A value with no module, or one whose module has no handle, is read from the executable.
  const auto read = [&](const PlacedValue& p) {
    auto it = p.module ? handles.find(*p.module) : handles.end();
    return layout::read(*p.layout, it != handles.end() ? it->second : main_handle, p.address);
  };
  ReadBack out;
  for (const PlacedValue& p : placed) {
    if (!p.exact) continue;
    Bytes want, got;
    // Values are compared in encoded form. One that cannot be encoded has nothing to compare with
    // and is passed over.
    if (!layout::encode(*p.layout, *p.value, want)) continue;
    auto v = read(p);
    if (!v) {
      out.unread.push_back({p.field, fmt::format("a later table spoils it: {}", v.error()), false});
    } else if (!layout::encode(*p.layout, *v, got) || got != want) {
      out.unread.push_back({p.field, "a later table lies over it", false});
    }
  }
  // The console's tables overlap where the program shared their words: a given value
  // there can leave its seeded neighbour unreadable.
  for (const PlacedValue& s : seeded) {
    if (read(s)) continue;
    // Ranges are half open, and a seeded extent below 4 counts as 4. A seeded field at 0x100 with
    // extent 0 meets a given one of 2 bytes at 0x102, but not one at 0x104. Every given value that
    // overlaps is listed, so one seeded field can appear several times.
    for (const PlacedValue& p : placed)
      if (p.address < s.address + std::max(s.extent, 4u) && s.address < p.address + p.extent)
        out.spoilers.emplace_back(p.field, s.field);
  }
  return out;
}

}  // namespace tovel::test
