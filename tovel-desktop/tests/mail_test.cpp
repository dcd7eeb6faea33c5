/*
 * Drives the mail screen frame by frame against small tables and a save record built in memory,
 * and checks the list, the save's state bytes and the screen's state after each input. A run
 * writes the parody flag, the order list and the state bytes first, then makes the screen, loads
 * the list and opens it; the later steps read what the earlier ones wrote. Input goes in as pad
 * states, one per frame, and several changes of state take a number of frames, so the idle frames
 * in the tests are part of what they check.
 */
#include "tovel/desktop/mail.h"

#include <gtest/gtest.h>

#include <string>

#include "app_kit.h"
#include "kanji_fixture.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// Mails 0..n-1: even ones plain, odd ones taking a reply (rows 0 and 1 of the replies);
// the parody tables hold two plain mails.
struct MailTables {
  std::vector<std::string> names;
  Mail mail;
  DesktopTables desktop;
  explicit MailTables(std::size_t n) {
    // The names are all in place before the second loop builds the rows, so no string moves once a
    // row has been given its subject.
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) names.push_back("Mail " + std::to_string(i));
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t kind = i % 2 == 1 ? 1 : 0;
      mail.mails.push_back(MailRow{std::int32_t(i), kind, 0, names[i], "From", std::int32_t(i % 4),
                                   std::vector<std::string_view>(20, "a line")});
      // Kept in step with mails: row i holds the replies of mail i, as indices into remails, and a
      // plain mail gets a default row so that the indices still match.
      mail.replies.push_back(kind ? MailReplies{0, 1} : MailReplies{});
    }
    mail.remails = {BoardPost{7, "Yes please", "now", {"first reply"}}, BoardPost{8, "No thanks", "now", {"second"}}};
    for (std::size_t i = 0; i < 2; ++i) {
      mail.mails_parody.push_back(MailRow{std::int32_t(i), 0, 0, i == 0 ? "Parody A" : "Parody B", "P", 0, {"p"}});
      mail.replies_parody.push_back(MailReplies{});
    }
    mail.remails_parody = mail.remails;
    desktop.mail_yes = "Yes", desktop.mail_no = "No", desktop.mail_nores = "No reply";
    desktop.mail_send_comp = "Sent", desktop.mail_sel_remail = "Reply with", desktop.mail_send_mail = "Send?";
    desktop.mail_newmail = "New mail";
    // The pieces of the count line: 1 gives the first, the number and the second; 2 or more gives
    // the first, the number and the fourth; 0 gives the third alone.
    desktop.mail_count = {"You have ", " new mail", "No new mail", " new mails"};
  }
};

struct MailRun {
  AppRig rig;
  MailTables tables;
  // Declared after the rig and the tables it is made from, so it is destroyed before them.
  std::optional<MailScreen> screen;
  bool arrived = false;
  // Mails delivered in order with the given states (0 skips delivery).
  MailRun(std::size_t n, const std::vector<std::pair<int, std::uint8_t>>& delivered, bool parody = false)
      : tables(n) {
    SaveData& save = *rig.ctx.save;
    save.set_u8(kParodyByte, parody ? 1 : 0);
    std::size_t slot = 0;
    for (const auto& [id, state] : delivered) {
      // Order entries are 16 bits wide, hence the factor of 2. Every id takes a slot, even with
      // state 0 or past the table; leaving those out is up to load_list.
      save.set_u16(kMailOrder + 2 * slot++, std::uint16_t(id));
      // Only ids 0 to 511 have a state byte. An id such as 600 goes into the order list alone, as
      // its byte would fall outside the states.
      if (id >= 0 && id < 512) save.set_u8(kMailStates + std::size_t(id), state);
    }
    // 0xFFFF ends the order list; it goes in the slot after the last id, or in the first slot when
    // nothing is delivered.
    save.set_u16(kMailOrder + 2 * slot, 0xFFFF);
    screen.emplace(MailScreen::make(tables.mail, tables.desktop, rig.files, save));
    arrived = screen->load_list(save);
    screen->open(rig.viewports);
  }
  std::int32_t frame(const PadState& pad = {}) {
    return rig.frame_of(*screen, pad);
  }
  // A press, then a frame with nothing held.
  void press(std::uint32_t bits) {
    frame(pressed(bits));
    frame(released(bits));
  }
  std::uint8_t state_of(int id) const { return rig.ctx.save->u8_at(kMailStates + std::size_t(id)); }
};

TEST(MailScreen, AnEmptyOrderListClosesOnlyOnCancel) {
  MailRun run(4, {});
  EXPECT_TRUE(run.screen->list.empty());
  EXPECT_FALSE(run.arrived);
  EXPECT_EQ(run.frame(pressed(kAppConfirm)), 0);
  EXPECT_EQ(run.screen->state, MailScreen::kOpening);
  // The frame that takes the cancel still returns 0; the close, -1, comes from the next one.
  EXPECT_EQ(run.frame(pressed(kAppCancel)), 0);
  EXPECT_EQ(run.frame(), -1);
}

