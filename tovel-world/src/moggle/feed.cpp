/*
 * Works out what a meal does to the creature. finish_meal adds the food's effects to growth and
 * stats, measures the stats against the slot's ideal, and asks meal_growth whether a stage or a
 * form change is due. A stage is handed on through activity and sub_step 2, while change_form
 * picks the form from the differences, loads its model and counts it in the save. The mood is
 * drawn last from the same differences, and the record is then written.
 */
#include "tovel/world/moggle/feed.h"

#include <algorithm>

#include "tovel/data/lcg64.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/body.h"

namespace tovel::moggle {
namespace {

// Each row is the growth gained followed by the change to the five stats, per unit of food. Food 2
// with amount 3 gives growth +3 and stats +12, +9, -9, 0 and +3.
constexpr std::array<std::array<std::int16_t, 6>, 16> kFoods{{
    {2, 0, 0, 0, 0, 0},    {1, 0, 4, -4, -2, -1}, {1, 4, 3, -3, 0, 1},   {1, 1, 5, -2, -1, 2},
    {1, 3, 1, -1, 1, 0},   {1, 2, 2, 0, 2, 4},    {1, -1, 0, 1, 3, 5},   {1, -2, -1, 2, 0, 3},
    {1, -3, -2, 3, 5, 0},  {1, -4, -3, 0, -3, -3}, {1, 5, 0, 4, -4, -4}, {1, 0, -4, 5, 4, -2},
    {2, -3, -1, 3, 2, 1},  {2, -1, -3, 1, 2, 3},  {2, 3, 1, 0, -1, -3},  {2, 1, 3, 0, -3, -1},
}};

// Four growth thresholds, which must rise from left to right, then the five ideal stats. Slots
// count from 1, so slot 1 is the first row.
constexpr std::array<SlotRow, 4> kSlotRows{{
    {{5, 10, 20, 30}, {10, 5, 20, 15, 5}},
    {{7, 15, 25, 40}, {20, 10, 15, 15, 5}},
    {{7, 15, 25, 40}, {15, 15, 5, 20, 10}},
    {{7, 15, 25, 40}, {10, 15, 5, 15, 20}},
}};

// Per stat, the entries when the stat lies below its ideal and when above it.
constexpr std::array<std::array<std::uint8_t, 4>, 5> kBelow{{{2, 4, 10, 14}, {1, 2, 3, 15}, {8, 10, 11, 12},
                                                             {6, 8, 11, 5}, {5, 6, 7, 13}}};
constexpr std::array<std::array<std::uint8_t, 4>, 5> kAbove{{{7, 8, 9, 12}, {8, 9, 11, 13}, {1, 2, 3, 1},
                                                             {1, 9, 10, 15}, {9, 10, 11, 14}}};
// Moods from the two tables are odd numbers from 3 to 31, so 33 cannot be mistaken for one of
// them.
constexpr std::uint8_t kBalanced = 33;

constexpr std::array<std::string_view, 9> kFormFiles{"cdogbod0", "cdogbod2", "cdogbod3", "cdogbod4", "cdogbod5",
                                                     "cdogbod6", "cdogbod7", "cdogbod8", "cdogbod9"};
constexpr std::array<std::int32_t, 9> kChangeVoices{23, 20, 23, 21, 25, 23, 21, 21, 26};
constexpr std::array<std::uint8_t, 9> kFormMoodsAfter{14, 11, 13, 11, 12, 13, 11, 11, 16};

std::size_t clamped_form(std::int32_t form) { return static_cast<std::size_t>(std::clamp(form, 0, kForms - 1)); }

// Sums wrap at 16 bits without signed overflow: 32767 plus 1 gives -32768.
std::int16_t add16(std::int16_t a, std::int32_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) +
                                                              static_cast<std::uint16_t>(b)));
}

// The largest absolute difference and the first stat that has it.
std::pair<std::int32_t, std::size_t> widest_difference(const std::array<std::int16_t, 5>& differences) {
  std::int32_t worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::int32_t a = std::abs(std::int32_t{differences[i]});
    if (a > worst) {
      worst = a;
      at = i;
    }
  }
  return {worst, at};
}

void write_record(Moggle& m, SaveData& save) { write_saved(save, m.slot, m.saved()); }

// Ideal minus stat, so a positive difference means the stat lies below its ideal. In slot 1 a
// first stat of 4 gives 10 - 4 = 6.
void recompute_differences(Moggle& m) {
  const SlotRow& row = slot_row(m.slot);
  for (std::size_t i = 0; i < 5; ++i)
    m.differences[i] = add16(row.ideal[i], -static_cast<std::int32_t>(static_cast<std::uint16_t>(m.stats[i])));
}

}  // namespace

// Food numbers outside 0 to 15 take the nearest end row.
std::array<std::int16_t, 6> food_row(std::int32_t food) { return kFoods[static_cast<std::size_t>(std::clamp(food, 0, 15))]; }

const SlotRow& slot_row(std::int32_t slot) { return kSlotRows[static_cast<std::size_t>(std::clamp(slot, 1, 4) - 1)]; }

// The change is tested first and ignores the stage. A large meal can skip stages: in slot 1,
// growth 22 at stage 0 fails the first two bands, lies between 20 and 30 and gives stage3 at once.
MealGrowth meal_growth(std::int16_t g, std::uint16_t stage, const SlotRow& row) {
  const auto& t = row.thresholds;
  if (g >= t[3]) return MealGrowth::change;
  if (t[0] <= g && g < t[1] && stage == 0) return MealGrowth::stage1;
  if (t[1] <= g && g < t[2] && stage < 2) return MealGrowth::stage2;
  if (t[2] <= g && g < t[3] && stage < 3) return MealGrowth::stage3;
  return MealGrowth::none;
}

