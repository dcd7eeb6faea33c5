// Reading a layout out of a console program. Rows are read into one buffer where they
// can be, so that the eight hundred tables of a build cost little more than a copy;
// where a bulk read fails, the members are read one by one, so that an error names the
// exact address the program could not read.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "overloaded.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/utf8.h"
#include "tovel/gen/layout.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Result = std::expected<Value, std::string>;

// The bound counts the NUL, so the longest text that reads is 65535 bytes. Past it
// read_cstr_within returns an error, which keeps a wrong address from producing an endless text.
constexpr std::uint32_t kTextMax = 65536;
// Above this a bulk read of rows is not tried; they are read one by one.
constexpr std::uint64_t kBulkMax = 16u << 20;
// Where volumes 2 to 4 keep the gimmick-flag entry function, which their carried
// symbols do not name.
constexpr std::array<std::uint32_t, 4> kGimPgFlag = {0, 0x005fcb40, 0x005fa570, 0x004ecfd0};

// Bytes already read for the row being read, by console address.
struct Window {
  // The bytes are borrowed. The function that makes a window must keep the buffer alive for as
  // long as the window is passed down.
  std::uint32_t base = 0;
  std::span<const std::uint8_t> bytes;
  // The range is tested by subtraction, so nothing overflows near the top of the address space.
  // With base 0x1000 and 16 bytes, four bytes at 0x100c pass (12 in, 4 left), while four at 0x100d
  // fail because only 3 are left.
  bool covers(std::uint32_t address, std::uint32_t n) const {
    std::uint32_t off = address - base;
    return address >= base && off <= bytes.size() && n <= bytes.size() - off;
  }
};


// Rejects control bytes below 0x20 other than tab and newline, which is how a wrong address
// usually shows itself. Bytes from 0x7f up pass, so this does not prove valid UTF-8. The error
// shows at most the first 24 bytes.
std::expected<void, std::string> check_text(std::uint32_t address, const Value::Bytes& text) {
  for (std::uint8_t c : text) {
    if (c < 0x20 && c != '\t' && c != '\n') {
      std::size_t shown = std::min<std::size_t>(text.size(), 24);
      return std::unexpected(fmt::format("0x{:08x} is not text: {}", address,
                                         lossy_utf8(std::span(text).first(shown))));
    }
  }
  return {};
}

// Takes f.bits bits starting at f.shift: raw 0xb6 with shift 2 and 3 bits gives 0x2d, then 0x2d &
// 7 = 5. Shifting a 64-bit value by 64 or more is undefined in C++, hence the two special cases.
std::uint64_t bits_of(std::uint64_t raw, const form::BitField& f) {
  std::uint64_t shifted = f.shift >= 64 ? 0 : raw >> f.shift;
  std::uint64_t mask = f.bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << f.bits) - 1;
  return shifted & mask;
}

// A number loaded at its own width: copying it into a zeroed word first would stall the
// load on the narrower stores.
std::uint64_t load(const std::uint8_t* p, unsigned n) {
  return n == 1 ? std::uint64_t{*p} : n == 2 ? le::u16(p) : n == 4 ? le::u32(p) : le::u64(p);
}

