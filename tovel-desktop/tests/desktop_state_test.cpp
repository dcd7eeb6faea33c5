// The desktop's main update on frame scripts over the synthetic desktop: the first frames
// and the opening, the icon cursor and its slides, picks and locks, the applications
// opened and closed, the menu over the desktop, the staff roll, the way out, and a save
// from the system menu's save screen onto a card in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop_kit.h"
#include "recording_card.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// The first frame of a press: the bits are both held and new. The repeat bits stay clear, which
// matters to screens that move their cursor on repeats.
PadState press(std::uint32_t bits) { return PadState{.held = bits, .pressed = bits}; }

// Counts the draws of one model; items of another kind in the frame are passed over.
std::size_t models_of(const gs::GsFrame& frame, std::int32_t model) {
  return std::size_t(std::count_if(frame.items.begin(), frame.items.end(), [&](const gs::GsItem& item) {
    const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item);
    return m && (*m)->model == std::uint32_t(model);
  }));
}

// The name must exist in the desk file, since the result of find is dereferenced unchecked.
std::size_t bound_to(const DesktopState& d, std::string_view name) { return *d.files.desk->find(name); }

// Compares the code alone and ignores its arguments, so two permission codes with different flags
// count as two.
std::size_t count_code(const std::vector<MenuCode>& codes, std::uint8_t code) {
  return std::size_t(std::count_if(codes.begin(), codes.end(), [&](const MenuCode& c) { return c.code == code; }));
}

TEST(DesktopState, TheFirstFramesPushTheMusicAndSoundAndTheOpeningCuesAtItsFrame60) {
  struct Case {
    const char* name;
    std::int8_t music;
    std::uint64_t played;
  } kCases[] = {{"the save's music", 3, 3}, {"a negative music byte plays 0", -2, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveContext ctx = desktop_save();
    // The byte is stored unsigned, -2 as 0xFE, and has to be read back as signed for the negative
    // case to give 0.
    ctx.save->set_u8(kMusicByte, std::uint8_t(c.music));
    DesktopRig rig(std::move(ctx));
    const gs::GsFrame first = rig.frame();
    EXPECT_TRUE(first.items.empty());
    EXPECT_EQ(rig.codes, (std::vector<MenuCode>{{.code = kCodeDesktopMusic, .b = c.played},
                                                {.code = kCodeMenuPermission, .flag = 1}}));
    // The first frame only queues its codes, the second plays the first sound, and the opening
    // starts to move in the third.
    EXPECT_EQ(rig.desk->state, DesktopState::kFirstSound);
    rig.frame();
    EXPECT_EQ(rig.sounds(), std::vector<std::uint32_t>{kSoundFirstFrame});
    EXPECT_EQ(rig.desk->state, DesktopState::kOpening);
    rig.frame();
    EXPECT_EQ(rig.desk->shell.players[shell_player::kOpening].time, 256u);  // the opening's first step
    int frame = 3;
    while (rig.sounds().empty() && frame < 200) rig.frame(), ++frame;
    // Times count 256 to a frame. The player first steps in frame 3, so frame 63 is its step 61
    // and takes it from 60 * 256 to 61 * 256; the cue belongs to the 60 it set out from.
    EXPECT_EQ(frame, 63);
    EXPECT_EQ(rig.sounds(), std::vector<std::uint32_t>{kSoundOpeningCue});
    EXPECT_EQ(rig.desk->shell.players[shell_player::kOpening].time, 61u * 256);
  }
}

TEST(DesktopState, ConfirmOrCancelSkipsTheOpeningAndTheListsAreBuiltOnce) {
  for (const std::uint32_t button : {kKitConfirm, kKitCancel}) {
    SCOPED_TRACE(button);
    DesktopRig rig;
    // Three frames bring the opening to its first step, so the button meets a running opening.
    rig.frames(3);
    rig.frame(press(button));
    EXPECT_EQ(rig.desk->state, DesktopState::kIcons);
    EXPECT_EQ(rig.sounds(), std::vector<std::uint32_t>{kSoundNewMail});  // two mails came
    EXPECT_EQ(rig.desk->shell.notice_kind, 1);
    // The lists are ready in the very frame that skips the opening. The exact counts would also
    // show entries added twice.
    EXPECT_EQ(rig.desk->mail.unread, 2);
    EXPECT_EQ(rig.desk->news.unread, 1);
    EXPECT_EQ(rig.desk->news.shown.size(), 2u);
    EXPECT_EQ(rig.desk->access.list.size(), 3u);
  }
}

// The settled cursor runs from 0 to 5. Wrapping goes through two extra values, 7 on the way up
// from 0 and 6 on the way down from 5, which last while the slide runs and then become 5 and 0.
TEST(DesktopState, TheCursorWrapsPastEitherEndOfTheColumnThroughItsSlide) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  ASSERT_EQ(d.shell.cursor, 1);
  rig.frame(press(0x1000));
  EXPECT_EQ(rig.sounds(), std::vector<std::uint32_t>{kSoundCursorMove});
  rig.until_input();
  ASSERT_EQ(d.shell.cursor, 0);
  rig.frame(press(0x1000));
  EXPECT_EQ(d.shell.cursor, 7);
  // The animation names count from 1: icon 5 comes in with a name ending in 6 and icon 0 leaves
  // with one ending in 1. The caption and the logo already belong to the icon being reached.
  EXPECT_EQ(d.shell.players[shell_player::kPageIn].anim, bound_to(d, "ANM_xddl_in6"));
  EXPECT_EQ(d.shell.players[shell_player::kPageOut].anim, bound_to(d, "ANM_xddr_ou1"));
  EXPECT_EQ(d.shell.players[shell_player::kCaption].anim, bound_to(d, "ANM_xddfade6"));
  EXPECT_EQ(d.shell.players[shell_player::kLogo].anim, bound_to(d, "ANM_xddlogo6"));
  rig.until_input();
  EXPECT_EQ(d.shell.cursor, 5);
  rig.frame(press(0x4000));
  EXPECT_EQ(d.shell.cursor, 6);
  // Downwards the sides are exchanged: the page comes in by the r animation and leaves by the l
  // one.
  EXPECT_EQ(d.shell.players[shell_player::kPageIn].anim, bound_to(d, "ANM_xddr_in1"));
  EXPECT_EQ(d.shell.players[shell_player::kPageOut].anim, bound_to(d, "ANM_xddl_ou6"));
  rig.until_input();
  EXPECT_EQ(d.shell.cursor, 0);
}

