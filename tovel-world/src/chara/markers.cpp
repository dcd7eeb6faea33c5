/*
 * Finds named dummy points in a model file, and works out creature ids, due timed events and new
 * fireflies. The marker functions share one lookup and differ in how they treat rotation and what
 * they return for a missing name. creature_ids can write to the save it reads, and
 * due_timed_events updates the caller's last_fired, so both change state besides returning a list.
 * Positions and angles are carried as the 32-bit words of floats, the form the ps2f calls work on.
 */
#include "tovel/world/chara/markers.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/data/shadow.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::chara {

namespace {

constexpr std::uint32_t kPiBits = 0x40490FDBu, k180 = 0x43340000u;
// Marker names past this number were never looked up by the console, however long the
// volume's table is.
constexpr std::uint16_t kLastMarker = 32;

// The pointer reaches into the file's own dummies, so it must not outlive them. A name that
// belongs to an object other than a dummy also gives null.
const qrs::DummyPoint* marker_dummy(const desktop::QrsFile& file, std::string_view name) {
  const std::optional<std::int32_t> id = file.object_index(name);
  if (!id) return nullptr;
  const auto it = file.objects.dummies.find(*id);
  return it == file.objects.dummies.end() ? nullptr : &it->second;
}

ps2f::Vec4 dummy_position(const qrs::DummyPoint& d) {
  // The bits of each float are kept as they are, not converted to an integer value.
  return {std::bit_cast<std::uint32_t>(d.position[0]), std::bit_cast<std::uint32_t>(d.position[1]),
          std::bit_cast<std::uint32_t>(d.position[2]), ps2f::kOne};
}

std::array<std::uint32_t, 3> dummy_degrees(const qrs::DummyPoint& d) {
  return {std::bit_cast<std::uint32_t>(d.rotation[0]), std::bit_cast<std::uint32_t>(d.rotation[1]),
          std::bit_cast<std::uint32_t>(d.rotation[2])};
}

}  // namespace

DummyPose dummy_pose(const desktop::QrsFile& file, std::string_view name) {
  const qrs::DummyPoint* d = marker_dummy(file, name);
  if (d == nullptr) return {};
  DummyPose pose{true, dummy_position(*d), {}, 0};
  // Here has_rotation must equal 1, while dummy_pose_deg tests only bit 0: a value of 3 gives a
  // rotation there and none here.
  if (d->has_rotation == 1) pose.rotation = shadow::rotation_of(dummy_degrees(*d));
  return pose;
}

DummyPose dummy_pose_deg(const desktop::QrsFile& file, std::string_view name) {
  const qrs::DummyPoint* d = marker_dummy(file, name);
  if (d == nullptr) return {};
  DummyPose pose{true, dummy_position(*d), {}, 0};
  if ((d->has_rotation & 1u) != 0) {
    const auto deg = dummy_degrees(*d);
    // Degrees become radians, so 90 gives pi/2. Multiplying first is part of the result, since
    // another order could round the last bits differently.
    for (std::size_t k = 0; k < 3; ++k) pose.rotation[k] = ps2f::div(ps2f::mul(kPiBits, deg[k]), k180);
  }
  return pose;
}

std::optional<ps2f::Vec4> marker_position(const desktop::QrsFile& file, std::string_view name) {
  const qrs::DummyPoint* d = marker_dummy(file, name);
  if (d == nullptr) return std::nullopt;
  return dummy_position(*d);
}

DummyPose area_marker(const desktop::QrsFile& file, std::span<const std::string_view> names, std::uint32_t n) {
  // The number is cut to 16 bits before the range check, so 0x10005 asks for marker 5. Marker 32
  // itself is still allowed.
  const auto n16 = static_cast<std::uint16_t>(n);
  if (n16 > kLastMarker || n16 >= names.size()) return {};
  return dummy_pose(file, names[n16]);
}

std::vector<std::int32_t> creature_ids(SaveData& save, std::int32_t k) {
  std::vector<std::int32_t> ids;
  if (k <= 0) return ids;
  // Every k above 4 reads record 4, but then skips the two ids that depend on k.
  const std::int32_t record = k > 4 ? 4 : k;
  const std::size_t at = kCreatureRecords + kCreatureRecordSize * static_cast<std::size_t>(record);
  const std::uint16_t stage = save.u16_at(at);
  const std::uint16_t f1 = save.u16_at(at + 14), f2 = save.u16_at(at + 16), f3 = save.u16_at(at + 18);
  const std::uint32_t last = save.u32_at(at + 20);
  if (f1 != 0) ids.push_back(145);
  if (k <= 4) {
    // k = 1 gives 146 and 147, and k = 4 gives 152 and 153.
    if (f2 != 0) ids.push_back(144 + 2 * k);
    if (f3 != 0) ids.push_back(145 + 2 * k);
  }
  if (stage < 4) {
    // Stages 0 to 3 give 154 to 157. Stage 4 with all three flags set, or a higher stage, adds no
    // id here.
    ids.push_back(154 + stage);
  } else if (stage == 4 && (f1 == 0 || f2 == 0 || f3 == 0)) {
    // A grown creature that lost one of its forms starts over: only the seven words go,
    // the flags and the last word are written back as they were.
    for (std::size_t w = 0; w < 7; ++w) save.set_u16(at + 2 * w, 0);
    save.set_u16(at + 14, f1);
    save.set_u16(at + 16, f2);
    save.set_u16(at + 18, f3);
    save.set_u32(at + 20, last);
    // The stage is among the cleared words, so this is the id of stage 0, and the next call
    // reaches it through the branch above.
    ids.push_back(154);
  }
  return ids;
}

