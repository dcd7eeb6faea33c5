#pragma once
// The 22 game settings: one constant table of descriptors serves settings.toml, the
// game's command-line flags, the console and the launcher's Settings page. A value only
// ever enters a Settings through SettingDesc::coerce, so every reader sees it in its
// setting's kind and range.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel {

class SettingValue {
 public:
  enum class Tag : std::uint8_t { Bool = 0, Int = 1, Float = 2 };

  constexpr SettingValue() = default;
  static constexpr SettingValue boolean(bool b) { return SettingValue(Tag::Bool, b, 0, 0.0); }
  static constexpr SettingValue integer(std::int32_t i) { return SettingValue(Tag::Int, false, i, 0.0); }
  static constexpr SettingValue number(double d) { return SettingValue(Tag::Float, false, 0, d); }

  constexpr Tag tag() const { return tag_; }
  // Float rounds half away from zero and saturates; NaN gives 0.
  std::int32_t as_int() const;
  double as_float() const;
  // Float NaN counts as on.
  bool as_bool() const;

  // Equal only in the same variant: Int 1 is not Float 1.0.
  friend bool operator==(const SettingValue& a, const SettingValue& b);

 private:
  constexpr SettingValue(Tag t, bool b, std::int32_t i, double d) : tag_(t), b_(b), i_(i), d_(d) {}
  Tag tag_ = Tag::Bool;
  bool b_ = false;
  std::int32_t i_ = 0;
  double d_ = 0.0;
};

enum class SettingId : std::uint8_t {
  Fullscreen, RenderScale, HudScale, Vsync, FpsCap, Deflicker, ScreenX, ScreenY,
  WindowWidth, WindowHeight, MainVolume, SeVolume, BgmVolume, SoundOutput, Voice,
  Vibration, ControllerType, FieldCamera, MovieText, QuellDrainMovie, TownMap, DiscSpeed,
};
inline constexpr std::size_t kSettingCount = 22;
// "Fullscreen", "RenderScale" ...: the id's debug name.
std::string_view setting_id_name(SettingId id);

enum class SettingPage : std::uint8_t { Display = 0, Sound = 1, Controls = 2, Gameplay = 3 };
std::string_view page_name(SettingPage page);

enum class NumberFormat : std::uint8_t { Plain = 0, Signed = 1, Times = 2, Percent = 3 };

struct Choice {
  SettingValue value;
  std::string_view label;
};

struct SettingKind {
  enum class Tag : std::uint8_t { Toggle = 0, Choice = 1, IntRange = 2, FloatRange = 3, VolumeLevel = 4 };
  Tag tag = Tag::Toggle;
  // Choice: the list, and the unit when values off the list are allowed.
  std::optional<std::string_view> unit;
  std::span<const tovel::Choice> choices;
  // IntRange and FloatRange.
  NumberFormat format = NumberFormat::Plain;
  std::int32_t imin = 0, imax = 0, istep = 0;
  double fmin = 0, fmax = 0, fstep = 0;
};

struct FlagWord {
  std::string_view word;
  SettingValue value;
};

struct SettingFlag {
  enum class Tag : std::uint8_t { Fixed, Value, Optional, Named };
  Tag tag = Tag::Fixed;
  std::string_view name;
  SettingValue value;            // Fixed, and Optional when no number follows
  std::string_view metavar;      // Value and Optional
  std::span<const FlagWord> words;  // Named
};

struct Mirror {
  enum class Width : std::uint8_t { Word, Byte };
  std::uint16_t offset = 0;
  Width width = Width::Byte;
};

struct SettingDesc {
  std::string_view key;
  std::string_view label;
  std::string_view help;
  std::span<const SettingFlag> flags;
  std::optional<SettingValue> deck_default;
  SettingValue default_value;
  std::optional<Mirror> mirror;
  SettingKind kind;
  SettingId id;
  SettingPage page;
  bool console = false;
  bool shown = true;

