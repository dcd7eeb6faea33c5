/*
 * Runs ambient scenery: flickering effect points, spark bursts near the viewer, glitter around
 * layout objects and three bobbing records, and also builds a clip player. The builders report a
 * missing file, clip or marker as error text. The step functions act on the step message alone and
 * leave their results as draws or effect requests in the frame, except the bobbing, which writes
 * into another system's records. Glitter uses the frame's 64-bit random state and the rest its
 * Rng, and the order of draws shapes the outcome.
 */
#include "tovel/world/systems/scenery.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fmt/core.h>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/query.h"
#include "tovel/world/fx.h"
#include "tovel/world/systems/fireflies.h"

namespace tovel::systems {

namespace {

constexpr std::string_view kEffectFile = "se1_1", kEffectMarker = "EFF_se1_1ef1";
constexpr std::array<std::string_view, 7> kEffectPoints = {"DMY_effpoint01", "DMY_effpoint02", "DMY_effpoint03",
                                                           "DMY_effpoint04", "DMY_effpoint05", "DMY_effpoint06",
                                                           "DMY_effpoint07"};
constexpr std::uint16_t kEffectDraw = 9;

// The ps2f arithmetic works on floats held as 32-bit words, so constants are passed as bit
// patterns.
constexpr std::uint32_t scenery_f32(float v) { return std::bit_cast<std::uint32_t>(v); }
constexpr std::uint32_t kStyleFlags = 0x200200u;

// A request of the kind with its twelve words after the kind, in the record's byte order.
world::EffectNote scenery_note(std::uint32_t kind, const std::array<std::uint32_t, 12>& w) {
  // Word 0 goes to value, 1 to 4 to position and 5 to 11 to words. For a spark the point's x
  // therefore lands in value and its y in position.x.
  world::EffectNote n;
  n.kind = kind;
  n.value = w[0];
  n.position = {w[1], w[2], w[3], w[4]};
  std::copy(w.begin() + 5, w.end(), n.words.begin());
  return n;
}
void scenery_request(FrameContext& frame, const world::EffectNote& note) {
  if (frame.requests) frame.requests->push_back(note);
}

// The point near the view: its x and y brought within the view's box, kept a place of
// the world.
ps2f::Vec4 near_view(const ps2f::Vec4& p, const AmbientContext& view) {
  // The wrapped result is an offset from the viewer, which is why the viewer's x and y are added
  // back.
  const ps2f::Vec4 d = wrap_into_box(p, view.viewer, view.box);
  return {ps2f::add(d.x, view.viewer.x), ps2f::add(d.y, view.viewer.y), p.z, ps2f::kOne};
}
std::uint32_t ground_under(const AmbientContext& view, const ps2f::Vec4& p) {
  return view.ground ? view.ground->height(p.x, p.y) : 0;
}

// The weather state's 32 bytes: position, burst size, countdown, a value, burst number.
struct BurstWords {
  ps2f::Vec4 position;
  std::int32_t size = 0, countdown = 0;
  std::uint32_t value = 0;
  std::int32_t burst = 0;
};
// The copies below move exactly this many bytes to and from the state, so a field added here would
// break its layout.
static_assert(sizeof(BurstWords) == 32);
BurstWords burst_words(const WeatherState& s) {
  BurstWords w;
  // This is a copy: changes are lost unless set_burst_words puts them back.
  std::memcpy(&w, s.bytes.data(), sizeof w);
  return w;
}
void set_burst_words(WeatherState& s, const BurstWords& w) { std::memcpy(s.bytes.data(), &w, sizeof w); }

std::uint32_t drawn_float(std::uint32_t r) { return ps2f::from_i32(static_cast<std::int32_t>(r)); }
// Gives 0 to 0.49; a draw of 137 leaves 37 and so 0.37.
std::uint32_t hundredths(std::uint32_t r) { return ps2f::div(drawn_float(r % 50), scenery_f32(100.0f)); }

constexpr std::uint32_t kPiOver32768 = 0x38C90FDBu;  // pi / 32768
// The low 16 bits, read as signed, spread over -pi up to just below pi; 16384 gives about pi / 2.
std::uint32_t glitter_angle(std::uint64_t& random) {
  const auto r = static_cast<std::int16_t>(lcg64_next(random));
  return ps2f::mul(ps2f::from_i32(r), kPiOver32768);
}

}  // namespace

Built<FlickerPoints> flicker_points_build(const desktop::QrsFile* scene, Rng& rng) {
  FlickerPoints s;
  // A null scene gives no count and so leaves with an error here, before the scene is used further
  // down.
  const std::optional<std::uint16_t> count = scene ? chara::dummy_chunk_word(*scene, kEffectMarker) : std::nullopt;
  if (!count) return std::unexpected(fmt::format("{}: {}", kEffectFile, kEffectMarker));
  s.frame_count = *count;
  // A modulus of 1 stands in for a count of 0, which would divide by zero.
  const std::uint32_t n = s.frame_count == 0 ? 1 : s.frame_count;
  // Three draws a point, made before the markers are looked up: a start frame, a hold of 30 to 129
  // and a countdown of 1 to 15.
  for (FlickerPoint& p : s.points) {
    p.frame = static_cast<std::int32_t>(rng.next() % n);
    p.hold = static_cast<std::int32_t>(rng.next() % 100 + 30);
    p.countdown = static_cast<std::int32_t>(rng.next() % 15 + 1);
  }
  for (std::size_t i = 0; i < kEffectPoints.size(); ++i) {
    const std::optional<std::int32_t> at = scene->object_index(kEffectPoints[i]);
    if (!at || !scene->objects.dummies.contains(*at)) {
      return std::unexpected(fmt::format("{}: {}", kEffectFile, kEffectPoints[i]));
    }
    const qrs::DummyPose pose =
        qrs::named_object_pose({qrs::PoseQuery::Position, kEffectPoints[i]}, scene->index, scene->objects);
    s.points[i].position = {scenery_f32(pose[0]), scenery_f32(pose[1]), scenery_f32(pose[2]), ps2f::kOne};
  }
  return s;
}

Built<ClipPlayer> animated_object_build(const ClipParams& params, const BuildContext& c) {
  std::shared_ptr<const desktop::QrsFile> file = c.scene;
  // A named file takes the place of the scene; without one the scene itself is searched, and a
  // null scene ends as an error.
  if (params.file) {
    if (!c.assets) return std::unexpected(fmt::format("{}: the area has no archive", *params.file));
    auto loaded = desktop::QrsFile::load(*c.assets, *params.file);
    if (!loaded) return std::unexpected(loaded.error().display());
    file = std::move(*loaded);
  }
  const std::optional<std::size_t> at = file ? file->find(params.clip_name) : std::nullopt;
  if (!at) return std::unexpected(fmt::format("{}: {}", file ? file->name : std::string(), params.clip_name));
  ClipPlayer player;
  // The clips share the file's life.
  player.clips = std::shared_ptr<const std::vector<anim::Anim>>(file, &file->anims);
  player.clip = *at;
  player.speed = params.speed;
  // Moved last, as the clips and the lookup above still read the file pointer.
  player.file = std::move(file);
  // The player keeps the address, so the params must outlive it.
  player.params = &params;
  return player;
}

// A point alternates between two phases: during the hold its frames run in order, then for the
// countdown it shows random ones, after which both lengths are drawn again.
void flicker_points_step(FlickerPoints& s, std::uint8_t operation, FrameContext& frame) {
  if (operation != UpdateMessage::kStep) return;
  // Cleared first, so without an Rng the points are still drawn, at frame 0.
  s.frames.fill(0);
  if (frame.rng) {
    // A count of 0 shows frame 0 throughout.
    const std::uint32_t n = s.frame_count == 0 ? 1 : s.frame_count;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      FlickerPoint& p = s.points[i];
      if (p.hold > 0) {
        --p.hold;
        s.frames[i] = p.frame;
        if (++p.frame >= static_cast<std::int32_t>(s.frame_count)) p.frame = 0;
        continue;
      }
      // The random frame is shown but not kept in the point, so the next hold carries on from
      // where the last one stopped.
      s.frames[i] = static_cast<std::int32_t>(frame.rng->next() % n);
      if (--p.countdown <= 0) {
        p.hold = static_cast<std::int32_t>(frame.rng->next() % 100 + 30);
        p.countdown = static_cast<std::int32_t>(frame.rng->next() % 15 + 1);
      }
    }
  }
  for (std::uint64_t i = 0; i < s.points.size(); ++i) push_draw(frame, 30, kEffectDraw, 0, i);
}

