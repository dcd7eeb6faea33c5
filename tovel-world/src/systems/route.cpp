/*
 * Carries an object out and back through four markers, turning and pausing where a leg ends and
 * requesting wakes and sounds on the way. Building reads the markers and the clip and sets up the
 * first leg; an update then does one thing, with turning ahead of waiting and waiting ahead of
 * travel. The leg index picks both the marker pair and the turn, and it moves on at arrival, so a
 * turn row belongs to the leg about to start.
 */
#include "tovel/world/systems/route.h"

#include <bit>

#include <fmt/core.h>

#include "float_words.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {
namespace {

// Each leg's markers (0 to 3 for 69 to 72): out to 72 and back again.
constexpr std::array<std::array<std::size_t, 2>, 6> kLegs = {{{0, 1}, {1, 2}, {2, 3}, {3, 2}, {2, 1}, {1, 0}}};
// The step is applied frame by frame and the heading is set outright on the last one, which
// removes the rounding gathered on the way.
struct Turn {
  float step;
  bool add;
  float heading;
};
// Row 1, from heading 0: 299 additions reach about -1.5656, then the 300th frame sets -1.5707964.
constexpr std::array<Turn, 6> kTurns = {{{0.010471975f, false, 0.0f},
                                         {-0.0052359877f, true, -1.5707964f},
                                         {-0.0052359877f, true, 3.1415927f},
                                         {-0.010471975f, true, 0.0f},
                                         {-0.0052359877f, false, 1.5707964f},
                                         {-0.0052359877f, false, 3.1415927f}}};
constexpr std::uint32_t kTurnFrames = 300, kWaitFrames = 300;

void push(std::vector<world::EffectNote>* requests, const world::EffectNote& note) {
  if (requests) requests->push_back(note);
}

// Two wakes, left then right, each a world request of kind 0: size, duration, the
// effect's two words, the point and the direction, in the record's byte order.
void emit_wake(const MarkerRoute& s, std::uint32_t a, std::uint32_t b, Rng& rng,
               std::vector<world::EffectNote>* requests) {
  // Offset and direction go through the same rotation, so the wakes follow the heading.
  const ps2f::Mat4 r = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), s.angles);
  for (const float side : {-1.0f, 1.0f}) {
    const ps2f::Vec4 offset = ps2f::Mat4::apply(r, {f32(side * 180.0f), f32(500.0f), f32(900.0f), ps2f::kOne});
    const ps2f::Vec4 direction = ps2f::Mat4::apply(r, {f32(side * 2.0f), a, b, ps2f::kOne});
    const ps2f::Vec4 point = ps2f::Vec4::add(s.position, offset);
    // Size is 3 to 5 and duration 40 to 79. Swapping the two draws would change the results for a
    // given random sequence.
    const std::uint32_t size = draw_float(rng.next() % 3 + 3);
    const std::uint32_t duration = rng.next() % 40 + 40;
    world::EffectNote n;
    n.kind = 0;
    n.value = size;
    // The field names do not fit the contents here: position starts with the duration and ends
    // with the point's x.
    n.position = {duration, 0x6Du, 0x200200u, point.x};
    n.words = {point.y, point.z, point.w, direction.x, direction.y, direction.z, direction.w};
    push(requests, n);
  }
}

// Sets the endpoints but not the delta, which the caller must work out afterwards.
void set_leg(MarkerRoute& s) {
  s.start = s.markers[kLegs[s.leg][0]];
  s.end = s.markers[kLegs[s.leg][1]];
}

}  // namespace

// Fails with the marker's name, both when the name is unknown and when its object has no dummy
// record.
Built<ps2f::Vec4> marker_position(const desktop::QrsFile& file, std::string_view name) {
  const auto index = file.object_index(name);
  if (!index) return std::unexpected(std::string(name));
  const auto d = file.objects.dummies.find(*index);
  if (d == file.objects.dummies.end()) return std::unexpected(std::string(name));
  const auto& p = d->second.position;
  return ps2f::Vec4{f32(p[0]), f32(p[1]), f32(p[2]), ps2f::kOne};
}

Built<MarkerRoute> marker_route_build(std::shared_ptr<const desktop::QrsFile> file) {
  if (!file) return std::unexpected(std::string("DMY_marker69"));
  MarkerRoute s;
  for (std::size_t i = 0; i < 4; ++i) {
    auto at = marker_position(*file, fmt::format("DMY_marker{}", 69 + i));
    if (!at) return std::unexpected(std::move(at.error()));
    s.markers[i] = *at;
  }
  auto pose = chara::Pose::make(*file, "ANM_sr3shi01_a");
  if (!pose) return std::unexpected(std::string("ANM_sr3shi01_a"));
  s.pose = std::move(*pose);
  s.position = s.markers[0];
  set_leg(s);
  s.delta = ps2f::Vec4::sub(s.end, s.start);
  s.file = std::move(file);
  return s;
}

void marker_route_update(MarkerRoute& s, Rng* rng, std::vector<world::EffectNote>* requests) {
  // Built before this update moves anything, so the root trails the position by one update.
  s.root = ps2f::Mat4::from_rt_xyz({s.position.x, s.position.y, f32(-500.0f), s.position.w}, s.angles);
  if (s.file) s.pose.advance(*s.file);
  s.position.z = 0;
  // 1. Turning in place at a marker.
  if (s.turn > 0) {
    const Turn& t = kTurns[static_cast<std::size_t>(s.leg)];
    const bool last = s.turn == 1;
    s.turn -= 1;
    if (last) {
      s.angles.z = f32(t.heading);
      s.wait = kWaitFrames;
    } else {
      s.angles.z = t.add ? ps2f::add(s.angles.z, f32(t.step)) : ps2f::sub(s.angles.z, f32(t.step));
    }
    return;
  }
  // 2. Waiting: the wakes go on, each with the engine's sound.
  if (s.wait > 0) {
    s.wait -= 1;
    // The wait runs down even while the wake counter holds back the next wake. A counter of 6 to
    // 13 puts wakes 7 to 14 updates apart.
    if (s.wake > 0) {
      s.wake -= 1;
      return;
    }
    if (!rng) return;
    emit_wake(s, ps2f::kOne, f32(-8.0f), *rng, requests);
    world::EffectNote sound;
    sound.kind = 3;
    sound.value = 0x101;
    sound.position = s.position;
    push(requests, sound);
    s.wake = (rng->next() & 7) + 6;
    return;
  }
  // 3. Moving along the leg.
  s.progress = ps2f::add(f32(0.0005f), s.progress);
  // Tests for 1.0 or more on the bits: sign clear and biased exponent at least 127. At 0.0005 an
  // update, a leg takes about 2000 updates.
  if ((s.progress & 0x80000000u) == 0 && ps2f::detail::exponent(s.progress) >= 127) {
    s.progress = 0;
    s.position = s.end;
    s.turn = kTurnFrames;
    s.leg = (s.leg + 1) % 6;
    set_leg(s);
    // The position is now the old end, which is also the new start, since neighbouring legs share
    // a marker.
    s.delta = ps2f::Vec4::sub(s.end, s.position);
    return;
  }
  // Worked out from the start rather than added up, so errors in the position do not build up.
  s.position = ps2f::Vec4::add(s.start, ps2f::Vec4::scale(s.delta, s.progress));
  if (s.wake > 0) {
    s.wake -= 1;
    return;
  }
  if (!rng) return;
  emit_wake(s, f32(3.0f), f32(5.0f), *rng, requests);
  s.wake = (rng->next() & 7) + 6;
}

}  // namespace tovel::systems
