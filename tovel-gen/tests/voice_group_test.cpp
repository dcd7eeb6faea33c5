// The voice group: the voice file tables read to their NULL, their next symbol or 64
// pointers, each path through the disc-path reader; the request functions' answers read
// into sections, cases and skill words and written as the store reads them; and each
// volume's file read back by the Voice record.
#include <gtest/gtest.h>

#include <thread>

#include "console_dwarf.h"
#include "group_files.h"
#include "late_disc.h"
#include "manifest_disc.h"
#include "memory_image.h"
#include "tovel/data/voice_tables.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/voice_readers.h"

namespace tovel {
namespace {

using test::Out;

constexpr std::uint32_t kVoiceGroupBase = 0x00300000, kVoiceGroupSize = 0x10000;
constexpr std::uint32_t kVoiceGroupTable = manifest::kEvVoiceFile;

using test::with_console_types;

const GroupField& voice_field(const Group& g, std::string_view name) {
  for (const GroupField& f : g.fields)
    if (f.name == name) return f;
  fatal(fmt::format("no voice.{}", name));
}

// Installs answers for the volume's seams, and takes them away again.
struct Answers {
  std::vector<std::string> names;
  void set(std::string_view name, seam::Answer words) {
    names.emplace_back(name);
    seam::install(std::string(name), [words](std::uint8_t) -> std::expected<seam::Answer, std::string> { return words; });
  }
  ~Answers() {
    for (const std::string& n : names) seam::install(n, nullptr);
  }
};

TEST(VoiceGroup, FileTablesEndAtANullTheNextSymbolOrSixtyFour) {
  struct Case {
    const char* name;
    std::uint32_t null_at;                  // ~0u for none
    std::optional<std::uint32_t> next;      // a symbol this many entries on
    std::size_t files;
  } cases[] = {{"a NULL pointer", 2, 5, 2}, {"the next symbol", ~0u, 3, 3}, {"no symbol after it", ~0u, std::nullopt, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MemoryImage m(kVoiceGroupBase, kVoiceGroupSize);
    for (std::uint32_t k = 0; k < 70; ++k)
      m.put32(kVoiceGroupTable + 4 * k, k == c.null_at ? 0 : m.text(fmt::format("cdrom0:\\VOICE\\EV{}.BIN", k)));
    m.symbol("evVoiceFile", kVoiceGroupTable, 4);
    if (c.next) m.symbol("after", kVoiceGroupTable + 4 * *c.next, 4);
    auto v = manifest::read_voice_files(kVoiceGroupTable)(m.handle());
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(v->as_list().size(), c.files);
    EXPECT_EQ(v->as_list()[1], Value::text("VOICE/EV1.BIN"));
    EXPECT_EQ(v->as_list().back(), Value::text(fmt::format("VOICE/EV{}.BIN", c.files - 1)));
  }
}

TEST(VoiceGroup, AnUnportedRequestShapeFailsNamingTheField) {
  with_console_types([] {
    const Group g = manifest::voice_group();
    test::MemoryImage m(kVoiceGroupBase, kVoiceGroupSize);
    struct Case {
      const char* field;
      const char* why;
    } cases[] = {{"events", "qrEvVoiceRequest's code shape"},
                 {"field", "qrVoiceRequest's code shape"},
                 {"food", "qrVoicePgFood's code shape"},
                 {"skill", "the skill-word memory's code shape"},
                 {"skill_memory", "the skill-word memory's code shape"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field);
      auto v = layout::read(voice_field(g, c.field).layout, m.handle(1), 0);
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), fmt::format("GLE: voice.{}: {} is not ported yet", c.field, c.why));
    }
  });
}

TEST(VoiceGroup, AnswersAreReadWhereTheyPointAndWrittenAsTheStoreReadsThem) {
  with_console_types([] {
    const Group g = manifest::voice_group();
    test::MemoryImage m(kVoiceGroupBase, kVoiceGroupSize);
    const std::uint32_t rows = kVoiceGroupBase + 0x100;  // five VOICE_DATA rows: 10 + k, 20 + k
    for (std::uint32_t k = 0; k < 5; ++k) {
      m.put32(rows + 8 * k, 10 + k);
      m.put32(rows + 8 * k + 4, 20 + k);
    }
    const std::uint32_t events = kVoiceGroupBase + 0x200;  // two events: NULL, then row 1
    m.put32(events, 0);
    m.put32(events + 4, rows + 8);
    Answers answers;
    // Every branch absent but the first section's side table, which has no English one.
    seam::Answer branches;
    for (std::uint32_t b = 0; b < 12; ++b) {
      if (b == 1) branches.insert(branches.end(), {events, 7, 0, 2, 0, 1});
      else branches.insert(branches.end(), {0, 0, 0, 0});
    }
    answers.set(manifest::kEventVoiceSeam, branches);
    answers.set(manifest::kFoodVoiceSeam, {5, rows, 2, rows + 16, 1});
    answers.set(manifest::kSkillMemorySeam, {rows, 5});
    seam::Answer skill;
    const std::uint32_t file = m.text("cdrom0:\\VOICE\\SK.BIN");
    for (std::uint32_t r = 0; r < 18; ++r) skill.insert(skill.end(), {r == 0 ? 0 : file, rows + 8, file, rows + 32});
    answers.set(manifest::kSkillVoiceSeam, skill);
    const auto encode = [&](std::string_view name) {
      auto bytes = test::encoded(voice_field(g, name), m.handle(), 0);
      EXPECT_TRUE(bytes) << bytes.error();
      return bytes.value_or(test::Bytes{});
    };
    // The food is one table, no count before it.
    EXPECT_EQ(encode("food"), Out().u32(5).u32(2).u32(10).u32(20).u32(11).u32(21).u32(1).u32(12).u32(22).b);
    // An absent branch is one byte 0; the side table: its file, a NULL event, one row, no English.
    Out events_out;
    events_out.u32(4).u8(0).u8(1).u32(7).u32(2).u8(0).u8(1).u32(1).u32(11).u32(21).u8(0).u8(0);
    for (int s = 1; s < 4; ++s) events_out.u8(0).u8(0).u8(0);
    EXPECT_EQ(encode("events"), events_out.b);
    // A NULL file is a byte 0 and its row; row 0 counts in the skill memory.
    const test::Bytes skill_bytes = encode("skill");
    const test::Bytes first_row = Out().u32(18).u8(0).u32(1).u8(1).text("VOICE/SK.BIN").u32(4).b;
    ASSERT_GE(skill_bytes.size(), first_row.size());
    EXPECT_EQ(test::Bytes(skill_bytes.begin(), skill_bytes.begin() + first_row.size()), first_row);
    EXPECT_EQ(encode("skill_memory").size(), 4u + 5 * 8);

    // A table outside the memory is the answer's fault, named.
    skill[1] = rows + 44;
    answers.set(manifest::kSkillVoiceSeam, skill);
    auto outside = layout::read(voice_field(g, "skill").layout, m.handle(), 0);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), fmt::format("SAL: voice.skill: the skill table at 0x{:08x} lies outside the skill memory",
                                           rows + 44));
  });
}