// The list shows the last delivered mail first. State 1 is new: it counts as unread, sets arrived
// and is raised to 2 by loading, so it does not arrive twice. State 2 still counts as unread,
// while 3, 4 and 5 do not. Id 600 is beyond the four-row table and is dropped.
TEST(MailScreen, LoadingTheListCountsAndMarksNewMail) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> delivered;
    bool arrived;
    std::int16_t unread;
    std::vector<std::int32_t> list;
    std::string count;
  } kCases[] = {
      {"two new", {{0, 1}, {2, 1}}, true, 2, {2, 0}, "You have 2 new mails"},
      {"one listed unread", {{0, 2}, {1, 4}}, false, 1, {1, 0}, "You have 1 new mail"},
      {"read and answered", {{0, 4}, {1, 5}, {2, 3}}, false, 0, {2, 1, 0}, "No new mail"},
      {"undelivered and past the table", {{0, 0}, {600, 1}, {3, 1}}, true, 1, {3}, "You have 1 new mail"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MailRun run(4, c.delivered);
    EXPECT_EQ(run.arrived, c.arrived);
    EXPECT_EQ(run.screen->unread, c.unread);
    EXPECT_EQ(run.screen->list, c.list);
    const auto line = run.screen->count_line();
    EXPECT_EQ(std::string(line.begin(), line.end()), c.count);
    // Checks only ids that were new and have a state byte; 600 was new but has none to read.
    for (const auto& [id, state] : c.delivered)
      if (state == 1 && id < 512) {
        EXPECT_EQ(run.state_of(id), 2);
      }
  }
}

// Only an unread mail changes: 2 becomes 4 and the count falls by one. States 5 and 6 record a
// sent reply and must survive a reading.
TEST(MailScreen, ReadingAPlainMailMarksItOnce) {
  struct Case {
    std::uint8_t before, after;
  } kCases[] = {{2, 4}, {5, 5}, {6, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.before));
    MailRun run(4, {{0, c.before}});
    const std::int16_t unread = run.screen->unread;
    // The first frame takes the screen from opening to the list and plays the list sound, the only
    // sound so far.
    run.frame();
    EXPECT_EQ(run.screen->state, MailScreen::kList);
    EXPECT_EQ(run.rig.sounds(), (std::vector<std::uint32_t>{kSoundMailList}));
    run.press(kAppConfirm);
    EXPECT_EQ(run.screen->state, MailScreen::kPlainMail);
    run.press(kAppCancel);
    // Closing takes time: after the two frames of the press the mail is still open, and it takes
    // three more to reach the list.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(run.screen->state, MailScreen::kPlainMail);
      run.frame();
    }
    EXPECT_EQ(run.screen->state, MailScreen::kList);
    EXPECT_EQ(run.state_of(0), c.after);
    EXPECT_EQ(run.screen->unread, c.before == 2 ? unread - 1 : unread);
    // Reading it again lowers nothing.
    run.press(kAppConfirm);
    run.press(kAppCancel);
    for (int i = 0; i < 3; ++i) run.frame();
    EXPECT_EQ(run.screen->unread, c.before == 2 ? unread - 1 : unread);
  }
}

// Mail 1 takes a reply and starts unread. Opening it is not enough to mark it: without a sent
// reply the state stays 2 and the read flag 0. Sending the first reply stores 5, the second 6, and
// both set the flag.
TEST(MailScreen, TheReplyFlowSendsKeepsOrLeavesTheMail) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> presses;  // after the mail is open
    std::uint8_t state;
    std::int32_t screen_state, read;
  } kCases[] = {
      // Open the box, wait for it, down twice to "no reply", confirm.
      {"no reply", {kAppConfirm, 0, kPadDown, kPadDown, kAppConfirm, 0, 0}, 2, MailScreen::kList, 0},
      // Open the box, cancel it: back on the page.
      {"cancel the choice", {kAppConfirm, 0, kAppCancel}, 2, MailScreen::kReplyMail, 0},
      // First reply, confirm its page, up to yes, confirm: sent; the box then closes on confirm.
      {"send the first", {kAppConfirm, 0, kAppConfirm, kAppConfirm, kPadUp, kAppConfirm, 0, 0, kAppConfirm}, 5,
       MailScreen::kList, 1},
      {"send the second",
       {kAppConfirm, 0, kPadDown, kAppConfirm, kAppConfirm, kPadUp, kAppConfirm, 0, 0, kAppConfirm}, 6,
       MailScreen::kList, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MailRun run(4, {{1, 2}});
    run.frame();
    run.press(kAppConfirm);
    ASSERT_EQ(run.screen->state, MailScreen::kReplyMail);
    run.frame();  // the window is set up
    for (std::uint32_t p : c.presses) {
      // A 0 in the list stands for 20 idle frames, which give the boxes time to open or close
      // before the next press.
      if (p == 0) {
        for (int i = 0; i < 20; ++i) run.frame();
      } else {
        run.press(p);
      }
    }
    EXPECT_EQ(run.state_of(1), c.state);
    EXPECT_EQ(run.screen->state, c.screen_state);
    EXPECT_EQ(run.screen->flags[1].second, c.read);
  }
}