  SettingValue coerce(SettingValue v) const;
  SettingValue step(SettingValue v, bool up) const;
  SettingValue cycle(SettingValue v) const;
  std::optional<SettingValue> parse_text(std::string_view text) const;
  // The settings.toml form.
  std::string value_text(SettingValue v) const;
  // The launcher's form.
  std::string display_text(SettingValue v) const;
  std::string console_text(SettingValue v) const;
  struct Slider {
    std::uint64_t positions, index;
  };
  std::optional<Slider> slider(SettingValue v) const;
  bool accepts(SettingValue v) const;
  std::expected<SettingValue, std::string> parse_console(std::string_view text) const;
};

// The table, in id order.
std::span<const SettingDesc, kSettingCount> setting_table();
const SettingDesc& setting(SettingId id);
const SettingDesc* setting_by_key(std::string_view key);

struct DisplayOptions {
  std::uint32_t window_width, window_height, render_scale, fps_cap;
  float hud_scale;
  bool fullscreen, vsync, deflicker;
};

class Settings {
 public:
  // The effective value: the stored one, else the default (fullscreen's follows the
  // Steam Deck's Game Mode).
  SettingValue get(SettingId id) const;
  const std::optional<SettingValue>& stored(SettingId id) const { return slots_[index(id)]; }
  void set(SettingId id, SettingValue v);
  void unset(SettingId id) { slots_[index(id)].reset(); }

  static Settings overlay(const Settings& base, const Settings& overrides);
  // Unsets every setting of the page; their ids, in table order.
  std::vector<SettingId> reset_page(SettingPage page);

  // The 13 settings the console game keeps in its save block.
  static Settings from_save(std::span<const std::uint8_t> save);
  void apply_to_save(std::span<std::uint8_t> save) const;

  DisplayOptions display_options() const;
  // The disc speed when it is set above 0.
  std::optional<double> disc_speed() const;

  friend bool operator==(const Settings&, const Settings&) = default;

 private:
  static std::size_t index(SettingId id) { return static_cast<std::size_t>(id); }
  std::array<std::optional<SettingValue>, kSettingCount> slots_;
};

// The start-up's reading of disc_speed: an unset value is 0; `positive` says whether the
// process's disc timing is to be set from it.
struct DiscSpeedSetting {
  bool positive = false;
  double value = 0.0;
  bool operator==(const DiscSpeedSetting&) const = default;
};
DiscSpeedSetting disc_speed_setting(const Settings& settings);
// The start-up's reading of main_volume: a float rounds half away from zero and
// saturates, an unset value is 256.
std::int64_t main_volume_setting(const Settings& settings);

// True in the Steam Deck's Game Mode; the environment is read afresh each call.
bool steam_deck_game_mode();

// A settings flag on the game's command line. `rest` starts after `arg`; the flag's own
// argument is taken from it. None: `arg` is no settings flag.
struct FlagSetting {
  SettingId id;
  SettingValue value;
};
std::optional<std::expected<FlagSetting, std::string>> parse_setting_flag(std::string_view arg,
                                                                          std::span<const std::string>& rest);

// The words that describe a setting's accepted values ("on or off", "N, N from 1 to 8").
std::string setting_usage(const SettingDesc& d);
// The value form of its console help line: "on|off", its flag's metavariable, or "N".
std::string setting_value_form(const SettingDesc& d);
std::string flag_usage(const SettingFlag& f);
// The console's help lines of the console settings, in table order.
std::string settings_help();

// How long area loads took on a disc drive of the chosen speed.
struct DiscModel {
  double bytes_per_second;
  double seek_seconds;
};
// Sets the process's model once; later calls change nothing.
void set_disc_model(double speed);
std::optional<DiscModel> disc_model();
// Frames one load lasts: reads are (start offset, length) pairs.
std::uint32_t load_frames(const DiscModel& model, std::span<const std::pair<std::uint64_t, std::uint64_t>> reads);

}  // namespace tovel
