#pragma once
// The world-side records of a boss fight that boss commands and the boss body's plain
// fields leave behind each frame: the screen sway, the full-screen effect, the 2-D layer
// animation, the model copies, wave marks and draw items, the camera override, the ribbon
// and the body's dynamic hit entry. World core draws them; boss code never sees them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/boss/camera.h"
#include "tovel/battle/boss/motion.h"

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/anm.h"

namespace tovel::chara {
struct Prop;
}

namespace tovel::world {

// A word that changes the sway: 0 on, 1 scale, 2 angle, 3 colour, 4 mode (the byte), 5
// static mode, 6 release.
struct SwayWord {
  std::uint8_t tag = 0;
  std::uint8_t byte = 0;
  std::uint32_t value = 0;
  friend bool operator==(const SwayWord&, const SwayWord&) = default;
};

// Console floats; the colour is PS2 RGBA with 0x80 as full intensity.
struct SwayState {
  static constexpr std::uint8_t kStatic = 255;
  std::uint32_t scale = 0x3F8147AEu, saved_scale = 0x3F8147AEu;  // 1.01
  std::uint32_t angle = 0, saved_angle = 0;
  std::uint32_t colour = 0x40808080u, saved_colour = 0x40808080u;
  // Any non-zero value: no sway.
  std::uint32_t off = 0x0100003Fu;
  std::uint8_t mode = kStatic;
  std::uint8_t active = 0;
  friend bool operator==(const SwayState&, const SwayState&) = default;
};

// The sway's running phases (radians), kept by the combat state beyond the fight.
struct SwayPhases {
  std::uint8_t started = 0;
  std::array<std::uint32_t, 3> phases{};
  friend bool operator==(const SwayPhases&, const SwayPhases&) = default;
};

// The frame's full-screen sway tile.
struct SwayItem {
  std::uint32_t scale = 0, angle = 0, colour = 0;
  friend bool operator==(const SwayItem&, const SwayItem&) = default;
};

// A full-screen effect program of the boss's tables: its words (the last one sets the
// effect's strength) and the table's 64-bit value.
struct ScreenProgram {
  std::vector<std::uint32_t> words;
  std::uint64_t value = 0;
  friend bool operator==(const ScreenProgram&, const ScreenProgram&) = default;
};
using ScreenTable = std::map<std::int32_t, ScreenProgram>;

struct ScreenFxOutput {
  bool present = false;
  std::uint32_t progress = 0;
  std::uint32_t strength = 0;
  bool limits_present = false;
  std::array<std::uint32_t, 2> limits{};
  friend bool operator==(const ScreenFxOutput&, const ScreenFxOutput&) = default;
};

// The effect commands 11 and 41 start. State 0 idle, 1 to 3 busy, 4 stopping, 5 done.
struct ScreenFx {
  static constexpr std::uint32_t kHigh = 0x41F00000u, kLow = 0xC1F00000u;  // 30.0, -30.0
  std::optional<ScreenProgram> program;
  std::array<std::uint32_t, 2> limits{kHigh, kLow};
  std::uint64_t zero = 0;
  std::uint32_t progress = 0;
  std::uint8_t active = 0;
  std::uint8_t selector = 0;
  std::uint8_t state = 0;
  friend bool operator==(const ScreenFx&, const ScreenFx&) = default;

  bool busy() const { return state >= 1 && state <= 3; }
  // One frame of the effect and what world core draws of it.
  ScreenFxOutput step();
};

// The one 2-D layer animation the boss plays, bound to the default file.
struct LayerAnim {
  std::string name;
  std::uint16_t layer = 0;
  desktop::AnimPlayer player;
};

// How a model copy grows and fades, console floats but the colour (-1: no tint).
struct DisplayBlock {
  ps2f::Vec4 start_scale, target_scale;
  std::uint32_t colour = 0xFFFFFFFFu;
  std::uint32_t transparency = 0, transparency_rate = 0;
  std::uint32_t countdown = 0, fade = 0, fade_rate = 0, growth = 0;
  friend bool operator==(const DisplayBlock&, const DisplayBlock&) = default;