TEST(DesktopState, ALockedPickStillSetsTheTriggerIdAndStartHeldRefusesConfirm) {
  // The cursor rests on icon 1 here, so lock bits 1 and 1 + 19 = 20 both close it, while bit 2
  // concerns another icon and lets it open.
  struct Case {
    const char* name;
    std::uint64_t mask;
    std::uint32_t buttons;
    bool opens;
  } kCases[] = {
      {"open", 0, kKitConfirm, true},
      {"lock bit c", 1u << 1, kKitConfirm, false},
      {"lock bit c + 19", 1u << 20, kKitConfirm, false},
      {"another icon's lock", 1u << 2, kKitConfirm, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DesktopRig rig;
    rig.until_input();
    rig.desk->ctx.set_lock_mask(c.mask);
    rig.frame(press(c.buttons));
    EXPECT_EQ(rig.desk->state == DesktopState::kAppOpen, c.opens);
    // The trigger id is set before the lock is looked at, so it names the icon even when nothing
    // opens.
    EXPECT_EQ(rig.desk->ctx.trigger_id(), 1);
  }
  // With Start held the confirm button picks nothing (Start itself opens the menu).
  DesktopRig rig;
  rig.until_input();
  DesktopShell& shell = rig.desk->shell;
  // Calls the input step directly, since a whole frame with Start held would open the menu and
  // hide the refusal.
  shell.input(rig.desk->ctx, kKitConfirm | kKitStart, rig.desk->codes);
  EXPECT_EQ(shell.picked, -1);
  // Still unset, so the refusal with Start held comes earlier than the one by a lock, which does
  // set it.
  EXPECT_EQ(rig.desk->ctx.trigger_id(), -1);
  shell.input(rig.desk->ctx, kKitConfirm, rig.desk->codes);
  EXPECT_EQ(shell.picked, 1);
}

TEST(DesktopState, SelectTogglesThePlainBackgroundWhichSlidesAtOnceAndShowsThePlainBar) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  rig.frame(press(kKitSelect));
  EXPECT_EQ(d.shell.plain, 1);
  // The toggle is taken in one frame and the background drawn in the next is checked.
  const gs::GsFrame plain = rig.frame();
  EXPECT_EQ(models_of(plain, clip_model("ANM_xddback1")), 1u);
  EXPECT_EQ(models_of(plain, clip_model("ANM_xddback0")), 0u);
  // A move clears it; with it set again the slide ends at once.
  rig.frame(press(0x4000));
  EXPECT_EQ(d.shell.plain, 0);
  rig.frame(press(kKitSelect));  // input waits for the slide
  EXPECT_EQ(d.shell.plain, 0);
  // Set by hand, because the buttons are ignored while the slide runs. A true result from slide
  // means that it has ended.
  d.shell.plain = 1;
  Layers layers;
  EXPECT_TRUE(d.shell.slide(layers));
  // Even with an icon picked Select toggles it.
  d.shell.picked = 3;
  d.shell.input_enabled = 1;
  d.shell.input(d.ctx, kKitSelect, d.codes);
  EXPECT_EQ(d.shell.plain, 0);
  // Select and down in one call: the toggle still happens, but the cursor stays on the 2 that the
  // earlier move reached.
  d.shell.input(d.ctx, kKitSelect | 0x4000, d.codes);
  EXPECT_EQ(d.shell.plain, 1);
  EXPECT_EQ(d.shell.cursor, 2);  // no move while picked
}

