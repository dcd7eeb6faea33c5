/*
 * Builds the creature from its slot's saved record and keeps its clips and that record in step
 * with its fields. Moggle::make reads the record, decides from the row id whether this is a form
 * or a growing creature, finds its first clip, places it and registers its hit body. Afterwards
 * play turns a clip slot and a stage into a pose on the small, adult or form model, with anim_name
 * supplying the name. saved gathers the fields again for write_saved, which must use the same
 * layout as read_saved.
 */
#include "tovel/world/moggle/mod.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"

namespace tovel::moggle {
namespace {

constexpr std::uint32_t as_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Indexed by clip slot; an empty name means the slot has no clip. Slots 8 to 11 repeat the names
// the adult list has at 0 to 3.
constexpr std::array<std::string_view, 12> kSmallClips{
    "ANM_cdganut0", "ANM_cdganut1", "ANM_cdgaeat0", "ANM_cdgawal0", "ANM_cdgaevo0", "",
    "",             "",             "ANM_cdgbnut0", "ANM_cdgbnut1", "ANM_cdgbeat0", "ANM_cdgbwal0"};
constexpr std::array<std::string_view, 12> kAdultClips{
    "ANM_cdgbnut0", "ANM_cdgbnut1", "ANM_cdgbeat0", "ANM_cdgbwal0", "ANM_cdgbevo0", "",
    "",             "",             "ANM_cdg0nut0", "ANM_cdg0nut1", "ANM_cdg0run0", "ANM_cdg0wal0"};
constexpr std::array<std::string_view, 4> kFormEnds{"nut0", "nut1", "run0", "wal0"};

// The ideal profile the differences start from.
constexpr std::array<std::int16_t, 5> kIdeal{10, 5, 20, 15, 5};

const ps2f::Vec4 kDefaultPoint{0, 0, 0, as_bits(1.0f)};

}  // namespace

// A slot outside the saved range uses the nearest record, so a wrong number reads and writes
// another slot's data instead of going past the end.
std::size_t saved_offset(std::int32_t slot) {
  return kSavedBase + kSavedSize * static_cast<std::size_t>(std::clamp(slot, 0, std::int32_t{kSavedSlots} - 1));
}

// Byte layout: stage at 0, growth at 2, the stats from 4, the form flags from 14 and the mood as
// 32 bits at 20. write_saved mirrors it, so change both together.
SavedMoggle read_saved(const SaveData& save, std::int32_t slot) {
  const std::size_t at = saved_offset(slot);
  SavedMoggle r;
  r.stage = save.u16_at(at);
  r.growth = save.u16_at(at + 2);
  for (std::size_t i = 0; i < r.stats.size(); ++i) r.stats[i] = save.u16_at(at + 4 + 2 * i);
  for (std::size_t i = 0; i < r.form_flags.size(); ++i) r.form_flags[i] = save.u16_at(at + 14 + 2 * i);
  r.mood = save.u32_at(at + 20);
  return r;
}

void write_saved(SaveData& save, std::int32_t slot, const SavedMoggle& r) {
  const std::size_t at = saved_offset(slot);
  save.set_u16(at, r.stage);
  save.set_u16(at + 2, r.growth);
  for (std::size_t i = 0; i < r.stats.size(); ++i) save.set_u16(at + 4 + 2 * i, r.stats[i]);
  for (std::size_t i = 0; i < r.form_flags.size(); ++i) save.set_u16(at + 14 + 2 * i, r.form_flags[i]);
  save.set_u32(at + 20, r.mood);
}

// For a form, every four slots move on to the next form and the remainder picks the ending. Form 2
// with slot 6 gives k = 3 and ending 2, so ANM_cdg4run0.
std::optional<std::string> Moggle::anim_name(const AnimKey& key, std::int32_t slot) {
  if (slot < 0 || slot >= 12) return std::nullopt;
  if (key.variant == 0) {
    const std::string_view name = (key.stage < 2 ? kSmallClips : kAdultClips)[static_cast<std::size_t>(slot)];
    if (name.empty()) return std::nullopt;
    return std::string(name);
  }
  // The digit 1 never occurs: form 0 is "0", form k above it "k + 1".
  const std::uint64_t k = key.form + static_cast<std::uint64_t>(slot / 4);
  // Also catches a negative form id, which make's cast has turned into a huge unsigned number.
  if (k >= static_cast<std::uint64_t>(kForms)) return std::nullopt;
  return fmt::format("ANM_cdg{}{}", k == 0 ? 0 : k + 1, kFormEnds[static_cast<std::size_t>(slot % 4)]);
}

// Stages 0 and 1 use the small model, 2 and 3 the adult, higher ones the form. Only that model's
// pose changes, which lets growth run two clips at once. A negative slot counts as 0.
void Moggle::play(std::int32_t slot, std::uint16_t stage) {
  const std::int32_t a = std::max(slot, 0);
  if (stage < 2) {
    key = {0, stage, 0};
    const std::optional<std::string> name = anim_name(key, a);
    std::optional<std::size_t> at;
    if (name && small && small->file) at = small->file->find(*name);
    if (at) {
      events[0].clear();
      main.clip = *at;
      main.time = 0;
      main.shown = 0;
    }
    // A missing clip leaves the old pose data in main, but main_found 0 keeps draw from showing
    // it. The adult and form poses are emptied instead.
    main_found = at ? 1 : 0;
  } else if (stage < 4) {
    key = {0, stage, 0};
    const std::optional<std::string> name = anim_name(key, a);
    adult_pose.reset();
    if (name && adult && adult->file) adult_pose = chara::Pose::make(*adult->file, *name);
  } else {
    // Stages past 4 come only from damaged save bytes; they play as a form.
    key = {1, stage, static_cast<std::uint64_t>(std::clamp(form, 0, kForms - 1))};
    const std::optional<std::string> name = anim_name(key, a);
    form_pose.reset();
    if (name && form_model && form_model->file) form_pose = chara::Pose::make(*form_model->file, *name);
  }
  anim_slot = a;
}

// The three names become the waypoints in this order; slot 4 and unknown slots share the default
// set.
std::array<std::string_view, 3> slot_markers(std::int32_t slot) {
  switch (slot) {
    case 1: return {"DMY_marker34", "DMY_marker35", "DMY_marker36"};
    case 2: return {"DMY_marker27", "DMY_marker26", "DMY_marker30"};
    case 3: return {"DMY_marker118", "DMY_marker119", "DMY_marker120"};
    default: return {"DMY_marker01", "DMY_marker02", "DMY_marker03"};
  }
}

// Returns nothing when the body file, save or table is missing, when the first clip is named but
// not in the file, or when no name fits and the file has no clips.
std::optional<Moggle> Moggle::make(const MoggleInputs& in) {
  if (!in.body || !in.body->file || !in.save || !in.table) return std::nullopt;
  const desktop::QrsFile& file = *in.body->file;
  const std::int32_t g = in.row.id;
  const SavedMoggle saved = read_saved(*in.save, in.slot);

  Moggle m;
  // Ids up to kLastRaceId are forms, numbered from kFormIdBase; higher ids are growing creatures
  // whose clips follow the saved stage.
  m.key = g > kLastRaceId ? AnimKey{0, saved.stage, 0}
                          : AnimKey{1, 0, static_cast<std::uint64_t>(static_cast<std::int64_t>(g) - kFormIdBase)};
  if (const std::optional<std::string> name = anim_name(m.key, 0)) {
    std::optional<chara::Pose> pose = chara::Pose::make(file, *name);
    if (!pose) return std::nullopt;
    m.main = *pose;
    m.main_found = 1;
  } else {
    if (file.anims.empty()) return std::nullopt;
    m.main = chara::Pose{};
  }

  m.row = in.row;
  m.small = in.body;
  m.adult = in.adult;
  if (in.adult && in.adult->file) m.adult_pose = chara::Pose::make(*in.adult->file, "ANM_cdgbnut0");
  m.files = in.files;
  m.table = in.table;

  m.stage = saved.stage;
  m.anim_stage = saved.stage;
  m.growth = static_cast<std::int16_t>(saved.growth);
  for (std::size_t i = 0; i < 5; ++i) {
    m.stats[i] = static_cast<std::int16_t>(saved.stats[i]);
    // Uses one profile for every slot, equal to slot 1's row in feed.cpp; a meal recomputes the
    // differences from the slot's own. The subtraction wraps in 16 bits.
    m.differences[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(kIdeal[i]) - saved.stats[i]);
  }
  for (std::size_t i = 0; i < 3; ++i) m.form_flags[i] = static_cast<std::int16_t>(saved.form_flags[i]);
  m.mood = static_cast<std::uint8_t>(saved.mood);
  // Keeps all 32 saved bits, while mood above takes only the low byte.
  m.stored_mood = saved.mood;

  m.chara_id = g;
  m.slot = in.slot;
  m.position = in.position;
  m.rotation = in.rotation;
  m.start_position = in.position;
  m.start_rotation = in.rotation;
  m.npc_id = in.value;
  std::uint32_t scale = as_bits(1.0f);
  // A form stays where it was placed and gets no waypoints; a growing creature gets its three
  // markers and starts in state 3.
  if (g <= kLastRaceId) {
    m.form = g - kFormIdBase;
    m.state = m.previous_state = 9;
    m.kind = 1;
  } else {
    for (const std::string_view name : slot_markers(in.slot))
      m.waypoints.push_back(in.markers ? in.markers->marker(name).value_or(kDefaultPoint) : kDefaultPoint);
    if (m.waypoints.size() >= 2) {
      // The creature starts at its second waypoint, facing it from where it was placed.
      m.position = m.waypoints[1];
      m.target = m.waypoints[1];
      m.waypoint = 1;
      // Measured from in.position because m.position has just become the target, and two equal
      // points give no direction.
      m.heading = battle::heading(in.position, m.target);
    }
    m.state = m.previous_state = 3;
    if (m.stage == 1) scale = as_bits(1.5f);
    if (m.stage == 3) scale = as_bits(1.2f);
    // Slots 1 to 3 become indices 0 to 2 and slots from 4 on become 0. Slot 0 would give -1, so
    // users of the index clamp it first.
    m.camera_index = in.slot < 4 ? in.slot - 1 : 0;
  }
  m.body_scale = scale;
  m.model_scale = {scale, scale, scale, as_bits(1.0f)};
  m.stuck_at = m.position;

  // Without a hit world the selector counts as 0, which gives class bits 2 and no ground
  // following.
  const std::uint8_t volume = in.hits ? in.hits->selector() : 0;
  m.body.position = m.position;
  m.body.push = {};
  m.body.radius = as_bits(65.0f);
  m.body.centre_height = as_bits(60.0f);
  m.body.mesh_mask = 0xFFFFFFFFu;
  m.body.body_mask = 0xFFFFFFFFu;
  m.body.class_bits = volume != 0 ? 16 : 2;
  m.body.id = in.value + 640;
  // Registered last, once position, radius, masks and id are all filled in.
  if (in.hits) in.hits->add_body(m.body);
  m.ground_follow = volume != 0 ? 1 : 0;
  return m;
}

Moggle::Moggle(Moggle&&) noexcept = default;
Moggle& Moggle::operator=(Moggle&&) noexcept = default;
Moggle::~Moggle() = default;

// The mood comes from stored_mood and not from mood, which talk and other commands change for
// display, so those never reach the save.
SavedMoggle Moggle::saved() const {
  SavedMoggle r;
  r.stage = stage;
  r.growth = static_cast<std::uint16_t>(growth);
  for (std::size_t i = 0; i < 5; ++i) r.stats[i] = static_cast<std::uint16_t>(stats[i]);
  for (std::size_t i = 0; i < 3; ++i) r.form_flags[i] = static_cast<std::uint16_t>(form_flags[i]);
  r.mood = stored_mood;
  return r;
}

// The loader's error text is dropped; a caller learns only that there is no body.
std::optional<chara::Prop> town_moggle_body(const Archive& files) {
  std::expected<chara::Prop, std::string> prop = chara::load_prop(files, "cdogbodb", "CMP_trall");
  if (!prop) return std::nullopt;
  return std::move(*prop);
}

}  // namespace tovel::moggle
