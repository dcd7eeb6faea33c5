// The three small desktop pieces that live with the toolkit: the completed mail list
// with mail 511 and its delivery, each volume's card folder name with the no-card access,
// and the audio screen's entries.
#include <gtest/gtest.h>

#include "kanji_fixture.h"
#include "tovel/desktop/audio_list.h"
#include "tovel/desktop/card_access.h"
#include "tovel/desktop/desktop_mail.h"
#include "tovel/data/sjis.h"

namespace tovel::desktop {
namespace {

using testing::Bytes;

// Turns bytes into a string, so that a failed comparison prints readable text.
std::string str(const ByteString& b) { return {b.begin(), b.end()}; }

// A list shorter than 512 is filled with blank rows, and row 511 becomes the fixed mail. With 512
// rows or more the list stays as it was: 600 rows remain 600, and row 511 keeps its own subject.
TEST(DesktopMail, TheListIsCompletedUpToMail511) {
  struct Case {
    std::size_t rows, size;
    bool extra;
  } cases[] = {{375, 512, true}, {511, 512, true}, {512, 512, false}, {600, 600, false}, {0, 512, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    std::vector<MailEntry> list(c.rows);
    // The subject marks the supplied rows, which tells them from blanks and from the fixed mail.
    for (std::size_t k = 0; k < c.rows; ++k) list[k].number = std::int32_t(k), list[k].subject = {'g'};
    complete_mail_list(c.rows, list);
    ASSERT_EQ(list.size(), c.size);
    // Filler rows are numbered by their index too, so a mail's number can serve as its position.
    for (std::size_t k = 0; k < list.size(); ++k) ASSERT_EQ(list[k].number, std::int32_t(k));
    if (c.extra) {
      EXPECT_EQ(list[511], *extra_mail(511));
    } else {
      EXPECT_EQ(str(list[511].subject), "g");
    }
    // Row 510 is a filler only below 511 rows; with exactly 511 it is the last supplied row.
    if (c.rows < 511) {
      const MailEntry& blank = list[510];
      EXPECT_TRUE(blank.subject.empty() && blank.sender.empty() && blank.lines.empty());
      EXPECT_FALSE(blank.first_reply || blank.second_reply);
      EXPECT_EQ(blank.values, (std::array<std::int32_t, 3>{0, 0, 0}));
    }
  }
}

TEST(DesktopMail, Mail511IsTheFixedText) {
  EXPECT_FALSE(extra_mail(510));
  EXPECT_FALSE(extra_mail(512));
  // Cut to 32 bits this number would be 511, so it must be compared at its full width.
  EXPECT_FALSE(extra_mail(511 + (std::uint64_t{1} << 32)));
  const auto m = extra_mail(511);
  ASSERT_TRUE(m);
  EXPECT_EQ(str(m->subject), "Old Worlds");
  EXPECT_EQ(str(m->sender), "Tovel");
  EXPECT_EQ(m->number, 511);
  EXPECT_EQ(m->values, (std::array<std::int32_t, 3>{0, 0, 17}));
  EXPECT_FALSE(m->first_reply || m->second_reply);
  ASSERT_EQ(m->lines.size(), 30u);
  for (std::size_t empty : {0, 3, 10, 15, 18, 22, 24, 27, 29}) EXPECT_TRUE(m->lines[empty].empty()) << empty;
  EXPECT_EQ(str(m->lines[1]), "So, you have logged in again.");
  EXPECT_EQ(str(m->lines[6]), "#YGS plugins#W and #Yspeedhacks#W.");
  EXPECT_EQ(str(m->lines[9]), "\"a known issue.\"");
  // The plain quotes count one byte each: 14 for the words and the full stop, plus 2, gives 16.
  EXPECT_EQ(m->lines[9].size(), 16u);
  EXPECT_EQ(m->lines[14].size(), 27u);
  EXPECT_EQ(str(m->lines[17]), "\"The Quarl.\" Badly.");
  EXPECT_EQ(m->lines[17].size(), 19u);
  EXPECT_EQ(str(m->lines[28]), "...I will be watching.");
}

TEST(DesktopMail, DeliveryPutsMail511WithStateFour) {
  // Counts the mail's places in the order table, whose entries are two bytes wide and read as
  // signed. A count rather than a yes or no shows a second delivery.
  auto listed = [](const SaveData& s) {
    int n = 0;
    for (std::size_t i = 0; i < SaveData::kMailCount; ++i) n += std::int16_t(s.u16_at(SaveData::kMailOrder + 2 * i)) == 511;
    return n;
  };
  struct Case {
    const char* name;
    std::uint8_t flag;
    bool already;
    int want_listed;
    std::uint8_t want_state;
  } cases[] = {
      {"volume 1 (flag 0) gets nothing", 0, false, 0, 0},
      {"volume 3 (flag 2) gets it", 2, false, 1, 4},
      {"already listed changes nothing", 1, true, 1, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::new_save({});
    // State 9 differs from the 4 that a delivery writes, so a mail put again over the old one
    // would be noticed.
    if (c.already) save.put_mail(511, 9);
    deliver_mail_511(save, c.flag);
    EXPECT_EQ(listed(save), c.want_listed);
    // The state table is indexed by mail number, not by the place in the order.
    EXPECT_EQ(save.bytes()[SaveData::kMailStates + 511], c.want_state);
  }
}

TEST(CardAccess, FolderNamesDropOneLeadingSlash) {
  testing::StoreFiles files(testing::card_title_groups());
  const std::vector<std::uint8_t> volumes{0, 1, 2, 3, 7};
  const auto names = card_dir_names(volumes);
  // Only the first slash goes, so one name still begins with a slash. The result keeps a place for
  // each volume asked for, empty where there is no name, so positions match the request.
  EXPECT_EQ(names, (std::vector<std::string_view>{"ABC", "/ABC", "ABC", "", ""}));
}

TEST(CardAccess, AnEmptyListReadsNoTable) {
  testing::StoreFiles files({});
  EXPECT_TRUE(card_dir_names({}).empty());
  // An empty request has to return before the table is opened; the store was given no groups to
  // read from.
  EXPECT_EQ(files.reads(), 0);
}

TEST(CardAccess, NoCardAnswersEveryQuestionAsAbsent) {
  // A class with virtual methods is not empty to the compiler, so the size of one pointer is
  // accepted as well.
  static_assert(std::is_empty_v<NoCard> || sizeof(NoCard) == sizeof(void*), "no state besides the table");
  NoCard none;
  // The calls go through the base, the way the screens' card interface is used, so the overrides
  // are what is tested.
  CardAccess& card = none;
  const Bytes data(336, 1);
  for (std::uint32_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(card.card_state(index), CardAccess::kNoCard);
    EXPECT_FALSE(card.read_directory(index, 1));
    EXPECT_FALSE(card.write_directory(index, data));
    EXPECT_FALSE(card.write_slot(index, 3, data));
    EXPECT_FALSE(card.check_card(index));
    EXPECT_FALSE(card.create_save_folder(index));
    EXPECT_FALSE(card.read_slot(index, 3, 1, 36228));
  }
}

// A missing name or a missing text list gives empty bytes, and a list with one text leaves the
// second empty. A third text is dropped, while the value passes through unchanged, even when it is
// -1.
TEST(AudioList, RowsBecomeShiftJisEntries) {
  const std::vector<std::string_view> three{"first", "second", "third"}, one{"só"}, none{};
  std::vector<StreamRow> rows(5);
  rows[0] = {std::string_view("Movie"), three, 7};
  rows[1] = {std::nullopt, one, -1};
  rows[2] = {std::string_view("ムービー"), std::nullopt, 3};
  rows[3] = {std::string_view("x"), none, 0};
  rows[4] = {std::string_view("ASCII text"), std::vector<std::string_view>{"a", "b"}, 2};
  const auto entries = audio_list_entries(rows);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], (AudioListEntry{testing::text("Movie"), testing::text("first"), testing::text("second"), 7}));
  EXPECT_TRUE(entries[1].name.empty());
  EXPECT_EQ(entries[1].first_text, sjis::encode("só"));
  EXPECT_TRUE(entries[1].second_text.empty());
  EXPECT_EQ(entries[1].value, -1);
  // Four characters at two bytes each; the long vowel mark is 81 5B and occurs twice.
  EXPECT_EQ(entries[2].name, (Bytes{0x83, 0x80, 0x81, 0x5B, 0x83, 0x72, 0x81, 0x5B}));
  EXPECT_TRUE(entries[2].first_text.empty());
  EXPECT_TRUE(entries[3].first_text.empty() && entries[3].second_text.empty());
  EXPECT_EQ(entries[4].name, testing::text("ASCII text"));
  EXPECT_TRUE(audio_list_entries({}).empty());
}

}  // namespace
}  // namespace tovel::desktop
