/*
 * Checks the table of settings, the rules each row applies to a value, and the Settings container
 * built on them. A value comes in as text, a console argument, a command-line flag or save bytes,
 * is brought into the row's kind and range, and goes out again as text, options or bytes. The ways
 * in differ in strictness: text and flags clamp a number out of range, while the console refuses
 * it. The last tests cover the disc timing, whose model is shared by the whole process, so that
 * one runs in a child.
 */
#include "tovel/game/settings.h"

#include "tovel/game/startup.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovel {
namespace {

using V = SettingValue;
using I = SettingId;

// Puts the tag into the text, so comparing two results also compares their types and a failure
// prints readably. Floats come out with six decimals, 0.85 as Float(0.850000), so smaller
// differences don't show.
std::string show(const std::optional<V>& v) {
  if (!v) return "none";
  switch (v->tag()) {
    case V::Tag::Bool: return v->as_bool() ? "Bool(on)" : "Bool(off)";
    case V::Tag::Int: return "Int(" + std::to_string(v->as_int()) + ")";
    case V::Tag::Float: return "Float(" + std::to_string(v->as_float()) + ")";
  }
  return "?";
}

TEST(SettingsTable, HoldsTheTwentyTwoRowsInIdOrder) {
  auto table = setting_table();
  std::vector<std::string_view> mirrored;
  int console = 0, hidden = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The id doubles as the row's index, so a new setting has to take the same place in the enum
    // and in the table.
    EXPECT_EQ(static_cast<std::size_t>(table[i].id), i);
    // Compares addresses: the lookup must return the table's own row and not a copy.
    EXPECT_EQ(setting_by_key(table[i].key), &table[i]);
    // A default that its own row would alter could never be read back as it stands.
    EXPECT_EQ(table[i].coerce(table[i].default_value), table[i].default_value) << table[i].key;
    if (table[i].mirror) mirrored.push_back(table[i].key);
    console += table[i].console;
    hidden += !table[i].shown;
  }
  EXPECT_EQ(mirrored.size(), 13u);
  EXPECT_EQ(console, 6);
  EXPECT_EQ(hidden, 2);
  // An unknown key gives null, and a key in the wrong case counts as unknown.
  EXPECT_EQ(setting_by_key("Render_Scale"), nullptr);
  EXPECT_EQ(setting_id_name(I::MovieText), "MovieText");
  EXPECT_EQ(setting(I::Voice).mirror->offset, 0x842C);
  EXPECT_EQ(setting(I::DiscSpeed).kind.choices.size(), 9u);
}

