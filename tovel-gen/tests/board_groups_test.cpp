// The name entry's and qrGame's groups: the name check's bound and the pause texts found
// in code, the grids' rows byte for byte, and the files of the synthetic volumes read
// back by the store's records.
#include <gtest/gtest.h>

#include <thread>

#include "desktop_code.h"
#include "group_files.h"
#include "memory_image.h"
#include "mips_encoder.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::encoded;
using test::field_of;
using test::Out;
using test::with_groups;

constexpr std::uint32_t kCheckName = 0x00418db0;
constexpr std::uint32_t kMother = 0x00167940;

using test::put_words;

TEST(BoardGroups, TheNameCheckGivesTheRefusedNamesCount) {
  using namespace test::mips;
  // The cast keeps the bits of a negative bound, so -2 is encoded as 0xFFFE and the reader has to
  // take it as signed.
  const auto slti = [](std::int16_t imm) { return itype(10, kV1, kV0, static_cast<std::uint16_t>(imm)); };
  // The bound counts only when the slti is directly followed by a backward bne on its result.
  // Branch offsets count words from the one after the bne: with the bne at word 1, -2 leads back
  // to word 0, the slti, while 3 leads on to word 5. In the last case the bne sits at word 2, so
  // -3 also reaches the slti, but the nop between them rules the pair out.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> code;
    std::expected<std::uint32_t, std::string> want;
  } cases[] = {
      {"eleven names", test::check_name_code(11), 11u},
      {"a bound below zero runs over none", test::check_name_code(-2), 0u},
      {"a forward bne is no loop", {slti(8), bne(kV0, kZero, 3), nop(), jr(kRa), nop()},
       std::unexpected("CheckName at 0x00418db0: no loop bound")},
      {"a bne of another register", {slti(8), bne(kV1, kZero, -2), nop(), jr(kRa), nop()},
       std::unexpected("CheckName at 0x00418db0: no loop bound")},
      {"the slti's delay slot word apart", {slti(8), nop(), bne(kV0, kZero, -3), nop()},
       std::unexpected("CheckName at 0x00418db0: no loop bound")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image starts exactly at the function, so nothing readable lies before it.
    test::MemoryImage m(kCheckName, 0x1000);
    put_words(m, kCheckName, c.code);
    EXPECT_EQ(manifest::check_name_bound()(m.handle()), c.want);
  }
  // The loop's last words lie at the end of what reads: the scan stops there.
  test::MemoryImage tail(kCheckName - 0x3e0, 0x400);
  // The image ends 0x20 bytes after kCheckName, which leaves 28 bytes from here. The scan has to
  // accept a loop this close to the end and not fail on the unreadable words after it.
  put_words(tail, kCheckName + 4, test::check_name_code(5));
  EXPECT_EQ(manifest::check_name_bound()(tail.handle()), 5u);
}

