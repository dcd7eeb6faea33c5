// Console struct layouts from a hand-built DWARF 1 section.
#include <gtest/gtest.h>

#include <thread>

#include "dwarf_builder.h"
#include "elf_builder.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::DwarfBuilder;
namespace ft = dwarf::ft;
namespace mod = dwarf::mod;

// Turns hand-built DWARF entries into a type model and checks the row layouts that
// dtype::struct_layout makes from it, mostly by comparing the short text that describe gives. A
// test adds its entries under the fixture's compile unit or a further one and then calls install,
// which builds the section at that moment, so entries added later are not in the model. The
// installed model is state shared by the lookups on that thread. The remaining tests feed raw
// bytes to the parsers, let the model load from a cached program, or check the naming and manifest
// helpers built on these layouts.
struct Fixture {
  DwarfBuilder d;
  DwarfBuilder::Id cu;
  Fixture() { cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("table.c").id; }
  void install() {
    auto model = dtype::TypeModel::parse(d.build());
    ASSERT_TRUE(model) << model.error();
    dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
  }
};

// struct qrMenuItem { unsigned char isOn; char tag; unsigned short msgNum; SInt count;
// float speed; char* name; const unsigned char* uname; int* list; Outer::Inner pos;
// unsigned int kind : 3, mode : 4; Color color; char label[4]; short grid[2][3]; }
void build_menu_item(Fixture& f) {
  auto& d = f.d;
  // Inner is added beneath Outer rather than beneath the unit, and this nesting is what gives it
  // the qualified name Outer::Inner in the layouts.
  auto outer = d.structure(f.cu, "Outer", 4);
  auto inner = d.structure(outer, "Inner", 4);
  d.member(inner, "x", DwarfBuilder::fund(ft::kShort), 0);
  d.member(inner, "yPos", DwarfBuilder::fund(ft::kUnsignedChar), 2);
  // The typedef is expected to vanish in the layout: count reads as a plain I32.
  auto sint = d.typedef_(f.cu, "SInt", DwarfBuilder::fund(ft::kInteger));
  auto color = d.enumeration(f.cu, "Color", 4);
  // A pointer to something other than characters is kept as its 32-bit address, so list becomes
  // U32, while name and uname become optional texts.
  auto int_ptr = d.pointer(f.cu, DwarfBuilder::fund(ft::kInteger));
  auto label = d.array(f.cu, {4}, DwarfBuilder::fund(ft::kChar));
  // Dimensions are given outermost first: two rows of three shorts, 12 bytes, filling offsets 40
  // to 52.
  auto grid = d.array(f.cu, {2, 3}, DwarfBuilder::fund(ft::kShort));
  auto s = d.structure(f.cu, "qrMenuItem", 56);
  d.member(s, "isOn", DwarfBuilder::fund(ft::kUnsignedChar), 0);
  d.member(s, "tag", DwarfBuilder::fund(ft::kChar), 1);
  d.member(s, "msgNum", DwarfBuilder::fund(ft::kUnsignedShort), 2);
  d.member(s, "count", DwarfBuilder::user(sint), 4);
  d.member(s, "speed", DwarfBuilder::fund(ft::kFloat), 8);
  d.member(s, "name", DwarfBuilder::fund(ft::kChar, {mod::kPointerTo}), 12);
  // The modifiers run from the outside in, a pointer to const, and the const must not keep the
  // member from being read as text.
  d.member(s, "uname", DwarfBuilder::fund(ft::kUnsignedChar, {mod::kPointerTo, mod::kConst}), 16);
  d.member(s, "list", DwarfBuilder::user(int_ptr), 20);
  d.member(s, "pos", DwarfBuilder::user(inner), 24);
  // The last two numbers are the bit offset, counted from the storage unit's top bit, and the
  // width. The layout's shift counts from the bottom: 32 - 29 - 3 = 0 for kind, and 32 - 25 - 4 =
  // 3 for mode, which therefore lies just above it.
  d.bit_member(s, "kind", DwarfBuilder::fund(ft::kUnsignedInteger), 28, 4, 29, 3);
  d.bit_member(s, "mode", DwarfBuilder::fund(ft::kUnsignedInteger), 28, 4, 25, 4);
  d.member(s, "color", DwarfBuilder::user(color), 32);
  d.member(s, "label", DwarfBuilder::user(label), 36);
  d.member(s, "grid", DwarfBuilder::user(grid), 40);
  // The run of capitals tests the naming as well: the member must come out as flag_http_server,
  // and the boolean as one unsigned byte.
  d.member(s, "flagHTTPServer", DwarfBuilder::fund(ft::kBoolean), 52);
}