// Takes a value of any tag and returns one of the row's own kind. Rounding comes before the range
// check, and floats are kept to six decimals, so 0.7777777 becomes 0.777778. Not every row clamps:
// fps_cap keeps -75, and a mirrored choice such as voice keeps -1.
TEST(SettingDesc, CoercesIntoTheKindAndRange) {
  struct Case {
    I id;
    V in, out;
  } cases[] = {
      {I::ScreenX, V::integer(100), V::integer(48)},        // mirrored, still clamped to its range
      {I::ScreenY, V::number(-40.0), V::integer(-16)},
      {I::WindowWidth, V::integer(100), V::integer(320)},
      {I::HudScale, V::number(0.123456789), V::number(0.5)},
      {I::HudScale, V::number(0.7777777), V::number(0.777778)},
      {I::DiscSpeed, V::integer(5), V::number(5.0)},
      {I::FpsCap, V::number(74.6), V::integer(75)},
      {I::FpsCap, V::number(-74.5), V::integer(-75)},       // half away from zero
      {I::RenderScale, V::number(NAN), V::integer(1)},      // NaN as integer is 0, then clamped
      {I::RenderScale, V::number(1e300), V::integer(8)},
      {I::Vsync, V::number(NAN), V::boolean(true)},         // NaN counts as on
      {I::Vibration, V::integer(0), V::boolean(false)},
      {I::MainVolume, V::integer(300), V::integer(256)},    // mirrored, clamped as a volume
      {I::BgmVolume, V::integer(-8), V::integer(0)},
      {I::Voice, V::integer(-1), V::integer(-1)},           // a mirrored choice keeps what the block holds
      {I::Voice, V::boolean(true), V::integer(1)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(setting(c.id).key);
    EXPECT_EQ(show(setting(c.id).coerce(c.in)), show(c.out));
  }
  // Equality includes the tag, so the comparisons by value elsewhere also check the type.
  EXPECT_NE(V::integer(1), V::number(1.0));
}

// A step goes to the next mark on the row's grid, not by a fixed amount from the value: a volume
// of 13 goes down to 8 or up to 16, and screen_x goes from 4 to 3, the nearest multiple of 3. At
// an end the value stays. A value beyond the list comes back to its last choice, as disc speed 9
// goes to 8 even when stepped up.
TEST(SettingDesc, StepsAndCycles) {
  struct Case {
    I id;
    V in;
    bool up;
    V out;
  } steps[] = {
      {I::MainVolume, V::integer(256), true, V::integer(256)},
      {I::MainVolume, V::integer(13), false, V::integer(8)},
      {I::MainVolume, V::integer(5), false, V::integer(0)},
      {I::MainVolume, V::integer(13), true, V::integer(16)},
      {I::ScreenX, V::integer(4), false, V::integer(3)},
      {I::ScreenX, V::integer(3), false, V::integer(0)},
      {I::ScreenX, V::integer(48), true, V::integer(48)},
      {I::ScreenX, V::integer(-47), false, V::integer(-48)},
      {I::DiscSpeed, V::number(5.0), true, V::number(6.0)},
      {I::DiscSpeed, V::number(5.0), false, V::number(4.0)},
      {I::DiscSpeed, V::number(9.0), true, V::number(8.0)},
      {I::SoundOutput, V::integer(7), true, V::integer(1)},
      {I::SoundOutput, V::integer(7), false, V::integer(1)},
      {I::FpsCap, V::integer(60), false, V::integer(30)},
      {I::FpsCap, V::integer(0), false, V::integer(0)},
      {I::HudScale, V::number(0.85), true, V::number(0.9)},
      {I::HudScale, V::number(1.0), true, V::number(1.0)},
      {I::Vsync, V::boolean(false), true, V::boolean(true)},
  };
  for (auto& c : steps) {
    SCOPED_TRACE(std::string(setting(c.id).key) + " " + show(c.in) + (c.up ? " up" : " down"));
    EXPECT_EQ(show(setting(c.id).step(c.in, c.up)), show(c.out));
  }
  // Choices and switches wrap round, as town_map goes from 1 back to 0, but a plain number stops
  // at its top: render_scale stays at 8.
  struct Cycle {
    I id;
    V in, out;
  } cycles[] = {
      {I::FieldCamera, V::integer(1), V::integer(3)},
      {I::TownMap, V::integer(1), V::integer(0)},
      {I::Vsync, V::boolean(true), V::boolean(false)},
      {I::FpsCap, V::integer(75), V::integer(90)},  // off the list: a step up
      {I::RenderScale, V::integer(8), V::integer(8)},
  };
  for (auto& c : cycles) {
    SCOPED_TRACE(setting(c.id).key);
    EXPECT_EQ(show(setting(c.id).cycle(c.in)), show(c.out));
  }
}

// Blanks and quotes are stripped first, and one leading plus is allowed. Text that isn't a finite
// number gives none, while a number out of range is clamped. For mirrored rows the number must
// also fit 16 bits before any clamping, so 70000 is refused for screen_x and vibration but becomes
// 16384 for window_width.
TEST(SettingDesc, ReadsTextLeniently) {
  struct Case {
    I id;
    const char* text;
    std::optional<V> out;
  } cases[] = {
      {I::RenderScale, " \"12\" ", V::integer(8)},
      {I::RenderScale, "abc", std::nullopt},
      {I::RenderScale, "+3", V::integer(3)},
      {I::RenderScale, "+-3", std::nullopt},
      {I::RenderScale, "-", std::nullopt},
      {I::RenderScale, "\"", std::nullopt},
      {I::Vibration, "yes", V::boolean(true)},
      {I::Vibration, "2", V::boolean(true)},
      {I::Vibration, "0", V::boolean(false)},
      {I::Vibration, "70000", std::nullopt},
      {I::Fullscreen, "ON", V::boolean(true)},
      {I::ScreenX, "70000", std::nullopt},  // mirrored: 16 bits
      {I::WindowWidth, "70000", V::integer(16384)},
      {I::HudScale, "0.8", V::number(0.8)},
      {I::HudScale, "inf", std::nullopt},
      {I::HudScale, "nan", std::nullopt},
      {I::DiscSpeed, "2.5", V::number(2.5)},
      {I::DiscSpeed, "1e999", std::nullopt},
      {I::Voice, "japanese", std::nullopt},  // choice labels are not values
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(setting(c.id).key) + " " + c.text);
    EXPECT_EQ(show(setting(c.id).parse_text(c.text)), show(c.out));
  }
}

