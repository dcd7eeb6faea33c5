// The table file encoding, checked byte for byte and then decoded again by the table
// store's rules (little-endian values, a presence byte for options, u32 counts and text
// lengths, fixed arrays and rows without a count), which must consume every byte.
#include <gtest/gtest.h>

#include <cstring>

#include "tovel/data/fatal.h"
#include "tovel/gen/layout.h"
#include "value_builders.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::I, test::T, test::L;

// The store's side: reads a value back by the layout, as its group readers do.
class Decoder {
 public:
  // Keeps a reference to the buffer, so the bytes must outlive the decoder and stay unchanged
  // while it reads.
  explicit Decoder(const Bytes& b) : b_(b) {}
  std::size_t position() const { return p_; }

  // Reads n bytes, lowest first: {0x34, 0x12} gives 0x1234. The result is not sign-extended;
  // callers pass it through int_of_kind for that. A short buffer throws before the position moves.
  std::uint64_t number(unsigned n) {
    if (p_ + n > b_.size()) throw std::runtime_error("ends");
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{b_[p_ + i]} << (8 * i);
    p_ += n;
    return v;
  }
  // The u32 length counts bytes, and no NUL follows the text. The same reader serves raw byte
  // blocks, since the bytes are not checked as text.
  Value text() {
    auto n = number(4);
    if (p_ + n > b_.size()) throw std::runtime_error("ends");
    Value v = Value::bytes(Bytes(b_.begin() + p_, b_.begin() + p_ + n));
    p_ += n;
    return v;
  }
  // The element reader must consume exactly its own bytes, because the next element starts
  // wherever it leaves the position.
  Value list(const std::function<Value()>& element) {
    auto n = number(4);
    Value::List items;
    for (std::uint64_t i = 0; i < n; ++i) items.push_back(element());
    return L(std::move(items));
  }
  // A zero presence byte stands alone, with no payload to skip. With any other value the payload
  // follows at once.
  Value option(const std::function<Value()>& v) { return number(1) != 0 ? v() : Value::none(); }

  // Picks the reading by the layout's form and recurses into nested layouts. The bytes carry no
  // type marks, so a layout other than the one used for writing would misread them. A form without
  // a branch here, such as Omit, ends in the throw at the bottom.
  Value decode(const Layout& layout) {
    if (auto* f = layout.as<form::Int>()) return I(int_of_kind(number(width(f->kind)), f->kind));
    // A bit field takes the full width of its kind: 4 bits in a U16 still fill two bytes. The
    // value is already shifted down when written, so its bit position plays no part here.
    if (auto* f = layout.as<form::BitField>()) return I(int_of_kind(number(width(f->kind)), f->kind));
    // A float travels as its 32 raw bits, so 1.0 is compared as 0x3F800000 and no rounding can
    // enter.
    if (layout.is<form::Float>() || layout.is<form::Address>()) return I(number(4));
    if (layout.is<form::Text>() || layout.is<form::FixedText>()) return text();
    if (layout.is<form::TextSlots>() || layout.is<form::PackedTexts>() || layout.is<form::TextChunks>() ||
        layout.is<form::CountedTexts>())
      return list([&] { return text(); });
    if (layout.is<form::Bytes>()) return text();
    if (layout.is<form::HalfList>()) return list([&] { return I(int_of_kind(number(2), IntKind::I16)); });
    // A required pointer leaves no trace in the encoding; the target's bytes stand in its place.
    // An optional one needs the presence byte to tell null from a value.
    if (auto* f = layout.as<form::Ptr>()) return decode(*f->target);
    if (auto* f = layout.as<form::OptPtr>()) return option([&] { return decode(*f->target); });
    if (layout.is<form::FuncName>()) return option([&] { return text(); });
    if (auto* f = layout.as<form::CountedRows>())
      return option([&] { return list([&] { return decode(*f->row); }); });
    if (auto* f = layout.as<form::Array>()) {
      // Trimming makes the length vary, so a trimmed array carries a count. Without trim the
      // length is known from the layout and n elements follow directly.
      if (f->trim) return list([&] { return decode(*f->element); });
      Value::List items;
      for (std::uint32_t i = 0; i < f->n; ++i) items.push_back(decode(*f->element));
      return L(std::move(items));
    }
    if (auto* f = layout.as<form::Rows>()) return list([&] { return decode(*f->row); });
    if (auto* f = layout.as<form::Keyed>()) return list([&] { return decode(*f->element); });
    if (auto* f = layout.as<form::RowStruct>()) {
      Value::List items;
      // Omitted members have neither bytes nor a place in the value, so list positions count the
      // kept members: in row3 the name is item 1, not item 2.
      for (const auto& m : f->def->members)
        if (!m.layout.is<form::Omit>()) items.push_back(decode(m.layout));
      return L(std::move(items));
    }
    // The reader inside a Custom has no say in the encoding; the result layout alone describes the
    // bytes.
    if (auto* f = layout.as<form::Custom>()) return decode(*f->result);
    if (layout.is<form::OptTextLists>())
      return list([&] { return option([&] { return list([&] { return text(); }); }); });
    if (layout.is<form::OptHalfPairs>())
      return list([&] {
        Value::List pair;
        // The halves have separate presence bytes, so one can be missing while the other is there:
        // {0, 1, 3, 0} is None and then 3.
        for (int k = 0; k < 2; ++k) pair.push_back(option([&] { return I(int_of_kind(number(2), IntKind::I16)); }));
        return L(std::move(pair));
      });
    throw std::runtime_error("no decoding");
  }