// Declared ahead because the two functions call each other: a struct's text contains its members'
// texts, and a member may itself be a struct.
std::string describe(const Layout& l);

std::string describe_members(const RowStructDef& def) {
  std::string out;
  // A space follows each member, the last one too, which is why the expected strings have one
  // before a closing brace or quote.
  for (const auto& m : def.members) out += fmt::format("{}@{}:{} ", m.name, m.offset, describe(m.layout));
  return out;
}

// A short text form of a layout, to compare whole member lists at a glance.
std::string describe(const Layout& l) {
  if (auto* f = l.as<form::Int>()) return std::string(name(f->kind));
  if (auto* f = l.as<form::BitField>()) return fmt::format("Bits({},{},{})", f->shift, f->bits, name(f->kind));
  if (l.is<form::Float>()) return "Float";
  if (l.is<form::Text>()) return "Text";
  if (auto* f = l.as<form::FixedText>()) return fmt::format("FixedText({})", f->len);
  if (auto* f = l.as<form::OptPtr>()) return "OptPtr(" + describe(*f->target) + ")";
  if (auto* f = l.as<form::Array>()) return fmt::format("Array({}x{})", f->n, describe(*f->element));
  if (l.is<form::Omit>()) return "Omit";
  // The size in brackets and the members in braces make a nested struct's whole shape part of the
  // comparison.
  if (auto* f = l.as<form::RowStruct>())
    return fmt::format("{}[{}]{{{}}}", f->def->type_name, f->def->size, describe_members(*f->def));
  // A form not handled above shows as a question mark, which fails the comparison instead of
  // passing unnoticed.
  return "?";
}

TEST(Dtype, ConvertsAStructsMembers) {
  Fixture f;
  build_menu_item(f);
  f.install();
  auto layout = dtype::struct_layout("qrMenuItem");
  ASSERT_TRUE(layout) << layout.error();
  const auto& def = *layout->as<form::RowStruct>()->def;
  EXPECT_EQ(def.type_name, "qrMenuItem");
  EXPECT_EQ(def.size, 56u);
  EXPECT_EQ(def.doc, "`qrMenuItem` (Saltwhirl's DWARF).");
  // The whole list is compared as one string, so a change in order, name, offset or form of a
  // single member shows up here.
  EXPECT_EQ(describe_members(def),
            "is_on@0:U8 tag@1:I8 msg_num@2:U16 count@4:I32 speed@8:Float name@12:OptPtr(Text) "
            "uname@16:OptPtr(Text) list@20:U32 pos@24:Outer::Inner[4]{x@0:I16 y_pos@2:U8 } "
            "kind@28:Bits(0,3,U32) mode@28:Bits(3,4,U32) color@32:I32 label@36:Array(4xI8) "
            "grid@40:Array(2xArray(3xI16)) flag_http_server@52:U8 ");
}

TEST(Dtype, AppliesOverridesIncludingNestedOnes) {
  Fixture f;
  build_menu_item(f);
  f.install();
  // Overrides are keyed by the names in the DWARF, msgNum and not msg_num, and a dot leads into a
  // nested struct's member.
  auto layout = dtype::struct_layout(
      "qrMenuItem", {{"label", form::FixedText{4}}, {"pos.yPos", form::Omit{}}, {"msgNum", form::Omit{}}});
  ASSERT_TRUE(layout) << layout.error();
  const auto& def = *layout->as<form::RowStruct>()->def;
  // Members are reached by position here: 2 is msgNum, 8 is pos and 12 is label. An omitted member
  // keeps its place in the list, so the later positions hold.
  EXPECT_EQ(describe(def.members[2].layout), "Omit");
  EXPECT_EQ(describe(def.members[8].layout), "Outer::Inner[4]{x@0:I16 y_pos@2:Omit }");
  EXPECT_EQ(describe(def.members[12].layout), "FixedText(4)");
  // The plain definition is untouched and shared.
  auto plain = dtype::struct_layout("qrMenuItem");
  auto again = dtype::struct_layout("qrMenuItem");
  ASSERT_TRUE(plain && again);
  // Both lookups must return the very same definition object, not merely equal ones. An override
  // therefore has to work on a copy, or it would alter the layout for each later user of the type.
  EXPECT_EQ(plain->as<form::RowStruct>()->def, again->as<form::RowStruct>()->def);
  EXPECT_EQ(describe(plain->as<form::RowStruct>()->def->members[12].layout), "Array(4xI8)");
  auto nested = dtype::struct_layout("Outer::Inner");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_EQ(nested->as<form::RowStruct>()->def->size, 4u);
}