TEST(VoiceGroup, EachVolumesFileReadsBackAsItsVoice) {
  const test::ManifestFinders finders;
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        for (std::uint8_t index : {0, 1}) {
          SCOPED_TRACE(int(index));
          const Volume v = Volume::from_index(index);
          const Voice& voice = files.record<Voice>("voice", v);
          ASSERT_EQ(voice.files.size(), test::voice_files(v));
          EXPECT_EQ(voice.files[0], "VOICE/EVVOL1.BIN");
          ASSERT_EQ(voice.files_e.size(), test::voice_files_e(v));
          EXPECT_EQ(voice.files_e.back(), fmt::format("VOICE_E/EVVOLE{}.BIN", test::voice_files_e(v)));
          ASSERT_EQ(voice.events.size(), 4u);
          // Branch 3 - the volume is absent: the fourth branch on Saltwhirl, the third later.
          EXPECT_FALSE(index == 0 ? voice.events[1].main : voice.events[0].parody);
          ASSERT_TRUE(voice.events[0].main);
          EXPECT_EQ(voice.events[0].main->file, 10 * index);
          EXPECT_TRUE(voice.events[0].main->en);
          ASSERT_EQ(voice.events[0].main->jp.size(), 2u);
          EXPECT_FALSE(voice.events[0].main->jp[1]);
          ASSERT_EQ(voice.field.size(), test::kFieldVoiceCases);
          EXPECT_EQ(voice.field[0].group, -2);
          EXPECT_FALSE(voice.field[0].alt);
          ASSERT_TRUE(voice.field[1].alt);
          EXPECT_EQ(voice.field[1].alt->rows.size(), 3u);
          EXPECT_EQ(voice.food.file, 7);
          EXPECT_EQ(voice.food.jp.size(), 2u);
          ASSERT_EQ(voice.skill.size(), manifest::skill_voice_rows(index));
          EXPECT_FALSE(voice.skill[2].jp.file);
          EXPECT_EQ(voice.skill[3].jp.file, "VOICE/SKILL3.BIN");
          EXPECT_EQ(voice.skill[3].en.row0, 10);
          EXPECT_EQ(voice.skill_memory.size(), test::kSkillMemoryRows);
        }
      },
      {0, 1});
}

}  // namespace
}  // namespace tovel