 private:
  const Bytes& b_;
  // Index of the next unread byte. After a full decode it must equal the buffer size.
  std::size_t p_ = 0;
};

// Twelve bytes with an omitted member between two kept ones and a gap before the pointer at 8, so
// a mix-up of offsets, list positions and encoded bytes would show.
Layout row3() {
  return form::RowStruct::make("Row3", 12,
                               {RowMember{"a", 0, Layout::int_of(IntKind::I16)}, RowMember{"skip", 2, form::Omit{}},
                                RowMember{"name", 8, Layout::opt_ptr(Layout::text())}},
                               "A test row.");
}

// Fills the reader slot of a Custom. The cases that use it encode or size the layout, and neither
// needs the reader to run.
CustomReader no_reader() {
  return CustomReader([](const ProgramHandle&) -> std::expected<Value, std::string> { return Value::none(); });
}

// Each case is checked twice: against bytes written out by hand, then by decoding them again. The
// first pins the format, the second shows that the store's rules lead back to the value. In the
// half pair case -1 is written as a lone 0 byte, so it comes back as None.
TEST(LayoutEncode, WritesEveryFormAsTheStoreReadsIt) {
  struct Case {
    const char* name;
    Layout layout;
    Value value;
    Bytes bytes;
    // The decoded value when it differs from the written one (texts turn into UTF-8,
    // function names into their tidy form, options lose a negative half).
    std::optional<Value> decoded;
  } cases[] = {
      {"u8", Layout::int_of(IntKind::U8), I(0xAB), {0xAB}},
      {"i8 negative", Layout::int_of(IntKind::I8), I(-2), {0xFE}},
      {"u16", Layout::int_of(IntKind::U16), I(0x1234), {0x34, 0x12}},
      {"i32", Layout::int_of(IntKind::I32), I(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
      {"u64", Layout::int_of(IntKind::U64), I(0x0102030405060708), {8, 7, 6, 5, 4, 3, 2, 1}},
      {"bit field in a u16", form::BitField{3, 4, IntKind::U16}, I(9), {9, 0}},
      {"float bits", form::Float{}, I(0x3F800000), {0, 0, 0x80, 0x3F}},
      {"address", form::Address{}, I(0x00123450), {0x50, 0x34, 0x12, 0}},
      {"text", Layout::text(), T("Hi"), {2, 0, 0, 0, 'H', 'i'}},
      {"empty text", Layout::text(), T(""), {0, 0, 0, 0}},
      {"shift-jis text becomes utf-8", Layout::text(), Value::bytes({0x82, 0xA0}),
       {3, 0, 0, 0, 0xE3, 0x81, 0x82}, T("\xE3\x81\x82")},
      {"fixed text", form::FixedText{8}, T("ab"), {2, 0, 0, 0, 'a', 'b'}},
      {"text slots", form::TextSlots{2, 8}, L({T("a"), T("")}), {2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0}},
      {"packed texts", form::PackedTexts{1}, L({T("x")}), {1, 0, 0, 0, 1, 0, 0, 0, 'x'}},
      {"text chunks", form::TextChunks{4}, L({T("ab")}), {1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}},
      {"bytes", form::Bytes{{}, form::Fixed{2}}, Value::bytes({0, 7}), {2, 0, 0, 0, 0, 7}},
      {"half list", form::HalfList{4}, L({I(-1), I(2)}), {2, 0, 0, 0, 0xFF, 0xFF, 2, 0}},
      {"ptr is its target", Layout::ptr(Layout::int_of(IntKind::U16)), I(5), {5, 0}},
      {"opt ptr none", Layout::opt_ptr(Layout::text()), Value::none(), {0}},
      {"opt ptr some", Layout::opt_ptr(Layout::int_of(IntKind::U8)), I(3), {1, 3}},
      {"func name tidied", form::FuncName{"Entry"}, T("qrEntryGimPgFlag__FPv"),
       {1, 9, 0, 0, 0, 'G', 'i', 'm', 'P', 'g', 'F', 'l', 'a', 'g'}, T("GimPgFlag")},
      {"func name none", form::FuncName{"Entry"}, Value::none(), {0}},
      {"counted texts", form::CountedTexts{4}, L({T("q")}), {1, 0, 0, 0, 1, 0, 0, 0, 'q'}},
      {"counted rows none", form::CountedRows{Layout::int_of(IntKind::U8), 4}, Value::none(), {0}},
      {"counted rows", form::CountedRows{Layout::int_of(IntKind::U8), -4}, L({I(1), I(2)}),
       {1, 2, 0, 0, 0, 1, 2}},
      {"array without trim has no count", Layout::array(2, Layout::int_of(IntKind::U16)), L({I(1), I(2)}),
       {1, 0, 2, 0}},
      {"trimmed array is counted", form::Array{Layout::int_of(IntKind::U8), 4, I(0)}, L({I(1)}), {1, 0, 0, 0, 1}},
      {"rows", Layout::rows_fixed(Layout::int_of(IntKind::U8), 2), L({I(1), I(2)}), {2, 0, 0, 0, 1, 2}},
      {"keyed", form::Keyed{{"a", "b"}, "Town", Layout::int_of(IntKind::U8)}, L({I(1), I(2)}),
       {2, 0, 0, 0, 1, 2}},
      {"row struct skips omitted members", row3(), L({I(-2), T("n")}), {0xFE, 0xFF, 1, 1, 0, 0, 0, 'n'}},
      {"custom writes its result layout", form::Custom{no_reader(), Layout::int_of(IntKind::U16)}, I(7), {7, 0}},
      {"opt text lists", form::OptTextLists{}, L({Value::none(), L({T("a")})}),
       {2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 'a'}},
      {"opt half pairs", form::OptHalfPairs{}, L({L({I(-1), I(3)})}), {1, 0, 0, 0, 0, 1, 3, 0},
       L({L({Value::none(), I(3)})})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    auto r = layout::encode(c.layout, c.value, out);
    // Must stop the test here, since the bytes mean nothing after a failed encode.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(out, c.bytes);
    Decoder d(out);
    // The decoder is given the same layout. Without a decoded value in the case, the input itself
    // must come back.
    EXPECT_EQ(d.decode(c.layout), c.decoded.value_or(c.value));
    // A decoder that stopped early could still yield the right value; the position check catches
    // leftover bytes.
    EXPECT_EQ(d.position(), out.size());
  }
}

// The encoder adds to the end of the buffer, so fields can be written one after another into it.
// The leading 9 must survive.
TEST(LayoutEncode, AppendsToTheGroupBuffer) {
  Bytes out{9};
  ASSERT_TRUE(layout::encode(Layout::int_of(IntKind::U16), I(1), out));
  EXPECT_EQ(out, (Bytes{9, 1, 0}));
}

// A layout that cannot be written gives an error to the caller, unlike a value of the wrong shape,
// which ends the process in the death test below.
TEST(LayoutEncode, RefusesWhatItCannotWrite) {
  struct Case {
    const char* name;
    Layout layout;
    Value value;
    std::string error;
  } cases[] = {
      {"omitted member", form::Omit{}, I(0), "an omitted member is not written"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    auto r = layout::encode(c.layout, c.value, out);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

// The console's conversion keeps every byte string, a lone lead byte included, as a
// private code point, so the round-trip check passes and the text is written.
TEST(LayoutEncode, KeepsUnmappedShiftJisBytesAsPrivateCodePoints) {
  Bytes out;
  ASSERT_TRUE(layout::encode(Layout::text(), Value::bytes({'a', 0x82}), out));
  // The length counts UTF-8 bytes, not characters: one for 'a' and four for the lone byte. F3 B0
  // 82 82 is U+F0082, that is 0xF0000 plus the original byte 0x82.
  EXPECT_EQ(out, (Bytes{5, 0, 0, 0, 'a', 0xF3, 0xB0, 0x82, 0x82}));
}

// A value that does not fit its layout stops the program with the value in the message. T("x")
// prints as Bytes([120]) because texts are held as bytes; the backslashes are there since the
// pattern is a regular expression.
TEST(LayoutEncodeDeathTest, StopsOnAValueOfTheWrongShape) {
  Bytes out;
  EXPECT_DEATH((void)layout::encode(Layout::int_of(IntKind::U8), T("x"), out), "not a number: Bytes\\(\\[120\\]\\)");
  EXPECT_DEATH((void)layout::encode(Layout::rows_fixed(Layout::text(), 0), I(1), out), "not a list: Int\\(1\\)");
  EXPECT_DEATH((void)layout::encode(Layout::text(), I(1), out), "not text: Int\\(1\\)");
}

// The size is the room a form takes in the program image, not in the encoding: a pointer is 4
// whatever it points to. No value means the form gives no size, which passes on to an array of
// such elements. Fixed rows count row size times rows, 5 * 4 = 20, with the stride of 16 left out.
TEST(LayoutSize, FollowsTheFormTable) {
  // Text has no size of its own, so this one layout shows which forms hide that behind a pointer
  // and which inherit it.
  auto unsized = Layout::text();
  struct Case {
    const char* name;
    Layout layout;
    std::optional<std::uint32_t> size;
  } cases[] = {
      {"u8", Layout::int_of(IntKind::U8), 1},
      {"u64", Layout::int_of(IntKind::U64), 8},
      {"bit field", form::BitField{0, 3, IntKind::U16}, 2},
      {"float", form::Float{}, 4},
      {"address", form::Address{}, 4},
      {"text", unsized, std::nullopt},
      {"fixed text", form::FixedText{30}, 30},
      {"text slots", form::TextSlots{2, 8}, std::nullopt},
      {"fixed bytes", form::Bytes{{}, form::Fixed{6}}, 6},
      {"computed bytes", form::Bytes{{}, form::Computed{count_by_volume(1, 2)}}, std::nullopt},
      {"half list", form::HalfList{3}, std::nullopt},
      {"pointers", Layout::ptr(unsized), 4},
      {"func name", form::FuncName{"E"}, 4},
      {"counted rows", form::CountedRows{unsized, 4}, 4},
      {"array", Layout::array(3, Layout::int_of(IntKind::U16)), 6},
      {"array of unsized", Layout::array(3, unsized), std::nullopt},
      {"fixed rows", Layout::rows_fixed(Layout::int_of(IntKind::U32), 5, 16), 20},
      {"computed rows", form::Rows{Layout::int_of(IntKind::U32), {}, form::Computed{count_by_volume(1, 2)}}, 0},
      {"rows of unsized", Layout::rows_fixed(unsized, 5, 8), std::nullopt},
      {"terminated rows", Layout::texts_to_null(), 0},
      {"keyed", form::Keyed{{"a"}, "K", Layout::int_of(IntKind::U8)}, std::nullopt},
      {"row struct", row3(), 12},
      {"omit", form::Omit{}, 4},
      {"custom", form::Custom{no_reader(), Layout::int_of(IntKind::U8)}, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.layout.size(), c.size);
  }
}

TEST(Layout, ClonesDeeplyButSharesDefinitionsAndClosures) {
  // A pointer layout owns its target. Changing the copy's target must leave the original pointing
  // at the row struct, or editing one field's layout would alter others copied from it.
  Layout a = Layout::opt_ptr(row3());
  Layout b = a;
  std::get<form::OptPtr>(b.form()).target = Layout::int_of(IntKind::U8);
  EXPECT_TRUE(a.as<form::OptPtr>()->target->is<form::RowStruct>());
  Layout c = row3();
  Layout d = c;
  // Compares the definitions by identity: copies of a row struct share one definition, so a change
  // made through it would reach both.
  EXPECT_EQ(c.as<form::RowStruct>()->def, d.as<form::RowStruct>()->def);
}

// The part from the double underscore on is cut, the qrEntry prefix is dropped and the first
// letter is raised. qrEntryBoss__FP5qrObj becomes Boss, doThing__Fv becomes DoThing, and a name
// with nothing left becomes Unnamed.
TEST(Layout, TidiesFunctionNames) {
  struct Case {
    const char* symbol;
    const char* tidy;
  } cases[] = {{"qrEntryGimPgFlag", "GimPgFlag"}, {"qrEntryBoss__FP5qrObj", "Boss"}, {"doThing__Fv", "DoThing"},
               {"qrEntry", "Unnamed"},            {"__Fv", "Unnamed"},               {"Plain", "Plain"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(layout::tidy_function_name(c.symbol), c.tidy);
  }
}

// Both values are flattened to their leaves, equal leaves at equal positions are counted, and the
// count is divided by the longer length. {1, 2} against {1, 2, 3, 4} gives 2 / 4 = 0.5. Nesting
// does not matter, a scalar is one leaf, and two empty values count as equal instead of dividing
// by zero.
TEST(Layout, SimilarityComparesFlattenedLeaves) {
  struct Case {
    const char* name;
    Value a, b;
    double expected;
  } cases[] = {
      {"both empty", L({}), L({L({})}), 1.0},
      {"one empty", L({}), L({I(1)}), 0.0},
      {"equal", L({I(1), L({T("a")})}), L({I(1), L({T("a")})}), 1.0},
      {"half", L({I(1), I(2)}), L({I(1), I(3)}), 0.5},
      {"shorter over longer", L({I(1), I(2)}), L({I(1), I(2), I(3), I(4)}), 0.5},
      {"positions after flattening", L({L({I(1)}), I(2)}), L({I(1), L({I(2)})}), 1.0},
      {"scalar against list", I(5), L({I(5), I(6)}), 0.5},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(layout::similarity(c.a, c.b), c.expected);
  }
}

TEST(Layout, KnowsTheRuntimeGroups) {
  int runtime = 0;
  for (auto name : {"book", "game", "mail", "race", "talk", "fonts", "kanji", "title", "voice", "world", "battle",
                    "combat", "dtmenu", "effect", "stream", "desktop", "fieldui", "newgame", "toppage", "loaddisp",
                    "nameentry", "staffroll", "stfroll", "party_chat"})
    runtime += is_runtime_group(name) ? 1 : 0;
  // The names are counted together, so a failure tells how many were refused but not which.
  EXPECT_EQ(runtime, 24);
  EXPECT_FALSE(is_runtime_group("registry"));
  // Names are matched with their case.
  EXPECT_FALSE(is_runtime_group("Book"));
}

// The same bits give different numbers by kind: 0xFF is -1 as I8 and 255 as U8. A Value holds the
// number, not the bits, so the kind has to be applied before the value is built.
TEST(Value, KeepsSignedAndUnsignedKindsApart) {
  EXPECT_EQ(int_of_kind(0xFF, IntKind::I8), -1);
  EXPECT_EQ(int_of_kind(0xFF, IntKind::U8), 255);
  EXPECT_EQ(int_of_kind(0xFFFFFFFF, IntKind::I32), -1);
  EXPECT_EQ(int_of_kind(0xFFFFFFFF, IntKind::U32), 0xFFFFFFFFll);
  // Needs more than 64 bits, so it shows that printing covers the wide integer and its sign.
  EXPECT_EQ(to_string(-(Int128{1} << 100)), "-1267650600228229401496703205376");
  EXPECT_EQ(L({I(1), T("A"), Value::none()}).debug(), "List([Int(1), Bytes([65]), None])");
  // A list is not equal to a longer one that starts with it.
  EXPECT_NE(L({I(1)}), L({I(1), I(2)}));
}

}  // namespace
}  // namespace tovel
