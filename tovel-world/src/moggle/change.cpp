// The sequence after a change of form: the wait, the evolving clip, the form reached and
// the creature's run toward the water when it has been this form before.
#include <algorithm>
#include <bit>

#include "moggle/feed_detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t cb(float v) { return std::bit_cast<std::uint32_t>(v); }

// Voice numbers by form, the first for the start of the run's lead-in clip and the second for the
// run itself. form_index clamps to 0..8 to stay inside both.
constexpr std::array<std::int32_t, 9> kRunFirst{20, 17, 19, 17, 18, 19, 17, 17, 22};
constexpr std::array<std::int32_t, 9> kRunSecond{26, 23, 25, 23, 27, 25, 23, 23, 28};
// The save byte that tells whether the form's own mood shows after the change.
constexpr std::size_t kFormMoodByte = 3373;

void form_voice_request(Moggle& m, std::int32_t id) {
  if (m.form < 0 || m.form > 8) return;
  MoggleRequest r{.tag = 5};
  r.words = {kFormIdBase + m.form, id, 0};
  m.requests.push_back(r);
}

std::size_t form_index(const Moggle& m) { return static_cast<std::size_t>(std::clamp(m.form, 0, 8)); }

std::uint16_t model_stage(const Moggle& m) { return std::min<std::uint16_t>(m.stage, 3); }

// Clip time carries 8 fraction bits, so a time of 15360 is frame 60. With no adult pose there is
// no frame, and change_step waits in its step 2.
std::optional<std::uint32_t> clip_frame(const Moggle& m) {
  if (m.stage < 2) return m.main.time >> 8;
  if (!m.adult_pose) return std::nullopt;
  return m.adult_pose->time >> 8;
}

void request_at(Moggle& m, std::int32_t tag) {
  MoggleRequest r{.tag = tag};
  r.words[0] = m.row.sounds[tag == 4 ? 1 : 0];
  r.point = m.position;
  m.requests.push_back(r);
}

}  // namespace

// Turns by a share of the shorter way round, with 65536 units to a circle. At shift 8 the step is
// a sixteenth of the gap: 4096 apart moves 256, and 61440 apart moves 256 the other way. The
// minimum of 1 keeps small gaps closing, since 15 units would otherwise round to no step at all.
std::uint32_t part_turn(std::uint32_t heading, std::uint32_t wanted, int shift) {
  const std::int32_t h = chara::world_radians_to_angle(heading);
  const std::int32_t w = chara::world_radians_to_angle(wanted);
  if (h == w) return heading;
  const auto d = static_cast<std::uint16_t>(static_cast<std::uint32_t>(w - h));
  const bool up = d < 32769;
  const std::uint32_t size = std::max<std::uint32_t>((up ? 16u * d : 1048576u - 16u * d) >> shift, 1u);
  const std::int32_t step = up ? static_cast<std::int32_t>(size) : -static_cast<std::int32_t>(size);
  return ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(h + step)), cb(32768.0f));
}

void world_splash(Moggle& m, Lcg64& world_random) {
  const ps2f::Vec4 at{m.position.x, m.position.y, ps2f::add(m.position.z, cb(40.0f)), m.position.w};
  // Gives 6 to 10. With a splash size of 10 the throw is -0.15 times that, from -0.9 to -1.5.
  const auto v = static_cast<std::int32_t>(10 - world_random.next() % 5);
  const std::uint32_t throw_y =
      ps2f::mul(ps2f::mul(cb(0.1f), ps2f::mul(cb(0.15f), ps2f::mul(cb(-1.0f), m.splash_size))), ps2f::from_i32(v));
  m.splash(at, turned(m, {0, throw_y, 0, 0}));
}

bool form_footstep_dust(Moggle& m, const MoggleFootstep& step, Lcg64& world_random) {
  // Dust rises only during the run of change_step's step 6. Returning here draws no random number,
  // so skipped footsteps do not shift the shared sequence.
  if (!ps2f::lt(cb(0.05f), m.view_factor) || m.stage <= 3 || m.activity_step != 6) return false;
  m.splash_size = cb(10.0f);
  const ps2f::Vec4 at = ps2f::Vec4::add(step.position, turned(m, {0, cb(200.0f), cb(50.0f), 0}));
  const auto v = static_cast<std::int32_t>(10 - world_random.next() % 5);
  const std::uint32_t throw_y =
      ps2f::mul(ps2f::mul(cb(0.1f), ps2f::mul(cb(0.15f), ps2f::mul(cb(-1.0f), m.splash_size))), ps2f::from_i32(v));
  m.footstep_dust(at, turned(m, {0, throw_y, 0, 0}));
  MoggleRequest dust{.tag = 1};
  dust.words[0] = 53;
  dust.point = m.position;
  m.requests.push_back(dust);
  return true;
}

