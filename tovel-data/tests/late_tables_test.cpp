// The records of the last groups read from files spelled out: an all-empty party chat
// file, Saltwhirl's race file of zero words, a race town without markers, the voice's
// food read in place, a book's messages and item rows, and the talk's pairs.
#include <gtest/gtest.h>

#include <deque>

#include "console_rows_check.h"
#include "placement_builder.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/voice_tables.h"

namespace tovel {
namespace {

template <class T>
std::expected<const T*, std::string> decoded(const test::TableBytes& b, std::deque<store::LoadedGroup>& kept) {
  auto loaded = store::decode_group<T>(b.bytes(), "Gleamrot's group", &store::read_group_record<T>);
  if (!loaded) return std::unexpected(loaded.error());
  kept.push_back(std::move(*loaded));
  return static_cast<const T*>(kept.back().record);
}

TEST(LateTables, EmptyFilesRead) {
  std::deque<store::LoadedGroup> kept;
  test::TableBytes chat;
  for (int i = 0; i < 86; ++i) chat.u32(0);
  ASSERT_EQ(chat.size(), 344u);
  auto c = decoded<PartyChat>(chat, kept);
  ASSERT_TRUE(c) << c.error();
  EXPECT_TRUE((*c)->walking_talk.empty());
  EXPECT_TRUE((*c)->attribute_str2.empty());
  test::TableBytes race;
  for (int i = 0; i < 28; ++i) race.u32(0);
  ASSERT_EQ(race.size(), 112u);
  auto r = decoded<Race>(race, kept);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)->talk_va, 0u);
  // A byte short stops the reader rather than reading past the file.
  test::TableBytes short_chat;
  for (int i = 0; i < 85; ++i) short_chat.u32(0);
  EXPECT_FALSE(decoded<PartyChat>(short_chat, kept));
}

TEST(LateTables, RaceMarkersAndPrizesReadAsWritten) {
  std::deque<store::LoadedGroup> kept;
  test::TableBytes b;
  for (int i = 0; i < 18; ++i) b.u32(0);  // coryl_pos .. timer_cells
  b.u32(2).u8(0).u8(1).text("m0").text("m1").text("m2");  // a town without markers, one with
  b.u32(0).u32(0).u32(0);                                  // flag_cluts, walk_kind, walk_server
  b.u32(1);                                                // prizes: one row of five, 3 bytes each
  for (int p = 0; p < 5; ++p) b.u16(static_cast<std::uint16_t>(100 + p)).u8(static_cast<std::uint8_t>(-p));
  b.u32(0).u32(0).u32(0x660b90).u32(0x660cc0).u32(0x660b40);
  auto r = decoded<Race>(b, kept);
  ASSERT_TRUE(r) << r.error();
  const Race& race = **r;
  ASSERT_EQ(race.flag_markers.size(), 2u);
  EXPECT_FALSE(race.flag_markers[0]);
  ASSERT_TRUE(race.flag_markers[1]);
  EXPECT_EQ((*race.flag_markers[1])[2], "m2");
  ASSERT_EQ(race.prizes.size(), 1u);
  EXPECT_EQ(race.prizes[0][4].id, 104);
  EXPECT_EQ(race.prizes[0][4].cat, -4);
  EXPECT_EQ(race.results_va, 0x660cc0u);
}

TEST(LateTables, VoiceFoodIsOneTableInPlace) {
  std::deque<store::LoadedGroup> kept;
  test::TableBytes b;
  b.u32(1).text("VOICE/EVVOL1.BIN").u32(0);  // files, files_e
  b.u32(0).u32(0);                           // events, field
  b.i32(7).u32(1).i32(3).i32(4).u32(0);      // food: its file, one row, no English
  b.u32(1).u8(0).i32(-1).u8(1).text("VOICE_E/A.BIN").i32(2);  // skill: a NULL file
  b.u32(0);                                                   // skill_memory
  auto v = decoded<Voice>(b, kept);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)->food.file, 7);
  ASSERT_EQ((*v)->food.jp.size(), 1u);
  EXPECT_EQ((*v)->food.jp[0].e1, 4);
  EXPECT_FALSE((*v)->skill[0].jp.file);
  EXPECT_EQ((*v)->skill[0].en.file, "VOICE_E/A.BIN");
}

TEST(LateTables, RowTypesReadTheConsoleRowsMembers) {
  test::expect_row_reads_its_console_members<VOICE_DATA>("VOICE_DATA");
  test::expect_row_reads_its_console_members<BOOKITEM>("BOOKITEM");
  test::expect_row_reads_its_console_members<BOOKITEMDATA>("BOOKITEMDATA");
  EXPECT_EQ(store::member_shape<BookMsg>(), "{i32,array4(opt(text))}");
  EXPECT_EQ(store::member_shape<MsgRecords>(), "{u32,list({u32,opt(text),opt(list(text))}),list({u32,u32})}");
}

}  // namespace
}  // namespace tovel