// The first text is the form kept in the settings file, the second the one for menus, the third
// the one for the console. A mirrored switch is kept as 1 or 0, an unmirrored one as true or
// false. Menus add signs, units and labels: a volume of 128 out of 256 shows as 50%. A value off
// the list, such as sound output 7, borrows a label in the menu, but the console gives the bare
// number.
TEST(SettingDesc, WritesItsThreeTexts) {
  struct Case {
    I id;
    V v;
    const char* value, *display, *console;
  } cases[] = {
      {I::Vibration, V::boolean(true), "1", "On", "on"},
      {I::Vsync, V::boolean(true), "true", "On", "on"},
      {I::FpsCap, V::integer(0), "0", "No cap", "0 (no cap)"},
      {I::FpsCap, V::integer(60), "60", "60", "60"},
      {I::FpsCap, V::integer(75), "75", "75", "75"},
      {I::DiscSpeed, V::number(0.0), "0", "Instant", "0 (instant)"},
      {I::DiscSpeed, V::number(5.0), "5", "5x DVD", "5"},
      {I::SoundOutput, V::integer(1), "1", "Stereo", "1 (stereo)"},
      {I::SoundOutput, V::integer(7), "7", "Stereo", "7"},
      {I::ScreenX, V::integer(-6), "-6", "-6", "-6"},
      {I::ScreenX, V::integer(0), "0", "0", "0"},
      {I::ScreenX, V::integer(3), "3", "+3", "3"},
      {I::HudScale, V::number(0.85), "0.85", "85%", "0.85"},
      {I::HudScale, V::number(1.0), "1", "100%", "1"},
      {I::RenderScale, V::integer(2), "2", "2x", "2"},
      {I::WindowWidth, V::integer(960), "960", "960", "960"},
      {I::MainVolume, V::integer(256), "256", "100%", "256"},
      {I::MainVolume, V::integer(128), "128", "50%", "128"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(setting(c.id).key) + " " + show(c.v));
    const SettingDesc& d = setting(c.id);
    EXPECT_EQ(d.value_text(c.v), c.value);
    EXPECT_EQ(d.display_text(c.v), c.display);
    EXPECT_EQ(d.console_text(c.v), c.console);
  }
}

