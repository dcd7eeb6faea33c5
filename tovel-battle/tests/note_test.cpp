/*
 * Pins the numbers and names of note kinds, how many slot references a kind holds, and the
 * replacement of Who::me by the acting slot. The last check compares the text transcript of a
 * whole list, so it covers the printed format as well.
 */
#include <gtest/gtest.h>

#include "battle_kit.h"
#include "tovel/battle/note.h"

namespace tovel::battle {
namespace {

TEST(BattleNote, KindsAreNumberedInTheirOrder) {
  struct Case {
    BattleNote note;
    std::uint8_t kind;
    const char* name;
  } cases[] = {
      {note::Affect{}, 0, "Affect"},         {note::DrainCtrl{}, 5, "DrainCtrl"},
      {note::Protect{}, 6, "Protect"},       {note::DispCondition{}, 9, "DispCondition"},
      {note::ChatAttack{}, 12, "ChatAttack"}, {note::FlyFont{}, 17, "FlyFont"},
      {note::DamageActuate{}, 19, "DamageActuate"}, {note::PanelBure{}, 20, "PanelBure"},
      {note::NoteHit{}, 27, "NoteHit"},      {note::Greeting{}, 29, "Greeting"},
      {note::ResistantShield{}, 34, "ResistantShield"}, {note::TalkOff{}, 35, "TalkOff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(note_kind(c.note), c.kind);
    EXPECT_EQ(note_name(c.kind), c.name);
  }
  // The end marker of a list lies outside the named kinds and gets a placeholder name rather than
  // stopping the run.
  EXPECT_EQ(note_name(kNoteListEnd), "?");
  EXPECT_EQ(Who::Me, 0);
  EXPECT_EQ(Who::Target, 1);
  EXPECT_EQ(Who::Char, 2);
  EXPECT_EQ(Who::Nobody, 3);
}

TEST(BattleNote, SlotReferencesByKind) {
  for (std::size_t kind = 0; kind < kNoteKinds; ++kind) {
    SCOPED_TRACE(note_name(kind));
    const bool two = kind == 0 || kind == 1 || kind == 5 || kind == 12 || kind == 18 || kind == 28 || kind == 29;
    const bool none = kind == 19 || kind == 20;
    EXPECT_EQ(subject_count(kind), two ? 2u : (none ? 0u : 1u));
  }
}

TEST(BattleNote, TheActingSlotIsFilledIn) {
  Notes notes = {note::Affect{9, {12, 0, 0}, Who::me(), Who::chara(4)}, note::DrainCtrl{0, 5, 3, Who::target(), Who::me()},
                 note::ChatAttack{7, 1, Who::me(), Who::nobody()}, note::PanelBure{1, 10}};
  // Only references to me change: slot 4, the target and nobody come through as they were, and
  // PanelBure, which holds no reference, passes untouched.
  for (BattleNote& n : notes) resolve_me(n, 6);
  EXPECT_EQ(testkit::transcript(notes),
            "Affect kind=9 amount=12 skill=0 extra=0 on=#6 by=#4\n"
            "DrainCtrl kind=0 a=5 b=3 from=target to=#6\n"
            "ChatAttack dmg=7 sid=1 ai=#6 on=nobody\n"
            "PanelBure slot=1 n=10\n");
}

}  // namespace
}  // namespace tovel::battle
