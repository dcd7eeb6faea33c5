// The settings table itself: every row's key, texts, flags, kind, default and save-block
// mirror.
#include "tovel/game/settings.h"

namespace tovel {

namespace {

using V = SettingValue;
using K = SettingKind::Tag;
using F = SettingFlag::Tag;
using W = Mirror::Width;

// Defines the settings as one compile-time table and finds its rows by id or by key. The small
// builders at the top make each row's kind and mirror, and the arrays after them hold the choices,
// flag words and flags that rows refer to. Command-line parsing, the settings file and the
// save-block mirroring loop over these rows or look them up, so a row's data decides how its
// setting behaves in all three. Lookup by id is plain indexing, which the compile-time order check
// keeps right.
constexpr SettingKind toggle() { return SettingKind{.tag = K::Toggle}; }
// Fills only the integer bounds and step; the floating-point ones belong to float_range. The tag
// tells readers which set to use.
constexpr SettingKind int_range(std::int32_t min, std::int32_t max, std::int32_t step, NumberFormat f) {
  return SettingKind{.tag = K::IntRange, .format = f, .imin = min, .imax = max, .istep = step};
}
constexpr SettingKind float_range(double min, double max, double step, NumberFormat f) {
  return SettingKind{.tag = K::FloatRange, .format = f, .fmin = min, .fmax = max, .fstep = step};
}
// The kind refers to the list without copying it, so the list has to be a constant that lives as
// long as the table. Giving a unit also changes setting_usage: it then describes a number and
// quotes the first choice in place of listing them all.
constexpr SettingKind choice(std::span<const Choice> list, std::optional<std::string_view> unit = std::nullopt) {
  return SettingKind{.tag = K::Choice, .unit = unit, .choices = list};
}
// Carries no bounds of its own; setting_usage states the range 0 to 256 for this tag.
constexpr SettingKind volume_level() { return SettingKind{.tag = K::VolumeLevel}; }

// "No cap" has to stay first, because setting_usage quotes the front entry as its example.
constexpr Choice kFpsCaps[] = {{V::integer(0), "No cap"}, {V::integer(30), "30"},   {V::integer(60), "60"},
                               {V::integer(90), "90"},    {V::integer(120), "120"}, {V::integer(144), "144"},
                               {V::integer(165), "165"},  {V::integer(240), "240"}};
// The stored values are the numbers, not the positions: Stereo is listed first but is 1.
constexpr Choice kSoundOutputs[] = {{V::integer(1), "Stereo"}, {V::integer(0), "Mono"}};
constexpr Choice kVoices[] = {{V::integer(1), "English"}, {V::integer(0), "Japanese"}};
constexpr Choice kControllerTypes[] = {
    {V::integer(0), "A-1"}, {V::integer(1), "A-2"}, {V::integer(2), "B-1"}, {V::integer(3), "B-2"}};
// The two values are 3 and 1, so a position in this list cannot stand for the value.
constexpr Choice kFieldCameras[] = {{V::integer(3), "Follow"}, {V::integer(1), "Eye view"}};
// Here 0 is the shown state, the reverse of an ordinary on/off setting, which is why it is a
// choice and not a toggle.
constexpr Choice kMapModes[] = {{V::integer(0), "Shown"}, {V::integer(1), "Hidden"}};
// Held as floating-point numbers because of the half steps 1.5 and 2.5. Instant comes first for
// the same reason as the frame cap's first entry, and its 0 is what disc_speed reports as no speed
// at all.
constexpr Choice kDiscSpeeds[] = {{V::number(0.0), "Instant"},  {V::number(1.0), "1x DVD"},
                                  {V::number(1.5), "1.5x DVD"}, {V::number(2.0), "2x DVD"},
                                  {V::number(2.5), "2.5x DVD"}, {V::number(3.0), "3x DVD"},
                                  {V::number(4.0), "4x DVD"},   {V::number(6.0), "6x DVD"},
                                  {V::number(8.0), "8x DVD"}};

// Several words may share a value: "jp", "ja" and "japanese" all give 0. They are in lower case
// because parse_setting_flag lowers the typed word before comparing, and setting_usage lists them
// in this order. The numbers have to agree with kVoices.
constexpr FlagWord kVoiceWords[] = {{"en", V::integer(1)},
                                    {"english", V::integer(1)},
                                    {"jp", V::integer(0)},
                                    {"ja", V::integer(0)},
                                    {"japanese", V::integer(0)}};

// Two fixed flags, one for each direction, since the Steam Deck default can make either state the
// one to override.
constexpr SettingFlag kFullscreenFlags[] = {{.tag = F::Fixed, .name = "--fullscreen", .value = V::boolean(true)},
                                            {.tag = F::Fixed, .name = "--windowed", .value = V::boolean(false)}};
constexpr SettingFlag kRenderScaleFlags[] = {{.tag = F::Value, .name = "--render-scale", .metavar = "N"}};
constexpr SettingFlag kHudScaleFlags[] = {{.tag = F::Value, .name = "--hud-scale", .metavar = "N"}};
// Only an off flag, as vsync is on by default; deflicker below is the other way round.
constexpr SettingFlag kVsyncFlags[] = {{.tag = F::Fixed, .name = "--no-vsync", .value = V::boolean(false)}};
constexpr SettingFlag kFpsCapFlags[] = {{.tag = F::Value, .name = "--fps-cap", .metavar = "N"}};
constexpr SettingFlag kDeflickerFlags[] = {{.tag = F::Fixed, .name = "--deflicker", .value = V::boolean(true)}};
constexpr SettingFlag kVoiceFlags[] = {{.tag = F::Named, .name = "--voice", .words = kVoiceWords}};
// Both flags set the same row and behave alike. The value 3.0 is used when no speed follows, so
// "--cdrom" gives 3 and "--cdrom 2" gives 2.
constexpr SettingFlag kDiscSpeedFlags[] = {
    {.tag = F::Optional, .name = "--dvd", .value = V::number(3.0), .metavar = "SPEED"},
    {.tag = F::Optional, .name = "--cdrom", .value = V::number(3.0), .metavar = "SPEED"}};

// Offsets count from the start of the save block. A word takes two bytes and a byte one, and
// from_save sign-extends both, so a byte mirror can hold -128 to 127. That is why the volumes,
// which reach 256, are words.
constexpr Mirror word(std::uint16_t offset) { return Mirror{offset, W::Word}; }
constexpr Mirror byte(std::uint16_t offset) { return Mirror{offset, W::Byte}; }

using P = SettingPage;
using I = SettingId;
// Marks settings that stay out of the save block: from_save and apply_to_save skip these rows.
constexpr auto kNoMirror = std::nullopt;

// Rows are filled in by position, so their fields must follow the order of SettingDesc, and the
// rows that of SettingId. The key is what the settings file is matched on: after a rename,
// write_settings would no longer know the old line and would move it to the kept ones. A mirror
// ties a row to bytes in the save; screen_x, for instance, keeps its -48 to 48 as a signed word at
// 0x841A. Fullscreen alone has a Steam Deck default, which Settings::get tries before the ordinary
// one.
constexpr std::array<SettingDesc, kSettingCount> kTable = {{
    {"fullscreen", "Fullscreen",
     "Fill the screen, no border. In the game F11 or Alt+Enter switches; on by default in Steam Deck Game Mode.",
     kFullscreenFlags, V::boolean(true), V::boolean(false), kNoMirror, toggle(), I::Fullscreen, P::Display, true, true},
    {"render_scale", "Render scale",
     "Draw at this many times the PS2's resolution: smoother edges, more work for the graphics card.",
     kRenderScaleFlags, std::nullopt, V::integer(1), kNoMirror, int_range(1, 8, 1, NumberFormat::Times),
     I::RenderScale, P::Display, true, true},
    {"hud_scale", "HUD size", "The panels and maps over the game, smaller and each toward its corner.",
     kHudScaleFlags, std::nullopt, V::number(1.0), kNoMirror, float_range(0.5, 1.0, 0.05, NumberFormat::Percent),
     I::HudScale, P::Display, true, true},
    {"vsync", "Vsync", "Show each picture on the display's refresh, so it never tears.", kVsyncFlags, std::nullopt,
     V::boolean(true), kNoMirror, toggle(), I::Vsync, P::Display, true, true},
    {"fps_cap", "Frame rate cap",
     "At most this many pictures a second. The game itself always runs at its own speed.", kFpsCapFlags,
     std::nullopt, V::integer(0), kNoMirror, choice(kFpsCaps, ""), I::FpsCap, P::Display, true, true},
    {"deflicker", "TV softening",
     "Mix each line with the one above, as the PS2 did for an interlaced TV. Off shows it sharp.",
     kDeflickerFlags, std::nullopt, V::boolean(false), kNoMirror, toggle(), I::Deflicker, P::Display, true, true},
    {"screen_x", "Picture position, across", "Moves the picture left or right, as the game's Adjust Screen does.",
     {}, std::nullopt, V::integer(0), word(0x841A), int_range(-48, 48, 3, NumberFormat::Signed), I::ScreenX,
     P::Display, false, true},
    {"screen_y", "Picture position, up and down", "Moves the picture up or down, as the game's Adjust Screen does.",
     {}, std::nullopt, V::integer(0), word(0x841C), int_range(-16, 16, 1, NumberFormat::Signed), I::ScreenY,
     P::Display, false, true},
    {"window_width", "Window width", "", {}, std::nullopt, V::integer(960), kNoMirror,
     int_range(320, 16384, 1, NumberFormat::Plain), I::WindowWidth, P::Display, false, false},
    {"window_height", "Window height", "", {}, std::nullopt, V::integer(720), kNoMirror,
     int_range(320, 16384, 1, NumberFormat::Plain), I::WindowHeight, P::Display, false, false},
    {"main_volume", "Main volume", "Everything the game plays.", {}, std::nullopt, V::integer(256), word(0x841E),
     volume_level(), I::MainVolume, P::Sound, false, true},
    {"se_volume", "Sound effects", "Menus, footsteps, battles.", {}, std::nullopt, V::integer(256), word(0x8420),
     volume_level(), I::SeVolume, P::Sound, false, true},
    {"bgm_volume", "Music", "The background music.", {}, std::nullopt, V::integer(256), word(0x8422),
     volume_level(), I::BgmVolume, P::Sound, false, true},
    {"sound_output", "Output", "Stereo, or mono for a single speaker.", {}, std::nullopt, V::integer(1),
     word(0x8424), choice(kSoundOutputs), I::SoundOutput, P::Sound, false, true},
    {"voice", "Voices", "The language the characters speak.", kVoiceFlags, std::nullopt, V::integer(1),
     byte(0x842C), choice(kVoices), I::Voice, P::Sound, false, true},
    {"vibration", "Vibration", "The controller's rumble.", {}, std::nullopt, V::boolean(true), byte(0x8428),
     toggle(), I::Vibration, P::Controls, false, true},
    {"controller_type", "Camera controls",
     "A: the right stick turns and zooms. B: it turns and tilts, R1 and R2 zoom. 1 and 2 turn opposite ways.", {},
     std::nullopt, V::integer(0), byte(0x8429), choice(kControllerTypes), I::ControllerType, P::Controls, false,
     true},
    {"field_camera", "Field camera", "Behind Coryl, or through his eyes. L2 switches it in the game.", {},
     std::nullopt, V::integer(3), byte(0x8431), choice(kFieldCameras), I::FieldCamera, P::Controls, false, true},
    {"message_window", "Movie text", "The text window over the story's movies.", {}, std::nullopt,
     V::boolean(true), byte(0x8430), toggle(), I::MovieText, P::Gameplay, false, true},
    {"quell_drain_movie", "Quell Drain movie", "Play the full movie each time Coryl uses Quell Drain.", {},
     std::nullopt, V::boolean(true), byte(0x8427), toggle(), I::QuellDrainMovie, P::Gameplay, false, true},
    {"map_mode", "Town map", "The map in a town's corner. The map button switches it in the game.", {},
     std::nullopt, V::integer(0), byte(0x842D), choice(kMapModes), I::TownMap, P::Gameplay, false, true},
    {"disc_speed", "Loading time between areas",
     "Instant, or the loading screens stay up as long as a PS2 disc at that speed took.", kDiscSpeedFlags,
     std::nullopt, V::number(0.0), kNoMirror, choice(kDiscSpeeds, "x DVD"), I::DiscSpeed, P::Gameplay, false, true},
}};

// Compares every row's id with its position while compiling. If the row at position 3 carried the
// id numbered 4, this would be false and the build would stop.
constexpr bool rows_in_id_order() {
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<std::size_t>(kTable[i].id) != i) return false;
  return true;
}
// Without this, a misplaced row would make setting() return another setting's description, and
// values would be coerced by the wrong rules.
static_assert(rows_in_id_order(), "a settings row out of id order");

// Indexed by id like the table, so a new setting needs its name at the same position. The row
// check above does not cover this list.
constexpr std::string_view kIdNames[kSettingCount] = {
    "Fullscreen", "RenderScale",  "HudScale",   "Vsync",          "FpsCap",      "Deflicker",
    "ScreenX",    "ScreenY",      "WindowWidth", "WindowHeight",  "MainVolume",  "SeVolume",
    "BgmVolume",  "SoundOutput",  "Voice",      "Vibration",      "ControllerType", "FieldCamera",
    "MovieText",  "QuellDrainMovie", "TownMap", "DiscSpeed"};

}  // namespace

// The span has a fixed length of kSettingCount and views static storage, so rows and pointers
// taken from it stay valid for the whole run.
std::span<const SettingDesc, kSettingCount> setting_table() { return kTable; }

// Indexes without a range check, so the id must be one of the table's own.
const SettingDesc& setting(SettingId id) { return kTable[static_cast<std::size_t>(id)]; }

// An exact, case-sensitive match. A null result is an ordinary answer: parse_settings skips such a
// line, while write_settings keeps it under its own heading at the end of the file.
const SettingDesc* setting_by_key(std::string_view key) {
  for (const SettingDesc& d : kTable)
    if (d.key == key) return &d;
  return nullptr;
}

std::string_view setting_id_name(SettingId id) { return kIdNames[static_cast<std::size_t>(id)]; }

// These names also head the sections of the written settings file. A value outside the four pages
// falls back to "Display".
std::string_view page_name(SettingPage page) {
  switch (page) {
    case SettingPage::Display: return "Display";
    case SettingPage::Sound: return "Sound";
    case SettingPage::Controls: return "Controls";
    case SettingPage::Gameplay: return "Gameplay";
  }
  return "Display";
}

}  // namespace tovel