TEST(SettingDesc, SlidersAcceptsAndTheConsolesStrictReading) {
  auto s = setting(I::HudScale).slider(V::number(0.85));
  ASSERT_TRUE(s);
  // From 0.5 to 1 in steps of 0.05 makes ten steps and so eleven positions; 0.85 is seven steps
  // up.
  EXPECT_EQ(s->positions, 11u);
  EXPECT_EQ(s->index, 7u);
  auto vol = setting(I::SeVolume).slider(V::integer(300));
  // 256 / 8 + 1 = 33 positions. The 300 is clamped to 256 first and so lands on the last index,
  // 32.
  EXPECT_EQ(vol->positions, 33u);
  EXPECT_EQ(vol->index, 32u);
  // A switch has no slider, so the result is empty and must be tested before use.
  EXPECT_FALSE(setting(I::Vsync).slider(V::boolean(true)));

  EXPECT_TRUE(setting(I::FpsCap).accepts(V::integer(75)));  // a unit allows values off the list
  EXPECT_FALSE(setting(I::Voice).accepts(V::integer(2)));
  EXPECT_FALSE(setting(I::HudScale).accepts(V::number(NAN)));

  // The console doesn't clamp or guess: render_scale 9 is an error here, though the settings file
  // would make it 8, and "yes" isn't taken for "on".
  struct Case {
    I id;
    const char* text;
    std::optional<V> out;  // none: the usage error
  } cases[] = {
      {I::Vsync, "on", V::boolean(true)},
      {I::Vsync, "yes", std::nullopt},
      {I::RenderScale, "9", std::nullopt},
      {I::RenderScale, "+4", V::integer(4)},
      {I::HudScale, "0.75", V::number(0.75)},
      {I::FpsCap, "144", V::integer(144)},
      {I::FpsCap, "-1", std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(setting(c.id).key) + " " + c.text);
    auto r = setting(c.id).parse_console(c.text);
    if (c.out) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(show(*r), show(c.out));
    } else {
      ASSERT_FALSE(r);
    }
  }
  // The error text is the key followed by the usage, ready to be shown as it is.
  EXPECT_EQ(setting(I::Vsync).parse_console("maybe").error(), "vsync on or off");
  EXPECT_EQ(setting(I::RenderScale).parse_console("0").error(), "render_scale N, N from 1 to 8");
}

// Each case lists the flag with the words after it and how many of those must remain. An optional
// value is taken only if it doesn't look like a flag, so "--dvd --mute" leaves --mute and uses 3.
// A required value is taken whatever it is, even when it then proves wrong, so "--fps-cap --mute"
// leaves nothing. Flag names are case-sensitive, but the words for --voice are not.
TEST(SettingFlags, ReadTheirOwnArgumentsOnly) {
  struct Case {
    std::vector<std::string> args;  // the flag first
    std::optional<I> id;            // none: not a flag, or an error when `error` is set
    std::optional<V> value;
    const char* error;
    std::size_t left;  // arguments left for the caller
  } cases[] = {
      {{"--windowed", "--mute"}, I::Fullscreen, V::boolean(false), nullptr, 1},
      {{"--dvd", "--mute"}, I::DiscSpeed, V::number(3.0), nullptr, 1},
      {{"--dvd"}, I::DiscSpeed, V::number(3.0), nullptr, 0},
      {{"--dvd", "2"}, I::DiscSpeed, V::number(2.0), nullptr, 0},
      {{"--cdrom", "0"}, std::nullopt, std::nullopt, "--cdrom wants a speed above 0, not 0", 0},
      {{"--dvd", "x"}, std::nullopt, std::nullopt, "--dvd wants a speed above 0, not x", 0},
      {{"--voice"}, std::nullopt, std::nullopt, "--voice wants en, english, jp, ja, japanese, not nothing", 0},
      {{"--voice", "JA"}, I::Voice, V::integer(0), nullptr, 0},
      {{"--voice", "French"}, std::nullopt, std::nullopt, "--voice wants en, english, jp, ja, japanese, not french", 0},
      {{"--fps-cap", "--mute"}, std::nullopt, std::nullopt, "--fps-cap wants N (0 for no cap), not --mute", 0},
      {{"--render-scale", "12", "x"}, I::RenderScale, V::integer(8), nullptr, 1},
      {{"--render-scale"}, std::nullopt, std::nullopt, "--render-scale wants N, N from 1 to 8, not nothing", 0},
      {{"--hud-scale", "0.7"}, I::HudScale, V::number(0.7), nullptr, 0},
      {{"--FULLSCREEN"}, std::nullopt, std::nullopt, nullptr, 0},
      {{"--mute", "x"}, std::nullopt, std::nullopt, nullptr, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    // Everything after the flag. parse_setting_flag shortens this span from the front by the words
    // it uses, so the size afterwards tells the caller where to go on.
    std::span<const std::string> rest(c.args.data() + 1, c.args.size() - 1);
    auto r = parse_setting_flag(c.args[0], rest);
    EXPECT_EQ(rest.size(), c.left);
    // The result has two layers: an empty optional means the word is no setting flag and the
    // caller may try it elsewhere, while a filled one holds either a change or an error text.
    if (!c.id && !c.error) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r);
    if (c.error) {
      ASSERT_FALSE(*r);
      EXPECT_EQ(r->error(), c.error);
    } else {
      ASSERT_TRUE(*r) << r->error();
      EXPECT_EQ((*r)->id, *c.id);
      EXPECT_EQ(show((*r)->value), show(c.value));
    }
  }
}