void weather_bursts_step(WeatherState& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view) {
  if (operation != UpdateMessage::kStep || !frame.rng) return;
  Rng& rng = *frame.rng;
  BurstWords w = burst_words(s);
  // 1. Waiting for the next burst.
  if (w.countdown > 0) {
    --w.countdown;
    set_burst_words(s, w);
    return;
  }
  // 2. A new place, and a sound, at the first burst of a series.
  if (w.burst == 0) {
    // Both coordinates fall in -1000 to 999 before near_view brings them into the box around the
    // viewer.
    const std::uint32_t x = ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 2000) - 1000);
    const std::uint32_t y = ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 2000) - 1000);
    ps2f::Vec4 p = near_view({x, y, 0, ps2f::kOne}, view);
    p.z = ps2f::add(scenery_f32(20.0f), ground_under(view, p));
    w.position = p;
    world::EffectNote sound;
    sound.kind = 3;
    sound.value = 43;
    sound.position = p;
    scenery_request(frame, sound);
  }
  // 3. The burst: 2 to 6 sparks.
  w.countdown = static_cast<std::int32_t>((rng.next() & 3) + 3);
  const std::uint32_t sparks = rng.next() % 5 + 2;
  for (std::uint32_t i = 0; i < sparks; ++i) {
    // Five draws are taken for a spark before one is used; r5 goes first, for a size of 10, 20 or
    // 30. The state keeps the last spark's size.
    const std::uint32_t r1 = rng.next(), r2 = rng.next(), r3 = rng.next(), r4 = rng.next(), r5 = rng.next();
    w.size = static_cast<std::int32_t>((r5 % 3) * 10 + 10);
    scenery_request(frame, scenery_note(1, {w.position.x, w.position.y, w.position.z, w.position.w, hundredths(r1),
                                            hundredths(r2), drawn_float(r3 % 10 + 10), ps2f::kOne,
                                            drawn_float(r4 % 5 + 3), static_cast<std::uint32_t>(w.size), 109,
                                            kStyleFlags}));
  }
  // 4. After the eighth burst, a rest of 120 to 270 frames.
  if (w.burst++ == 7) {
    w.countdown = static_cast<std::int32_t>((rng.next() % 6) * 30 + 120);
    // Back at 0, the next burst picks a new place and sounds again; the other seven of a series
    // reuse the stored position.
    w.burst = 0;
  }
  // The burst's own step counts toward the wait: a drawn 3 leaves 2 waiting steps, and the next
  // burst comes 3 steps after this one.
  --w.countdown;
  set_burst_words(s, w);
}

