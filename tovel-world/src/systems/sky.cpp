/*
 * Builds a sky's models from its params and steps them. Building resolves an entry to a name, a
 * fixed matrix where it asks for one, and a sorted list of drawable objects; stepping refreshes
 * the moving matrices and queues the draws. Models stay parallel to the entries, since the step
 * pairs them by index. The lift comes from the first system of kind 7 and the scroll angle from
 * the first of kind 2, as they stand when the sky steps.
 */
#include "tovel/world/systems/sky.h"

#include <algorithm>
#include <bit>
#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {

namespace {

constexpr std::uint16_t kSkyDraw = 5;
constexpr std::uint8_t kShadowFlag = 0x08;

// The entry's model name; none for the field's own name where the field has none.
std::optional<std::string> sky_name(const SkyEntry& e, const BuildContext& c) {
  if (const auto* fixed = std::get_if<std::string>(&e.name)) return stage_name(*fixed, c);
  if (const auto* index = std::get_if<std::uint64_t>(&e.name)) {
    // An index past the names gives an empty name rather than none, so sky_build does not skip the
    // entry for it.
    if (!c.sky || *index >= c.sky->names.size()) return std::string();
    return c.sky->names[static_cast<std::size_t>(*index)];
  }
  if (!c.sky) return std::nullopt;
  return c.sky->own;
}

// The drawable members in ascending order.
std::vector<std::uint32_t> sky_objects(const desktop::QrsFile& file, std::string_view name) {
  std::vector<std::uint32_t> out = drawable_members(file, name);
  std::sort(out.begin(), out.end());
  return out;
}

std::uint32_t sky_swing(const OtherSystems& others, std::uint64_t index) {
  // Checked before the scroll system is looked for, so a bad index is fatal even where there is
  // none.
  if (index >= 2) fatal(fmt::format("a sky's scroll angle {} is past the 2 angles", index));
  SystemEntry* scrolls = others.first_of(2);
  const auto* phases = scrolls ? std::get_if<ScrollPhases>(&scrolls->state) : nullptr;
  if (!phases) return 0;
  return index == 0 ? phases->swing_up : phases->swing_down;
}

}  // namespace

// Goes from the name to its clump, then from member to model to model info. A member with a broken
// link or the shadow flag is dropped, and the rest keep the clump's order.
std::vector<std::uint32_t> drawable_members(const desktop::QrsFile& file, std::string_view name) {
  std::vector<std::uint32_t> out;
  const std::optional<std::int32_t> at = file.object_index(name);
  if (!at) return out;
  const auto& clumps = file.objects.clumps;
  const auto clump = std::find_if(clumps.begin(), clumps.end(), [&](const qrs::Clump& k) { return k.id == *at; });
  if (clump == clumps.end()) return out;
  for (const std::int32_t member : clump->members) {
    if (member < 0 || static_cast<std::size_t>(member) >= file.index.objects.size()) continue;
    const auto model = file.objects.models.find(member);
    if (model == file.objects.models.end()) continue;
    const auto info = file.models.find(model->second);
    if (info == file.models.end() || (info->second.flags & kShadowFlag) != 0) continue;
    out.push_back(static_cast<std::uint32_t>(member));
  }
  return out;
}

std::string stage_name(std::string_view name, const BuildContext& c) {
  std::string out(name);
  // An empty pattern would match without moving the search forward, and the loop below would not
  // end.
  if (!c.stage || c.stage->pattern.empty() || !c.scene) return out;
  const std::string& pattern = c.stage->pattern;
  if (out.find(pattern) == std::string::npos) return out;
  std::string replaced;
  std::size_t from = 0;
  for (std::size_t at = out.find(pattern); at != std::string::npos; at = out.find(pattern, from)) {
    replaced.append(out, from, at - from);
    replaced += c.scene->name;
    // The search goes on in the unchanged name, so a scene name that contains the pattern is not
    // replaced again. With pattern xx and scene ab, sky_xx_xx becomes sky_ab_ab.
    from = at + pattern.size();
  }
  replaced.append(out, from);
  return replaced;
}

