#include "tovel/desktop/content.h"

#include <gtest/gtest.h>

#include <bit>

#include "kanji_fixture.h"
#include "record_writer.h"
#include "tovel/data/store.h"
#include "tovel/desktop/desktop.h"

namespace tovel::desktop {
namespace {

using testing::Bytes;
using testing::text;

// Three mails and their replies in each mode, laid out as the groups' rows: the Parody
// Mode tables differ in every text.
Mail mail_tables() {
  Mail m;
  m.mails = {{.id = 10, .date = 0, .flag = 1, .from = "Re: tea", .subject = "Ann", .kind = 17,
              .sentence = {"Hello", "", "\xe3\x81\x82"}},
             {.id = 11, .date = 1, .flag = 0, .from = std::nullopt, .subject = std::nullopt, .kind = 2, .sentence = {}},
             {.id = 12, .date = 1, .flag = 0, .from = "Last", .subject = "Bo", .kind = 3, .sentence = {"end"}}};
  m.replies = {{std::nullopt, std::nullopt}, {std::nullopt, std::int16_t{1}}, {std::int16_t{0}, std::int16_t{7}}};
  m.remails = {{.no = 100, .author = "Yes", .time = "Sure", .lines = {"ok"}},
               {.no = 101, .author = std::nullopt, .time = "No", .lines = {}}};
  m.mails_parody = {{.id = 20, .date = 0, .flag = 0, .from = "P", .subject = "Q", .kind = 5, .sentence = {"p"}}};
  m.replies_parody = {{std::int16_t{0}, std::nullopt}};
  m.remails_parody = {{.no = 200, .author = "PR", .time = "PT", .lines = {"pl"}}};
  return m;
}

DesktopTables wall_tables() {
  DesktopTables d;
  using Lines = std::vector<std::string_view>;
  d.walls = {{.title = "Sky", .category = 4, .file = "xdwall01", .thumb = "ANM_a", .comment = Lines{"one", "two", "three"}},
             {.title = std::nullopt, .category = 5, .file = std::nullopt, .thumb = std::nullopt, .comment = Lines{"only"}},
             {.title = "\xe3\x81\x82", .category = 6, .file = "f\xc3\xa9", .thumb = "t", .comment = std::nullopt}};
  return d;
}

MailReply reply(std::int32_t number, std::string_view author, std::string_view time, std::vector<Bytes> lines) {
  return {number, text(author), text(time), std::move(lines)};
}

TEST(DesktopContent, AMailTakesItsRowTextsRepliesAndValues) {
  const Mail m = mail_tables();
  MailEntry first;
  first.subject = text("Re: tea");
  first.sender = text("Ann");
  first.lines = {text("Hello"), {}, {0x82, 0xA0}};
  first.number = 10;
  first.values = {0, 1, 17};
  MailEntry absent;
  absent.second_reply = reply(101, "", "No", {});
  absent.number = 11;
  absent.values = {1, 0, 2};
  MailEntry last;
  last.subject = text("Last");
  last.sender = text("Bo");
  last.lines = {text("end")};
  // A reply row past the table takes its last row.
  last.first_reply = reply(100, "Yes", "Sure", {text("ok")});
  last.second_reply = reply(101, "", "No", {});
  last.number = 12;
  last.values = {1, 0, 3};
  MailEntry parody;
  parody.subject = text("P");
  parody.sender = text("Q");
  parody.lines = {text("p")};
  parody.first_reply = reply(200, "PR", "PT", {text("pl")});
  parody.number = 20;
  parody.values = {0, 0, 5};
  struct Case {
    const char* name;
    std::uint64_t id;
    bool parody;
    const MailEntry& want;
  } kCases[] = {
      {"no replies", 0, false, first},
      {"only a second reply, absent texts empty", 1, false, absent},
      {"both replies", 2, false, last},
      {"an id past the table takes the last row", 3, false, last},
      {"far past it too", 511, false, last},
      {"Parody Mode reads its own tables", 0, true, parody},
      {"Parody Mode past its table", 40, true, parody},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mail_entry(m, c.id, c.parody), c.want);
  }
  EXPECT_EQ(mail_reply(m, 1, false), reply(101, "", "No", {}));
  EXPECT_EQ(mail_reply(m, 9, true), reply(200, "PR", "PT", {text("pl")}));
}

TEST(DesktopContent, AWallpaperTakesTwoDescriptionLinesAndItsNamesAsTheyAre) {
  const DesktopTables d = wall_tables();
  struct Case {
    const char* name;
    std::uint64_t index;
    WallEntry want;
  } kCases[] = {
      {"three lines give two", 0, {text("Sky"), text("xdwall01"), text("ANM_a"), text("one"), text("two"), 4}},
      {"one line, absent texts", 1, {{}, {}, {}, text("only"), {}, 5}},
      // The title is Shift-JIS, the names the table's own bytes.
      {"no lines", 2, {{0x82, 0xA0}, text("f\xc3\xa9"), text("t"), {}, {}, 6}},
      {"past the table", 3, {{0x82, 0xA0}, text("f\xc3\xa9"), text("t"), {}, {}, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wallpaper_entry(d, c.index), c.want);
  }
}

TEST(DesktopContentDeathTest, EmptyTablesAndMissingReplyRowsStopNamingTheTable) {
  Mail no_mails = mail_tables();
  no_mails.mails.clear();
  EXPECT_DEATH((void)mail_entry(no_mails, 0, false), "Mail.mails is empty");
  Mail short_replies = mail_tables();
  short_replies.replies.resize(2);
  EXPECT_DEATH((void)mail_entry(short_replies, 2, false), "Mail.replies has 2 rows: mail row 2 has no replies row");
  EXPECT_EQ(mail_entry(short_replies, 1, false).number, 11);
  Mail no_remails = mail_tables();
  no_remails.remails_parody.clear();
  EXPECT_DEATH((void)mail_reply(no_remails, 0, true), "Mail.remails_parody is empty");
  EXPECT_DEATH((void)wallpaper_entry(DesktopTables{}, 0), "Desktop.walls is empty");
}

// The writer's bytes read back as the same record, and the store serves the records
// from them. Volume 4 holds this binary's synthetic Mail and Desktop groups.
TEST(DesktopContent, SyntheticGroupsReachTheStoreAndTheRecords) {
  const Mail m = mail_tables();
  const DesktopTables d = wall_tables();
  DtMenu menu;
  menu.elements = {{.name = "n", .title = std::nullopt, .data = MenuData{5, 7, {1, -2}}}};
  menu.dialog = {"yes", "no"};
  menu.vibration_info = {{"a", "b"}, {}};
  menu.time_max = "99";
  const auto round_trip = [](const auto& record, const char* name) {
    using T = std::remove_cvref_t<decltype(record)>;
    auto loaded = store::decode_group<T>(test::record_bytes(record), name, &store::read_group_record<T>);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(test::first_difference(record, *static_cast<const T*>(loaded->record)), std::nullopt) << name;
  };
  round_trip(m, "mail");
  round_trip(d, "desktop");
  round_trip(menu, "dtmenu");
  // A text that is not UTF-8 reaches the reader's stop as written.
  Mail bad = m;
  bad.mails[0].from = "\xff";
  EXPECT_FALSE(store::decode_group<Mail>(test::record_bytes(bad), "mail", &store::read_group_record<Mail>));

  testing::StoreFiles files({{{3, store::Group::Mail}, test::record_bytes(m)},
                             {{3, store::Group::Desktop}, test::record_bytes(d)}});
  const Volume v = Volume::from_index(3);
  EXPECT_EQ(mail_entry(v, 2, false), mail_entry(m, 2, false));
  EXPECT_EQ(mail_reply(v, 0, true), mail_reply(m, 0, true));
  EXPECT_EQ(wallpaper_entry(v, 0), wallpaper_entry(d, 0));
}

TEST(DesktopContent, TheWindowScaleHasTheScreensOwnBits) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(kWindowScaleY), 0x3F5B6DB7u);
  const auto v = desktop_viewports();
  EXPECT_EQ(v[0].scissor, Viewport::make(0, 0, 512, 384, 1, 1).scissor);
  EXPECT_EQ(v[1].scissor, Viewport::make(90, 270, 224, 80, 1, kWindowScaleY).scissor);
  EXPECT_EQ(v[2].scissor, v[1].scissor);
  EXPECT_EQ(v[1].scale_y, Viewport::make(90, 270, 224, 80, 1, kWindowScaleY).scale_y);
  EXPECT_EQ(v[0].scale_y, Viewport::full_screen().scale_y);
  EXPECT_NE(v[1].scale_y, Viewport::make(90, 270, 224, 80, 1, 1).scale_y);
  // Height comes before width in the tables' rectangles.
  EXPECT_EQ(viewport_from_rect({90, 270, 80, 224}).scissor, v[1].scissor);
}

TEST(DesktopContent, EncodesEachTextInOrder) {
  const std::string_view texts[] = {"AB", "", "\xe3\x81\x82"};
  EXPECT_EQ(sjis_encode_list(texts),
            (std::vector<std::vector<std::uint8_t>>{{'A', 'B'}, {}, {0x82, 0xA0}}));
  EXPECT_TRUE(sjis_encode_list({}).empty());
}

TEST(DesktopContext, TheLastPermissionThatIsNotTwoDecides) {
  struct Case {
    const char* name;
    std::vector<MenuCode> codes;
    std::uint8_t before, after;
  } kCases[] = {
      {"no code", {}, 1, 1},
      {"forbid", {{.code = 4, .flag = 0}}, 1, 0},
      {"two leaves it", {{.code = 4, .flag = 0}, {.code = 4, .flag = 2}}, 1, 0},
      {"the later decides", {{.code = 4, .flag = 0}, {.code = 0, .a = 4}, {.code = 4, .flag = 1}}, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menu_permission_after(c.codes, c.before), c.after);
  }
}

}  // namespace
}  // namespace tovel::desktop
