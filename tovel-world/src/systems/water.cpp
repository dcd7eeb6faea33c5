#include "tovel/world/systems/water.h"

#include <fmt/core.h>

#include "tovel/battle/camera.h"
#include "tovel/data/anim.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {

namespace {

constexpr std::uint32_t kFramesPerTime = 0x45800000u;  // 4096.0
constexpr std::uint8_t kPosedKind = 4;
// What draw item commands 6 and 7 make, its layer and fields, is not known, so they make
// none; and no area hands the systems a posed-model service yet (the part lookup, the
// posed model's evaluation, the node table and the default draw record).
constexpr std::uint16_t kPartDraw = 6, kExtraDraw = 7;

void check_part(std::uint32_t part, std::string_view what) {
  if (part >= 3) fatal(fmt::format("{} part {} is past the 3 parts", what, part));
}

const anim::Anim& posed_clip(const PosedSystemObject& object) {
  if (!object.file || object.clip >= object.file->anims.size()) {
    fatal(fmt::format("a posed object's clip {} is past the file's {} clips", object.clip,
                      object.file ? object.file->anims.size() : 0));
  }
  return object.file->anims[object.clip];
}

ps2f::Mat4 placed_at(const ps2f::Vec4& position) {
  return ps2f::Mat4::from_rotation_translation(position, ps2f::Vec4{0, 0, 0, 0});
}

}  // namespace

std::uint32_t posed_time_step(std::uint32_t kind, std::uint32_t time, std::uint32_t step) {
  switch (kind) {
    case 0: {
      const std::uint32_t t = ps2f::add(time, step);
      return ps2f::lt(ps2f::kOne, t) ? 0 : t;
    }
    case 1: {
      const std::uint32_t t = ps2f::add(time, step);
      return ps2f::le(ps2f::kOne, t) ? 0 : t;
    }
    case 3: {
      const std::uint32_t t = ps2f::sub(time, step);
      return ps2f::lt(t, 0) ? ps2f::kOne : t;
    }
    case 4: {
      const std::uint32_t t = ps2f::sub(time, step);
      return ps2f::lt(t, 0) ? ps2f::add(t, ps2f::kOne) : t;
    }
    default: {
      const std::uint32_t t = ps2f::add(time, step);
      return ps2f::lt(ps2f::kOne, t) ? ps2f::sub(t, ps2f::kOne) : t;
    }
  }
}

Built<PosedSystemObject> system_posed_object(const PosedObjectDesc& desc, PosedModels& models) {
  // 1. The descriptor's own file, or the area's shared one.
  PosedSystemObject object;
  if (desc.file) {
    auto loaded = models.load(*desc.file);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    object.file = std::move(*loaded);
  } else {
    object.file = models.shared_model();
  }
  // 2. The object.
  const std::optional<std::size_t> at = object.file ? object.file->find(desc.object) : std::nullopt;
  if (!at) return std::unexpected(fmt::format("{}: {}", object.file ? object.file->name : std::string(), desc.object));
  object.clip = *at;
  // 3. Every clip slot one step into the clip.
  const anim::Anim& clip = posed_clip(object);
  for (std::uint32_t& time : object.times) time = clip.advance(0, 256).time;
  // 4. The part.
  auto part = models.find_part(*object.file, desc.part_name, desc.part_number);
  if (!part) return std::unexpected(std::move(part.error()));
  object.part = *part;
  // 5. Time word and frame from 0.
  object.desc = &desc;
  return object;
}

void posed_object_update(PosedSystemObject& object, const UpdateMessage& pass, const battle::Camera& camera,
                         PosedModels& models, std::vector<DrawCommand>& draws) {
  if (pass.operation() != UpdateMessage::kStep || !object.desc) return;
  const PosedObjectDesc& desc = *object.desc;
  // 1. The frame number the water scrolls by.
  object.frame = static_cast<std::int16_t>(ps2f::to_i32(ps2f::mul(object.time, kFramesPerTime)));
  // 2. Posed for the eye of the active preset.
  if (auto nodes = models.evaluate(object, camera.selected().eye, placed_at(desc.position))) {
    object.nodes = std::move(*nodes);
  }
  // 3. The listed parts' clips, and their draw requests.
  for (const std::uint32_t part : desc.parts) {
    check_part(part, "a posed object's");
    const anim::AdvanceResult r = posed_clip(object).advance(object.times[part], desc.part_steps[part]);
    object.times[part] = r.time;
    draws.push_back({kPartDraw, static_cast<std::uint16_t>(part), 0, {}, kPosedKind});
  }
  if (desc.extra) draws.push_back({kExtraDraw, 0, 0, {}, kPosedKind});
  // 4. The next time word.
  object.time = posed_time_step(desc.time_kind, object.time, desc.step);
}

std::optional<WaterObject> water_object(const PosedSystemObject& object, const PosedReference& reference,
                                        PosedModels& models) {
  if (reference.kind != 6) return std::nullopt;
  check_part(reference.part, "a water reference's");
  WaterObject water;
  water.model = object.file;
  water.part = reference.part;
  if (object.desc) water.placement = placed_at(object.desc->position);
  if (reference.part == 0) {
    water.draw_record = models.default_draw_record(object);
    water.part_value = object.part.value;
    return water;
  }
  water.water = object.desc ? object.desc->water_value : 0;
  water.part_value = reference.part;
  // The scroll moves one texel every sixteen frames, counted from each node's own base.
  const auto f = static_cast<std::uint32_t>(static_cast<std::int32_t>(object.frame));
  std::unordered_map<std::int32_t, std::uint16_t> scroll;
  for (const PosedNodeEntry& e : models.node_table(object)) {
    const std::uint32_t base = static_cast<std::uint32_t>(reference.part == 1 ? e.first_base : e.second_base);
    const auto texel = static_cast<std::uint16_t>(((f - base) >> 4) & 0xFFu);
    scroll[e.node] = reference.part == 1 ? texel : static_cast<std::uint16_t>(texel << 8);
  }
  water.scroll = std::move(scroll);
  return water;
}

}  // namespace tovel::systems