// The usage text follows the kind of row: a range for plain numbers, a remark for a special value
// such as 0, or the list of choices.
TEST(SettingTexts, DescribeValuesFlagsAndTheConsoleSettings) {
  EXPECT_EQ(setting_usage(setting(I::HudScale)), "N, N from 0.5 to 1");
  EXPECT_EQ(setting_usage(setting(I::MainVolume)), "N, N from 0 to 256");
  EXPECT_EQ(setting_usage(setting(I::DiscSpeed)), "N (0 for instant)");
  EXPECT_EQ(setting_usage(setting(I::SoundOutput)), "1, 0");
  EXPECT_EQ(setting_value_form(setting(I::Vsync)), "on|off");
  EXPECT_EQ(setting_value_form(setting(I::FpsCap)), "N");
  EXPECT_EQ(flag_usage(setting(I::DiscSpeed).flags[0]), "--dvd [SPEED]");
  EXPECT_EQ(flag_usage(setting(I::Voice).flags[0]), "--voice en|english|jp|ja|japanese");
  std::string help = settings_help();
  // Five line ends make six lines, as the last one has none. That is one line for each of the six
  // console rows in the table, so adding a console setting changes both counts.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 5);
  EXPECT_TRUE(help.starts_with("fullscreen [on|off]  Fill the screen, no border."));
  EXPECT_NE(help.find("Game Mode. (--fullscreen, --windowed)\n"), std::string::npos);
  EXPECT_TRUE(help.ends_with("Off shows it sharp. (--deflicker)"));
}