// The worst stat picks the row and its sign the table. Differences 0, -9, 4, 0, 0 with draw 2 read
// kAbove[1][2], which is 11, and give mood 23.
std::uint8_t meal_mood(const std::array<std::int16_t, 5>& differences, std::uint32_t draw) {
  const auto [worst, at] = widest_difference(differences);
  if (worst <= 6) return kBalanced;
  const auto& table = differences[at] >= 0 ? kBelow : kAbove;
  return static_cast<std::uint8_t>(table[at][draw & 3u] * 2 + 1);
}

std::uint8_t meal_mood(const std::array<std::int16_t, 5>& differences, Lcg64& world_random) {
  // A balanced creature takes no draw: the world's generator stays where it was for
  // whatever draws next in the frame.
  if (widest_difference(differences).first <= 6) return kBalanced;
  return meal_mood(differences, world_random.next());
}

// Every stat must lie within the limit, so a single bad one decides. Slot 3 gives form 5 when all
// are within 7, form 6 when all are within 10, and form 0 otherwise.
std::pair<std::uint16_t, std::int32_t> change_outcome(const std::array<std::int16_t, 5>& d, std::int32_t slot) {
  const auto within = [&](std::int16_t limit) {
    return std::ranges::all_of(d, [&](std::int16_t v) { return v >= -limit && v <= limit; });
  };
  if (within(7)) return {1, 2 * slot - 1};
  if (within(10)) return {2, 2 * slot};
  return {0, 0};
}

std::string_view form_file(std::int32_t form) { return kFormFiles[clamped_form(form)]; }
std::int32_t form_voice(std::int32_t form) { return kChangeVoices[clamped_form(form)]; }
std::uint8_t form_mood(std::int32_t form) { return kFormMoodsAfter[clamped_form(form)]; }

// Needs differences that are already up to date. The change goes through even if the model cannot
// be loaded; form_model and form_pose then stay empty and draw skips that part.
void change_form(Moggle& m, SaveData& save) {
  const auto [outcome, form] = change_outcome(m.differences, m.slot);
  m.outcome = outcome;
  m.form = form;
  if (m.table && form >= 0 && static_cast<std::size_t>(form) < m.table->rows.size()) {
    m.row = m.table->rows[static_cast<std::size_t>(form)];
  }
  // Read before write_record below stores the new flag; afterwards every outcome would look seen
  // before.
  const SavedMoggle before = read_saved(save, m.slot);
  if (before.form_flags[outcome] == 1) m.seen_before = 1;
  m.form_flags[outcome] = 1;

  const std::size_t d = clamped_form(form);
  m.form_model.reset();
  if (m.files) {
    if (auto prop = chara::load_prop(*m.files, kFormFiles[d], "CMP_trall"))
      m.form_model = std::make_shared<const chara::Prop>(std::move(*prop));
  }
  m.key = {1, m.key.stage, d};
  m.form_pose.reset();
  if (m.form_model && m.form_model->file)
    if (auto name = Moggle::anim_name(m.key, 0)) m.form_pose = chara::Pose::make(*m.form_model->file, *name);

  m.changed = 1;
  write_record(m, save);
  const std::size_t count_at = kFormCounts + 2 * d;
  const std::uint16_t count = save.u16_at(count_at);
  // The count stops at kFormCountLimit instead of wrapping round to zero.
  if (count < kFormCountLimit) save.set_u16(count_at, static_cast<std::uint16_t>(count + 1));
  m.state = 7;
  // Replaces the sub_step 3 that finish_meal had set, so state 7 begins at its first step.
  m.sub_step = 0;
  m.activity_step = 0;
}

// Order matters: stats first, then the differences, which both change_form and meal_mood read.
void finish_meal(Moggle& m, SaveData& save, Lcg64& world_random) {
  // Step 3 is the ending when nothing grows; a new stage replaces it with 2 and a form change with
  // 0.
  m.sub_step = 3;
  const std::array<std::int16_t, 6> food = food_row(m.food);
  // Negative effects work through 16-bit wrapping: -3 with amount 2 is 65533 * 2 = 131066, whose
  // low 16 bits are -6 once add16 has cut them down.
  const auto times = [&](std::int16_t v) { return static_cast<std::int32_t>(static_cast<std::uint16_t>(v) * m.amount); };
  m.growth = add16(m.growth, times(food[0]));
  for (std::size_t i = 0; i < 5; ++i) m.stats[i] = add16(m.stats[i], times(food[i + 1]));
  recompute_differences(m);
  m.play(0, m.anim_stage);

  switch (const MealGrowth growth = meal_growth(m.growth, m.stage, slot_row(m.slot))) {
    case MealGrowth::none: break;
    case MealGrowth::change: change_form(m, save); break;
    default:
      // The enum value becomes the activity number that growth_step switches on, and activity_step
      // 0 makes it start the clip.
      m.activity = static_cast<std::int32_t>(growth);
      m.activity_step = 0;
      m.activity_frames = 0;
      m.sub_step = 2;
      break;
  }

  m.mood = meal_mood(m.differences, world_random);
  m.stored_mood = m.mood;
  // Needed after a form change too, since change_form wrote its record before this mood was drawn.
  write_record(m, save);
}

}  // namespace tovel::moggle