// The parody table has two rows, so mail 3 falls back to row 1, "Parody B". The entry count still
// follows the four regular mails, and slots beyond them keep their own index as number.
TEST(MailScreen, AParodyMailPastItsTableTakesTheLastRow) {
  MailRun run(4, {{3, 2}}, true);
  const auto& e = run.screen->entries[3];
  EXPECT_EQ(std::string(e.subject.begin(), e.subject.end()), "Parody B");
  EXPECT_EQ(run.screen->entry_count, 4u);
  const auto& extra = run.screen->entries[511];
  EXPECT_EQ(extra.number, 511);
  EXPECT_EQ(run.screen->entries[100].number, 100);
}

TEST(MailScreen, TheCursorWrapsWithTheLastFourteenShown) {
  std::vector<std::pair<int, std::uint8_t>> delivered;
  for (int i = 0; i < 20; ++i) delivered.emplace_back(i, 3);
  MailRun run(20, delivered);
  run.frame();
  run.press(kPadUp);
  // Up from row 0 wraps to row 19, and the top becomes 20 - 14 = 6 so that the last fourteen rows
  // show.
  EXPECT_EQ(run.screen->cursor, 19);
  EXPECT_EQ(run.screen->top, 6);
  // The thumb's top plus its height must give 52 + 224 = 276, the end of the track, so at the last
  // page it touches the bottom.
  EXPECT_EQ(MailScreen::scroll_thumb(20, 6, true).first, 52.0f + (224.0f - MailScreen::scroll_thumb(20, 6, true).second));
  run.press(kPadDown);
  EXPECT_EQ(run.screen->cursor, 0);
  EXPECT_EQ(run.screen->top, 0);
}

TEST(MailScreen, AFullOrderListOfTheWholeTableOpens) {
  std::vector<std::pair<int, std::uint8_t>> delivered;
  for (int i = 0; i < 512; ++i) delivered.emplace_back(i, std::uint8_t(i % 3 == 0 ? 2 : 4));
  // One row fewer than the 512 ids delivered: id 511 has no row, the last cursor position is 510
  // and the top is 511 - 14 = 497.
  MailRun run(511, delivered);
  EXPECT_EQ(run.screen->list.size(), 511u);  // the table's length bounds the walk
  for (int i = 0; i < 3; ++i) run.frame();
  run.press(kPadUp);
  EXPECT_EQ(run.screen->cursor, 510);
  EXPECT_EQ(run.screen->top, 497);
}

TEST(MailScreen, AMissingPhotoModelDrawsNothing) {
  MailRun run(4, {{0, 2}});
  run.frame();
  // photo_shown is set even without a model, so it does not tell whether anything was drawn; the
  // absence of layer 126 does.
  EXPECT_TRUE(run.screen->photo_shown);
  for (const auto& [number, layer] : run.rig.layers.layers) EXPECT_NE(number, 126);
}

TEST(MailScreen, ThePhotoModelOfTheMailIsPosed) {
  struct Case {
    const char* name;
    std::int32_t photo;
    bool drawn;
  } kCases[] = {{"photo 0 is CMP_xddphot1", 0, true}, {"a photo the file lacks", 1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AppRig rig;
    // The desktop's file with one photo model of one opaque mesh.
    auto desk = std::make_shared<QrsFile>();
    desk->name = "xddesk01";
    // The model is found in steps: the object's name gives index 1, first_model maps that to 9,
    // and models[9] holds the mesh. Index and model number differ here, so mixing them up would
    // draw nothing.
    desk->index.objects = {{"TEX_xddcurs1", 0}, {"CMP_xddphot1", 0}};
    desk->first_model[1] = 9;
    desk->models[9].materials = {MeshMaterial{}};
    rig.files.desk = desk;
    MailTables tables(1);
    // The row's kind is also the photo number. It is set before the screen is made and its list
    // loaded.
    tables.mail.mails[0].kind = c.photo;
    rig.ctx.save->put_mail(0, 2);
    MailScreen screen = MailScreen::make(tables.mail, tables.desktop, rig.files, *rig.ctx.save);
    screen.load_list(*rig.ctx.save);
    screen.open(rig.viewports);
    rig.frame_of(screen);
    EXPECT_EQ(screen.photo, c.photo);
    EXPECT_EQ(rig.layers.layers.contains(126), c.drawn);
  }
}

TEST(MailScreen, TheNewMailNoticeCountsItsFrames) {
  MailRun run(4, {{0, 1}});
  run.screen->notice_alpha = 64;
  DesktopContext c = run.rig.context();
  // The count carries over from call to call, so the second call with the same context gives 2.
  EXPECT_EQ(run.screen->draw_new_mail(c), 1);
  EXPECT_EQ(run.screen->draw_new_mail(c), 2);
  EXPECT_FALSE(run.rig.layers.layers.empty());
}

}  // namespace
}  // namespace tovel::desktop