// The plain numbers of a row already in the window, without the general dispatch: most
// of a table's members are these.
bool quick(const Layout& layout, std::uint32_t a, const Window* w, Value::List& out) {
  // False means that nothing was appended and the caller must go through Reader::read. True means
  // that exactly one value was appended. Callers rely on this to fall back without cleaning up.
  if (w == nullptr) return false;
  const Layout::Form& f = layout.form();
  unsigned n;
  // The cases are positions in the Layout::Form variant: 0 is Int, 1 is BitField and 2 is a
  // four-byte form kept as its raw bits. number_step uses the same positions, so reordering the
  // variant means changing both.
  switch (f.index()) {
    case 0: n = width(std::get<form::Int>(f).kind); break;
    case 1: n = width(std::get<form::BitField>(f).kind); break;
    case 2: n = 4; break;
    default: {
      // A fixed array of plain numbers, all in the window: built in place.
      const auto* array = std::get_if<form::Array>(&f);
      if (array == nullptr) return false;
      const Layout::Form& ef = array->element->form();
      unsigned step;
      switch (ef.index()) {
        case 0: step = width(std::get<form::Int>(ef).kind); break;
        case 1: step = width(std::get<form::BitField>(ef).kind); break;
        case 2: step = 4; break;
        default: return false;
      }
      // The byte count is computed in 64 bits and capped, because a 32-bit product could wrap to a
      // small number and wrongly pass the window check.
      if (!w->covers(a, static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{array->n} * step, 0xFFFFFFFFu))))
        return false;
      Value::List items;
      items.reserve(array->n);
      // The result can be ignored: the element form was checked above to be a plain number and the
      // window covers the whole array, so each call appends one value.
      for (std::uint32_t i = 0; i < array->n; ++i) quick(*array->element, a + i * step, w, items);
      if (array->trim) {
        while (!items.empty() && items.back() == *array->trim) items.pop_back();
      }
      out.push_back(Value::list(std::move(items)));
      return true;
    }
  }
  if (!w->covers(a, n)) return false;
  const std::uint64_t raw = load(w->bytes.data() + (a - w->base), n);
  if (f.index() == 0) {
    out.push_back(Value::integer(int_of_kind(raw, std::get<form::Int>(f).kind)));
  } else if (f.index() == 1) {
    out.push_back(Value::integer(bits_of(raw, std::get<form::BitField>(f))));
  } else {
    out.push_back(Value::integer(raw));
  }
  return true;
}

// A row struct's members sorted out once per table, so that the plain numbers of each
// row are decoded straight from the row's bytes by a switch instead of by the general
// dispatch. Everything else is read member by member as before.
struct Step {
  // Other marks a member that needs Reader::read, and Skip marks an omitted one, which adds no
  // value to the row.
  enum class Op : std::uint8_t { Number, Bits, Array, Other, Skip };
  Op op;
  IntKind kind = IntKind::U8;             // of the number, or of one array element
  bool element_bits = false;              // the array's elements are bit fields
  std::uint8_t width = 0;                 // of the number, or of one array element
  std::uint32_t offset = 0;
  std::uint32_t n = 0;                    // array elements
  // This pointer and the one below point into the row's definition, so a step must not outlive the
  // RowStructDef it was made from.
  const form::BitField* bits = nullptr;   // of the member, or of one array element
  const Layout* layout = nullptr;
};

struct RowPlan {
  std::vector<Step> steps;
  // The bytes from the row's start that the plain members lie in.
  std::uint64_t lo = ~std::uint64_t{0};
  // Zero here means that no plain member has taken up any bytes, and row_planned then skips the
  // range check. A u8 at offset 4 and a u32 at offset 8 give lo 4 and hi 12.
  std::uint64_t hi = 0;
};

// The plain number a layout is, as a step (Other when it is not one).
Step number_step(const Layout& layout) {
  const Layout::Form& f = layout.form();
  switch (f.index()) {
    case 0: {
      IntKind k = std::get<form::Int>(f).kind;
      return {Step::Op::Number, k, false, static_cast<std::uint8_t>(width(k))};
    }
    case 1: {
      const auto& b = std::get<form::BitField>(f);
      Step s{Step::Op::Bits, b.kind, false, static_cast<std::uint8_t>(width(b.kind))};
      s.bits = &b;
      return s;
    }
    // A float's bit pattern is read as an unsigned word.
    case 2: return {Step::Op::Number, IntKind::U32, false, 4};
    default: return {Step::Op::Other};
  }
}

