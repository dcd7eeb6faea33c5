// The voice group's record turned into the driver's voice tables: every table keeps its
// rows as clips, and a request finds its clip through them.
#include <gtest/gtest.h>

#include "plan_text.h"
#include "tovel/audio/voice_group.h"

namespace tovel::audio {
namespace {

// Converts a hand-written record, checks the converted tables field by field, then sends one
// request through a DriverState to show that the tables work in use.
TEST(VoiceGroup, EveryTableBecomesClipsTheRequestsFind) {
  Voice g;
  g.files = {"VOICE/A.BIN"};
  g.files_e = {"VOICE/E.BIN"};
  // The section has a main branch with one event, no side branch, and a parody branch whose single
  // event has no rows.
  g.events = {VoiceSection{VoiceBranch{0, {VoiceRows{{0x1000, 0x8000}}}, std::nullopt}, std::nullopt,
                           VoiceBranch{0, {std::nullopt}, std::nullopt}}};
  g.field = {FieldVoice{-5, VoiceTable{0, {{0x7000, 4}}, {}}, VoiceAlt{2, 4, 3, 1, 0, {{0x7200, 4}}}}};
  g.food = VoiceTable{0, {{0x8000, 2}}, {{0x8100, 2}}};
  g.skill = {SkillVoice{SkillWords{"VOICE/S.BIN", 1}, SkillWords{std::nullopt, 0}}};
  g.skill_memory = {{0, 0}, {0x300, 0x40}};
  const auto t = voice_tables_of(g);
  EXPECT_EQ(t->files, std::vector<std::string>{"VOICE/A.BIN"});
  ASSERT_EQ(t->events.size(), 1u);
  EXPECT_FALSE(t->events[0].side);
  // An event without rows stays in the list as an empty optional, so the events after it would
  // keep their index.
  EXPECT_EQ(t->events[0].parody->jp, VoiceTables::ClipsByEvent{std::nullopt});
  EXPECT_EQ(t->field[0].alt->rows, (VoiceTables::Clips{{0x7200, 4}}));
  EXPECT_EQ(t->food.en, (VoiceTables::Clips{{0x8100, 2}}));
  EXPECT_EQ(t->skill[0].jp.file, std::optional<std::string>("VOICE/S.BIN"));
  EXPECT_FALSE(t->skill[0].en.file);
  EXPECT_EQ(t->skill_memory[1], (VoiceClip{0x300, 0x40}));

  DriverState d(t, 0);
  const SoundTable table = test::music_table();
  d.voice(0, 0);
  Plan plan;
  d.commit(table, plan);
  // Offset and size print in decimal, 0x1000 as 4096 and 0x8000 as 32768; the volume prints as
  // eight hex digits.
  EXPECT_EQ(test::plan_text(plan), "Voice(VOICE/A.BIN 4096 32768 6FFF6FFF)");
}

}  // namespace
}  // namespace tovel::audio