// last_fired runs parallel to entries and has to persist between calls. Its starting values should
// lie outside the windows, because a periodic entry is skipped when its firing frame equals the
// stored one. Entries beyond the shorter span are ignored.
std::vector<DueEvent> due_timed_events(std::span<const TimedEvent> entries, std::span<std::int32_t> last_fired,
                                       bool fire_plain, const TimedState& state) {
  std::vector<DueEvent> due;
  const std::int16_t b = state.frame;
  const auto matches = [&](std::uint8_t kind) {
    // Kinds 2 and 3 are interchangeable: either one matches mode 2 or mode 3.
    const bool pair = kind == 2 || kind == 3;
    return pair ? state.mode == 2 || state.mode == 3 : kind == state.mode;
  };
  const std::size_t n = std::min(entries.size(), last_fired.size());
  for (std::size_t i = 0; i < n; ++i) {
    const TimedEvent& e = entries[i];
    if (!matches(e.kind) || e.first > b || b > e.last) continue;
    if (e.period != 0 && e.first != e.last) {
      // The frame of the latest firing inside the window: each period fires once even
      // when the owner skipped the exact frame.
      const std::int32_t since = std::int32_t{b} - e.first;
      // With first 10 and period 5, frame 23 gives 23 - 13 % 5 = 20, so frames 20 to 24 share one
      // firing.
      const std::int32_t t = std::int32_t{b} - since % e.period;
      if (t == last_fired[i]) continue;
      last_fired[i] = t;
    } else if (e.period == 0 && !fire_plain) {
      // With fire_plain set, a period of 0 fires on every call inside the window. A one-frame
      // window with a nonzero period passes both tests and fires on every call at that frame.
      continue;
    }
    due.push_back({e.wide, i, e.value, {e.values[0], e.values[1]}});
  }
  return due;
}

bool operator==(const Firefly& a, const Firefly& b) {
  for (std::size_t k = 0; k < a.children.size(); ++k) {
    // Children are compared by what they point to, down through their own children. Two empty
    // places count as equal.
    const Firefly* x = a.children[k].get();
    const Firefly* y = b.children[k].get();
    if ((x == nullptr) != (y == nullptr) || (x != nullptr && !(*x == *y))) return false;
  }
  return a.velocity == b.velocity && a.position == b.position && a.home == b.home && a.glow == b.glow &&
         a.wander == b.wander && a.size == b.size && a.brightness == b.brightness && a.speed == b.speed &&
         a.range == b.range && a.counter == b.counter && a.children_alive == b.children_alive &&
         a.timer == b.timer && a.life == b.life && a.spark == b.spark;
}

Firefly spawn_firefly(Rng& rng, const ps2f::Vec4& centre) {
  std::array<std::uint32_t, 6> r{};
  // All six draws are taken up front in a fixed order. Giving a field a different draw would
  // change the firefly that a given generator state produces.
  for (std::uint32_t& v : r) v = rng.next();
  Firefly f;
  f.velocity = {0, 0, ps2f::kOne, 0};
  // The remainder is taken unsigned before the cast, so each offset stays within -250 to 249: a
  // draw of 1234 gives -16.
  const ps2f::Vec4 offset{ps2f::from_i32(static_cast<std::int32_t>(r[3] % 500) - 250),
                          ps2f::from_i32(static_cast<std::int32_t>(r[4] % 500) - 250), 0, 0};
  const ps2f::Vec4 sum = ps2f::Vec4::add(offset, centre);
  // The height is the draw itself, not an offset from the centre.
  f.position = {sum.x, sum.y, ps2f::from_i32(static_cast<std::int32_t>(r[5] % 100)), ps2f::kOne};
  f.home = centre;
  f.size = 0x3FC00000u;  // 1.5
  f.speed = ps2f::kOne;
  f.range = 0x41700000u;  // 15.0
  f.counter = r[1] % 100;
  // The timer starts between 10 and 29, and life between 220 and 419.
  f.timer = static_cast<std::int32_t>(r[0] % 20 + 10);
  f.life = static_cast<std::int32_t>(r[2] % 200 + 220);
  return f;
}

}  // namespace tovel::chara