// Makes one step per member, in declaration order, because the values of a row are appended in
// that order. Members that fall to Other do not widen lo and hi, since they are read through their
// own window checks.
RowPlan plan_of(const RowStructDef& def) {
  RowPlan plan;
  plan.steps.reserve(def.members.size());
  for (const RowMember& m : def.members) {
    Step s{Step::Op::Other};
    std::uint64_t span = 0;
    if (m.layout.is<form::Omit>()) {
      s.op = Step::Op::Skip;
    } else if (const auto* array = m.layout.as<form::Array>()) {
      Step e = number_step(*array->element);
      if (e.op != Step::Op::Other) {
        // The element's step is taken over whole, so kind, width and bits describe one element,
        // and only the op and the count turn it into an array. Ten u16 elements give width 2, n 10
        // and a span of 20.
        s = e;
        s.op = Step::Op::Array;
        s.element_bits = e.op == Step::Op::Bits;
        s.n = array->n;
        span = std::uint64_t{array->n} * e.width;
      }
    } else {
      s = number_step(m.layout);
      span = s.width;
    }
    s.offset = m.offset;
    // Used later for the general read of an Other member and to find an array's trim value.
    s.layout = &m.layout;
    if (s.op == Step::Op::Number || s.op == Step::Op::Bits || s.op == Step::Op::Array) {
      plan.lo = std::min<std::uint64_t>(plan.lo, m.offset);
      plan.hi = std::max<std::uint64_t>(plan.hi, m.offset + span);
    }
    plan.steps.push_back(s);
  }
  return plan;
}

// The bits argument may be true only when s.bits is set, which number_step does for bit fields
// alone. It is passed separately because an array's op does not tell what its elements are.
[[gnu::always_inline]] inline Value planned_number(const Step& s, const std::uint8_t* p, bool bits) {
  std::uint64_t raw = load(p, s.width);
  if (bits) return Value::integer(bits_of(raw, *s.bits));
  return Value::integer(int_of_kind(raw, s.kind));
}

