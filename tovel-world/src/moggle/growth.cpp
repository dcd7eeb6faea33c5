// The growth to the next stage that a meal starts: the evolving clip with its sounds and
// stretching, the new stage reached at frame 60 and written to the save record, and the
// camera's return when the adult has grown.
#include <algorithm>
#include <bit>

#include "moggle/feed_detail.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t gb(float v) { return std::bit_cast<std::uint32_t>(v); }

// Clip frames at which the new stage is reached and the stretch turns, then the number of calls
// the settling waits.
constexpr std::uint32_t kGrownFrame = 60, kStretchFrame = 30, kSettleFrames = 91;

void set_scale(Moggle& m, float s) {
  m.body_scale = gb(s);
  m.model_scale = {gb(s), gb(s), gb(s), gb(1.0f)};
}

// The changes add up call by call until reach_stage sets an even scale again; x is left alone.
void stretch(Moggle& m, float dy, float dz) {
  m.model_scale.y = ps2f::add(m.model_scale.y, gb(dy));
  m.model_scale.z = ps2f::add(m.model_scale.z, gb(dz));
}

// Takes the sound from the current body row, so start has to take the new row before the clip
// reaches this call.
void sound(Moggle& m) {
  MoggleRequest r{.tag = 3};
  r.words[0] = m.row.sounds[0];
  r.point = m.position;
  m.requests.push_back(r);
}

void voice(Moggle& m, std::int32_t speaker, std::int32_t id) {
  MoggleRequest r{.tag = 5};
  r.words = {speaker, id, 0};
  m.requests.push_back(r);
}

// Body row n of the table when it has one.
void take_row(Moggle& m, std::size_t n) {
  if (m.table && n < m.table->rows.size()) m.row = m.table->rows[n];
}

// The clip time growth reads: the small pose's below stage 2, else the adult's.
std::optional<std::uint32_t> growth_frame(const Moggle& m) {
  if (m.stage < 2) return m.main.time >> 8;
  if (!m.adult_pose) return std::nullopt;
  return m.adult_pose->time >> 8;
}

// Stage is set before saved() copies the fields, or the record would keep the old stage. The
// scales passed in match those Moggle::make gives a creature loaded at the same stage, so change
// both together.
void reach_stage(Moggle& m, SaveData& save, std::uint16_t stage, float scale) {
  m.anim_stage = stage;
  m.stage = stage;
  m.play(0, stage);
  set_scale(m, scale);
  write_saved(save, m.slot, m.saved());
}

void start(Moggle& m) {
  switch (m.activity) {
    case 1:
      m.anim_stage = 1;
      take_row(m, 10);
      m.chara_id = 155;
      m.play(4, 1);
      voice(m, -2, 37);
      break;
    case 2:
      take_row(m, 11);
      m.chara_id = 156;
      // Each play touches only the pose of the stage it is given. The first call starts the small
      // model's clip and the second the adult's, so both run side by side while growing is set.
      m.play(4, m.anim_stage);
      m.play(4, 2);
      m.alphas[0] = m.view_factor;
      m.alphas[1] = 0;
      m.activity_frames = 11;
      m.growing = 1;
      voice(m, -3, 37);
      break;
    default:
      take_row(m, 12);
      m.chara_id = 157;
      // An adult already at stage 2 needs just its own clip. A small one that skips stage 2 runs
      // both and takes step 10, which ends differently from step 1.
      if (m.stage >= 2) {
        m.activity_step = 1;
      } else {
        m.play(4, m.anim_stage);
        m.growing = 1;
        m.activity_step = 10;
      }
      m.play(4, 3);
      m.activity_frames = 11;
      voice(m, -3, 37);
      // Returns early so that the shared step 1 below does not overwrite step 10.
      return;
  }
  m.activity_step = 1;
}

}  // namespace

// Works only while growing is set. Both poses advance and keep their events, so the adult's clip
// stays in time with the small one's even on frames when it is not drawn.
void step_growth_poses(Moggle& m) {
  if (m.growing == 0) return;
  if (m.main_found != 0 && m.small && m.small->file) {
    auto [end, events] = m.main.advance_events(*m.small->file);
    m.events[0].insert(m.events[0].end(), events.begin(), events.end());
  }
  if (m.adult_pose && m.adult && m.adult->file) {
    auto [end, events] = m.adult_pose->advance_events(*m.adult->file);
    m.events[1].insert(m.events[1].end(), events.begin(), events.end());
  }
  // Once the stage is reached only the adult is drawn, with its own alpha.
  if (m.activity_step == 2 || m.activity_step == 3) {
    m.draws.push_back({m.alphas[1], 1, 0});
    return;
  }
  m.draws.push_back({m.alphas[0], 0, 0});
  // During the clip the adult shows on every fifth frame over the small model. With the counter
  // starting at 11, the first such frame is 15.
  if (m.activity_frames % 5 == 0) m.draws.push_back({m.alphas[1], 1, 0});
}