Built<SkyState> sky_build(const SkyParams& params, const BuildContext& c) {
  SkyState s;
  // Only the address is kept, so the params must outlive the state.
  s.params = &params;
  s.file = c.scene;
  for (const SkyEntry& e : params.entries) {
    const std::optional<std::string> name = sky_name(e, c);
    s.names.push_back(name.value_or(std::string()));
    SkyModel model;
    // A skipped entry still adds an empty model to hold its index; its unset object list tells
    // sky_step to pass it by.
    if (!name || ((e.alternate_only & 1) != 0 && c.alternate == 0)) {
      s.models.push_back(std::move(model));
      continue;
    }
    // Placement 1 is settled once, here; 2 and above are worked out again in sky_step.
    if (e.placement == 1) {
      const std::optional<std::int32_t> at = c.scene ? c.scene->object_index(e.placement_object) : std::nullopt;
      if (!at || !c.scene->objects.dummies.contains(*at)) return std::unexpected(e.placement_object);
      const qrs::DummyPose p =
          qrs::named_object_pose({qrs::PoseQuery::Position, e.placement_object}, c.scene->index, c.scene->objects);
      const ps2f::Vec4 t{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                         std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
      model.matrix = ps2f::Mat4::from_rotation_translation(t, ps2f::Vec4{0, 0, 0, 0});
    }
    // Without a scene the list is empty but set, so the step still queues a draw for the model.
    model.objects = c.scene ? sky_objects(*c.scene, *name) : std::vector<std::uint32_t>{};
    s.models.push_back(std::move(model));
  }
  return s;
}

void sky_step(SkyState& s, std::uint8_t operation, const ps2f::Vec4& camera, OtherSystems others,
              FrameContext& frame) {
  if (operation != UpdateMessage::kStep || !s.params) return;
  // 1. The lift source's value.
  std::uint32_t lift = 0;
  if (SystemEntry* source = others.first_of(7)) {
    if (const auto* l = std::get_if<LiftSource>(&source->state)) lift = l->value;
  }
  // 2. Each model's matrix, and its draw.
  const std::size_t n = std::min(s.models.size(), s.params->entries.size());
  for (std::size_t k = 0; k < n; ++k) {
    SkyModel& model = s.models[k];
    const SkyEntry& e = s.params->entries[k];
    if (!model.objects) continue;
    if (e.placement == 2) {
      // Placement 2 stays at the origin in x and y and takes the lift as its height.
      model.matrix = ps2f::Mat4::from_rotation_translation({0, 0, lift, ps2f::kOne}, ps2f::Vec4{0, 0, 0, 0});
    } else if (e.placement >= 3) {
      const std::uint32_t angle = e.use_scroll_angle == 1 ? sky_swing(others, e.scroll_index) : 0;
      // The model follows the camera in x and y but not in height, and turns by the scroll angle
      // where the entry asks for it.
      model.matrix = ps2f::Mat4::from_rotation_translation({camera.x, camera.y, 0, ps2f::kOne},
                                                           ps2f::Vec4{0, 0, angle, 0});
    }
    push_draw(frame, 3, kSkyDraw, 0, k);
  }
}

// Moves the value up and down between 0 and the bound by random whole steps below the range.
void lift_source_step(LiftSource& s, std::uint8_t operation, Rng* rng) {
  if (operation != UpdateMessage::kStep) return;
  const auto* p = s.params ? std::get_if<LiftParams>(s.params) : nullptr;
  const std::uint32_t range = p ? p->range : 0;
  const std::uint32_t bound = p ? p->bound : 0;
  // A range of 0 moves nothing, though the draw is still taken.
  const std::uint32_t r = rng ? rng->next() : 0;
  const std::uint32_t a = range != 0 ? r % range : 0;
  const std::uint32_t step = ps2f::from_i32(static_cast<std::int32_t>(a));
  if (s.rising != 0) {
    s.value = ps2f::add(s.value, step);
    // The overshoot is cut off: with bound 10, a step of 3 from 9 gives 12, which becomes 10, and
    // the next step goes down.
    if (ps2f::lt(bound, s.value)) {
      s.value = bound;
      s.rising = 0;
    }
  } else {
    s.value = ps2f::sub(s.value, step);
    if (ps2f::lt(s.value, 0)) {
      s.value = 0;
      s.rising = 1;
    }
  }
}

}  // namespace tovel::systems