TEST(BoardGroups, ThePauseIsTwoTextsDrawnByMakePacketStr) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    bool make_packet;
    std::uint32_t function_at;
    std::string error;
  } cases[] = {
      {"two", {"P A U S E", "PRESS START"}, true, kMother - 0x10, ""},
      {"three", {"A", "B", "C"}, true, kMother - 0x10, "qrThMother: 3 texts for its pause"},
      {"one", {"A"}, true, kMother - 0x10, "qrThMother: 1 texts for its pause"},
      {"no MakePacketStr", {"A", "B"}, false, kMother - 0x10, "no MakePacketStr"},
      {"no function there", {"A", "B"}, true, kMother + 0x100, "no function starts at 0x00167940"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts 0x100 bytes below kMother, so that the function fits in the image whether it is
    // placed 0x10 bytes before that address or 0x100 after it.
    test::MemoryImage m(kMother - 0x100, 0x1000);
    std::vector<std::uint32_t> at;
    // The texts go in first because the code is built from their addresses.
    for (const std::string& t : c.texts) at.push_back(m.text(t));
    const std::uint32_t make = kMother + 0x200;
    const auto code = test::pause_code(make, at);
    put_words(m, c.function_at, code);
    m.symbol("_Main__10qrThMother", c.function_at, static_cast<std::uint32_t>(4 * code.size()), true);
    // Without the symbol the code still calls the same address, but the reader cannot tell which
    // function that is and has to report the missing name.
    if (c.make_packet) m.symbol("MakePacketStr__8qrSpriteFPci", make, 8, true);
    auto got = manifest::read_pause_texts()(m.handle());
    if (!c.error.empty()) {
      EXPECT_EQ(got.error(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->as_list().size(), 2u);
    // The second place holds the second text, so the list keeps the order in which the code draws
    // them.
    EXPECT_EQ(got->as_list()[1], Value::text("PRESS START"));
  }
}

TEST(BoardGroups, TheGridsRowsAndTheMessagesLists) {
  with_groups([](const std::vector<Group>& groups) {
    constexpr std::uint32_t kBase = 0x00300000;
    test::MemoryImage m(kBase, 0x1000);
    // Three 14-byte rows: a text cut by its zero byte, an empty one, one of all 14 bytes.
    m.put(kBase, {'m', 'o', 'r', 0, 'x', 'x'});
    // Rows start at 0, 14 and 28. The middle one is never written and reads as an empty text that
    // still counts. This one has no zero byte, so only the row's width can end it.
    m.put(kBase + 28, std::vector<std::uint8_t>(14, 'A'));
    // Byte 42 directly follows the last A; a reader that looked for a zero byte instead of
    // stopping after 14 would return a text ending in Z.
    m.put(kBase + 42, {'Z'});  // past the last row: not read
    auto before = encoded(field_of(groups, "nameentry", "eigo_before"), m.handle(), kBase);
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(*before, Out{}.u32(3).text("mor").text("").text(std::string(14, 'A')).b);

    // Nothing was written at this address, so the expected bytes are a count of one and then a
    // zero.
    auto hira = encoded(field_of(groups, "nameentry", "hira_block"), m.handle(), kBase + 0x100);
    ASSERT_TRUE(hira) << hira.error();
    EXPECT_EQ(*hira, Out{}.u32(1).u32(0).b);

    Out want;
    want.u32(3);
    for (std::uint32_t k = 0; k < 3; ++k) {
      std::string lines;
      // Each message is one block of four lines, every line closed by its own zero byte. The
      // pointer written below leads to the first line only, so the reader must step over the zeros
      // to find the others.
      for (int l = 0; l < 4; ++l) lines += fmt::format("name {} line {}", k, l) + '\0';
      m.put32(kBase + 0x200 + 4 * k, m.text(lines));
      want.u32(4);
      for (int l = 0; l < 4; ++l) want.text(fmt::format("name {} line {}", k, l));
    }
    auto str_msg = encoded(field_of(groups, "nameentry", "str_msg"), m.handle(), kBase + 0x200);
    ASSERT_TRUE(str_msg) << str_msg.error();
    EXPECT_EQ(*str_msg, want.b);
  });
}

TEST(BoardGroups, EachVolumeKeepsItsNamesItsTownsAndItsPause) {
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        // Both volumes come from one set of files, so data kept from the first would show up in
        // the second.
        for (std::uint8_t index : {0, 1}) {
          SCOPED_TRACE(int(index));
          const Volume v = Volume::from_index(index);
          // The executable of the same volume, used to look up the expected town servers
          // independently of the generated file.
          const Program& main = **volume::program(index);

          const NameEntry& names = files.record<NameEntry>("nameentry", v);
          EXPECT_EQ(names.forbidden.size(), test::forbidden_names(v));
          EXPECT_EQ(names.str_msg.size(), 3u);
          EXPECT_EQ(names.info.size(), 5u);
          EXPECT_EQ(names.eigo_block.size(), 18u);
          EXPECT_EQ(names.eigo_before.size(), 3u);
          // The fixture's texts carry the volume number, index 0 giving v1, so a text taken from
          // the other volume fails here.
          EXPECT_EQ(names.face_tex, fmt::format("face_tex 0 v{}あ", index + 1));

          const Game& game = files.record<Game>("game", v);
          ASSERT_EQ(game.town_server.size(), 8u);
          for (std::uint32_t town = 0; town < 8; ++town) {
            // Saltwhirl's table is read; the later volumes' towns are their own servers.
            const auto read = static_cast<std::int32_t>(test::number_at(main, 0x00306dc0 + 4 * town, 4));
            // For index 0 the expected value is the word at 0x00306dc0 + 4 * town, so town 3 is
            // read at 0x00306dcc; for index 1 town 3 must simply give 3.
            EXPECT_EQ(game.town_server[town], index == 0 ? read : static_cast<std::int32_t>(town));
          }
          EXPECT_EQ(game.pause_texts,
                    (std::vector<std::string_view>{fmt::format("P A U S E v{}", index + 1),
                                                   fmt::format("PRESS START BUTTON v{}", index + 1)}));
        }
      },
      {0, 1});
}

}  // namespace
}  // namespace tovel
