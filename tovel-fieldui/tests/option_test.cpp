/*
 * Runs the option pages one frame at a time with chosen buttons, then checks the saved bytes,
 * events, sounds and message lines each frame leaves behind. OptionRig fills the texts with
 * recognisable strings and sends each step to the update function of the current page. Events are
 * those of the latest step, so a test reads them before stepping again. Leaving a page shows as a
 * request for the parent list. The drawing tests skip the updates: they clear the sprite layers
 * and call a draw function directly, so only its own records are left to compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "menu_rig.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/fieldui/menus/option.h"

namespace tovel::fieldui {
namespace option_test {

using testing::MenuRig;
using testing::text_bytes;

constexpr std::uint32_t kOk = 0x20, kBack = 0x40;
constexpr std::uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
// The rig makes this menu the parent of the page under test, and left() looks for it as the
// requested menu.
constexpr MenuId kOptionList = 12;

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Entry e of an info table says "<name><e>.<line>".
ChoiceInfo info(std::string_view name) {
  ChoiceInfo out;
  for (int e = 0; e < 2; ++e)
    for (int l = 0; l < 2; ++l) out[e][l] = text_bytes(std::string(name) + std::to_string(e) + "." + std::to_string(l));
  return out;
}

// One option page with its texts, parent list and button words set up. The volume defaults to 1,
// so a test of what is particular to volume 0 has to pass it. Save values are set after
// construction and before the first step, which is when the pages take their starting cursor from
// them.
struct OptionRig {
  MenuRig rig;
  explicit OptionRig(MenuId id, std::int32_t volume = 1) : rig(id) {
    OptionTexts& t = rig.state->personal.option;
    t.vibration_lines = info("vib"), t.drain_movie_lines = info("drain");
    t.voice_lines = info("voice"), t.window_lines = info("win");
    for (int e = 0; e < 4; ++e) t.ctrl_help[e] = {text_bytes("ctrl" + std::to_string(e)), text_bytes("more")};
    t.reset_line = text_bytes("reset?"), t.reset_lines = {text_bytes("sure?"), text_bytes("really")};
    rig.state->personal.volume = volume;
    rig.list().parent = kOptionList;
    rig.list().rows_shown = 2;  // the shape the menu table gives the reset page's answers
    // The confirm and cancel buttons come from the save, so both words must be set before a page
    // can answer kOk or kBack.
    save().set_u16(33806, std::uint16_t(kOk));
    save().set_u16(33808, std::uint16_t(kBack));
  }
  SaveData& save() { return rig.save(); }
  MenuController& c() { return rig.ctrl(); }
  // Runs one frame of the page that is current. An empty result means the frame is finished; the
  // controller page can instead return a MenuStep, which the test must hand to controller_resume
  // to carry on.
  std::optional<MenuStep> step(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    switch (c().current) {
      case 13: return rig.step(controller_update, pressed, repeat);
      case 15: return rig.step(screen_position_update, pressed, repeat);
      case 16: return rig.step(sound_update, pressed, repeat);
      case 17: return rig.step(reset_update, pressed, repeat);
      // Menus 14, 18, 19 and 20 share this update, which tells them apart by the current menu.
      default: return rig.step(switch_option_update, pressed, repeat);
    }
  }
  // An unset line reads as an empty string, so a comparison with "" accepts both an unset line and
  // an empty one.
  std::string box_line(std::size_t n) {
    const auto& line = c().box.lines[n];
    return line ? std::string(line->begin(), line->end()) : std::string();
  }
  bool left() const { return rig.state->ctrl.requested == kOptionList; }
};

// The result has a fixed shape of two entries by two lines. "extra" and "third" are dropped from
// the full table, and the places the short table does not reach stay empty instead of being read
// past its end.
TEST(OptionTexts, ChoiceLinesTakeTwoLinesOfTwoEntriesAndLeaveWhatIsMissingEmpty) {
  const std::vector<std::vector<std::string_view>> full = {{"on", "on 2", "extra"}, {"off", "off 2"}, {"third"}};
  const ChoiceInfo a = choice_info_lines(full);
  EXPECT_EQ(str(a[0][0]), "on");
  EXPECT_EQ(str(a[0][1]), "on 2");
  EXPECT_EQ(str(a[1][1]), "off 2");
  const std::vector<std::vector<std::string_view>> short_table = {{"only"}};
  const ChoiceInfo b = choice_info_lines(short_table);
  EXPECT_EQ(str(b[0][0]), "only");
  EXPECT_TRUE(b[0][1].empty() && b[1][0].empty() && b[1][1].empty());
}

TEST(OptionTexts, TheTextsAreBuiltFromTheDesktopMenuAndFieldUiGroups) {
  DtMenu d;
  d.ctrl = {"Type A", "Type B"};
  d.on_off = {"On", "Off"};
  d.help = {{"h0", "h0b"}, {"h1"}};  // two entries short
  d.reset_info = "Reset?";
  d.reset_info2 = {"Sure?"};
  d.screen_x = "X";
  d.vibration_info = {{"shake", "shake 2"}, {"still"}};
  FieldUi f;
  f.control_file = "pad.qrs", f.control_tex = "pad";
  const OptionTexts t = build_option_texts(d, f);
  // Names are packed into 16-byte cells: two names make 32 bytes, and the second starts at byte
  // 16.
  EXPECT_EQ(t.ctrl_names.size(), 32u);
  EXPECT_EQ(str(t.ctrl_names).substr(16, 6), "Type B");
  EXPECT_EQ(str(t.on_off_names).substr(0, 2), "On");
  EXPECT_EQ(str(t.ctrl_help[0][1]), "h0b");
  EXPECT_TRUE(t.ctrl_help[1][1].empty() && t.ctrl_help[3][0].empty());
  EXPECT_EQ(str(t.reset_line), "Reset?");
  EXPECT_EQ(str(t.reset_lines[0]), "Sure?");
  EXPECT_TRUE(t.reset_lines[1].empty());
  EXPECT_EQ(str(t.vibration_lines[1][0]), "still");
  EXPECT_EQ(str(t.screen_x_label), "X");
  EXPECT_EQ((std::array{t.control_file, t.control_tex}), (std::array<std::string, 2>{"pad.qrs", "pad"}));
}

// Row 0 is on and row 1 is off, so a stored 0 starts the cursor on row 1. Moving the cursor alone
// does not save; the confirm writes the byte, pushes event 67 with the new value and changes the
// message.
TEST(SwitchOption, VibrationOnRumblesOnceAndOffPushesZero) {
  OptionRig o(14);
  o.save().set_u8(33832, 0);
  o.step();
  EXPECT_EQ(o.rig.list().cursor_row, 1);
  EXPECT_EQ(o.box_line(0), "vib1.0");
  o.step(0, kUp);
  o.step(kOk);
  EXPECT_EQ(o.save().u8_at(33832), 1);
  ASSERT_NE(o.rig.first_of(67), nullptr);
  EXPECT_EQ(o.rig.first_of(67)->a, 1);
  EXPECT_EQ(o.box_line(0), "vib0.0");
  // The page stays open on a confirm and replaces the message.
  EXPECT_FALSE(o.left());
  o.step(0, kDown);
  o.step(kOk);
  EXPECT_EQ(o.save().u8_at(33832), 0);
  EXPECT_EQ(o.rig.first_of(67)->a, 0);
  EXPECT_EQ(o.box_line(0), "vib1.0");
  EXPECT_FALSE(o.left());
  o.step(kBack);
  EXPECT_TRUE(o.left());
  EXPECT_EQ(o.rig.sounds(), (std::vector<std::int32_t>{19}));
}

TEST(SwitchOption, EachPageEditsItsByteAndOnlyTheFirstVolumesDrainPageShowsTwoLines) {
  struct Case {
    const char* name;
    MenuId page;
    std::int32_t volume;
    std::size_t at;
    std::uint8_t stored;
    std::int16_t cursor;  // where the page starts
    const char* first;
    // The stored byte picks the starting row by a rule that differs between pages: 7 counts as on
    // for page 20, while on page 19 only the 1 among these cases starts on row 0. The second
    // message line appears just for page 18 with volume 0; pages 19 and 20 show one line even
    // there.
    const char* second;
  } kCases[] = {
      {"the drain movie on the first volume", 18, 0, 33831, 1, 0, "drain0.0", "drain0.1"},
      {"the drain movie on a later volume", 18, 1, 33831, 1, 0, "drain0.0", ""},
      {"a non-zero byte is on", 20, 0, 33840, 7, 0, "win0.0", ""},
      {"a voice byte of 1 is the first choice", 19, 0, 33836, 1, 0, "voice0.0", ""},
      {"a voice byte of 2 starts on the second", 19, 0, 33836, 2, 1, "voice1.0", ""},
      {"vibration off", 14, 0, 33832, 0, 1, "vib1.0", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OptionRig o(c.page, c.volume);
    o.save().set_u8(c.at, c.stored);
    o.step();
    EXPECT_EQ(o.rig.list().cursor_row, c.cursor);
    EXPECT_EQ(o.box_line(0), c.first);
    EXPECT_EQ(o.box_line(1), c.second);
    // Opening a page must not push the vibration event, since nothing has been confirmed yet.
    EXPECT_EQ(o.rig.count_kind(67), 0u);
  }
}

// The cursor and the highlight follow different rules. A byte of 2 starts the cursor on the second
// row, but the highlight needs an exact 1 for the first row or 0 for the second, so neither is
// marked.
TEST(SwitchOption, AVoiceByteOf2HighlightsNeitherRow) {
  struct Case {
    std::uint8_t byte;
    std::array<bool, 2> chosen;
  } kCases[] = {{1, {true, false}}, {0, {false, true}}, {2, {false, false}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.byte));
    OptionRig o(19);
    o.save().set_u8(33836, c.byte);
    o.step();
    // Every colour entry apart: entry n is (n, n, n).
    static const auto kColours = [] {
      std::array<Rgba, 32> t{};
      for (std::size_t n = 0; n < t.size(); ++n) t[n] = {std::uint8_t(n), std::uint8_t(n), std::uint8_t(n), 128};
      return t;
    }();
    o.rig.state->font.colours = kColours;
    SprList& rows = o.c().layers.plain[5];
    // The update has already run, so its records are cleared to leave just the two rows drawn
    // below.
    rows.records.clear();
    switch_option_draw(*o.rig.state, o.rig.frame);
    std::vector<bool> chosen;
    // Colour entry 6 marks the chosen row; the numbered palette makes the entry readable from the
    // red value.
    for (const SprRecord& r : rows.records) chosen.push_back(r.colour[0] == 6);
    EXPECT_EQ(chosen, (std::vector<bool>{c.chosen[0], c.chosen[1]}));
  }
}

TEST(ScreenPosition, TheOffsetsStepByThreeAcrossAndOneUpAndStopAtTheEnds) {
  OptionRig o(15);
  o.save().set_u16(33818, 45);
  // The offsets are signed words, so a negative one goes in as its 16-bit pattern and comes back
  // through i16_at.
  o.save().set_u16(33820, std::uint16_t(-16));
  o.step();
  // 45 + 3 = 48 reaches the right end, so the second press leaves 48 in place but still pushes
  // event 65. Up lowers the other offset, which already stands at its end of -16, and down raises
  // it by one.
  o.step(0, kRight);
  EXPECT_EQ(o.save().i16_at(33818), 48);
  const FieldUiEvent* moved = o.rig.first_of(65);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ((std::array{moved->a, moved->b}), (std::array{48, -16}));
  o.step(0, kRight);
  EXPECT_EQ(o.save().i16_at(33818), 48);
  EXPECT_EQ(o.rig.count_kind(65), 1u);  // every frame, moved or not
  o.step(0, kUp);
  EXPECT_EQ(o.save().i16_at(33820), -16);
  o.step(0, kDown);
  EXPECT_EQ(o.save().i16_at(33820), -15);
  // Shown: the offset across over three, and the offset up and down.
  EXPECT_EQ(o.rig.list().value_x / 3 - 16, 16);
  o.step(kBack);
  EXPECT_TRUE(o.left());
}

// Offsets are not rounded to multiples of three: -46 goes to -43 and back to -46, and the next
// step to -49 is held at -48. From there on the offset is on the steps again.
TEST(ScreenPosition, AnOffsetOffTheStepsKeepsItsRemainderUntilAnEnd) {
  OptionRig o(15);
  o.save().set_u16(33818, std::uint16_t(-46));
  o.step();
  o.step(0, kRight);
  EXPECT_EQ(o.save().i16_at(33818), -43);
  o.step(0, kLeft);
  o.step(0, kLeft);
  EXPECT_EQ(o.save().i16_at(33818), -48);
}

TEST(SoundOption, LeftAtZeroIsSilentAndTheOutputToggles) {
  OptionRig o(16);
  o.save().set_u16(33822, 0);
  o.save().set_u16(33824, 64);
  o.save().set_u16(33826, 128);
  o.save().set_u16(33828, 0);
  o.step();
  // A saved volume is eight times its slider value, so 64 and 128 become 8 and 16. The rows do not
  // follow the save's order: row 1 uses word 33826 and row 2 uses 33824, while the output word is
  // taken as it is.
  EXPECT_EQ(o.c().option_words.values, (std::array<std::int32_t, 4>{0, 16, 8, 0}));
  o.step(0, kLeft);
  EXPECT_TRUE(o.rig.sounds().empty());
  EXPECT_EQ(o.rig.count_kind(66), 0u);
  // Row 1 is the music: its word is 33826, and the event's second word.
  o.step(0, kDown);
  o.step(0, kRight);
  const FieldUiEvent* v = o.rig.first_of(66);
  ASSERT_NE(v, nullptr);
  // Music goes from 16 to 17 steps, and 17 * 8 = 136 is both saved and sent. The event carries all
  // four settings, not just the one that changed.
  EXPECT_EQ((std::array{v->a, v->b, v->c, v->d}), (std::array{0, 136, 64, 0}));
  EXPECT_EQ(o.save().i16_at(33826), 136);
  // Row 3, the output: right to 1 and no further, left back to 0.
  o.step(0, kDown);
  o.step(0, kDown);
  o.step(0, kRight);
  EXPECT_EQ(o.save().i16_at(33828), 1);
  // The output stops at its ends instead of wrapping, and a press that changes nothing pushes no
  // event.
  o.step(0, kRight);
  EXPECT_EQ(o.rig.count_kind(66), 0u);
  o.step(0, kLeft);
  EXPECT_EQ(o.save().i16_at(33828), 0);
  EXPECT_EQ(o.rig.first_of(66)->d, 0);
}

// 300 / 8 gives 37 steps, past the limit of 32. Pressing right brings the slider value down to 32
// but leaves the saved 300 alone; the next left makes it 31 and saves 31 * 8 = 248.
TEST(SoundOption, AVolumeStoredPastItsLimitIsPulledBackWithoutAWrite) {
  OptionRig o(16);
  o.save().set_u16(33822, 300);
  o.step();
  o.step(0, kRight);
  EXPECT_EQ(o.c().option_words.values[0], 32);
  EXPECT_TRUE(o.rig.sounds().empty());
  EXPECT_EQ(o.save().i16_at(33822), 300);
  o.step(0, kLeft);
  EXPECT_EQ(o.save().i16_at(33822), 248);
}

TEST(ResetOption, TwoYesesChangeTheModeAndANoOrCancelChangesNothing) {
  {
    OptionRig o(17);
    o.step();
    // The cursor starts on no, so a confirm without moving first cannot reset anything.
    EXPECT_EQ(o.rig.list().cursor_row, 1);
    EXPECT_EQ(o.box_line(0), "reset?");
    o.step(0, kUp);
    o.step(kOk);
    EXPECT_EQ(o.c().step, 2);
    // The second question waits for the first window to close. The test sets the state by hand to
    // stand for the end of the fade.
    o.c().window_state = 0;  // the window has faded out
    o.step();
    EXPECT_EQ(o.box_line(0), "sure?");
    EXPECT_EQ(o.box_line(1), "really");
    // The second question puts the cursor back on no, so the first yes does not carry over and up
    // must be pressed again.
    EXPECT_EQ(o.rig.list().cursor_row, 1);
    o.step(0, kUp);
    o.step(kOk);
    const FieldUiEvent* mode = o.rig.first_of(60);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ((std::array{mode->a, mode->b}), (std::array{1, 7}));
    EXPECT_EQ(o.c().step, 4);
    // After the second yes the page sits in step 4 and ignores the buttons, so the mode change is
    // pushed once.
    o.step(kOk);
    EXPECT_TRUE(o.rig.state->events.empty());
  }
  // Each case ends in one press, at the first or the second question. The cursor is still on row 1
  // there, so kOk answers no, and both answers must request the parent list without pushing event
  // 60.
  struct Case {
    const char* name;
    bool first_yes;
    std::uint32_t last;
  } kCases[] = {{"no at once", false, kOk}, {"cancel at once", false, kBack}, {"no the second time", true, kOk},
                {"cancel the second time", true, kBack}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OptionRig o(17);
    o.step();
    if (c.first_yes) {
      o.step(0, kUp);
      o.step(kOk);
      o.c().window_state = 0;
      o.step();
    }
    o.step(c.last);
    EXPECT_TRUE(o.left());
    EXPECT_EQ(o.rig.count_kind(60), 0u);
  }
}

// Follows the page through its frames: the help line appears only after the returned step is
// resumed, a confirm saves the type and swaps the help, and cancel moves to step 3 instead of
// leaving at once.
TEST(ControllerOption, ConfirmAppliesTheTypeAndLeavingWaitsForTheFadeAndTwoFrames) {
  OptionRig o(13);
  o.save().set_u8(33833, 2);
  o.rig.list().rows_shown = 4;
  o.step();
  EXPECT_EQ(o.rig.list().cursor_row, 2);
  std::optional<MenuStep> s = o.step();
  ASSERT_TRUE(s);
  // An empty result here means the page has finished opening and takes buttons again from the next
  // step.
  s = controller_resume(*o.rig.state, o.rig.next(), *s);
  EXPECT_FALSE(s);
  EXPECT_EQ(o.box_line(0), "ctrl2");
  o.step(0, kDown);
  o.step(kOk);
  EXPECT_EQ(o.save().u8_at(33833), 3);
  ASSERT_NE(o.rig.first_of(68), nullptr);
  EXPECT_EQ(o.rig.first_of(68)->a, 3);
  EXPECT_EQ(o.box_line(0), "ctrl3");
  o.step(kBack);
  EXPECT_EQ(o.c().step, 3);
  EXPECT_FALSE(o.step());  // the window is still fading out
  o.c().window_state = 0;
  s = o.step();
  ASSERT_TRUE(s);
  EXPECT_FALSE(o.left());
  // The first resume returns another step and the second requests the parent list. Leaving
  // therefore takes two more frames after the window has gone, and left() must stay false until
  // the last.
  s = controller_resume(*o.rig.state, o.rig.next(), *s);
  ASSERT_TRUE(s);
  EXPECT_FALSE(o.left());
  EXPECT_FALSE(controller_resume(*o.rig.state, o.rig.next(), *s));
  EXPECT_TRUE(o.left());
}

TEST(ControllerOption, AStoredTypePastTheFourShowsTheNearestHelp) {
  OptionRig o(13);
  o.save().set_u8(33833, 9);
  o.step();
  const std::optional<MenuStep> s = o.step();
  ASSERT_TRUE(s);
  controller_resume(*o.rig.state, o.rig.next(), *s);
  // The cursor keeps the stored 9 while the help index is held to the last of the four entries, so
  // the lookup stays inside the table.
  EXPECT_EQ(o.rig.list().cursor_row, 9);
  EXPECT_EQ(o.box_line(0), "ctrl3");
}

TEST(ControllerOption, TheCameraLabelsFollowTheStoredType) {
  struct Case {
    std::uint8_t type;
    std::int32_t volume;
    // The first number is the sprite cell, which picks the label. Type 9 matches none of the four
    // layouts and draws only the label at (211, 92), which the other cases also have.
    std::vector<std::array<float, 3>> rows;  // (row, x, y) of the camera label pen
  } kCases[] = {
      {0, 0, {{0, 383, 316}, {1, 383, 336}, {2, 211, 72}, {2, 369, 72}, {4, 355, 92}, {3, 211, 92}}},
      {1, 1, {{0, 383, 316}, {1, 383, 336}, {2, 211, 72}, {2, 375, 72}, {4, 355, 92}, {3, 211, 92}}},
      {3, 1, {{2, 383, 326}, {4, 211, 72}, {0, 355, 72}, {1, 355, 92}, {3, 211, 92}}},
      {9, 1, {{3, 211, 92}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(int(k.type));
    OptionRig o(13, k.volume);
    o.save().set_u8(33833, k.type);
    o.rig.list().rows_shown = 4;
    o.rig.next();
    // Records already in the layers would be counted with the page's own, so they are cleared
    // between starting the frame and drawing.
    for (SprList& l : o.c().layers.plain) l.records.clear();
    controller_draw(*o.rig.state, o.rig.frame);
    std::vector<std::array<float, 3>> rows;
    for (const SprRecord& r : o.c().layers.plain[8].records) rows.push_back({float(r.cell), r.x, r.y});
    EXPECT_EQ(rows, k.rows);
    EXPECT_EQ(o.c().layers.plain[6].records.size(), 6u);  // the face buttons, start and select
  }
}

// The left pair is mirrored across in all four types. Types 1 and 3 also turn the marks over,
// which swaps the order of cells 14 and 32 and moves them up by four: type 0 has 14 at y 60 and 32
// at 76, type 1 has 32 at 56 and 14 at 72.
TEST(ControllerOption, TheTurnMarksMirrorTheLeftPairAndTurnOverForTypes1And3) {
  struct Mark {
    std::uint8_t cell;
    float x, y;
    bool mirror_x, mirror_y;
    bool operator==(const Mark&) const = default;
  };
  struct Case {
    std::uint8_t type;
    std::vector<Mark> marks;  // none past type 3
  } kCases[] = {
      {0,
       {{14, 165, 60, true, false}, {32, 165, 76, true, false}, {14, 355, 60, false, false},
        {32, 355, 76, false, false}}},
      {1,
       {{32, 165, 56, true, true}, {14, 165, 72, true, true}, {32, 355, 56, false, true},
        {14, 355, 72, false, true}}},
      {2,
       {{14, 345, 290, true, false}, {32, 345, 306, true, false}, {14, 375, 290, false, false},
        {32, 375, 306, false, false}}},
      {3,
       {{32, 345, 286, true, true}, {14, 345, 302, true, true}, {32, 375, 286, false, true},
        {14, 375, 302, false, true}}},
      {4, {}},
      {255, {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(int(k.type));
    OptionRig o(13);
    o.save().set_u8(33833, k.type);
    o.rig.list().rows_shown = 4;
    o.rig.next();
    for (SprList& l : o.c().layers.plain) l.records.clear();
    controller_draw(*o.rig.state, o.rig.frame);
    // The marks are the window pen's 14 x 16 cells; nothing else it draws is mirrored, and
    // they come last.
    const SprList& window = o.c().layers.plain[0];
    std::vector<Mark> marks;
    std::size_t first = window.records.size();
    for (std::size_t i = 0; i < window.records.size(); ++i) {
      const SprRecord& r = window.records[i];
      // The window pen may use the same cell numbers for other pieces, so size and column are
      // checked as well.
      if ((r.cell != 14 && r.cell != 32) || r.cell_w != 14 || r.cell_h != 16) continue;
      if (r.x != 165 && r.x != 345 && r.x != 355 && r.x != 375) continue;
      first = std::min(first, i);
      marks.push_back({r.cell, r.x, r.y, r.mirror_x, r.mirror_y});
      EXPECT_EQ(r.width, 14);
      EXPECT_EQ(r.height, 16);
      EXPECT_EQ(r.page, 18);
      // The marks take the window's level, so they fade together with it.
      EXPECT_EQ(r.alpha, o.c().levels.window);
    }
    EXPECT_EQ(marks, k.marks);
    // Equal counts show that nothing follows or interrupts the marks. With no marks, first stays
    // at the list's size and both sides are 0.
    EXPECT_EQ(window.records.size() - first, k.marks.size());
    for (std::size_t i = 0; i < first; ++i) {
      EXPECT_FALSE(window.records[i].mirror_x);
      EXPECT_FALSE(window.records[i].mirror_y);
    }
    // Both flags are down again for whatever draws next.
    EXPECT_FALSE(window.pen.mirror_x);
    EXPECT_FALSE(window.pen.mirror_y);
  }
}

}  // namespace option_test
}  // namespace tovel::fieldui