TEST(Dtype, FindsAStructThroughItsTypedef) {
  Fixture f;
  // The struct has no name of its own, so the typedef is the one way to find it, and the layout
  // takes the typedef's name.
  auto s = f.d.add(f.cu, dwarf::tag::kStructureType).byte_size(8).id;
  f.d.member(s, "file", DwarfBuilder::fund(ft::kChar, {mod::kPointerTo}), 0);
  f.d.member(s, "size", DwarfBuilder::fund(ft::kUnsignedInteger), 4);
  f.d.typedef_(f.cu, "STREAMDATA", DwarfBuilder::user(s));
  f.install();
  auto layout = dtype::struct_layout("STREAMDATA");
  ASSERT_TRUE(layout) << layout.error();
  EXPECT_EQ(describe(*layout), "STREAMDATA[8]{file@0:OptPtr(Text) size@4:U32 }");
}

// Units that only declare a struct leave its members to the unit that defines it: a
// typedef, a member or a lookup by name in the declaring unit reads the definition, and
// a struct defined nowhere (or of no bytes) is refused rather than read as empty rows.
TEST(Dtype, ReadsADeclaredStructFromTheUnitThatDefinesIt) {
  Fixture f;
  auto& d = f.d;
  // fileio.c: `struct tagFILEDATA; typedef struct tagFILEDATA FILEDATA;` and a holder of
  // one, then `struct tagGHOST` declared with two typedefs over it and never defined.
  auto decl = d.add(f.cu, dwarf::tag::kStructureType).name("tagFILEDATA").id;
  d.typedef_(f.cu, "FILEDATA", DwarfBuilder::user(decl));
  // Four bytes of count and the eight of tagFILEDATA make 12, though this unit never states the
  // second size.
  auto holder = d.structure(f.cu, "qrHolder", 12);
  d.member(holder, "count", DwarfBuilder::fund(ft::kInteger), 0);
  d.member(holder, "file", DwarfBuilder::user(decl), 4);
  auto ghost = d.add(f.cu, dwarf::tag::kStructureType).name("tagGHOST").id;
  auto ghost_type = d.typedef_(f.cu, "GHOST", DwarfBuilder::user(ghost));
  // Two typedefs deep, so the lookup must follow the whole chain before it can tell that nothing
  // defines the struct. The error still gives the name that was asked for.
  d.typedef_(f.cu, "GHOST2", DwarfBuilder::user(ghost_type));
  // Unlike the bare declarations this one states a size, of zero, and so gets an error of its own
  // instead of "no DWARF type".
  d.add(f.cu, dwarf::tag::kStructureType).name("qrEmpty").byte_size(0);
  // file.c: the definition, after the declaring unit.
  auto file_cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("file.c").id;
  // The definition follows its uses, so resolving the declaration while the first unit is being
  // walked would not find it.
  auto def = d.structure(file_cu, "tagFILEDATA", 8);
  d.member(def, "size", DwarfBuilder::fund(ft::kUnsignedInteger), 0);
  d.member(def, "name", DwarfBuilder::fund(ft::kChar, {mod::kPointerTo}), 4);
  f.install();

  // Reached directly or as a member, the struct keeps its tag name; only the lookup through
  // FILEDATA renames it.
  const std::string file = "tagFILEDATA[8]{size@0:U32 name@4:OptPtr(Text) }";
  struct Case {
    const char* type;
    std::string layout, error;
  } cases[] = {
      {"FILEDATA", "FILEDATA[8]{size@0:U32 name@4:OptPtr(Text) }", ""},
      {"tagFILEDATA", file, ""},
      {"qrHolder", "qrHolder[12]{count@0:I32 file@4:" + file + " }", ""},
      {"GHOST2", "", "no DWARF type GHOST2"},
      {"GHOST", "", "no DWARF type GHOST"},
      {"tagGHOST", "", "no DWARF type tagGHOST"},
      {"qrEmpty", "", "qrEmpty: a struct of size 0 is no row type"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto r = dtype::struct_layout(c.type);
    // An empty error marks a case that must succeed, and its layout text is then compared.
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(describe(*r), c.layout);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(Dtype, ReportsWhatItCannotConvert) {
  Fixture f;
  auto& d = f.d;
  auto dbl = d.structure(f.cu, "qrDouble", 8);
  d.member(dbl, "value", DwarfBuilder::fund(ft::kDouble), 0);
  auto loose = d.structure(f.cu, "qrLoose", 4);
  // Added as a bare entry because the builder's member call takes an offset, which this member
  // must lack.
  d.add(loose, dwarf::tag::kMember).name("where").type(DwarfBuilder::fund(ft::kInteger));
  auto open = d.structure(f.cu, "qrOpen", 4);
  auto unbounded = d.add(f.cu, dwarf::tag::kArrayType).id;  // no subscripts at all
  d.member(open, "items", DwarfBuilder::user(unbounded), 0);
  auto loop = d.structure(f.cu, "qrLoop", 4);
  // LoopA starts without a type, since LoopB needs its id first; the loop is closed once both
  // exist.
  auto a = d.add(f.cu, dwarf::tag::kTypedef).name("LoopA").id;
  auto b = d.typedef_(f.cu, "LoopB", DwarfBuilder::user(a));
  // LoopA's own type is LoopB: a loop through two typedefs.
  DwarfBuilder::Ref(d, a).type(DwarfBuilder::user(b));
  d.member(loop, "value", DwarfBuilder::user(a), 0);
  auto over = d.structure(f.cu, "qrOver", 4);
  // Four bits starting at bit 30 would end at bit 34 of a 32-bit unit.
  d.bit_member(over, "bits", DwarfBuilder::fund(ft::kUnsignedInteger), 0, 4, 30, 4);
  f.install();
  struct Case {
    const char* type;
    // The last case also overrides value, because otherwise the double would be refused and the
    // unknown name "missing" might not be what the error reports.
    std::vector<dtype::Override> overrides;
    std::string error;
  } cases[] = {
      {"qrNope", {}, "no DWARF type qrNope"},
      {"qrDouble", {}, "qrDouble.value: no layout for double"},
      {"qrLoose", {}, "where: a member without an offset"},
      {"qrOpen", {}, "qrOpen.items: an array without a bound"},
      {"qrLoop", {}, "qrLoop.value: a type loop at 0x"},
      {"qrOver", {}, "qrOver.bits: a bit field past its storage unit"},
      {"qrDouble",
       {{"value", Layout::int_of(IntKind::U64)}, {"missing", form::Omit{}}},
       "qrDouble: no member missing to override"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto r = dtype::struct_layout(c.type, c.overrides);
    ASSERT_FALSE(r);
    // Only the start of the message is compared: the type loop's error goes on with an address
    // that depends on how the section was laid out.
    EXPECT_EQ(r.error().substr(0, c.error.size()), c.error);
  }
  // An override stands in for a member the DWARF cannot describe.
  auto fixed = dtype::struct_layout("qrDouble", {{"value", Layout::int_of(IntKind::U64)}});
  ASSERT_TRUE(fixed) << fixed.error();
}

TEST(Dtype, LoadsTheTypesOnceVolumeOnesProgramIsThere) {
  // On a thread of its own: the program cache and the type model are per thread.
  std::thread([] {
    // With no program in this thread's cache the types cannot be loaded, and the error has to say
    // which disc is needed.
    auto before = dtype::types();
    ASSERT_FALSE(before);
    EXPECT_NE(before.error().find("(Saltwhirl's disc is needed for the tables' layouts)"), std::string::npos);

    DwarfBuilder d;
    auto cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("late.c").id;
    d.member(d.structure(cu, "qrLate", 4), "value", DwarfBuilder::fund(ft::kInteger), 0);
    test::ElfBuilder elf;
    auto main = elf.add_section("main", 0x00100000, test::words({0x03E00008, 0}));
    // The debugging section lies outside the loaded segment, which holds main alone, so it has to
    // be found as a section of the file and not through memory.
    elf.add_section(".debug", 0, d.build(), 0);
    elf.add_segment({main});
    elf.set_entry(0x00100000);
    auto program = Program::load(elf.build());
    ASSERT_TRUE(program) << program.error();
    volume::insert({std::make_shared<const Program>(std::move(*program)), std::nullopt, 0});

    // The earlier failure must not be remembered: the same call now finds the program and loads
    // the model, with no call to dtype::install.
    auto after = dtype::types();
    ASSERT_TRUE(after) << after.error();
    auto layout = dtype::struct_layout("qrLate");
    ASSERT_TRUE(layout) << layout.error();
  }).join();
}

TEST(Dtype, RejectsBrokenSections) {
  Fixture f;
  auto s = f.d.structure(f.cu, "qrThing", 4);
  f.d.member(s, "value", DwarfBuilder::fund(ft::kInteger), 0);
  auto good = f.d.build();
  // The unedited section must parse, so that each failure below comes from its edit alone.
  ASSERT_TRUE(dwarf::Section::parse(good));

  auto truncated = good;
  // Losing three bytes leaves the last entry's stated length reaching past the end.
  truncated.resize(truncated.size() - 3);
  auto outside = good;
  // The compile unit's sibling, right after its length and tag, pointed past the end.
  outside[8] = 0xF0;
  // The value begins at byte 8, after four bytes of length, two of tag and two of attribute name.
  // Setting its two low bytes, lowest first, makes the sibling at least 0xFFF0, far beyond this
  // small section.
  outside[9] = 0xFF;
  auto backwards = good;
  // All four bytes are cleared, so the sibling points at the section's start. A walk that followed
  // it would go back instead of forward.
  backwards[8] = 0;
  backwards[9] = 0;
  backwards[10] = 0;
  backwards[11] = 0;
  struct Case {
    const char* name;
    // An entry's stated length counts its own four bytes: 10 is four of length, two of tag, two of
    // attribute and the letters a and b, which leaves no room for a terminator. Three bytes alone
    // cannot even hold a length.
    std::vector<std::uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"entry past the end", truncated, "runs past the section"},
      {"reference outside", outside, "outside the section"},
      {"sibling before its entry", backwards, "before it"},
      {"three stray bytes", {1, 2, 3}, "runs past the section"},
      {"attribute of unknown form", {12, 0, 0, 0, 0x13, 0, 0x39, 0, 0, 0, 0, 0}, "unknown form"},
      {"string without a NUL", {10, 0, 0, 0, 0x13, 0, 0x38, 0, 'a', 'b'}, "runs past the section"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = dtype::TypeModel::parse(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
  }
}

TEST(Dtype, NullEntriesOfEveryShortLengthEndAList) {
  // An entry too short to hold a tag and attributes is a null entry. 0 and 1 are less than the
  // length field itself, 4 is exactly that field, and 7 has three bytes after it.
  for (std::uint8_t n : {0, 1, 4, 7}) {
    SCOPED_TRACE(int{n});
    std::vector<std::uint8_t> bytes{n, 0, 0, 0};
    // Only 7 needs more bytes than the four already there; the rest are filled with zeros so that
    // the entry does not run past the section.
    if (n > 4) bytes.resize(n);
    auto r = dwarf::Section::parse(bytes);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->entries().at(0).null);
  }
}

TEST(Dtype, SnakeCasesMemberNames) {
  // A break goes before a capital that follows a small letter or digit, and before the last
  // capital of a run when a small letter comes next. So tex2DName breaks before D and before N,
  // HTTPServer only before S, and ABC nowhere. An underscore already present is not doubled, as
  // m_Value shows.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"msgList", "msg_list"},   {"EntryFunc", "entry_func"}, {"HTTPServer", "http_server"},
               {"pos2X", "pos2_x"},       {"maxLines", "max_lines"},   {"already_snake", "already_snake"},
               {"ABC", "abc"},            {"Wall", "wall"},            {"m_Value", "m_value"},
               {"tex2DName", "tex2_d_name"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(dtype::snake_case(c.in), c.out);
  }
}

TEST(Manifest, NamedRowsHoldTheReadersRows) {
  Fixture f;
  build_menu_item(f);
  // The types must be installed first, since named_rows looks up qrMenuItem by name.
  f.install();
  Layout l = manifest::named_rows("MenuBlock", "qrMenuItem", "Menu blocks.");
  const auto& def = *l.as<form::RowStruct>()->def;
  // The wrapper is made by named_rows and states no size, which struct_layout would refuse for a
  // type from the DWARF.
  EXPECT_EQ(def.size, 0u);
  ASSERT_EQ(def.members.size(), 3u);
  EXPECT_EQ(def.members[1].name, "va");
  EXPECT_EQ(def.members[2].offset, 8u);
  const auto* rows = def.members[2].layout.as<form::Rows>();
  ASSERT_NE(rows, nullptr);
  // The rows carry no end condition, so the layout itself does not say where the list stops.
  EXPECT_FALSE(rows->end);
  EXPECT_EQ(rows->row->as<form::RowStruct>()->def->type_name, "qrMenuItem");
}

TEST(ManifestDeathTest, DwarfRowStopsWhenTheTypeIsMissing) {
  Fixture f;
  // An installed model without the type makes the lookup fail on the name, not on a missing
  // program.
  f.install();
  // A missing type ends the process here, where struct_layout would return an error. The death
  // test runs the call in a child process and matches the message on its error output.
  EXPECT_DEATH((void)manifest::dwarf_row("qrMissing"), "no DWARF type qrMissing");
}

}  // namespace
}  // namespace tovel