// Bytes read ahead for a run of rows, in a per-thread spare block, so that reading
// table after table does not allocate and free (and fault in) the same block each time;
// a nested read finds the spare taken and allocates its own.
class Scratch {
 public:
  // Moving the spare out leaves it empty, so a Scratch made while this one is alive starts with
  // its own block. The contents may be left over from an earlier read and mean nothing until a
  // read has filled them.
  explicit Scratch(std::size_t n) : bytes_(std::move(spare())) { bytes_.resize(n); }
  // The block goes back only if it is no larger than 4 MiB and larger than the present spare. If a
  // nested 64 KiB block was returned first, an outer 1 MiB block replaces it; a 10 MiB block is
  // freed.
  ~Scratch() {
    if (bytes_.capacity() <= kKeep && bytes_.capacity() > spare().capacity()) spare() = std::move(bytes_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::span<std::uint8_t> bytes() { return bytes_; }

 private:
  static constexpr std::size_t kKeep = 4u << 20;
  static std::vector<std::uint8_t>& spare() {
    thread_local std::vector<std::uint8_t> block;
    return block;
  }
  std::vector<std::uint8_t> bytes_;
};

// Carries one program handle through a recursive read. The window argument holds bytes already
// fetched around the address, and null means there are none. Each helper checks the window before
// using it and otherwise asks the program, so a window changes the speed and not the value.
class Reader {
 public:
  explicit Reader(const ProgramHandle& h) : h_(h) {}

  Result read(const Layout& layout, std::uint32_t a, const Window* w);

  // Fills the whole of out or returns an error; the window serves it only when it holds the entire
  // range.
  std::expected<void, std::string> fetch(std::uint32_t a, std::span<std::uint8_t> out, const Window* w) {
    auto n = static_cast<std::uint32_t>(out.size());
    if (w != nullptr && w->covers(a, n)) {
      std::copy_n(w->bytes.begin() + (a - w->base), n, out.begin());
      return {};
    }
    return h_->read_into(a, out);
  }

  // n must be at most 8, the size of the buffer. The result is zero-extended, and callers that
  // need a sign apply int_of_kind afterwards.
  std::expected<std::uint64_t, std::string> word(std::uint32_t a, unsigned n, const Window* w) {
    if (w != nullptr && w->covers(a, n)) return load(w->bytes.data() + (a - w->base), n);
    std::array<std::uint8_t, 8> b;
    if (auto r = h_->read_into(a, std::span(b).first(n)); !r) return std::unexpected(r.error());
    return load(b.data(), n);
  }

  std::expected<std::uint32_t, std::string> u32(std::uint32_t a, const Window* w) {
    auto v = word(a, 4, w);
    if (!v) return std::unexpected(v.error());
    return static_cast<std::uint32_t>(*v);
  }

  // Goes to the program directly and not through a window, since a text's length is unknown until
  // its NUL is found and it may run past the row.
  Result text(std::uint32_t a, std::uint32_t max) {
    auto bytes = read_cstr_within(h_, a, max);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto ok = check_text(a, *bytes); !ok) return std::unexpected(ok.error());
    return Value::bytes(std::move(*bytes));
  }

  // A computed count asks the program itself, so it can fail where a fixed one cannot.
  std::expected<std::uint32_t, std::string> count(const form::Count& c) {
    if (auto* fixed = std::get_if<form::Fixed>(&c)) return fixed->n;
    return std::get<form::Computed>(c).count(h_);
  }

  // n elements one step apart; tries one read of them all first.
  Result elements(const Layout& element, std::uint32_t a, std::uint32_t n, std::uint32_t step, const Window* w) {
    Value::List items;
    // Only the reservation is capped at 65536 items. A larger count still reads in full, but a
    // wrong one does not claim a huge block before the first read fails.
    items.reserve(std::min<std::uint32_t>(n, 1u << 16));
    // The buffer and its window are declared out here because w may point at them throughout the
    // loops below.
    std::optional<Scratch> bulk;
    Window mine;
    std::uint64_t total = std::uint64_t{n} * step;
    if (w == nullptr || !w->covers(a, static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu)))) {
      // One element gains nothing from a bulk read, and an element larger than its step would
      // reach past the last slot. An element of unknown size counts as 0 and is allowed; whatever
      // lies outside the window is read on its own. 300 rows of 24 bytes become one read of 7200
      // bytes.
      if (n > 1 && total > 0 && total <= kBulkMax && element.size().value_or(0) <= step) {
        bulk.emplace(static_cast<std::size_t>(total));
        // On failure w keeps its old value, so the loops below read each element separately and
        // stop at the first one that fails.
        if (h_->read_into(a, bulk->bytes())) {
          mine = Window{a, bulk->bytes()};
          w = &mine;
        }
      }
    }
    if (const auto* rows = element.as<form::RowStruct>()) {
      // The plan is made once for the whole run, which is what makes decoding many rows cheap.
      const RowPlan plan = plan_of(*rows->def);
      for (std::uint32_t i = 0; i < n; ++i) {
        if (auto r = row_planned(*rows->def, plan, a + i * step, w, items); !r) return std::unexpected(r.error());
      }
      return Value::list(std::move(items));
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      if (quick(element, a + i * step, w, items)) continue;
      auto v = read(element, a + i * step, w);
      if (!v) return v;
      items.push_back(std::move(*v));
    }
    return Value::list(std::move(items));
  }

  // As row_struct_into, decoding the plain members by the plan when the window holds the
  // whole row and every plain member.
  std::expected<void, std::string> row_planned(const RowStructDef& def, const RowPlan& plan, std::uint32_t a,
                                               const Window* w, Value::List& out) {
    // With no plain members lo is still the largest 64-bit value and this sum wraps. It does no
    // harm, because from is used only when plan.hi is above 0.
    const std::uint64_t from = std::uint64_t{a} + plan.lo;
    const std::uint64_t to = std::uint64_t{a} + plan.hi;
    // The fast path needs the whole row, when its size is known, and the span of the plain members
    // inside the window. The comparison with 0x100000000 comes before the narrowing to 32 bits, so
    // a row running over the top of the address space takes the slow path.
    if (w == nullptr || (def.size > 0 && !w->covers(a, def.size)) ||
        (plan.hi > 0 && (to > 0x100000000u || !w->covers(static_cast<std::uint32_t>(from),
                                                           static_cast<std::uint32_t>(to - from)))))
      return row_struct_into(def, a, w, out);
    out.push_back(Value::list({}));
    // This reference stays valid because nothing below appends to out before the row is finished.
    Value::List& items = out.back().as_list();
    items.reserve(def.members.size());
    // Every plain member's address is at or above the window's start.
    const std::int64_t rel = std::int64_t{a} - std::int64_t{w->base};
    auto at = [&](std::uint32_t offset) { return w->bytes.data() + (rel + offset); };
    for (const Step& s : plan.steps) {
      switch (s.op) {
        case Step::Op::Skip: break;
        case Step::Op::Number: items.push_back(planned_number(s, at(s.offset), false)); break;
        case Step::Op::Bits: items.push_back(planned_number(s, at(s.offset), true)); break;
        case Step::Op::Array: {
          Value::List elements;
          elements.reserve(s.n);
          for (std::uint32_t i = 0; i < s.n; ++i)
            elements.push_back(planned_number(s, at(s.offset) + std::size_t{i} * s.width, s.element_bits));
          // Only the trailing run equal to the trim value is dropped: with trim 0, [3, 0, 5, 0, 0]
          // becomes [3, 0, 5]. The same rule stands in quick and in the Array case of read, and
          // all three must agree or a value would depend on the path taken.
          const auto& trim = s.layout->as<form::Array>()->trim;
          if (trim) {
            while (!elements.empty() && elements.back() == *trim) elements.pop_back();
          }
          items.push_back(Value::list(std::move(elements)));
          break;
        }
        // Takes the general path with the same window, so members such as fixed texts or nested
        // rows still use the bytes read ahead.
        case Step::Op::Other: {
          auto v = read(*s.layout, a + s.offset, w);
          if (!v) {
            // Removes the half-built row, so that out is as it was before the call, matching
            // row_struct_into.
            out.pop_back();
            return std::unexpected(v.error());
          }
          items.push_back(std::move(*v));
          break;
        }
      }
    }
    return {};
  }

  Result row_struct(const RowStructDef& def, std::uint32_t a, const Window* w) {
    Value::List items;
    if (auto r = row_members(def, a, w, items); !r) return std::unexpected(r.error());
    return Value::list(std::move(items));
  }

  // Appends the row's list to out, built in place; nothing is appended on an error.
  std::expected<void, std::string> row_struct_into(const RowStructDef& def, std::uint32_t a, const Window* w,
                                                   Value::List& out) {
    out.push_back(Value::list({}));
    auto r = row_members(def, a, w, out.back().as_list());
    if (!r) out.pop_back();
    return r;
  }

  // The row's member values into items. A row outside the window is read in one go
  // where it can be (small rows into a buffer on the stack).
  std::expected<void, std::string> row_members(const RowStructDef& def, std::uint32_t a, const Window* w,
                                               Value::List& items) {
    // The buffers live at function scope because w may point into them until the last member is
    // read.
    std::array<std::uint8_t, 256> small;
    std::optional<Scratch> large;
    Window mine;
    // A row of size 0 is not read ahead; its members are fetched one at a time. If the read ahead
    // fails, w is left unchanged and the same happens.
    if (def.size > 0 && (w == nullptr || !w->covers(a, def.size))) {
      std::span<std::uint8_t> bytes = std::span(small).first(std::min<std::size_t>(def.size, small.size()));
      if (def.size > small.size()) bytes = large.emplace(def.size).bytes();
      if (h_->read_into(a, bytes)) {
        mine = Window{a, bytes};
        w = &mine;
      }
    }
    items.reserve(def.members.size());
    for (const RowMember& m : def.members) {
      // An omitted member leaves no placeholder, so positions in the resulting list can differ
      // from those in def.members: with the second of three members omitted, the third member's
      // value is at index 1.
      if (m.layout.is<form::Omit>() || quick(m.layout, a + m.offset, w, items)) continue;
      auto v = read(m.layout, a + m.offset, w);
      if (!v) return std::unexpected(v.error());
      items.push_back(std::move(*v));
    }
    return {};
  }

  Result rows(const form::Rows& f, std::uint32_t a, const Window* w) {
    auto size = f.row->size();
    // A declared stride wins over the row's own size, so rows can be spaced wider than their
    // contents, and an unsized row is accepted only with a stride.
    if (!f.stride && !size) return std::unexpected(std::string("an array of unsized rows"));
    std::uint32_t step = f.stride ? *f.stride : *size;
    if (!f.end) {
      auto n = count(f.count);
      if (!n) return std::unexpected(n.error());
      return elements(*f.row, a, *n, step, w);
    }
    // A new test is started for each read, so a test that remembers earlier rows does not carry
    // anything over from another table.
    RowEnd::Test ends = f.end->start();
    Value::List items;
    // Rows are read singly here because the length is unknown until the test accepts one; a bulk
    // read of limit rows could ask for memory past the table.
    for (std::uint32_t i = 0; i < f.limit; ++i) {
      auto v = read(*f.row, a + i * step, w);
      if (!v) return v;
      if (ends(*v)) {
        // The terminator is part of the result only on request. Reaching the limit without one is
        // an error, not a shortened list.
        if (f.keep_terminator) items.push_back(std::move(*v));
        return Value::list(std::move(items));
      }
      items.push_back(std::move(*v));
    }
    return std::unexpected(fmt::format("0x{:08x}: no terminator row within {}", a, f.limit));
  }

 private:
  const ProgramHandle& h_;
};