  // What a plain boss copy (command 0) shows: 20 frames, fading out by 0.05 a frame.
  static DisplayBlock plain();
};

// An extra drawing of a boss model: 0 the boss model, 1 a part model of an extra file, 2 a
// named animation of the default file.
struct ModelCopy {
  std::uint64_t kind = 0;
  std::uint64_t file = 0;
  std::string name;
  ps2f::Vec4 position, rotation;
  std::array<std::uint32_t, 3> scale{ps2f::kOne, ps2f::kOne, ps2f::kOne};
  std::uint32_t extra = ps2f::kOne;
  // 8.8 fixed point.
  std::int32_t frame = 0;
  DisplayBlock display;
  std::uint8_t alive = 1;
  friend bool operator==(const ModelCopy&, const ModelCopy&) = default;

  // One frame; whether the copy still lives.
  bool step();
};

// One wave drawing of the frame, placed by placement mode and value.
struct WaveMark {
  ps2f::Vec4 position, rotation;
  std::int32_t frame = 0;
  std::uint32_t mode = 0;
  std::uint32_t value = 0;
  friend bool operator==(const WaveMark&, const WaveMark&) = default;
};

// One draw item of the frame: tag 0 sprite, 1 named object, 2 part marker, 3 posed
// object, 255 a request whose node was not found (drawn as nothing).
struct BossDraw {
  std::uint8_t tag = 255;
  std::array<std::uint8_t, 3> bytes{};
  std::optional<std::uint32_t> tint;
  std::uint16_t blend = 0;
  std::uint32_t colour = 0;
  std::uint32_t value = 0;
  std::string name;
  ps2f::Mat4 transform;
  std::array<std::uint64_t, 2> words{};
  // Tag 2: the part's slot; tag 3: the object id.
  std::uint64_t slot = 0;
  std::uint64_t object = 0;
  friend bool operator==(const BossDraw&, const BossDraw&) = default;
};

// The camera record command 45 sets, which world core copies into the frame's view.
struct ViewOverride {
  std::array<std::uint8_t, 64> rows{};
  std::array<std::int32_t, 4> fifth_row{};
  std::int32_t value = 0;
  std::uint8_t presence = 0;
  friend bool operator==(const ViewOverride&, const ViewOverride&) = default;
};

// The boss's ribbon: 16 samples and the ring of marks that says which ones show.
struct BossRibbon {
  struct Sample {
    ps2f::Vec4 a, b, c;
    friend bool operator==(const Sample&, const Sample&) = default;
  };
  std::array<Sample, 16> samples{};
  std::array<std::uint16_t, 16> ring{};
  // 1 one point a sample, 2 two.
  std::uint64_t mode = 2;
  std::uint64_t head = 0, tail = 0;
  std::uint32_t colour_index = 7;
  std::uint16_t count = 0;
  std::uint8_t overrun = 0, full = 0;
  friend bool operator==(const BossRibbon&, const BossRibbon&) = default;

  void push_mark(std::uint16_t mark);
};

// How the boss body's dynamic hit entry is made.
struct HitEntryShape {
  std::int32_t first = -1, second = -1, third = 0;
  std::int32_t size_a = 0, size_b = 0;
  ps2f::Vec4 position, push;
  std::int32_t extra = 0;
  std::uint8_t registered = 0;
  friend bool operator==(const HitEntryShape&, const HitEntryShape&) = default;
};

// A node of the boss model the body hides or shows.
struct NodeOverride {
  std::int32_t node = 0;
  std::uint8_t hidden = 0;
  friend bool operator==(const NodeOverride&, const NodeOverride&) = default;
};

// The part of riv everi's camera record that belongs to the boss fight between frames.
struct BossCameraRecord {
  battle::BossContext context = fresh();
  // What the record holds while the context is lent: no presets, the first selector,
  // stage 1.
  static battle::BossContext fresh();
};

// The files of one boss: the models, the animation names, the screen-effect tables and
// the rules that pick a model file for a motion name.
struct BossFiles {
  using Model = std::shared_ptr<const chara::Prop>;
  using AnimNames = std::map<std::string, battle::AnimInfo, std::less<>>;
  std::int32_t number = 0;
  std::vector<Model> extra_files;
  // 0 none, 1 by prefix, 2 by name.
  std::uint32_t boss_rule = 0;
  std::string prefix;
  // 1 the first extra file, 2 by name, others by the part's position.
  std::uint8_t part_rule = 0;
  std::shared_ptr<const AnimNames> anim_names;
  Model default_file;
  Model wave_file;
  ScreenTable first_table, second_table;
  ps2f::Vec4 start_position;

  // The first extra file that holds an object of that name.
  std::optional<std::size_t> find_file(std::string_view name) const;
};

}  // namespace tovel::world
