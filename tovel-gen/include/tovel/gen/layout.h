#pragma once
// Table layouts: how one table value lies in a console program's memory, how it is read
// out of a volume and how it is written into a generated table file. The table store
// reads those files back member by member, so this table is the contract between the
// build and the game:
//
// | Form | Members | Read | Written as | Size |
// |---|---|---|---|---|
// | `Int` | kind | width bytes → `Int` | the low width bytes | width |
// | `BitField` | shift (u32), bits (u32), kind (the storage unit) | width bytes as an unsigned word, then (word >> shift) & (2^bits − 1) → `Int` | the low width bytes of the value | width |
// | `Float` | none | 4 bytes, the bit pattern of a single-precision float → `Int` | u32 | 4 |
// | `Address` | none | nothing is read: the address itself → `Int` | u32 | 4 |
// | `Text` | none | bytes from the address up to the first NUL, at most 65536 (else error); every byte must be 0x20 or above, TAB or LF → `Bytes` | text | none |
// | `FixedText` | len (u32) | len bytes, cut at the first NUL; the same byte check → `Bytes` | text | len |
// | `TextSlots` | count, stride (u32) | count texts, text i NUL-terminated within the stride bytes at address + i × stride; the same byte check → `List` | u32 count + each text | none |
// | `PackedTexts` | count | count texts one after another from the address, each starting after the previous one's NUL (each at most 65536 bytes; the same check) → `List` | u32 count + each text | none |
// | `TextChunks` | chunk (bytes, not 0) | a `Text` at the address cut into pieces of chunk bytes, the last one shorter, each piece with its trailing spaces removed (a piece of spaces only becomes the empty text) → `List` | u32 count + each piece as a text | none |
// | `Bytes` | zeroed (list of byte ranges start..end), length: `Fixed`(n) or `Computed`(count function) | length bytes; then every zeroed range of them is set to 0 → `Bytes` | u32 length + the bytes | n when `Fixed`, else none |
// | `HalfList` | max (i16, not negative) | an i16 count at the address, clamped to 0..=max; then that many i16 from address + 2 → `List` of `Int` | u32 count + each as i16 | none |
// | `Ptr` → X | target X | a u32 pointer at the address; NULL is an error; else X read at the pointer | X | 4 |
// | `OptPtr` → X | target X | a u32 pointer; NULL → `None`; else X at the pointer | byte 0 for `None`, else byte 1 then X | 4 |
// | `FuncName` | enum_name (text: the enumeration the function names belong to; declaration data, not written) | a u32 pointer to a function; NULL → `None`; else the name of the volume's symbol that starts exactly at the pointer (on volumes 2 to 4 a pointer without a symbol that equals the volume's address of `qrEntryGimPgFlag`, 0x005fcb40 on Gleamrot, 0x005fa570 on Fernhold, 0x004ecfd0 on Brackmoore, is named "qrEntryGimPgFlag"; any other is an error) → `Bytes` | byte 0 for `None`, else byte 1 then the tidy name as a text | 4 |
// | `CountedTexts` | count_offset (u32) | a u32 pointer at the address and an i32 count at address + count_offset; NULL pointer or count ≤ 0 → empty `List`; else `PackedTexts`(count) at the pointer | u32 count + each text | 4 |
// | `CountedRows` → X | row X, count_offset (i32, may be negative) | a u32 pointer at the address and an i32 count at address + count_offset; NULL → `None`; else max(count, 0) rows of X at the pointer | byte 0 for `None`, else byte 1, u32 count, the rows | 4 |
// | `Array` n × X | element X (sized), n, trim (optional `Value`) | n elements, one size(X) apart → `List`; with a trim, trailing elements equal to the trim are removed | without trim: the n elements, no count; with trim: u32 count, then the elements | size(X) × n |
// | `Rows` → X | row X, stride (optional u32), count (`Fixed`(n) or `Computed`(count function)), end test (optional), limit, keep_terminator | rows one step apart, the step being the stride if given, else size(X) (an unsized X without a stride is an error). Without an end test: count rows. With one (the count is then ignored): rows are read until the test accepts a row, which is kept only with keep_terminator; after limit rows none accepted is an error | u32 count, then each row as X | size(X) × n for `Fixed`(n), 0 for `Computed` (the stride is not counted); none when X is unsized |
// | `Keyed` → X | keys (list of names), key_type (text), element X (sized) | one X per key, one size(X) apart → `List` (keys and key type are declaration data and are not written) | u32 count + the elements | none |
// | `RowStruct` T | a shared row-struct definition: type name, size (bytes), members, doc | each member except `Omit` members, at address + its offset, in member order → `List` | the members' values in member order | the struct's size |
// | `Omit` | none | only as a row-struct member, which is skipped | not written (writing one is an error) | 4 |
// | `Custom` [reader] → X | reader (a shared `CustomReader`), result layout X | the reader's result; the address is not used | X | none |
// | `OptTextLists` | none | only as a `Custom` result | u32 count; per element byte 0 for `None`, else byte 1, u32 count, texts | none |
// | `OptHalfPairs` | none | only as a `Custom` result | u32 count; per element (a pair of `Int`) each half: byte 0 if negative, else byte 1 then the value as i16 | none |
//
// All integers are little-endian, in memory and in the file. A text is written as a u32
// byte length followed by its UTF-8 bytes, converted from the console's Shift-JIS.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/gen/value.h"