void change_step(Moggle& m, battle::Camera& camera, SaveData& save, Lcg64& world_random) {
  // Holds the count before the increment, so a step entered with activity_frames at 0 sees 0 on
  // its first call and each equality test below matches once.
  const std::int32_t counter = m.activity_frames++;
  switch (m.activity_step) {
    case 0:
      m.play(0, model_stage(m));
      m.activity_step = 1;
      m.activity_frames = 0;
      return;
    case 1:
      if (counter == 20) request_at(m, 4);
      if (counter == 30) m.eating = 2;
      if (counter > 120) {
        m.play(4, model_stage(m));
        m.activity_step = 2;
        form_voice_request(m, form_voice(m.form));
      }
      return;
    case 2: {
      const std::optional<std::uint32_t> frame = clip_frame(m);
      if (!frame) return;
      if (*frame < 60) {
        m.model_scale.y = ps2f::add(m.model_scale.y, cb(0.01f));
        // Depth grows by 0.04 a call up to frame 30 and then shrinks by 0.02, while the height
        // keeps growing.
        m.model_scale.z = ps2f::add(m.model_scale.z, cb(*frame >= 30 ? -0.02f : 0.04f));
        if (*frame == 50) request_at(m, 3);
        return;
      }
      m.anim_stage = m.stage = 4;
      m.play(0, 4);
      m.body_scale = cb(1.0f);
      // Drops the stretch built up during the clip, so the new form starts at its plain size.
      m.model_scale = {cb(1.0f), cb(1.0f), cb(1.0f), cb(1.0f)};
      m.activity_step = 3;
      // A form seen before takes 5 whatever the save byte says; otherwise the byte chooses between
      // the form's own mood and 1.
      m.mood = m.seen_before ? 5 : save.u8_at(kFormMoodByte) != 0 ? form_mood(m.form) : 1;
      m.stored_mood = m.mood;
      m.requests.push_back({.tag = 6});
      m.eating = 3;
      m.activity_frames = 0;
      // Written after the stage and mood are set, so the save holds the finished change.
      write_saved(save, m.slot, m.saved());
      return;
    }
    case 3:
      if (counter > 15) m.activity_step = 4;
      return;
    case 4:
      // Holds the sequence until `eating` becomes 4, which this function does not set itself.
      if (m.eating != 4) return;
      m.mood = 0;
      if (m.seen_before) {
        m.activity_step = 5;
        m.activity_frames = 0;
        m.target = m.slot == 3 ? ps2f::Vec4{cb(3389.29f), cb(-8353.67f), cb(1198.51f), cb(1.0f)}
                               : ps2f::Vec4{cb(-1036.42f), cb(-8516.26f), cb(1198.51f), cb(1.0f)};
        m.play(3, 4);
      } else {
        // A form reached for the first time skips the run and goes over to roaming.
        m.state = 3;
        m.sub_step = 0;
        m.kind = 2;
      }
      return;
    case 5:
      m.heading = part_turn(m.heading, battle::heading(m.position, m.target), 8);
      if (counter == 59) {
        m.play(1, 4);
        form_voice_request(m, kRunFirst[form_index(m)]);
      }
      if (counter + 1 >= 151) {
        m.play(2, 4);
        m.activity_step = 6;
        m.activity_frames = 0;
        m.phase = 0;
      }
      return;
    case 6: {
      const std::uint32_t w = battle::heading(m.position, m.target);
      m.heading = part_turn(m.heading, w, 8);
      // Moves 12 units along the direct bearing and not the eased heading, so the path is straight
      // even while the body is still turning. A bearing of 0 leads toward negative y.
      m.position.x = ps2f::add(m.position.x, ps2f::mul(cb(12.0f), libm::sinf(w)));
      m.position.y = ps2f::sub(m.position.y, ps2f::mul(cb(12.0f), libm::cosf(w)));
      m.position.z = ps2f::add(m.position.z, ps2f::mul(cb(20.0f), libm::sinf(chara::world_angle_to_radians(m.phase))));
      // Adds 64 a call, so it reaches only 7744 when the run ends at counter 121. That is below a
      // quarter turn (16384), so the climb quickens throughout.
      m.phase = static_cast<std::uint16_t>(std::min<std::uint32_t>(m.phase + 64u, 32768u));
      approach_point(m.look, m.position);
      show_look(m, camera);
      if (counter > 80) {
        // From a height of 1 this flattens the body in about ten calls; after that a splash comes
        // on every fourth count.
        const std::uint32_t y = ps2f::sub(m.model_scale.y, cb(0.1f));
        if (ps2f::lt(y, 0)) {
          m.model_scale.y = 0;
          if (counter % 4 == 0) world_splash(m, world_random);
        } else {
          m.model_scale.y = y;
        }
      }
      if (counter == 50) form_voice_request(m, kRunSecond[form_index(m)]);
      if (counter == 121) {
        // Step 7 has no case above, so the sequence rests there.
        m.activity_step = 7;
        m.eating = 5;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace tovel::moggle