// Dispatches on the layout's form and recurses through elements, rows and row_struct. A pointer's
// target is read with a null window, since it lies elsewhere in memory. Custom ignores the address
// and the window and is given only the handle.
Result Reader::read(const Layout& layout, std::uint32_t a, const Window* w) {
  return std::visit(
      Overloaded{
          [&](const form::Int& f) -> Result {
            auto raw = word(a, width(f.kind), w);
            if (!raw) return std::unexpected(raw.error());
            return Value::integer(int_of_kind(*raw, f.kind));
          },
          [&](const form::BitField& f) -> Result {
            auto raw = word(a, width(f.kind), w);
            if (!raw) return std::unexpected(raw.error());
            return Value::integer(bits_of(*raw, f));
          },
          [&](const form::Float&) -> Result {
            // The bits are kept as an integer, not converted: 1.0 reads as 0x3f800000. The fast
            // paths do the same.
            auto raw = word(a, 4, w);
            if (!raw) return std::unexpected(raw.error());
            return Value::integer(*raw);
          },
          [&](const form::Address&) -> Result { return Value::integer(a); },
          [&](const form::Text&) -> Result { return text(a, kTextMax); },
          [&](const form::FixedText& f) -> Result {
            Value::Bytes bytes(f.len);
            if (auto r = fetch(a, bytes, w); !r) return std::unexpected(r.error());
            // The text is cut at the first NUL before it is checked, so leftover bytes after the
            // NUL cannot fail it. Without a NUL all f.len bytes are the text.
            bytes.resize(static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin()));
            if (auto ok = check_text(a, bytes); !ok) return std::unexpected(ok.error());
            return Value::bytes(std::move(bytes));
          },
          [&](const form::TextSlots& f) -> Result {
            Value::List items;
            for (std::uint32_t i = 0; i < f.count; ++i) {
              // The stride is also the limit, so a slot with no NUL inside it is an error and a
              // text cannot run into the next slot.
              auto t = text(a + i * f.stride, f.stride);
              if (!t) return t;
              items.push_back(std::move(*t));
            }
            return Value::list(std::move(items));
          },
          [&](const form::PackedTexts& f) -> Result {
            Value::List items;
            std::uint32_t at = a;
            for (std::uint32_t i = 0; i < f.count; ++i) {
              auto t = text(at, kTextMax);
              if (!t) return t;
              // The next text starts right after the NUL, with no padding skipped: "ab" at 0x100
              // puts the next one at 0x103.
              at += static_cast<std::uint32_t>(t->as_bytes().size()) + 1;
              items.push_back(std::move(*t));
            }
            return Value::list(std::move(items));
          },
          [&](const form::TextChunks& f) -> Result {
            // A chunk of 0 would leave the loop below standing still.
            if (f.chunk == 0) fatal("chunk size must be non-zero");
            auto t = text(a, kTextMax);
            if (!t) return t;
            const auto& bytes = t->as_bytes();
            Value::List pieces;
            for (std::size_t at = 0; at < bytes.size(); at += f.chunk) {
              // The last piece may be short: 20 bytes in chunks of 8 give pieces of 8, 8 and 4
              // bytes before trailing spaces are dropped. A chunk of nothing but spaces becomes an
              // empty piece, so later pieces keep their positions.
              std::size_t end = std::min<std::size_t>(bytes.size(), at + f.chunk);
              while (end > at && bytes[end - 1] == ' ') --end;
              pieces.push_back(Value::bytes(Value::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                         bytes.begin() + static_cast<std::ptrdiff_t>(end))));
            }
            return Value::list(std::move(pieces));
          },
          [&](const form::Bytes& f) -> Result {
            auto n = count(f.length);
            if (!n) return std::unexpected(n.error());
            Value::Bytes bytes(*n);
            if (auto r = fetch(a, bytes, w); !r) return std::unexpected(r.error());
            for (const form::ByteRange& z : f.zeroed) {
              // Ranges are half-open, so 2..4 clears bytes 2 and 3. A range that does not fit the
              // bytes is a mistake in the layout, not in the program's data, and goes to fatal.
              if (z.start > z.end || z.end > bytes.size())
                fatal(fmt::format("a zeroed range {}..{} past {} bytes", z.start, z.end, bytes.size()));
              std::fill(bytes.begin() + z.start, bytes.begin() + z.end, 0);
            }
            return Value::bytes(std::move(bytes));
          },
          [&](const form::HalfList& f) -> Result {
            // std::clamp requires its upper bound not to be below its lower one, so a negative
            // maximum must stop here.
            if (f.max < 0) fatal(fmt::format("a half list of maximum {}", f.max));
            auto raw = word(a, 2, w);
            if (!raw) return std::unexpected(raw.error());
            // The count is signed: 0xffff is -1 and gives an empty list, and a count above the
            // maximum is cut down to it without an error.
            auto n = std::clamp<std::int32_t>(static_cast<std::int16_t>(*raw), 0, f.max);
            Value::List items;
            for (std::int32_t i = 0; i < n; ++i) {
              // The values follow the count directly, so the one at index 2 is at a + 6.
              auto h = word(a + 2 + 2 * static_cast<std::uint32_t>(i), 2, w);
              if (!h) return std::unexpected(h.error());
              items.push_back(Value::integer(int_of_kind(*h, IntKind::I16)));
            }
            return Value::list(std::move(items));
          },
          [&](const form::Ptr& f) -> Result {
            auto p = u32(a, w);
            if (!p) return std::unexpected(p.error());
            if (*p == 0) return std::unexpected(fmt::format("0x{:08x}: a NULL pointer where there must be one", a));
            return read(*f.target, *p, nullptr);
          },
          [&](const form::OptPtr& f) -> Result {
            auto p = u32(a, w);
            if (!p) return std::unexpected(p.error());
            if (*p == 0) return Value::none();
            return read(*f.target, *p, nullptr);
          },
          [&](const form::FuncName&) -> Result {
            auto p = u32(a, w);
            if (!p) return std::unexpected(p.error());
            if (*p == 0) return Value::none();
            auto hit = h_->symbol_at(*p);
            // Only a symbol that starts exactly at the address counts; a pointer into the middle
            // of a function is not given that function's name.
            if (hit && hit->offset == 0 && !hit->symbol->name.empty()) return Value::text(hit->symbol->name);
            // The volume is an index from 0, so index 2 is compared with 0x005fa570. Index 0 is
            // excluded because its entry is only a filler.
            if (h_.volume > 0 && h_.volume < kGimPgFlag.size() && *p == kGimPgFlag[h_.volume])
              return Value::text("qrEntryGimPgFlag");
            return std::unexpected(fmt::format("0x{:08x}: 0x{:08x} starts no named function", a, *p));
          },
          [&](const form::CountedTexts& f) -> Result {
            auto p = u32(a, w);
            if (!p) return std::unexpected(p.error());
            auto n = u32(a + f.count_offset, w);
            if (!n) return std::unexpected(n.error());
            auto count = static_cast<std::int32_t>(*n);
            // A null pointer and a count of zero or less both give an empty list. CountedRows
            // differs: null gives none there, and only a count of zero or less gives an empty
            // list.
            if (*p == 0 || count <= 0) return Value::list({});
            return read(form::PackedTexts{static_cast<std::uint32_t>(count)}, *p, nullptr);
          },
          [&](const form::CountedRows& f) -> Result {
            auto p = u32(a, w);
            if (!p) return std::unexpected(p.error());
            // The count is read before the pointer is tested, so an unreadable count is an error
            // even when the pointer is null.
            auto n = u32(a + static_cast<std::uint32_t>(f.count_offset), w);
            if (!n) return std::unexpected(n.error());
            if (*p == 0) return Value::none();
            auto size = f.row->size();
            if (!size) return std::unexpected(std::string("an array of unsized rows"));
            auto count = std::max<std::int32_t>(static_cast<std::int32_t>(*n), 0);
            return elements(*f.row, *p, static_cast<std::uint32_t>(count), *size, nullptr);
          },
          [&](const form::Array& f) -> Result {
            auto size = f.element->size();
            if (!size) return std::unexpected(std::string("a fixed array of unsized rows"));
            auto v = elements(*f.element, a, f.n, *size, w);
            if (!v || !f.trim) return v;
            auto& items = v->as_list();
            while (!items.empty() && items.back() == *f.trim) items.pop_back();
            return v;
          },
          [&](const form::Rows& f) -> Result { return rows(f, a, w); },
          [&](const form::Keyed& f) -> Result {
            auto size = f.element->size();
            if (!size) return std::unexpected(std::string("keyed rows of no size"));
            // One element is read per key, in key order; the keys themselves are not part of the
            // value.
            return elements(*f.element, a, static_cast<std::uint32_t>(f.keys.size()), *size, w);
          },
          [&](const form::RowStruct& f) -> Result { return row_struct(*f.def, a, w); },
          [&](const form::Omit&) -> Result { fatal("an omitted member is not read"); },
          [&](const form::Custom& f) -> Result { return f.reader(h_); },
          [&](const form::OptTextLists&) -> Result { fatal("read through a Custom"); },
          [&](const form::OptHalfPairs&) -> Result { fatal("read through a Custom"); },
      },
      layout.form());
}

}  // namespace

