// Console rows derived from the debugging information, held against the table store's
// rows before a group file is written.
#include <gtest/gtest.h>

#include <thread>

#include "console_dwarf.h"
#include "dwarf_builder.h"
#include "manifest_groups.h"
#include "tovel/gen/battle_rows.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/group.h"
#include "tovel/gen/layout.h"

namespace tovel {
namespace {

// Builds row layouts by hand, from a DWARF section or from a group's manifest, and holds each
// against the table store's rows through layout::check_console_rows, which gives no value when
// they agree and a message naming the difference when they do not. The later tests go through
// layout::write_group, where such a difference must stop the write before any values are read.
// Rows taken from DWARF depend on the model last passed to dtype::install, so a model has to be
// installed before its layouts are asked for.
Layout i(IntKind k) { return Layout::int_of(k); }

// A qrBattleEffect row as the DWARF gives it: five 16-bit values, unsigned here (the
// store reads them signed: the same bytes).
std::vector<RowMember> effect_members() {
  std::vector<RowMember> m;
  // Offsets step by two bytes, 0, 2, 4, 6 and 8, so the last value ends at byte 10, the size the
  // tests give this row.
  for (std::uint32_t k = 0; k < 5; ++k) m.push_back({"v" + std::to_string(k), 2 * k, i(IntKind::U16)});
  return m;
}

Layout row(std::string type, std::vector<RowMember> members, std::uint32_t size = 0) {
  // The size stays 0 for cases that state no row length, such as qrSomething and qrHolder.
  return form::RowStruct::make(std::move(type), size, std::move(members), "");
}

// The nested entry of an enemy's row with `anm` read as given (none: left out).
Layout entry(std::optional<Layout> anm) {
  // The three omitted members keep their places in the row but take no part in the comparison.
  // That leaves func, anm and clut, so without anm the next member read is clut, and the message
  // sets clut at 20 against the store's anm at 16.
  std::vector<RowMember> m{{"func", 0, form::FuncName{"EntryFunc"}},
                           {"ep", 4, form::Omit{}},
                           {"qrsc", 8, form::Omit{}},
                           {"qrsc2", 12, form::Omit{}}};
  if (anm) m.push_back({"anm", 16, *anm});
  m.push_back({"clut", 20, form::FixedText{30}});
  return row("qrEntry", std::move(m), 52);
}

TEST(ConsoleCheck, DwarfRowsAgainstTheStoresRows) {
  // Each case edits a fresh copy of the five members, so no edit carries over into the next case.
  // The row's size stays 10 even when a member is added past it.
  auto changed = [](auto edit) {
    auto m = effect_members();
    edit(m);
    return row("qrBattleEffect", std::move(m), 10);
  };
  const std::string head = "qrBattleEffect in volume 1's DWARF differs from the table store's at ";
  // Members are paired by position among those that are read: an omitted member put in front does
  // not shift the numbering, while a missing last one leaves "nothing" opposite the store's member
  // 4. The layout under test stands before "against", the store's row after it.
  struct Case {
    const char* name;
    Layout layout;
    // No value also covers a type the store does not know, which is passed over rather than
    // refused.
    std::optional<std::string> difference;
  } cases[] = {
      {"the same members", changed([](auto&) {}), std::nullopt},
      {"a member of another width", changed([](auto& m) { m[4].layout = i(IntKind::I32); }),
       head + "member 4: i32 at 8 against i16 at 8"},
      {"a member moved", changed([](auto& m) { m[2].offset = 5; }), head + "member 2: u16 at 5 against i16 at 4"},
      {"a member missing", changed([](auto& m) { m.pop_back(); }), head + "member 4: nothing against i16 at 8"},
      {"a member more", changed([](auto& m) { m.push_back({"more", 10, i(IntKind::U8)}); }),
       head + "member 5: more u8 at 10 against nothing"},
      {"an omitted member is not read", changed([](auto& m) { m.insert(m.begin(), {"pad", 0, form::Omit{}}); }),
       std::nullopt},
      {"the entry's pointers as the store reads them", entry(Layout::opt_ptr(form::TextSlots{16, 30})), std::nullopt},
      {"a pointer of another shape", entry(Layout::opt_ptr(Layout::text())),
       "qrEntry in volume 1's DWARF differs from the table store's at anm: anm opt(text) at 16 against anm "
       "opt(list(text)) at 16"},
      {"a pointer missing", entry(std::nullopt),
       "qrEntry in volume 1's DWARF differs from the table store's at anm: clut text at 20 against anm "
       "opt(list(text)) at 16"},
      {"a type the store has no row of", row("qrSomething", {{"x", 0, i(IntKind::U8)}}), std::nullopt},
      {"a nested row inside rows",
       Layout::rows_fixed(row("qrHolder", {{"x", 0, i(IntKind::U8)}, {"beff", 2, changed([](auto& m) { m.pop_back(); })}}),
                          3),
       head + "member 4: nothing against i16 at 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the qrHolder case the check has to go through the fixed rows and into the nested member;
    // its message names qrBattleEffect, the row that differs, and not its holder.
    EXPECT_EQ(layout::check_console_rows(c.layout), c.difference);
  }
}

// qrLevelUpTbl from the debugging information: 18 shorts, or the last one an int.
Layout level_up_from_dwarf(bool last_wide) {
  test::DwarfBuilder d;
  auto cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("param.c").id;
  // Eighteen shorts take 36 bytes. Widening the last one gives 17 * 2 + 4 = 38, and its offset
  // stays 34, so width is the one thing that differs.
  auto s = d.structure(cu, "qrLevelUpTbl", last_wide ? 38 : 36);
  for (std::uint32_t k = 0; k < 18; ++k)
    d.member(s, "lv" + std::to_string(k),
             test::DwarfBuilder::fund(k == 17 && last_wide ? dwarf::ft::kInteger : dwarf::ft::kShort), 2 * k);
  auto model = dtype::TypeModel::parse(d.build());
  if (!model) ADD_FAILURE() << model.error();
  // The new model takes the place of the one before, so the struct_layout call below reads this
  // call's version of the type.
  dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
  auto row = dtype::struct_layout("qrLevelUpTbl");
  if (!row) ADD_FAILURE() << row.error();
  return *row;
}

TEST(ConsoleCheck, RowsTakenFromTheDebuggingInformation) {
  EXPECT_EQ(layout::check_console_rows(Layout::rows_fixed(level_up_from_dwarf(false), 18)), std::nullopt);
  EXPECT_EQ(layout::check_console_rows(Layout::rows_fixed(level_up_from_dwarf(true), 18)),
            "qrLevelUpTbl in volume 1's DWARF differs from the table store's at member 17: i32 at 34 against i16 at "
            "34");
}

TEST(ConsoleCheck, AGroupWithADifferentRowWritesNothing) {
  auto m = effect_members();
  m[0].layout = i(IntKind::I32);
  // The first field is a plain integer with nothing to compare, so the expected message also shows
  // that the field named is the one holding the bad row.
  Group g{.name = "battle",
          .fields = {{.layout = i(IntKind::I32), .name = "first"},
                     {.layout = Layout::rows_fixed(row("qrBattleEffect", std::move(m), 10), 2), .name = "effects"}}};
  bool read = false;
  layout::ReadGroup reader = [&](const ProgramHandle&, const Group&, std::uint8_t)
      -> std::expected<layout::GroupValues, std::string> {
    // If reading came before the check, this flag would be set and the error would be "read"
    // instead of the row's difference.
    read = true;
    return std::unexpected(std::string("read"));
  };
  auto bytes = layout::write_group(g, Volume::from_index(1), reader);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(),
            "battle.effects (GLE): qrBattleEffect in volume 1's DWARF differs from the table store's at member 0: "
            "i32 at 0 against i16 at 0");
  EXPECT_FALSE(read);
}

// A group over volume 1's rows as the store has them, each field clean; then with one
// row edited: the group writes nothing and stops with the message.
void expect_one_member_stops(Group (*make)(), const test::ConsoleRowEdit& edit, const std::string& stop) {
  std::thread([&] {
    // Builds a complete debugging section with the given edit applied and makes it this thread's
    // model.
    const auto install = [](const test::ConsoleRowEdit& e) {
      auto model = dtype::TypeModel::parse(test::console_debug_section(e));
      ASSERT_TRUE(model) << model.error();
      dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
    };
    install({});
    // The group is a temporary, but binding the loop to its fields member keeps it alive until the
    // loop ends.
    for (const GroupField& f : make().fields) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(layout::check_console_rows(f.layout), std::nullopt);
    }
    install(edit);
    layout::ReadGroup reader = [](const ProgramHandle&, const Group&, std::uint8_t)
        -> std::expected<layout::GroupValues, std::string> { return std::unexpected(std::string("read")); };
    // The group is made anew after the second install, so rows built from the installed types
    // carry the edit.
    auto bytes = layout::write_group(make(), Volume::from_index(0), reader);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), stop);
  }).join();
}

// The AI's rows with one member narrowed.
TEST(ConsoleCheck, TheBattleGroupStopsOnARowThatDiffersByOneMember) {
  expect_one_member_stops(
      &manifest::battle_group,
      [](store::ConsoleRow& r) {
        // The edit is offered rows by type, so the name test confines the change to one of them
        // and leaves the others as the store has them.
        if (r.type == "qrAIParam") r.members.back().console = "i16";
      },
      "battle.ai_params (SAL): qrAIParam in volume 1's DWARF differs from the table store's at member 8: i16 against "
      "i32");
}

// A landmark with one of its bytes missing.
TEST(ConsoleCheck, TheWorldGroupStopsOnARowThatDiffersByOneMember) {
  expect_one_member_stops(
      &manifest::world_group,
      [](store::ConsoleRow& r) {
        // One byte fewer changes the array's length but not its offset or element, so the message
        // differs only in array15 against array16.
        if (r.type == "qrLandmark") r.members.back().console = "u8[15]";
      },
      "world.navi_landmarks (SAL): qrLandmark in volume 1's DWARF differs from the table store's at member 5: "
      "array15(u8) against array16(u8)");
}

}  // namespace
}  // namespace tovel