// Does nothing unless activity is 1, 2 or 3. Step 0 starts the clip, steps 1 and 10 follow it to
// frame 60, and the later steps settle and hand back to feed_step.
void growth_step(Moggle& m, battle::Camera& camera, SaveData& save, Rand& rand) {
  if (m.activity < 1 || m.activity > 3) return;
  if (m.activity_step == 0) {
    start(m);
    return;
  }
  const std::int32_t step = m.activity_step;
  if (step == 1 || step == 10) {
    // The stage is still the old one here, so a small creature is timed by its own clip even when
    // the adult's runs beside it.
    const std::optional<std::uint32_t> frame = growth_frame(m);
    if (!frame) return;
    const bool late = *frame >= kStretchFrame;
    if (*frame < kGrownFrame) {
      if (m.activity == 1) {
        // Height and depth follow different paths: y grows on every call, while z grows up to
        // frame 30 and shrinks after it.
        stretch(m, 0.01f, late ? -0.02f : 0.04f);
        // Below frame 60 only 30 itself leaves remainder 30, so this sounds at the same frame as
        // the other two growths.
        if (*frame % 64 == kStretchFrame) sound(m);
      } else {
        if (m.activity == 2) stretch(m, 0.01f, late ? -0.01f : 0.02f);
        if (m.activity == 3 && step == 1) stretch(m, 0.01f, late ? -0.02f : 0.04f);
        if (m.activity == 3 && step == 10) stretch(m, late ? 0.01f : 0.02f, late ? -0.02f : 0.05f);
        if (*frame == kStretchFrame) sound(m);
        // Growth 2 throws the effect at frames 36, 39 and so on to 57, growth 3 at the odd frames
        // from 31 to 59.
        const bool effect = m.activity == 2 ? *frame >= 36 && *frame % 3 == 0 : *frame >= 31 && *frame % 2 == 1;
        if (effect) head_effect(m, rand);
      }
      ++m.activity_frames;
      return;
    }
    // The counter is reused for the settling wait, so it has to start again from 0.
    m.activity_frames = 0;
    switch (m.activity) {
      case 1:
        reach_stage(m, save, 1, 1.5f);
        m.activity_step = 2;
        break;
      case 2:
        reach_stage(m, save, 2, 1.0f);
        m.alphas[0] = 0;
        m.alphas[1] = gb(1.0f);
        m.activity_step = 3;
        break;
      default:
        reach_stage(m, save, 3, 1.2f);
        if (step == 1) {
          m.activity_step = 2;
        } else {
          // Growing straight from small to stage 3 skips the settling: both-model drawing stops at
          // once and step 20 ends the growth on the next call.
          m.activity_step = 20;
          m.growing = 0;
          m.alphas[0] = 0;
          m.alphas[1] = gb(1.0f);
        }
        break;
    }
    return;
  }
  switch (step) {
    case 2:
    case 3:
      // The test reads the counter before raising it, so 0 to 90 wait and the 92nd call goes on.
      if (m.activity_frames++ < static_cast<std::int32_t>(kSettleFrames)) return;
      if (step == 3 && m.activity == 2)
        m.activity_step = 4;
      else
        m.sub_step = 3;
      return;
    case 4: {
      const auto i = static_cast<std::size_t>(std::clamp(m.camera_index, 0, 3));
      if (m.table) {
        approach_point(m.look, m.table->looks[i]);
        approach_point(m.eye, m.table->eyes[i]);
      }
      show_look(m, camera);
      selected_preset(camera).eye = m.eye;
      // show_look has already sent a request with the old eye; this second one carries the eye
      // stored just above.
      tell_camera(m, camera);
      m.growing = 0;
      m.eating = 0;
      m.sub_step = 3;
      m.show_mood = 1;
      return;
    }
    case 20:
      m.sub_step = 3;
      m.show_mood = 1;
      return;
    default:
      return;
  }
}

}  // namespace tovel::moggle