TEST(Settings, DefaultsOverlayPagesAndDisplayOptions) {
  // Fullscreen's default depends on these two variables, so they are cleared first; otherwise the
  // result would vary with the machine running the test.
  unsetenv("GAMESCOPE_WAYLAND_DISPLAY");
  unsetenv("SteamGamepadUI");
  Settings s;
  for (const SettingDesc& d : setting_table()) EXPECT_EQ(s.get(d.id), d.default_value) << d.key;
  setenv("SteamGamepadUI", "1", 1);
  // The same object as above now answers differently: the default is worked out on each get() and
  // isn't kept in the object.
  EXPECT_EQ(s.get(I::Fullscreen), V::boolean(true));
  s.set(I::Fullscreen, V::boolean(false));
  EXPECT_EQ(s.get(I::Fullscreen), V::boolean(false));  // a stored off beats the Deck
  unsetenv("SteamGamepadUI");
  // This variable counts by being set at all, even to nothing, whereas SteamGamepadUI counts with
  // "1" but not with "yes".
  setenv("GAMESCOPE_WAYLAND_DISPLAY", "", 1);
  EXPECT_TRUE(steam_deck_game_mode());
  unsetenv("GAMESCOPE_WAYLAND_DISPLAY");
  setenv("SteamGamepadUI", "yes", 1);
  EXPECT_FALSE(steam_deck_game_mode());
  unsetenv("SteamGamepadUI");

  s.set(I::RenderScale, V::integer(40));
  EXPECT_EQ(s.get(I::RenderScale), V::integer(8));
  Settings flags;
  flags.set(I::RenderScale, V::integer(2));
  flags.set(I::Vsync, V::boolean(false));
  // Values stored in the second argument win, and gaps fall through to the first: the scale of 2
  // replaces the clamped 8, and fullscreen stays off as set in s.
  Settings run = Settings::overlay(s, flags);
  EXPECT_EQ(run.get(I::RenderScale), V::integer(2));
  EXPECT_EQ(run.get(I::Fullscreen), V::boolean(false));

  DisplayOptions o = run.display_options();
  EXPECT_EQ(o.window_width, 960u);
  EXPECT_EQ(o.window_height, 720u);
  EXPECT_EQ(o.render_scale, 2u);
  EXPECT_EQ(o.fps_cap, 0u);
  EXPECT_FLOAT_EQ(o.hud_scale, 1.0f);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(o.vsync);
  EXPECT_FALSE(o.deflicker);

  auto ids = run.reset_page(SettingPage::Display);
  // The list holds every setting of the page, not just the three that were stored, so a caller can
  // remove all of their keys from the file.
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_FALSE(run.stored(I::RenderScale));
  // disc_speed() answers only for a stored speed and doesn't fall back to the default as get()
  // does.
  EXPECT_FALSE(run.disc_speed());
  run.set(I::DiscSpeed, V::number(2.0));
  EXPECT_EQ(run.disc_speed(), 2.0);
}

TEST(Settings, StartUpReadersAndTheBuildLine) {
  using I = SettingId;
  using V = SettingValue;
  // The disc speed's kind keeps what the start-up is handed; the readers see the stored value.
  struct SpeedCase {
    std::optional<V> stored;
    DiscSpeedSetting want;
  } kSpeeds[] = {
      {std::nullopt, {false, 0.0}},
      {V::number(0.5), {true, 0.5}},
      {V::number(0.0), {false, 0.0}},
  };
  for (const SpeedCase& c : kSpeeds) {
    Settings s;
    // Left unset when the case has no value, because a missing speed is a case of its own and
    // differs from a stored 0.
    if (c.stored) s.set(I::DiscSpeed, *c.stored);
    // The -99 only labels the case without a stored speed in the trace.
    SCOPED_TRACE(c.stored ? c.stored->as_float() : -99.0);
    EXPECT_EQ(disc_speed_setting(s), c.want);
  }
  // A negative speed gets through the coercion only when the setting's range allows it;
  // whatever is stored, a value not above 0 leaves the disc timing alone.
  Settings negative;
  negative.set(I::DiscSpeed, V::number(-1.0));
  EXPECT_FALSE(disc_speed_setting(negative).positive);
  EXPECT_FALSE(negative.disc_speed());

  Settings volume;
  EXPECT_EQ(main_volume_setting(volume), 256);
  // Rounds half away from zero, so 127.5 becomes 128.
  volume.set(I::MainVolume, V::number(127.5));
  EXPECT_EQ(main_volume_setting(volume), 128);
  volume.set(I::MainVolume, V::integer(40));
  EXPECT_EQ(main_volume_setting(volume), 40);

  const std::string line = version_text();
  ASSERT_TRUE(line.starts_with("tovel-game build ")) << line;
  // The revision takes seven characters. "unknown" is also seven long, so the check holds for a
  // build without a revision too.
  EXPECT_EQ(line.size(), std::string("tovel-game build ").size() + 7) << line;
  EXPECT_EQ(short_revision("0123456789abcdef"), "0123456");
  EXPECT_EQ(short_revision("abc"), "abc");
  EXPECT_EQ(short_revision("unknown"), "unknown");
  EXPECT_EQ(short_revision(""), "unknown");
}