void layout_glitter_step(LayoutObjects& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view) {
  if (operation != UpdateMessage::kStep) return;
  // The wrapped positions are stored back, even when there is no random state to make glitter
  // with.
  for (ps2f::Vec4& p : s.positions) p = near_view(p, view);
  if (!frame.random) return;
  for (const ps2f::Vec4& p : s.positions) {
    // Objects at 6500 or farther are skipped before their angles are drawn, so they use up no
    // random numbers.
    if (!ps2f::lt(battle::distance_2d(view.precision, p, view.viewer), scenery_f32(6500.0f))) continue;
    ps2f::Mat4 turn = ps2f::Mat4::identity();
    turn = ps2f::Mat4::rotate_x(turn, glitter_angle(*frame.random));
    turn = ps2f::Mat4::rotate_y(turn, glitter_angle(*frame.random));
    turn = ps2f::Mat4::rotate_z(turn, glitter_angle(*frame.random));
    const ps2f::Vec4 offset = ps2f::Mat4::apply(turn, {0, scenery_f32(10.0f), 0, ps2f::kOne});
    // Shares the offset's rotation, so it points outward from the object; the request then adds
    // 2.5 to its z.
    const ps2f::Vec4 direction = ps2f::Mat4::apply(turn, {0, ps2f::kOne, 0, ps2f::kOne});
    scenery_request(frame, scenery_note(1, {ps2f::add(p.x, offset.x), ps2f::add(p.y, offset.y),
                                            ps2f::add(p.z, offset.z), p.w, direction.x, direction.y,
                                            ps2f::add(direction.z, scenery_f32(2.5f)), direction.w, ps2f::kOne, 8,
                                            208, kStyleFlags}));
  }
}

// Moves the z of records 6, 7 and 8 in the first system of kind 0 up and down around zero. A
// nonzero flag means that record is rising.
void counter_step(Counter& s, std::uint8_t operation, FrameContext& frame, const OtherSystems& others) {
  if (operation != UpdateMessage::kStep) return;
  SystemEntry* statics = others.first_of(0);
  auto* objects = statics ? std::get_if<StaticsObjects>(&statics->state) : nullptr;
  if (!objects) return;
  const std::array<std::uint32_t*, 3> rising{&s.a, &s.b, &s.c};
  for (std::size_t k = 0; k < rising.size(); ++k) {
    const std::size_t at = 6 + k;
    if (at >= objects->records.size()) break;
    std::uint32_t& z = objects->records[at].position.z;
    // A step of 0 to 4, drawn separately for each record; without an Rng the height stays put.
    const std::uint32_t step = frame.rng ? drawn_float(frame.rng->next() % 5) : 0;
    if (*rising[k] != 0) {
      z = ps2f::add(z, step);
      // The flag flips once z is past the limit and z is not clamped, so a step of 4 from 50
      // leaves it at 54 before it turns.
      if (ps2f::lt(scenery_f32(50.0f), z)) *rising[k] = 0;
    } else {
      z = ps2f::sub(z, step);
      if (ps2f::lt(z, scenery_f32(-50.0f))) *rising[k] = 1;
    }
  }
}

}  // namespace tovel::systems