// The limit includes the NUL, and the result leaves it out. A limit of 0 therefore always fails.
std::expected<Value::Bytes, std::string> read_cstr_within(const ProgramHandle& handle, std::uint32_t address,
                                                          std::uint32_t max) {
  // Read a block at a time while the program has it; near the end of a segment fall back
  // to single bytes, so that a text ending just before unmapped memory still reads.
  Value::Bytes out;
  std::array<std::uint8_t, 64> block{};
  std::uint32_t done = 0;
  while (done < max) {
    std::uint32_t n = std::min<std::uint32_t>(block.size(), max - done);
    std::span<std::uint8_t> part(block.data(), n);
    // A failed block is retried as a single byte, and the next turn tries a full block again. With
    // 10 readable bytes left and the NUL in the last of them, the text is gathered in ten one-byte
    // reads.
    if (!handle->read_into(address + done, part)) {
      part = part.first(1);
      if (auto r = handle->read_into(address + done, part); !r) return std::unexpected(r.error());
    }
    auto nul = std::find(part.begin(), part.end(), 0);
    out.insert(out.end(), part.begin(), nul);
    if (nul != part.end()) return out;
    // Advances by what was really read, which is 1 after a fallback and not n.
    done += static_cast<std::uint32_t>(part.size());
  }
  return std::unexpected(fmt::format("no NUL within 0x{:x} of 0x{:08x}", max, address));
}

namespace layout {

// The Reader keeps only a reference to the handle, which is enough because it does not outlive
// this call. Reading starts without a window; rows and runs of elements make their own.
std::expected<Value, std::string> read(const Layout& layout, const ProgramHandle& handle, std::uint32_t address) {
  Reader reader(handle);
  return reader.read(layout, address, nullptr);
}

}  // namespace layout
}  // namespace tovel