// Values 6 and 7 are still valid as the wrapping ones, so 8 is the first past the table; -1 checks
// the other end. Such a cursor must neither index the table nor report the slide as ended.
TEST(DesktopState, ACursorOutsideTheSlideTableDrawsNothingAndNeverFinishes) {
  DesktopRig rig;
  rig.until_input();
  DesktopShell& shell = rig.desk->shell;
  for (const std::int32_t cursor : {8, 9, 1000, -1}) {
    SCOPED_TRACE(cursor);
    shell.cursor = cursor;
    shell.players[shell_player::kPageIn].speed = 256;
    Layers layers;
    EXPECT_FALSE(shell.slide(layers));
    EXPECT_TRUE(layers.layers.empty());
    // The speed is raised from 256 to 768, three times as fast, before the cursor is found to have
    // no slide.
    EXPECT_EQ(shell.players[shell_player::kPageIn].speed, 768u);
  }
}

TEST(DesktopState, OpeningAnApplicationStepsItAtOnceAndEndsTheNotice) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  EXPECT_EQ(d.shell.notice_kind, 1);
  rig.frame(press(kKitConfirm));
  EXPECT_EQ(d.state, DesktopState::kAppOpen);
  EXPECT_EQ(d.app, 1);
  EXPECT_EQ(d.shell.notice_kind, 0);
  EXPECT_NE(d.mail.state, MailScreen::kOpening);  // its first step ran
  // Other sounds may follow in the same frame, so only the first is checked.
  EXPECT_EQ(rig.sounds().front(), kSoundAppOpened);
}

TEST(DesktopState, ClosingTheDataApplicationAllowsTheMenuInTheSameFrame) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  // Placed directly, which skips the slides. Icon and application share their number, so 5 is the
  // data screen.
  d.shell.cursor = 5;
  rig.frame(press(kKitConfirm));
  ASSERT_EQ(d.app, 5);
  EXPECT_EQ(d.menu_permission, 0);
  EXPECT_EQ(d.data.sys.active, 1);
  rig.frame(press(kKitCancel));
  // The data screen reports its close a frame or more after the cancel, so a few idle frames are
  // allowed.
  for (int i = 0; i < 5 && d.state == DesktopState::kAppOpen; ++i) rig.frame();
  ASSERT_EQ(d.state, DesktopState::kIcons);
  EXPECT_EQ(rig.sounds(), std::vector<std::uint32_t>{kSoundAppClosed});
  // The codes are those of the last frame alone. The permission is asked for in the frame that
  // closes the application and is already in force when that frame ends.
  EXPECT_EQ(count_code(rig.codes, kCodeMenuPermission), 1u);
  EXPECT_EQ(d.menu_permission, 1);
  EXPECT_EQ(d.data.sys.active, 0);
  EXPECT_EQ(d.shell.picked, -1);
}

TEST(DesktopState, TheMenuPermissionIsTheLastCodeFourThatIsNotTwo) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint8_t after;
  } kCases[] = {{"2 leaves it", {2}, 1}, {"0", {0}, 0}, {"0 then 2", {0, 2}, 0}, {"0 then 1", {0, 1}, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DesktopRig rig;
    // This frame queues a permission of 1 itself, which is the value a lone 2 must leave in place.
    // A 2 after a 0 leaves the 0, so it does not restore what came before.
    rig.frame();
    // Put straight into the desktop's own list, to be worked through by the next frame.
    for (std::uint8_t b : c.bytes) rig.desk->codes.push_back({.code = kCodeMenuPermission, .flag = b});
    rig.frame();
    EXPECT_EQ(rig.desk->menu_permission, c.after);
  }
}