TEST(Settings, MirrorsTheSaveBlocksOptionBytes) {
  // Large enough to hold every option offset used here, the highest being 0x8430.
  std::vector<std::uint8_t> save(36228, 0);
  // Words are stored low byte first: FA FF is 0xFFFA, which is -6 as a signed number, and 00 01
  // below is 256.
  save[0x841A] = 0xFA, save[0x841B] = 0xFF;  // screen_x -6
  save[0x841E] = 0x00, save[0x841F] = 0x01;  // main volume 256
  save[0x8428] = 5;                          // vibration: any non-zero is on
  save[0x842C] = 0xFF;                       // voice -1 kept as it is
  Settings s = Settings::from_save(save);
  EXPECT_EQ(s.get(I::ScreenX), V::integer(-6));
  EXPECT_EQ(s.get(I::MainVolume), V::integer(256));
  EXPECT_EQ(s.get(I::Vibration), V::boolean(true));
  EXPECT_EQ(s.get(I::Voice), V::integer(-1));
  // A zero in the block is a value like any other and is read as 0, not as a sign that the setting
  // is unset.
  EXPECT_EQ(s.get(I::SoundOutput), V::integer(0));
  // Fullscreen has no place in the save block, so reading one leaves it unset.
  EXPECT_FALSE(s.stored(I::Fullscreen));

  // Filled with AA rather than zero, so that a byte written by mistake stands out, even one
  // written as 0.
  std::vector<std::uint8_t> out(36228, 0xAA);
  Settings only;
  only.set(I::ScreenY, V::integer(-2));
  only.set(I::MovieText, V::boolean(false));
  only.apply_to_save(out);
  // -2 is 0xFFFE, so the low byte FE comes first.
  EXPECT_EQ(out[0x841C], 0xFE);
  EXPECT_EQ(out[0x841D], 0xFF);
  EXPECT_EQ(out[0x8430], 0);
  EXPECT_EQ(out[0x8428], 0xAA);  // unset slots leave the block alone
  EXPECT_EQ(Settings::from_save(out).get(I::ScreenY), V::integer(-2));
}

TEST(DiscModel, CountsSeeksAndBytesOfOneLoad) {
  DiscModel m{1385000.0, 0.12};
  // Pairs of offset and length. The first read needs a seek and so does the jump back to 0, but
  // the third starts at 100, just where the second ended, and needs none.
  std::pair<std::uint64_t, std::uint64_t> reads[] = {{1000, 10}, {0, 100}, {100, 50}};
  // 2 seeks and 160 bytes.
  double expected = std::ceil((160.0 / 1385000.0 + 2 * 0.12) * 59.94);
  EXPECT_EQ(load_frames(m, reads), static_cast<std::uint32_t>(expected));
  EXPECT_EQ(load_frames(m, {}), 0u);
}


// The model is process-wide, so this runs in a child of its own.
TEST(DiscModel, AReadBeforeTheSetFindsNoneAndLeavesTheSetPossible) {
  // The child's exit code carries the verdict, as its memory is lost to the parent. The first set
  // fixes the model at 2 x 1385000 bytes per second, and the second, with 4, must change nothing.
  // Asking for the model before any set must return none without blocking the later set.
  EXPECT_EXIT(
      {
        const bool none_before = !disc_model();
        set_disc_model(2.0);
        const auto first = disc_model();
        set_disc_model(4.0);  // once for the process
        const auto second = disc_model();
        const bool ok = none_before && first && first->bytes_per_second == 2.0 * 1385000.0 && second &&
                        second->bytes_per_second == first->bytes_per_second && second->seek_seconds == 0.12;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tovel
