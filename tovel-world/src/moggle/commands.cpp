// The owner's commands to the creature: talk, feeding and the ride toggle, and the effect
// requests the feeding and growth steps leave.
#include <algorithm>
#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/mt19937.h"
#include "tovel/world/moggle/mod.h"

namespace tovel::moggle {
namespace {

// Effect sizes travel as raw float bits in a request's integer words, so 3.0f is sent as its bit
// pattern and not as the integer 3.
constexpr std::uint32_t size_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The moods a form creature shows when talked to, picked by the low two bits of a draw.
constexpr std::array<std::array<std::uint8_t, 4>, 9> kFormMoods{{{7, 9, 10, 12},
                                                                 {7, 8, 9, 10},
                                                                 {7, 8, 10, 12},
                                                                 {7, 8, 9, 10},
                                                                 {7, 8, 9, 10},
                                                                 {7, 8, 9, 10},
                                                                 {7, 8, 9, 10},
                                                                 {7, 8, 9, 10},
                                                                 {7, 8, 10, 14}}};

// Values of the state field. While it is kBusy, command and command_form still note the code in
// last_command but act only on code 11.
constexpr std::int32_t kRoam = 3, kStand = 0, kFacing = 2, kRidden = 4, kFeed = 6, kBusy = 8;

}  // namespace

// A form outside the table gives mood 7. Only the low two bits of pick count: form 8 with pick 7
// uses column 3 and gives 14.
std::uint8_t form_talk_mood(std::int32_t form, std::uint32_t pick) {
  if (form < 0 || static_cast<std::size_t>(form) >= kFormMoods.size()) return 7;
  return kFormMoods[static_cast<std::size_t>(form)][pick & 3u];
}

// Resetting sub_step makes the new state begin at its first step; feed_step, for one, starts the
// eating clip only at sub_step 0.
void Moggle::set_state(std::int32_t s) {
  state = s;
  sub_step = 0;
}

void Moggle::request(std::int32_t tag) { requests.push_back(MoggleRequest{.tag = tag}); }

// The code is noted before any check, so last_command also holds refused and unknown codes. The
// ride toggle comes ahead of the busy test and works in every state.
void Moggle::command(std::int32_t code, std::int32_t value, std::uint16_t amount, battle::Camera& camera) {
  last_command = static_cast<std::uint16_t>(code);
  if (code == 11) {
    toggle_ride(camera);
    return;
  }
  if (state == kBusy) return;
  switch (code) {
    case 0:
      set_state(kRoam);
      request(8);
      mood = 0;
      break;
    case 14:
      set_state(kStand);
      frames = 0;
      if (stage == 4) mood = 0;
      show_mood = 0;
      break;
    case 15:
      set_state(kFacing);
      if (stage == 4)
        mood = 7;
      else
        mood = growth != 0 ? static_cast<std::uint8_t>(stored_mood) : 2;
      show_mood = 0;
      request(8);
      break;
    case 19:
      // Nothing is eaten yet. The food number and amount wait in the fields until finish_meal
      // reads them at the end of the eating clip, so changing them in between changes the meal.
      set_state(kFeed);
      food = static_cast<std::int16_t>(value);
      this->amount = amount;
      eating = 1;
      show_mood = 0;
      request(8);
      bubble_frames = 0;
      break;
    default:
      break;
  }
}

// Unlike command, this queues no request for codes 0, 14 and 15, and it has no code 19, so feeding
// does nothing here.
void Moggle::command_form(std::int32_t code, battle::Camera& camera, Rand& rand) {
  last_command = static_cast<std::uint16_t>(code);
  if (code == 11) {
    toggle_ride(camera);
    return;
  }
  if (state == kBusy) return;
  switch (code) {
    case 0:
      set_state(kRoam);
      mood = 0;
      break;
    case 14:
      set_state(kStand);
      frames = 0;
      mood = 7;
      show_mood = 0;
      break;
    case 15: {
      set_state(kFacing);
      // One number is drawn for each accepted code 15, even when the form is out of range and the
      // mood is 7 regardless; skipping it would shift the later draws from rand.
      const std::uint32_t pick = rand.next_u32() & 3u;
      mood = form_talk_mood(form, pick);
      show_mood = 0;
      break;
    }
    default:
      break;
  }
}

// Getting on moves the creature and the camera to the points of the current camera_index. Getting
// off resets only the camera selector and the ridden flag, leaving state and position as they
// were.
void Moggle::toggle_ride(battle::Camera& camera) {
  if (ridden == 0) {
    const auto i = static_cast<std::size_t>(std::clamp(camera_index, 0, 3));
    // Without a table both ride points fall back to the current position, and eye and look keep
    // their earlier values.
    const ps2f::Vec4 ride_at = table ? table->ride_positions[i] : position;
    const ps2f::Vec4 ride_look = table ? table->ride_looks[i] : position;
    if (table) {
      eye = table->eyes[i];
      look = table->looks[i];
    }
    // Selector 3 makes selected_preset return presets[2], the preset filled in on the next two
    // lines.
    camera.selector = 3;
    camera.presets[2].eye = eye;
    camera.presets[2].target = look;
    ridden = 1;
    set_state(kRidden);
    position = ride_at;
    // The hit body keeps its own copy of the position, so both are moved together.
    body.position = ride_at;
    MoggleRequest r{.tag = 10};
    // The request gets the heading from the look point to the ride point; the creature's own
    // heading below takes the same points in the opposite order.
    r.words[0] = static_cast<std::int32_t>(battle::heading_quantized(ride_look, ride_at));
    r.point = ride_look;
    requests.push_back(r);
    heading = battle::heading_quantized(ride_at, ride_look);
    return;
  }
  camera.selector = 1;
  ridden = 0;
  // Only a stage 4 creature at activity step 7 reports the dismount, by the flag and request 11.
  if (activity_step == 7 && stage == 4) {
    dismounted = 1;
    request(11);
  }
}

namespace {
// The words hold size bits, kind and id in that order. The cast to a signed word keeps the size's
// bit pattern unchanged.
MoggleRequest effect(std::uint32_t size, std::int32_t kind, std::int32_t id, const ps2f::Vec4& at,
                     const ps2f::Vec4& direction) {
  MoggleRequest r{.tag = 2};
  r.words = {static_cast<std::int32_t>(size), kind, id};
  r.point = at;
  r.direction = direction;
  return r;
}
}  // namespace

void Moggle::footstep_dust(const ps2f::Vec4& at, const ps2f::Vec4& direction) {
  requests.push_back(effect(size_bits(3.0f), 10, 1, at, direction));
}
void Moggle::effect_at(const ps2f::Vec4& at, const ps2f::Vec4& direction) {
  requests.push_back(effect(size_bits(4.0f), 10, 109, at, direction));
}
void Moggle::splash(const ps2f::Vec4& at, const ps2f::Vec4& direction) {
  requests.push_back(effect(size_bits(10.0f), 30, 1, at, direction));
}
// The scale must already be float bits, as stage_crumbs passes it; the other effects convert a
// fixed size themselves.
void Moggle::crumbs(std::uint32_t scale, const ps2f::Vec4& at, const ps2f::Vec4& direction) {
  requests.push_back(effect(scale, 5, 114, at, direction));
}

}  // namespace tovel::moggle