TEST(DesktopState, TheMarkersShowWhileMailOrNewsIsUnread) {
  struct Case {
    const char* name;
    std::int16_t mail;
    std::int32_t news;
    std::size_t markers;
  } kCases[] = {{"both", 2, 1, 2}, {"news only", 0, 1, 1}, {"mail only", 1, 0, 1}, {"none", 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DesktopRig rig;
    rig.until_input();
    // The counts are overwritten after the lists are built, so the markers have to follow the
    // counts and not the lists' contents.
    rig.desk->mail.unread = c.mail;
    rig.desk->news.unread = c.news;
    EXPECT_EQ(models_of(rig.frame(), clip_model("ANM_xddnew0")), c.markers);
  }
}

TEST(DesktopState, WhileTheMenuIsOpenTheDesktopAnimatesButTakesNoButtons) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  rig.frame(press(kKitStart));
  ASSERT_NE(d.menu.target, -1);
  EXPECT_EQ(d.menu.freeze, 1);  // the menu opens over the kept picture
  // Opening the menu sets the freeze, which would stop the desktop. It is cleared by hand to see
  // the desktop run beneath an open menu.
  d.menu.freeze = 0;
  const std::uint32_t time = d.shell.players[shell_player::kTunnel].time;
  rig.frame(press(0x4000));
  EXPECT_EQ(d.shell.cursor, 1);
  EXPECT_NE(d.shell.players[shell_player::kTunnel].time, time);
  // A freeze shows the kept frame; the desktop stands still.
  d.menu.freeze = 1;
  const std::size_t kept = d.frame_cache->items.size();
  const std::uint32_t frozen_time = d.shell.players[shell_player::kTunnel].time;
  // The kept items are drawn again and the menu may add its own, hence at least as many.
  EXPECT_GE(rig.frame().items.size(), kept);
  EXPECT_EQ(d.shell.players[shell_player::kTunnel].time, frozen_time);
}

TEST(DesktopState, AFreezeBeforeAnyFrameAndTheFrozenByteGiveEmptyFrames) {
  DesktopRig first;
  // Set before there is any picture to keep, so the frame has nothing to show and must not create
  // a kept one either.
  first.desk->menu.freeze = 1;
  EXPECT_TRUE(first.frame().items.empty());
  EXPECT_FALSE(first.desk->frame_cache);
  DesktopRig blank;
  blank.until_input();
  // A separate switch from the menu's freeze: it empties the frame even after the desktop has been
  // drawing.
  blank.desk->frozen = 1;
  EXPECT_TRUE(blank.frame().items.empty());
}

