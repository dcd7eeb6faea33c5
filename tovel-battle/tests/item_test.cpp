// Item steps: each variant at the tag the field UI plays it by, the information panels'
// tags, and a skill step compared by its whole start.
#include "tovel/battle/item.h"

#include <gtest/gtest.h>

namespace tovel::battle::item {
namespace {

// The expected tags are written out as numbers instead of being counted from the rows, so a
// variant that takes another's place fails under its own name. Nothing here checks how many
// variants there are: one added after 38 needs a row of its own.
TEST(ItemStep, EachVariantSitsAtItsTag) {
  using namespace step;
  struct Case {
    const char* name;
    // The arguments only fill the step; the check reads the tag alone.
    ItemStep step;
    std::size_t tag;
  } kCases[] = {
      {"Affect", {Affect{}}, 0},
      {"Skill", {Skill{}}, 1},
      {"Se", {Se{16}}, 2},
      {"SeNote", {SeNote{1, 2}}, 3},
      {"EffHeal", {EffHeal{Who::chara(2)}}, 4},
      {"CloseMenuDisp", {CloseMenuDisp{}}, 5},
      {"VoicesOff", {VoicesOff{}}, 6},
      {"WarpFlagOff", {WarpFlagOff{}}, 7},
      {"UseItemRemark", {UseItemRemark{true, 3}}, 8},
      {"Frames", {Frames{30}}, 9},
      {"OpenInfo", {OpenInfo{StatusUp{1, -5}}}, 10},
      {"PanelStatus", {PanelStatus{1}}, 11},
      {"BgStatus", {BgStatus{2}}, 12},
      {"WaitMessage", {WaitMessage{}}, 13},
      {"CloseMessage", {CloseMessage{}}, 14},
      {"CloseMessageInstant", {CloseMessageInstant{}}, 15},
      {"ClearCmndTarget", {ClearCmndTarget{}}, 16},
      {"RemoveTrap", {RemoveTrap{{1, 2, 3, 4}}}, 17},
      {"BoxEnt", {BoxEnt{Who::chara(1), 7}}, 18},
      {"SleepAllThread", {SleepAllThread{}}, 19},
      {"WakeAllThread", {WakeAllThread{}}, 20},
      {"StillOn", {StillOn{}}, 21},
      {"StillOff", {StillOff{}}, 22},
      {"DisableThEvent", {DisableThEvent{}}, 23},
      {"ManualModeAI", {ManualModeAI{1}}, 24},
      {"SysMsg", {SysMsg{1, 2, 3}}, 25},
      {"ChangeMenu", {ChangeMenu{62}}, 26},
      {"WaitMap", {WaitMap{}}, 27},
      {"NoDeath", {NoDeath{Who::chara(0), true}}, 28},
      {"WaitParty", {WaitParty{}}, 29},
      {"ClearConditionAllEnemy", {ClearConditionAllEnemy{}}, 30},
      {"Mogglesu", {Mogglesu{4}}, 31},
      {"PlwPause", {PlwPause{true}}, 32},
      {"WaitRide", {WaitRide{}}, 33},
      {"Epitaph", {Epitaph{12, true}}, 34},
      {"BookStart", {BookStart{2}}, 35},
      {"CloseChat", {CloseChat{}}, 36},
      {"WaitBook", {WaitBook{}}, 37},
      {"Pause", {Pause{Who::chara(1), false}}, 38},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // EXPECT lets the loop run on, so one run names each variant whose tag moved.
    EXPECT_EQ(c.step.tag(), c.tag);
  }
  // The panels of an information step, in their tag order.
  EXPECT_EQ(ItemInfo{StatusUp{}}.index(), 0u);
  // This index belongs to the panel variant that OpenInfo carries and is separate from the step's
  // tag: a step that opens ShowMap has panel index 2 and tag 10.
  EXPECT_EQ(ItemInfo{TrapDischarge{}}.index(), 1u);
  EXPECT_EQ(ItemInfo{ShowMap{}}.index(), 2u);
  EXPECT_EQ(ItemInfo{EpitaphUnknown{}}.index(), 3u);
  EXPECT_EQ(ItemInfo{InstallWarn{}}.index(), 4u);
}

TEST(ItemStep, ASkillStepComparesItsWholeStart) {
  step::Skill a;
  // The entry row below writes entries[0], so the start needs one entry; the new value 6 differs
  // from each of 1, 4 and 5.
  a.request.start.entries.push_back({1, 4, 5});
  a.request.skill = 295;
  a.request.type = kItemStart;
  step::Skill b = a;
  EXPECT_EQ(ItemStep{a}, ItemStep{b});
  struct Case {
    const char* name;
    // Each function changes one field and leaves the rest as in a. The value row does not touch
    // has_value, so the value has to count by itself.
    void (*change)(StartRequest&);
  } kCases[] = {
      {"an entry", [](StartRequest& r) { r.start.entries[0].b = 6; }},
      {"the value flag", [](StartRequest& r) { r.has_value = true; }},
      {"the value", [](StartRequest& r) { r.value = 1; }},
      {"the skill", [](StartRequest& r) { r.skill = 1; }},
      {"the mode", [](StartRequest& r) { r.type = kPlainStart; }},
      {"the byte", [](StartRequest& r) { r.byte = 1; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row changes a new copy of a. Were the changes piled onto one copy, a field left out of
    // the comparison would hide behind an earlier difference.
    step::Skill changed = a;
    c.change(changed.request);
    EXPECT_NE(ItemStep{a}, ItemStep{changed});
  }
}

}  // namespace
}  // namespace tovel::battle::item