namespace tovel {

struct ProgramHandle;
class Layout;

// A value-semantic box: copying it copies what it holds, so a cloned layout never shares
// its nested forms (only the row-struct definitions and closures, which are shared_ptrs).
template <class T>
class Box {
 public:
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;
  const T& operator*() const { return *p_; }
  T& operator*() { return *p_; }
  const T* operator->() const { return p_.get(); }
  T* operator->() { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

// The count of a Rows or Bytes layout that depends on the volume: (handle) → count.
class CountFn {
 public:
  using Fn = std::function<std::expected<std::uint32_t, std::string>(const ProgramHandle&)>;
  explicit CountFn(Fn fn) : fn_(std::make_shared<const Fn>(std::move(fn))) {}
  std::expected<std::uint32_t, std::string> operator()(const ProgramHandle& h) const { return (*fn_)(h); }

 private:
  std::shared_ptr<const Fn> fn_;
};

// The end test of a Rows layout: true for the row that ends the list. A test with state
// (a skip counter) gets fresh state for every read of the rows, made by `start`, so a
// read that failed half-way leaves nothing behind for the next one.
class RowEnd {
 public:
  using Test = std::function<bool(const Value&)>;
  using Maker = std::function<Test()>;
  // A test without state.
  explicit RowEnd(Test test);
  // A test whose state lives for one read.
  static RowEnd per_read(Maker make);
  Test start() const { return (*make_)(); }

 private:
  explicit RowEnd(std::shared_ptr<const Maker> make) : make_(std::move(make)) {}
  std::shared_ptr<const Maker> make_;
};

// The reader of a Custom layout: (handle) → the value; the field's address is not passed.
class CustomReader {
 public:
  using Fn = std::function<std::expected<Value, std::string>(const ProgramHandle&)>;
  explicit CustomReader(Fn fn) : fn_(std::make_shared<const Fn>(std::move(fn))) {}
  std::expected<Value, std::string> operator()(const ProgramHandle& h) const { return (*fn_)(h); }

 private:
  std::shared_ptr<const Fn> fn_;
};

struct RowStructDef;
struct RowMember;

namespace form {

struct Fixed {
  std::uint32_t n = 0;
};
struct Computed {
  CountFn count;
};
using Count = std::variant<Fixed, Computed>;

struct Int {
  IntKind kind;
};
struct BitField {
  std::uint32_t shift;
  std::uint32_t bits;
  IntKind kind;
};
struct Float {};
struct Address {};
struct Text {};
struct FixedText {
  std::uint32_t len;
};
struct TextSlots {
  std::uint32_t count;
  std::uint32_t stride;
};
struct PackedTexts {
  std::uint32_t count;
};
struct TextChunks {
  std::uint32_t chunk;
};
struct ByteRange {
  std::uint32_t start;
  std::uint32_t end;
};
struct Bytes {
  std::vector<ByteRange> zeroed;
  Count length;
};
struct HalfList {
  std::int16_t max;
};
struct Ptr {
  Box<Layout> target;
};
struct OptPtr {
  Box<Layout> target;
};
struct FuncName {
  std::string enum_name;
};
struct CountedTexts {
  std::uint32_t count_offset;
};
struct CountedRows {
  Box<Layout> row;
  std::int32_t count_offset;
};
struct Array {
  Box<Layout> element;
  std::uint32_t n;
  std::optional<Value> trim;
};
struct Rows {
  Box<Layout> row;
  std::optional<std::uint32_t> stride;
  Count count;
  std::optional<RowEnd> end;
  std::uint32_t limit = 4096;
  bool keep_terminator = false;
};
struct Keyed {
  std::vector<std::string> keys;
  std::string key_type;
  Box<Layout> element;
};
struct RowStruct {
  std::shared_ptr<const RowStructDef> def;
  // The layout of a console row type declared by hand (the spelling `RowStruct::new`
  // cannot take in C++).
  static Layout make(std::string type_name, std::uint32_t size, std::vector<RowMember> members,
                     std::string doc);
};
struct Omit {};
struct Custom {
  CustomReader reader;
  Box<Layout> result;
};
struct OptTextLists {};
struct OptHalfPairs {};

}  // namespace form

class Layout {
  template <class F, class... A>
  static constexpr bool is_alternative(std::variant<A...>*) {
    return (std::is_same_v<F, A> || ...);
  }

 public:
  using Form = std::variant<form::Int, form::BitField, form::Float, form::Address, form::Text,
                            form::FixedText, form::TextSlots, form::PackedTexts, form::TextChunks,
                            form::Bytes, form::HalfList, form::Ptr, form::OptPtr, form::FuncName,
                            form::CountedTexts, form::CountedRows, form::Array, form::Rows,
                            form::Keyed, form::RowStruct, form::Omit, form::Custom,
                            form::OptTextLists, form::OptHalfPairs>;

  // Any one form is a layout: Layout(form::Ptr{Layout::text()}).
  template <class F>
    requires(is_alternative<std::remove_cvref_t<F>>(static_cast<Form*>(nullptr)))
  Layout(F&& f) : form_(std::forward<F>(f)) {}

  // The common forms, spelled short.
  static Layout int_of(IntKind kind) { return form::Int{kind}; }
  static Layout text() { return form::Text{}; }
  static Layout ptr(Layout target) { return form::Ptr{std::move(target)}; }
  static Layout opt_ptr(Layout target) { return form::OptPtr{std::move(target)}; }
  static Layout array(std::uint32_t n, Layout element) { return form::Array{std::move(element), n, std::nullopt}; }
  // Count rows of X, one size(X) (or the stride) apart.
  static Layout rows_fixed(Layout row, std::uint32_t count, std::optional<std::uint32_t> stride = std::nullopt);
  // Rows up to the one that ends the list, which is dropped.
  static Layout rows_until(Layout row, RowEnd end);
  // Rows up to and with the one that ends the list.
  static Layout rows_through(Layout row, RowEnd end);
  // Text pointers up to the NULL pointer, which is not kept.
  static Layout texts_to_null();

  const Form& form() const { return form_; }
  Form& form() { return form_; }
  template <class F>
  const F* as() const { return std::get_if<F>(&form_); }
  template <class F>
  bool is() const { return std::holds_alternative<F>(form_); }

  // The bytes the layout occupies in PS2 memory; none when it is unsized.
  std::optional<std::uint32_t> size() const;

 private:
  Form form_;
};

struct RowMember {
  std::string name;  // snake_case
  std::uint32_t offset;
  Layout layout;
};

// One console row type, shared by every layout that names it. Members need not cover
// the whole row; rows reached only through pointers may declare size 0.
struct RowStructDef {
  std::string type_name;
  std::uint32_t size;
  std::vector<RowMember> members;
  std::string doc;
};

// A count function that gives a on Saltwhirl (volume index 0) and b on every other volume.
CountFn count_by_volume(std::uint32_t a, std::uint32_t b);

// The 23 groups the game loads at run time; false for the build-only ones.
bool is_runtime_group(std::string_view name);

namespace layout {

// Reads the layout at a console address of the handle's program.
std::expected<Value, std::string> read(const Layout& layout, const ProgramHandle& handle, std::uint32_t address);

// Appends the value's encoding by the layout to a group file being built.
std::expected<void, std::string> encode(const Layout& layout, const Value& value, std::vector<std::uint8_t>& out);

// The shape the layout writes, in the table store's grammar (store::member_shape):
// "text", "u32", "list(T)", "opt(T)", "arrayN(T)", "{a,b}".
std::string shape(const Layout& layout);

// The first console row in the layout, at any depth, whose members differ from the ones
// the table store reads it with (store::console_row): "{type} in volume 1's DWARF differs
// from the table store's at {member}: {dwarf shape} against {store shape}"; none when every
// row the store knows agrees.
std::optional<std::string> check_console_rows(const Layout& layout);

// How alike two values are, 0 to 1: equal leaves at equal positions over the shorter
// leaf list, divided by the longer's count; 1 when both have no leaves.
double similarity(const Value& a, const Value& b);

// A function symbol's name as the game's enumerations spell it: up to the first "__",
// without a leading "qrEntry", "Unnamed" when nothing is left, the first letter upper-case.
std::string tidy_function_name(std::string_view symbol);

}  // namespace layout

// The bytes before the first NUL at the address, read byte by byte, at most max of them.
std::expected<Value::Bytes, std::string> read_cstr_within(const ProgramHandle& handle, std::uint32_t address,
                                                          std::uint32_t max);

}  // namespace tovel
