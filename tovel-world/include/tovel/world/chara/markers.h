#pragma once
// The world-side lookups the area loaders, the ambient systems and the walkers share:
// named dummy objects of a loaded model file (markers), the creature ids a save record
// holds, the timed events due in a frame and the spawn of one firefly. Console floats
// throughout.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"

namespace tovel {
class SaveData;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::chara {

// Where a dummy object stands: position (w 1.0) and rotation in radians; all zero when
// it was not found.
struct DummyPose {
  bool found = false;
  ps2f::Vec4 position;
  std::array<std::uint32_t, 3> rotation{};
  std::uint32_t spare = 0;
  friend bool operator==(const DummyPose&, const DummyPose&) = default;
};

// The named dummy of the file: a rotation only when its kind word is 1.
DummyPose dummy_pose(const desktop::QrsFile& file, std::string_view name);
// The same lookup, a rotation whenever the kind word's low bit is set.
DummyPose dummy_pose_deg(const desktop::QrsFile& file, std::string_view name);
// Only the position, when the name and its dummy are both there.
std::optional<ps2f::Vec4> marker_position(const desktop::QrsFile& file, std::string_view name);
// Marker n of the area by the volume's marker-name table: not found past the table or
// for n above 32, however long the table is.
DummyPose area_marker(const desktop::QrsFile& file, std::span<const std::string_view> names, std::uint32_t n);

// The creature save records: five of 24 bytes.
inline constexpr std::size_t kCreatureRecords = 8596, kCreatureRecordSize = 24;
// The character ids of the creatures of record k (k above 4 reads record 4 and only its
// first flag). A stage-4 record with a flag clear is reset: its first seven words are
// written as zero.
std::vector<std::int32_t> creature_ids(SaveData& save, std::int32_t k);

// A timed event of the area's table, read only.
struct TimedEvent {
  std::uint8_t kind = 0;
  std::array<std::uint8_t, 2> values{};
  std::uint8_t period = 0;
  std::int16_t first = 0, last = 0;
  std::uint64_t value = 0;
  std::array<std::uint64_t, 2> wide{};
};
struct DueEvent {
  std::array<std::uint64_t, 2> wide{};
  std::uint64_t index = 0;
  std::uint64_t value = 0;
  std::array<std::uint32_t, 2> values{};
  friend bool operator==(const DueEvent&, const DueEvent&) = default;
};
struct TimedState {
  std::uint16_t mode = 0;
  std::int16_t frame = 0;
};
// The events of the first min(entries, last_fired) entries due at the state's frame; a
// periodic event fires once per period, its firing frame kept in `last_fired`.
std::vector<DueEvent> due_timed_events(std::span<const TimedEvent> entries, std::span<std::int32_t> last_fired,
                                       bool fire_plain, const TimedState& state);

// One firefly of the fireflies system.
struct Firefly {
  ps2f::Vec4 velocity;
  // Up to three companions or sparks, in slot order.
  std::array<std::unique_ptr<Firefly>, 3> children;
  ps2f::Vec4 position;
  ps2f::Vec4 home;
  // Moved with the position; the fourth word is spare.
  ps2f::Vec4 glow;
  std::uint32_t wander = 0;
  std::uint32_t size = 0, brightness = 0, speed = 0, range = 0;
  std::uint32_t counter = 0;
  std::uint32_t children_alive = 0;
  std::int32_t timer = 0, life = 0;
  std::uint8_t spark = 0;
};
// Every field alike, the children compared as fireflies.
bool operator==(const Firefly& a, const Firefly& b);
// A new firefly within 250.0 of the centre, six draws of the area's generator.
Firefly spawn_firefly(Rng& rng, const ps2f::Vec4& centre);

}  // namespace tovel::chara