TEST(DesktopState, TheWallpaperChangesAfterTheAccessScreensFramesAndAMissingFileKeepsTheOld) {
  struct Case {
    const char* name;
    int downs;
    const char* file;
  } kCases[] = {{"the meadow", 1, "xwall02"}, {"a lost file", 2, "xwall01"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DesktopRig rig;
    rig.until_input();
    DesktopState& d = *rig.desk;
    d.shell.cursor = 3;
    rig.frame(press(kKitConfirm));
    ASSERT_EQ(d.app, 3);
    for (int i = 0; i < 20 && d.access.state != AccessScreen::kList; ++i) rig.frame();
    // The idle frame after each press separates it from the next, so two downs move two rows.
    for (int i = 0; i < c.downs; ++i) rig.frame(press(0x4000)), rig.frame();
    rig.frame(press(kKitConfirm));
    ASSERT_TRUE(d.shell.players[shell_player::kWallpaper].file) << d.access.current << " " << d.access.cursor;
    // In the frame of the confirm the old wallpaper is still bound; the change waits for later
    // frames.
    EXPECT_EQ(d.shell.players[shell_player::kWallpaper].file->name, "xwall01");
    for (int i = 0; i < 10; ++i) rig.frame();
    ASSERT_TRUE(d.shell.players[shell_player::kWallpaper].file);
    EXPECT_EQ(d.shell.players[shell_player::kWallpaper].file->name, c.file);
    // The request is cleared even when its file cannot be loaded, so the load is not tried again
    // on each frame.
    EXPECT_FALSE(d.access.changed);
  }
}

TEST(DesktopState, AStaffRollStepsThreeFramesLaterAndItsEndStoresItsGenerator) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  // An empty result means that no error came up.
  EXPECT_EQ(d.start_staff_roll(), std::nullopt);
  ASSERT_TRUE(d.staff_roll);
  EXPECT_EQ(d.codes.back(), (MenuCode{.code = kCodeStaffMusic, .a = 1}));
  // A copy of the player as it was started, to show that the next three frames leave it alone and
  // the fourth steps it.
  const StaffRollPlayer fresh = *d.staff_roll;
  for (int i = 0; i < 3; ++i) {
    rig.frame();
    EXPECT_EQ(d.staff_roll->events.size(), fresh.events.size());
    EXPECT_EQ(d.staff_roll->counter, fresh.counter);
  }
  rig.frame();
  EXPECT_NE(d.staff_roll->counter, fresh.counter);
  std::uint64_t expected = 0;
  for (int i = 0; i < 5000 && d.staff_roll; ++i) {
    // The player is gone once it has finished, so its last generator value cannot be read
    // afterwards. A copy is stepped ahead of each frame, and the copy that finishes gives the
    // expected value.
    StaffRollPlayer next = *d.staff_roll;
    next.step();
    if (next.finished) expected = next.lcg;
    rig.frame();
  }
  ASSERT_FALSE(d.staff_roll);
  EXPECT_EQ(count_code(rig.codes, kCodeStaffMusicStop), 1u);
  // The generator ends up in the context's words, where it outlives the player.
  EXPECT_EQ(d.ctx.words[1], expected);
}

TEST(DesktopState, LeavingFadesTwentyFramesWithTheIconsMovingThenAsksForTheWorld) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  d.shell.cursor = 0;
  rig.frame(press(kKitConfirm));
  // The order counts: both permission codes come before the sound, and the fade is asked for last.
  EXPECT_EQ(rig.codes, (std::vector<MenuCode>{{.code = kCodeMenuPermission, .flag = 0},
                                              {.code = kCodeMenuPermission, .flag = 0},
                                              {.code = kCodeSound, .a = kSoundLeave},
                                              {.code = kCodeFadeOut}}));
  EXPECT_EQ(d.state, DesktopState::kLeaving);
  // Starts at 1 for the frame of the confirm, so 21 frames are that one and the twenty of the
  // fade.
  int frames = 1;
  const std::uint32_t icon_time = d.shell.players[shell_player::kIcon + 2].time;
  while (count_code(rig.codes, kCodeChangeMode) == 0 && frames < 100) rig.frame(), ++frames;
  EXPECT_EQ(frames, 21);
  // The mode change comes alone in its frame; none of the codes from the start of the fade is sent
  // again.
  EXPECT_EQ(rig.codes, (std::vector<MenuCode>{{.code = kCodeChangeMode, .a = 4, .b = 7}}));
  EXPECT_NE(d.shell.players[shell_player::kIcon + 2].time, icon_time);
  EXPECT_EQ(d.state, DesktopState::kLeft);
  // The state does not leave kLeft by itself, and the empty code list shows that the change is
  // asked for once.
  for (int i = 0; i < 5; ++i) {
    const gs::GsFrame f = rig.frame();
    EXPECT_EQ(d.state, DesktopState::kLeft);
    ASSERT_EQ(f.items.size(), 1u);  // the black screen alone
    EXPECT_TRUE(rig.codes.empty());
  }
}

TEST(DesktopState, AnEventMessageOpensTheMenusPageSeven) {
  DesktopRig rig;
  rig.until_input();
  // The length 5 leaves out the terminating zero of the literal.
  const std::vector<TextBytes> lines = {TextBytes(reinterpret_cast<const std::uint8_t*>("Hello"), 5)};
  open_desktop_message(*rig.desk, 1, 0, std::nullopt, lines, 1);
  // The call only requests the page; the menu takes it up in the frames that follow.
  EXPECT_EQ(rig.desk->menu.requested, DtMenuScreen::kEventPage);
  rig.frames(3);
  EXPECT_EQ(rig.desk->menu.current, DtMenuScreen::kEventPage);
}

