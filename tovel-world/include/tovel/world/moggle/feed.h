#pragma once
// Raising the Moggle: a meal moves its growth and five stats, growth past its slot's
// thresholds starts a growth to the next stage or a change of form chosen by how close
// the stats lie to the slot's ideal profile, and the worst stat sets its mood. The
// results reach the creature's save record at once.
#include <array>
#include <cstdint>
#include <string_view>

#include "tovel/world/moggle/mod.h"

namespace tovel {
class Lcg64;
class Rand;
}  // namespace tovel

namespace tovel::moggle {

// The growth and stats A to E one unit of a food adds; the id is clamped to 0..15.
std::array<std::int16_t, 6> food_row(std::int32_t food);

struct SlotRow {
  std::array<std::int16_t, 4> thresholds;
  std::array<std::int16_t, 5> ideal;
};
// The row of a slot (slots below 1 take the first, above 4 the last).
const SlotRow& slot_row(std::int32_t slot);

// What a meal's new growth starts: none, a growth to stage 1, 2 or 3, or a change of form.
enum class MealGrowth : std::uint8_t { none = 0, stage1 = 1, stage2 = 2, stage3 = 3, change = 4 };
MealGrowth meal_growth(std::int16_t growth, std::uint16_t stage, const SlotRow& row);

// The mood the differences give: 33 when none is above 6 either way, else an entry of
// the worst stat's table (the earlier stat on ties) picked by the draw's low two bits.
std::uint8_t meal_mood(const std::array<std::int16_t, 5>& differences, std::uint32_t draw);
// The same with the draw taken from the world's generator, only when the mood needs one.
std::uint8_t meal_mood(const std::array<std::int16_t, 5>& differences, Lcg64& world_random);

// The form a change leads to by the differences: (outcome, form number).
std::pair<std::uint16_t, std::int32_t> change_outcome(const std::array<std::int16_t, 5>& differences,
                                                      std::int32_t slot);

// The form tables by clamped form number.
std::string_view form_file(std::int32_t form);
std::int32_t form_voice(std::int32_t form);
std::uint8_t form_mood(std::int32_t form);

// The meal applied at frame 130 of the eating clip: growth and stats move by the food
// times the amount, the differences follow, the eating clip gives way to slot 0, a growth
// activity or a change of form starts, and the mood is set and the save record written.
void finish_meal(Moggle& m, SaveData& save, Lcg64& world_random);

// The change of form itself: outcome, form, body row, flags, model and form clip; the
// save record and the form's count are written and state 7 begins.
void change_form(Moggle& m, SaveData& save);

// The rotation of an offset by the creature's heading about z.
ps2f::Vec4 turned(const Moggle& m, const ps2f::Vec4& offset);
// Crumbs at the creature's mouth for its stage.
void stage_crumbs(Moggle& m);
// The head effect of a growth, at a random sideways offset for the stage.
void head_effect(Moggle& m, Rand& rand);

// Sub-step 2 of feeding, one frame: the growth activity to stage 1, 2 or 3 with its clip,
// sounds, stretching scales and head effects, the save record at frame 60, and the
// camera's return.
void growth_step(Moggle& m, battle::Camera& camera, SaveData& save, Rand& rand);

// While the growth sequence runs: both poses step (their events kept) and the draw list
// holds the small body and, every fifth frame of the activity counter, the adult; once
// grown (steps 2 and 3) only the adult.
void step_growth_poses(Moggle& m);

// State 6, one frame: the eating clip starts, the camera closes in on the creature,
// crumbs fall at frames 110, 115 and 120 of the clip and the meal is applied from frame
// 130; a growth runs through growth_step; then the camera returns to the table's look
// row.
void feed_step(Moggle& m, battle::Camera& camera, SaveData& save, Lcg64& world_random, Rand& rand);

// The heading stepped toward the wanted one by a sixteenth (shift 8) or an eighth
// (shift 7) of the shorter way, in 16-bit angle units; at least one unit.
std::uint32_t part_turn(std::uint32_t heading, std::uint32_t wanted, int shift);
// A splash at the creature's feet thrown by a world draw.
void world_splash(Moggle& m, Lcg64& world_random);

// The dust of a footstep (kind 1 or 2 with value below 2) while a form creature runs
// in view: the splash size becomes 10.0, a dust effect ahead of the step and request 1
// at the creature; false when the step raises nothing.
bool form_footstep_dust(Moggle& m, const MoggleFootstep& step, Lcg64& world_random);

// State 7, one frame: the change of form's wait, its evolving clip and the form reached
// at frame 60 (mood, save record, request 6), the wait for the event side, and for a
// form seen before the run to the water.
void change_step(Moggle& m, battle::Camera& camera, SaveData& save, Lcg64& world_random);

}  // namespace tovel::moggle
