// The first open frame of each desktop application, drawn headless from the synthetic
// "xddesk01": its layers against a small golden summary, and a PNG kept beside the test
// log for a person to look at.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app_kit.h"
#include "picture.h"
#include "tovel/desktop/acces.h"
#include "tovel/desktop/audio.h"
#include "tovel/desktop/data.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/news.h"
#include "tovel/desktop/staffroll.h"

namespace tovel::desktop {
namespace {

using namespace testing;

struct Case {
  const char* name;
  // Builds, opens and runs the application's first frames in the rig.
  std::function<void(AppRig&)> run;
  // One line for each layer drawn to, with the layer's number, its batches and its items. A change
  // in what an application draws has to be matched here.
  std::string golden;
};

// Mails and replies are filled in step, one reply entry to each mail. The save gets its three
// mails before MailScreen::make and load_list, which are both handed it.
void mail_frames(AppRig& rig) {
  Mail mail;
  for (int i = 0; i < 3; ++i) {
    mail.mails.push_back(MailRow{i, 0, 0, "Subject", "Sender", 0, {"line"}});
    mail.replies.push_back(MailReplies{});
  }
  mail.remails = {BoardPost{0, "r", "t", {"l"}}};
  DesktopTables desktop;
  desktop.mail_count = {"You have ", " new mail", "No new mail", " new mails"};
  for (int i = 0; i < 3; ++i) rig.ctx.save->put_mail(i, 1);
  MailScreen s = MailScreen::make(mail, desktop, rig.files, *rig.ctx.save);
  s.load_list(*rig.ctx.save);
  s.open(rig.viewports);
  rig.frame_of(s);
  rig.frame_of(s);
}

void news_frames(AppRig& rig) {
  DesktopTables t;
  for (int i = 0; i < 3; ++i) t.news.push_back(NewsRow{i, 0, "Headline", "XNEWS", "TEX_page", 206});
  // The first headline gets a different state from the other two, so the list is drawn with both
  // kinds of row.
  for (int i = 0; i < 3; ++i) rig.ctx.save->set_u8(kNewsStates + std::size_t(i), i == 0 ? 3 : 1);
  NewsScreen s = NewsScreen::make(t, rig.files);
  s.fill_list(*rig.ctx.save);
  rig.frame_of(s);
  rig.frame_of(s);
}

void access_frames(AppRig& rig) {
  DesktopTables t;
  // With 52 rows the list holds wallpapers 49, 50 and 51 though no save bit is set, so there is
  // something to draw.
  for (int i = 0; i < 52; ++i) t.walls.push_back(WallRow{"Wallpaper", i, "XWALL", "ANM", {{"one", "two"}}});
  AccessScreen s = AccessScreen::make(t, rig.files);
  s.build_list(*rig.ctx.save);
  s.open(rig.viewports, *rig.ctx.save);
  rig.frame_of(s);
  rig.frame_of(s);
}

void audio_frames(AppRig& rig) {
  DesktopTables t;
  t.waves = {JukeboxRow{"Track", 0, 0, 0, {{"about"}}, 1}};
  t.audio_snd_mode = "Sound", t.audio_str_mode = "Movie";
  // AudioScreen::make fails unless there are eleven help lines, and its result is dereferenced
  // below without a check, so the count matters.
  t.audio_lock = std::vector<std::string_view>(11, "help");
  AudioScreen s = *AudioScreen::make(t, rig.files, rig.ctx);
  s.build_lists(rig.ctx);
  DesktopContext open = rig.context();
  s.open(open);
  rig.frame_of(s);
  rig.frame_of(s);
}

void data_frames(AppRig& rig) {
  Title title;
  title.save_sys_msg = {std::nullopt};
  // resize keeps the first entry, which has no message, and fills the other 31 with the same line.
  title.save_sys_msg.resize(32, std::vector<std::string_view>{"Choose a card."});
  DataScreen s = DataScreen::make(title, rig.files);
  DesktopContext open = rig.context();
  s.open(open);
  rig.frame_of(s);
  rig.frame_of(s);
}

// The roll is stepped and drawn by hand instead of through frame_of. Only the state after the
// twentieth step is drawn, so the golden counts a single draw.
void roll_frames(AppRig& rig) {
  StaffRoll t;
  t.pages = {StaffPage{std::vector<StaffCredit>{{-1, -1, "THE CREDITS"}}, std::nullopt}};
  t.rnd_fadein = 44, t.rnd_fadeout = 4, t.bg_fadein = 4, t.bg_fadeout = 4;
  StaffRollPlayer p(t, 3, rig.ctx.rng, PlayerNames::from_save(rig.ctx));
  for (int f = 0; f < 20; ++f) p.step();
  p.draw(rig.layers, rig.files.font, nullptr);
}

TEST(DesktopApps, FirstOpenFramesDrawTheirLayers) {
  const Case kCases[] = {
      {"mail", mail_frames, "127: 8 batches, 21 items\n"},
      {"news", news_frames, "127: 4 batches, 7 items\n"},
      {"access", access_frames, "127: 6 batches, 11 items\n129: 1 batches, 2 items\n"},
      {"audio", audio_frames, "127: 5 batches, 9 items\n"},
      {"data", data_frames, "127: 1 batches, 1 items\n129: 1 batches, 2 items\n"},
      {"staff_roll", roll_frames, "200: 19 batches, 190 items\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case keeps the layers and save changes of one application out of the next
    // one's summary.
    AppRig rig;
    c.run(rig);
    // The summary has to be taken before the picture, because into_frame is called on the moved
    // layers and they can't be relied on afterwards.
    EXPECT_EQ(layer_summary(rig.layers), c.golden);
    auto picture = draw_headless(std::move(rig.layers).into_frame(), rig.files.archive);
    // Without a picture the case still counts, as its golden has been checked by now; just the
    // size check and the PNG are left out.
    if (!picture) continue;
    EXPECT_EQ(picture->width, 512u);
    // The case's name is also the picture's file name, so two cases with one name would overwrite
    // each other's PNG.
    keep_png(picture->width, picture->height, picture->rgba, TOVEL_TEST_TMP "/apps", c.name);
  }
}

}  // namespace
}  // namespace tovel::desktop