TEST(DesktopState, TheSystemMenusSaveScreenSavesThroughTheDataScreensMachine) {
  DesktopRig rig;
  rig.until_input();
  DesktopState& d = *rig.desk;
  auto card = std::make_unique<RecordingCard>();
  card->volume_number = kKitVolume + 1u;
  card->directories[kKitVolume + 1u] = RecordingCard::Bytes(kDirectoryBytes, 0);
  RecordingCard* seen = card.get();
  d.set_card_access(std::move(card));
  std::vector<std::optional<std::vector<std::string_view>>> table(64);
  // Only the numbers met on this path have a text; 25, 30 and 28 are the slot list, the question
  // and the saved notice awaited below.
  for (std::uint32_t m : {13u, 25u, 28u, 30u}) table[m] = std::vector<std::string_view>{"message"};
  d.menu.save_messages = save_messages_from(table);
  d.ctx.save->set_bytes(0, std::vector<std::uint8_t>{'C', 'o', 'r', 'y', 'l', 0});
  // The save question (page 8); its first answer leads to the save screen.
  d.menu.requested = 8;
  rig.frames(12);
  rig.frame(press(kKitConfirm));
  // Waits at most 60 frames, then lets 12 more pass so that the screen is ready for the next
  // button. A wait that runs out is silent and shows up in the checks after it.
  const auto until = [&](auto done) {
    for (int i = 0; i < 60 && !done(); ++i) rig.frame();
    rig.frames(12);
  };
  until([&] { return d.menu.phase == 2; });
  EXPECT_EQ(d.menu.save_flag, 2);
  EXPECT_EQ(d.data.sys.mode, 12u);
  rig.frame(press(kKitConfirm));  // port 0
  until([&] { return d.data.sys.step == 25; });
  // The slot list moves on the repeat bits, so the pressed bits of press would not do here.
  rig.frame(PadState{.repeat = 0x4000});
  rig.frame(press(kKitConfirm));  // slot 2
  // The step is a flag plus a message number, so this is message 30 put as a question.
  until([&] { return d.data.sys.step == SaveSys::kQuestion + 30; });
  rig.frame(PadState{.repeat = 0x1000});  // yes
  rig.frame(press(kKitConfirm));
  // The mask keeps the low 12 bits, the message number, whatever flag the notice carries.
  until([&] { return (d.data.sys.step & 0xFFF) == 28; });
  // Slot 2 has index 1 on the card, and the volume counts from 1 there.
  ASSERT_TRUE(seen->slots.contains({kKitVolume + 1u, 1})) << ::testing::PrintToString(seen->calls);
  const auto& slot = seen->slots.at({kKitVolume + 1u, 1});
  EXPECT_EQ(slot.size(), kSlotBytesLater);
  EXPECT_TRUE(std::equal(slot.begin(), slot.end(), d.ctx.save->bytes().begin()));
  // Skips one record, that of slot index 0, to reach the one just written.
  const SlotInfo record = SlotInfo::parse(std::span(seen->directories.at(kKitVolume + 1u)).subspan(kRecordBytes));
  EXPECT_EQ(record.used, 1);
  // Recomputed from the bytes on the card, so the directory and the slot have to agree.
  EXPECT_EQ(record.checksum, slot_checksum(slot));
  EXPECT_EQ(std::string(record.name.begin(), record.name.begin() + 5), "Coryl");
}

// Making the desktop takes the save context over, so on failure the error has to carry it back or
// the player's save would be lost with it.
TEST(DesktopState, ConstructionFailuresGiveTheSaveContextBack) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::uint8_t wallpaper;
    const char* error;
  } kCases[] = {{"a missing wallpaper file", kKitVolume, 2, "not found: xwall09"},
                {"a volume without tables", 2, 0, ""}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StoreFiles store(desktop_groups());
    SaveContext ctx = desktop_save();
    ctx.save->set_u8(kWallpaperByte, c.wallpaper);
    // A mark in an unrelated byte, to recognise the returned save as the one handed in.
    ctx.save->set_u8(7, 0x5A);
    DesktopAssets files = desktop_files(desktop_archive());
    files.volume = c.volume;
    auto made = DesktopState::make(std::move(files), std::move(ctx));
    ASSERT_FALSE(made);
    // An empty text means that the failure is expected but its wording is not checked.
    if (*c.error) {
      EXPECT_EQ(made.error().error.display(), c.error);
    }
    EXPECT_EQ(made.error().ctx.save->u8_at(7), 0x5A);
    EXPECT_EQ(made.error().ctx.save->u8_at(kWallpaperByte), c.wallpaper);
  }
}

}  // namespace
}  // namespace tovel::desktop
