// Kormat's ring: eight pieces circle the point it forms at, rise with it and draw in, the
// ring flashes and bursts into fourteen pieces that fly apart, stop, and fall back one
// after another, each landing with a shake. The ring holds the part's view for its length
// and gives it back at its end; every frame it sends a snapshot of its pieces.
#include <array>
#include <cstring>
#include <vector>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/data/libm.h"

namespace tovel::battle::kormat::eff {

namespace {

using boss_detail::add_xyz;
using boss_detail::bits;
using ps2f::Mat4;
using ps2f::Vec4;

// Floats are held as their 32-bit patterns, so sums and comparisons go through ps2f; a plain + or
// < would work on the raw bits.
constexpr std::uint32_t kPi = boss_detail::kPiBits, kTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kOrbitStep = 0x3D567750u;  // pi/60
// From a start at height zero, kTop is about thirty frames away at this rate.
constexpr std::uint32_t kRise = 0x42855555u;       // 66.666664
constexpr std::uint32_t kRadius = bits(400.0f), kFlash = bits(1000.0f), kFlashStep = bits(100.0f);
constexpr std::uint32_t kTop = bits(2000.0f), kSpeed = bits(20.0f), kFall = bits(100.0f), kGravity = bits(5.0f);
constexpr std::uint8_t kBurstType = 5;

void push_words(BattleCtx& ctx, const std::array<std::uint32_t, 8>& words) {
  std::array<std::uint8_t, 32> bytes{};
  std::memcpy(bytes.data(), words.data(), bytes.size());
  ctx.push_effect10(bytes);
}
void push_point(BattleCtx& ctx, std::uint32_t sub_kind, const Vec4& p) {
  push_words(ctx, {sub_kind, p.x, p.y, p.z, p.w, 0, 0, 0});
}

// Sub-kind 5: each piece's position and state.
void push_snapshot(BattleCtx& ctx, const KormatRing& ring) {
  std::vector<std::uint32_t> words;
  words.reserve(KormatRing::kPieces * 5);
  // The words carry no piece number, so the order in ring.pieces tells which piece is which. All
  // pieces go out in every snapshot, also the six that have no place until the burst.
  for (const RingPiece& p : ring.pieces) {
    words.insert(words.end(), {p.position.x, p.position.y, p.position.z, p.position.w, static_cast<std::uint32_t>(p.state)});
  }
  std::array<std::uint8_t, 32> bytes{};
  const std::uint32_t sub_kind = 5;
  std::memcpy(bytes.data(), &sub_kind, sizeof sub_kind);
  ctx.push_effect10_owned(bytes, std::move(words));
}

// Turns {length, 0, 0} about z. The result has no height of its own, so adding it to a point keeps
// the point's z.
Vec4 along_z(std::uint32_t angle, std::uint32_t length) {
  return Mat4::apply(Mat4::rotate_z(Mat4::identity(), angle), {length, 0, 0, ps2f::kOne});
}

// Takes off one turn at most, which is enough for the small steps added here: 5/4 pi becomes -3/4
// pi, while exactly pi stays.
std::uint32_t wrapped(std::uint32_t angle) { return ps2f::lt(kPi, angle) ? ps2f::sub(angle, kTwoPi) : angle; }

Vec4 at_height(Vec4 p, std::uint32_t z) {
  p.z = z;
  return p;
}

Vec4 negated(const Vec4& v) { return Vec4::scale_xyz(v, bits(-1.0f)); }
Vec4 lowered(Vec4 v) {
  v.z = ps2f::neg(v.z);
  return v;
}

// The point the view looks at while the pieces fall: 1000.0 out from the ring, low down.
void settle_camera_point(KormatRing& ring, BattleCtx& ctx) {
  // Measured from centre_copy, the place the ring formed at, because ring.centre is itself moving
  // down by now.
  ring.camera_point = ctx.wrap(add_xyz(ctx.image(ring.centre_copy), along_z(ring.heading, bits(1000.0f))));
  ring.camera_point.z = bits(100.0f);
}

// What step_ring reads before a state's code runs. The view is set from this centre, so it uses
// the height from before the frame's own movement.
struct Frame {
  std::uint8_t camera = 0;
  Vec4 centre;
};

// The view follows the ring at the given height, unless there is no camera, and only
// while the ring holds the view.
void follow(const KormatRing& ring, BossPart& part, const Frame& start, std::uint32_t height) {
  if (start.camera == kNoCamera || part.view.camera_state == kNoCamera || part.view.mode != 5) return;
  part.view.view.point = at_height(start.centre, height);
  part.view.view.look_at = ring.camera_point;
}

// States 1 and 2. The pieces are placed first and the centre is raised after, so they circle at
// the height the centre had at the start of the frame. The rise goes on while the ring draws in.
void orbit(KormatRing& ring, BattleCtx& ctx, BossPart& part, const Frame& start) {
  for (std::size_t i = 0; i < 8; ++i) {
    RingPiece& p = ring.pieces[i];
    p.position = ctx.wrap(add_xyz(ring.centre_image, along_z(p.angle, ring.radius)));
    p.angle = wrapped(ps2f::add(p.angle, kOrbitStep));
  }
  ring.centre_image.z = ps2f::add(ring.centre_image.z, kRise);
  if (ring.ring_state == 1) {
    // The radius first shrinks on the next frame, since this pass has already taken the rising
    // branch.
    if (ps2f::lt(kTop, ring.centre_image.z)) ring.ring_state = 2;
  } else {
    // A sixtieth of the starting radius goes each frame, about 6.67 of 400.0, so drawing in takes
    // about sixty frames. The state moves on only when the radius falls below zero, and the radius
    // is then set to exactly zero.
    ring.radius = ps2f::sub(ring.radius, ps2f::div(ring.shrink_base, bits(60.0f)));
    if (ps2f::lt(ring.radius, 0) && !boss_detail::is_zero(ring.radius)) {
      ring.radius = 0;
      ring.ring_state = 3;
      ring.camera_point.z = bits(5000.0f);
    }
  }
  // centre_image is the running sum and centre is made from it each frame; a change to centre
  // alone would be lost here.
  ring.centre = ctx.wrap(ring.centre_image);
  // On the frame the radius runs out the state is already 3, so the other branch runs and the view
  // looks at the 5000.0 set above. States 3 and 4 leave the view as it then stands.
  if (ring.ring_state == 2 && ps2f::lt(kTop, ring.centre.z)) {
    ring.camera_point.z = bits(2500.0f);
    follow(ring, part, start, ps2f::sub(start.centre.z, bits(200.0f)));
  } else {
    follow(ring, part, start, start.centre.z);
  }
}

void burst(KormatRing& ring, BattleCtx& ctx, BossPart& part) {
  // 1. and 2.
  PoolBlueprint b = PoolBlueprint::of_type(kBurstType);
  b.set_blueprint_word(1, 195);
  b.set_blueprint_word(2, 0);
  b.set_blueprint_word(3, bits(2.0f / 3.0f));
  b.set_blueprint_word(4, bits(10.0f));
  b.set_blueprint_word(5, 0);
  (void)part.pool.spawn_at(ctx, b, ring.centre, {0, 0, 0, ps2f::kOne});
  // All fourteen start from the centre; until now only the first eight had been placed.
  for (RingPiece& p : ring.pieces) p.position = ring.centre;
  // 3. Out along the plane, up and down, and along both diagonals each way.
  const std::array<std::uint32_t, 4> plane = {0, boss_detail::kHalfPi, kPi, 0x4096CBE4u};
  // Pieces 0 to 3 go a quarter turn apart: 0, 1/2 pi, pi and 3/2 pi.
  for (std::size_t i = 0; i < plane.size(); ++i) ring.pieces[i].velocity = along_z(plane[i], kSpeed);
  ring.pieces[4].velocity = {0, 0, kSpeed, ps2f::kOne};
  ring.pieces[5].velocity = {0, 0, ps2f::neg(kSpeed), ps2f::kOne};
  const auto diagonal = [](std::uint32_t z_turn) {
    const Mat4 m = Mat4::rotate_z(Mat4::rotate_y(Mat4::identity(), boss_detail::kQuarterPi), z_turn);
    return Mat4::apply(m, {kSpeed, 0, 0, ps2f::kOne});
  };
  // Each turn fills four pieces from one direction. With v = (a, b, c) they get (a, b, c), (-a,
  // -b, -c), (-a, -b, c) and (a, b, -c). Pieces 6 to 9 use a turn of 1/4 pi, 10 to 13 one of 3/4
  // pi.
  for (const auto& [first, turn] : {std::pair{std::size_t{6}, boss_detail::kQuarterPi}, std::pair{std::size_t{10}, 0x4016CBE4u}}) {
    ring.pieces[first].velocity = diagonal(turn);
    ring.pieces[first + 1].velocity = negated(ring.pieces[first].velocity);
    ring.pieces[first + 2].velocity = lowered(ring.pieces[first + 1].velocity);
    ring.pieces[first + 3].velocity = negated(ring.pieces[first + 2].velocity);
  }
  // 4.
  ring.countdown = 25;
  ctx.push_command(cmd::CueByte{35, 52});
  // The counter is shared by the states, so each change of state that needs it must start it from
  // zero.
  ring.counter = 0;
  ring.flash = 0;
  ring.ring_state = 4;
}

void prepare_fall(KormatRing& ring) {
  // Only speed, state, delay and variant are set; the pieces fall from where the burst left them.
  // Delays go in pairs: pieces 0 and 1 wait 0, 2 and 3 wait 5, up to 30 for 12 and 13.
  for (std::size_t i = 0; i < ring.pieces.size(); ++i) {
    RingPiece& p = ring.pieces[i];
    p.velocity = {0, 0, ps2f::neg(kFall), ps2f::kOne};
    p.state = Piece::waiting;
    p.delay = static_cast<std::int32_t>(i / 2 * 5);
    p.variant = static_cast<std::int32_t>(i % 8);
  }
  ring.counter = 0;
  ring.ring_state = 5;
}

// State 5; false once every piece has landed.
bool fall(KormatRing& ring, BattleCtx& ctx, BossPart& part, const Frame& start) {
  for (std::size_t i = 0; i < ring.pieces.size(); ++i) {
    RingPiece& p = ring.pieces[i];
    if (p.state == Piece::falling) {
      // The move comes before the speed-up, so the first steps down are 100, 105 and 110.
      p.position = ctx.wrap(add_xyz(ctx.image(p.position), p.velocity));
      p.velocity.z = ps2f::sub(p.velocity.z, kGravity);
      if (ps2f::lt(p.position.z, 0)) {
        const Vec4& at = p.position;
        push_words(ctx, {6, static_cast<std::uint32_t>(landing_model(p.variant)), at.x, at.y, at.z, at.w, 0, 0});
        ctx.push_command(cmd::Cue{35});
        if (i == 0 || i == 13) ctx.push_command(cmd::CueByte{56, 57});
        p.state = Piece::landed;
        if (start.camera != kNoCamera) part.shake_drawn(ctx, bits(30.0f), bits(15.0f), bits(20.0f));
      }
    } else if (p.state == Piece::waiting) {
      // A piece with delay 0 turns to falling on this frame but first moves on the next.
      if (p.delay-- == 0) p.state = Piece::falling;
    }
  }
  const std::int32_t c = ring.counter++;
  if (c == 11 || c == 20 || c == 23 || c == 27) ctx.push_command(cmd::Cue{57});
  follow(ring, part, start, ps2f::sub(start.centre.z, bits(200.0f)));
  ring.centre.z = ps2f::sub(ring.centre.z, kFall);
  // Once piece 0, one of the first pair to fall, is below 1000.0, the centre is set to 300.0 on
  // every frame, which overrides the step down just taken.
  if (ps2f::lt(ring.pieces[0].position.z, bits(1000.0f))) {
    settle_camera_point(ring, ctx);
    ring.centre.z = bits(300.0f);
  }
  std::size_t landed = 0;
  for (const RingPiece& p : ring.pieces) landed += p.state == Piece::landed ? 1 : 0;
  // ring.landed is a latch, not a count: the two effects go out once, on the first frame with
  // three or more pieces down.
  if (ring.landed == 0 && landed > 2) {
    push_point(ctx, 7, ring.centre);
    push_point(ctx, 8, ring.centre_copy);
    ring.landed = 1;
  }
  if (landed < ring.pieces.size()) return true;
  ring.counter = 0;
  ring.ring_state = 6;
  return false;
}

}  // namespace

// The mask keeps the index inside the table for any variant, negative ones too: 8 gives entry 0
// and -1 gives entry 7.
std::int32_t landing_model(std::int32_t variant) {
  constexpr std::array<std::int32_t, 8> kModels = {2, 1, 0, 3, 4, 5, 1, 2};
  return kModels[static_cast<std::size_t>(variant & 7)];
}

KormatRing make_ring(BossPart& part, BattleCtx& ctx, const Vec4& centre, std::uint32_t heading, std::int32_t n) {
  KormatRing ring;
  // 1.
  const Vec4 ci = ctx.image(centre);
  Vec4 k = ctx.wrap(add_xyz(ci, along_z(heading, bits(1500.0f))));
  k.z = bits(500.0f);
  // 2.
  for (std::size_t i = 0; i < 8; ++i) {
    RingPiece& p = ring.pieces[i];
    p.angle = wrapped(ps2f::mul(boss_detail::kQuarterPi, ps2f::from_i32(static_cast<std::int32_t>(i))));
    // Starting places for the first snapshot, 200.0 above the centre. They stand through state 0,
    // until orbit works out new ones.
    p.position = add_xyz(centre, {ps2f::mul(kRadius, libm::cosf(p.angle)), ps2f::mul(kRadius, libm::sinf(p.angle)),
                                  bits(200.0f), ps2f::kOne});
    p.delay = static_cast<std::int32_t>(15 * i);
    p.variant = static_cast<std::int32_t>(i);
  }
  // 3.
  part.set_view(ctx, centre, {static_cast<std::uint32_t>(n), 0, 0, 0});
  // 4.
  push_words(ctx, {4, 0, 0, 0, 0, 0, 0, 0});
  push_snapshot(ctx, ring);
  // 5.
  ring.flash = kFlash;
  ring.radius = kRadius;
  ring.shrink_base = kRadius;
  ring.centre = centre;
  ring.centre_image = ci;
  ring.camera_point = k;
  ring.centre_copy = centre;
  ring.heading = heading;
  return ring;
}

// Runs one frame and returns false once, when the ring is over. The caller must stop there: the
// counter has then passed 25, and a further call would return true.
bool step_ring(KormatRing& ring, BattleCtx& ctx, BossPart& part) {
  const Frame start{part.view.camera_state, ring.centre};
  switch (ring.ring_state) {
    case 0: {
      const std::int32_t c = ring.counter++;
      if (c == 0) {
        ctx.push_command(cmd::CueByte{245, 62});
        ctx.push_command(cmd::CueByte{63, 55});
      }
      // The counter is compared before its increase, so the ring moves on at the 32nd call, with c
      // at 31.
      if (c > 30) {
        ring.ring_state = 1;
        ring.counter = 0;
        ctx.push_command(cmd::CueByte{61, 60});
      }
      follow(ring, part, start, start.centre.z);
      break;
    }
    case 1:
    case 2: orbit(ring, ctx, part, start); break;
    case 3: {
      // Sent before the flash is lowered, so it goes out eleven times, from 1000.0 down to 0; the
      // frame that sends 0 is the one that bursts.
      push_words(ctx, {3, ring.flash, ring.centre.x, ring.centre.y, ring.centre.z, ring.centre.w, 0, 0});
      const std::uint32_t f = ps2f::sub(ring.flash, kFlashStep);
      if (!ps2f::lt(f, 0)) {
        ring.flash = f;
      } else {
        burst(ring, ctx, part);
      }
      break;
    }
    case 4:
      if (ring.countdown > 0) {
        --ring.countdown;
        // At 20.0 a frame for 25 frames each piece ends 500.0 from the centre, then hangs still
        // for 31 frames.
        for (RingPiece& p : ring.pieces) p.position = ctx.wrap(add_xyz(ctx.image(p.position), p.velocity));
      } else if (ring.counter++ == 30) {
        prepare_fall(ring);
      }
      break;
    case 5:
      // The frame on which the last piece lands returns here and sends no snapshot, and neither
      // does the rest in state 6.
      if (!fall(ring, ctx, part, start)) return true;
      break;
    case 6:
      if (ring.counter++ != 25) return true;
      if (start.camera != kNoCamera) part.set_view_mode(ctx, 6);
      return false;
    default: return true;
  }
  push_snapshot(ctx, ring);
  return true;
}

}  // namespace tovel::battle::kormat::eff
