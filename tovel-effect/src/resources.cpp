// The builders that turn effect-file names into the objects, clips and sprites of the
// element draws. Every builder looks its names up each time it runs; a name the files
// lack gives an object that is not found and draws nothing.
#include <bit>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

// Resolves names in the particle file into object references, poses and sprites, and wraps them in
// the shape of an ElementDraw. The lookups report a missing name as an empty optional or a default
// ObjectRef, and the builders carry that along inside the shape instead of failing. Names that
// vary come from cx.tasks.tables, and the random choices and angles come from
// cx.host.battle_random(), so the order of those calls decides which value each one gets.
constexpr std::string_view kParticleFile = "particle";
constexpr std::uint16_t kContextSprite = 84;
constexpr std::uint32_t kResTwo = 0x40000000u, kResTen = 0x41200000u;
constexpr std::uint32_t kResGrowStep = 0x3FA00000u, kResFadeStep = 0x3E000000u;

ObjectRef particle_object(EffectCx& cx, std::string_view name) { return object_ref(cx.files, kParticleFile, name); }

ElementDraw with_shape(ElementShape shape) {
  ElementDraw d;
  d.shape = std::move(shape);
  return d;
}

std::optional<PosedObject> particle_pose(EffectCx& cx, std::string_view name) {
  return posed_object(cx.files, kParticleFile, name);
}

// The one element bit of a mask, 2 to 7; none for no bit or several.
std::optional<int> element_bit(std::uint32_t mask) {
  const std::uint32_t m = mask & 0xFCu;
  if (m == 0 || (m & (m - 1)) != 0) return std::nullopt;
  return std::countr_zero(m);
}

}  // namespace

std::optional<PosedObject> posed_object(const EffectFiles& files, std::string_view file, std::string_view object) {
  const auto f = files.find(file);
  if (!f) return std::nullopt;
  const desktop::QrsFile& qrs = files.file(*f);
  const auto index = qrs.object_index(object);
  if (!index) return std::nullopt;
  auto pose = chara::Pose::make(qrs, object);
  if (!pose) return std::nullopt;
  return PosedObject{std::move(*pose), {}, *f, std::int32_t(*index), 1};
}

// An empty name returns the default reference before the files are searched. Callers rely on this
// when they have no name to give, as fall_name_model does.
ObjectRef object_ref(const EffectFiles& files, std::string_view file, std::string_view object) {
  if (object.empty()) return {};
  const auto found = files.find_object(file, object);
  if (!found) return {};
  return {true, found->first, found->second};
}

// A name that is not found still takes its place in the result, so refs[i] belongs to names[i].
std::vector<ObjectRef> object_refs(const EffectFiles& files,
                                   const std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<ObjectRef> refs;
  refs.reserve(names.size());
  for (const auto& [file, object] : names) refs.push_back(object_ref(files, file, object));
  return refs;
}

// Two lookups must succeed, the object by its name and then the sprite member for that object in
// the same file. An object that has no such member gives no sprite.
std::optional<EffectSprite> sprite_model(const EffectFiles& files, std::string_view file, std::string_view object,
                                         std::uint16_t kind_word) {
  const ObjectRef ref = object_ref(files, file, object);
  if (!ref.found) return std::nullopt;
  const auto member = files.eff_member(ref.file, ref.object);
  if (!member) return std::nullopt;
  EffectSprite s = make_sprite(files.blends, ref.file, member->first, *member->second, kind_word);
  s.position = {0, 0, 0, ps2f::kOne};
  return s;
}

void element_draw_substs(PosedObject& pose, EffectCx& cx,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
  // pose.file must be a valid index, as posed_object leaves it. Both palettes are looked up in the
  // pose's own file, since a swap holds object indices without a file.
  const desktop::QrsFile& qrs = cx.files.file(pose.file);
  for (const auto& [object, palette] : pairs) {
    std::string_view bare = object;
    if (bare.starts_with("OBJ_")) bare.remove_prefix(4);
    // The source palette is named after the object: "OBJ_abc" and "abc" both look for "CLT_abc".
    // The pair is passed over unless both palettes exist, so one missing name does not stop the
    // others.
    const auto from = qrs.object_index("CLT_" + std::string(bare));
    const auto to = qrs.object_index(palette);
    if (from && to) pose.swaps.push_back({std::uint32_t(*from), std::uint32_t(*to)});
  }
}

std::uint32_t effect_planar_distance(std::uint8_t sel, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  ps2f::Vec4 d = ps2f::Vec4::sub(q, p);
  // Dropping z before the dot product leaves the height out: (0, 0, 0) and (3, 4, 100) are 5
  // apart.
  d.z = 0;
  d.w = ps2f::kOne;
  return libm::sqrtf_sel(sel, ps2f::Vec4::dot3(d, d));
}

ElementDraw posed_x300_model(EffectCx& cx) {
  return with_shape(shape::Model{particle_object(cx, "CMP_x100"), particle_pose(cx, "ANM_x300"), 0});
}

ElementDraw random_name_model(EffectCx& cx) {
  const std::uint32_t r = cx.host.battle_random();
  // The low two bits choose one of the four names 36 to 39.
  return with_shape(shape::Clump{2, particle_object(cx, cx.tasks.tables.name(36 + (r & 3)))});
}

ElementDraw spin_model_x604(EffectCx& cx) {
  ElementDraw d = with_shape(shape::Spin{particle_object(cx, "CMP_x604")});
  // One random number is drawn for each axis in the order x, y, z. Changing that order would give
  // the axes each other's angles for the same sequence.
  const std::uint32_t x = battle_angle(cx.host.battle_random());
  const std::uint32_t y = battle_angle(cx.host.battle_random());
  const std::uint32_t z = battle_angle(cx.host.battle_random());
  d.rotation = {x, y, z, ps2f::kOne};
  return d;
}

ElementDraw particle_model(EffectCx& cx, std::uint32_t index) {
  // An index of 0 to 8 is used as given and draws no random number. Anything larger asks for a
  // random one from 0 to 7, so name 48 is reached only when 8 is passed in.
  if (index > 8) {
    const auto r = std::int32_t(cx.host.battle_random());
    // The sign is removed in 64 bits because the lowest 32-bit value has no positive counterpart
    // in 32 bits. For example, -3 becomes 3 and gives index 3.
    index = std::uint32_t(r < 0 ? -std::int64_t(r) : r) & 7u;
  }
  return with_shape(shape::ParticleClump{particle_object(cx, cx.tasks.tables.name(40 + index))});
}

ElementDraw particle_model_x012(EffectCx& cx) { return with_shape(shape::Bolt{particle_object(cx, "CMP_x012")}); }

ElementDraw element_model_x305(EffectCx& cx, std::uint32_t mask) {
  ElementDraw d = with_shape(shape::Piece{particle_pose(cx, "ANM_x305")});
  d.mask = mask & 0xFCu;
  auto& piece = std::get<shape::Piece>(d.shape);
  const SpellTables& t = cx.tasks.tables;
  const auto bit = element_bit(d.mask);
  // Without a pose, a single element bit or a suffix for that bit, the model keeps its palettes;
  // the mask and scale are set all the same.
  if (piece.pose && bit && std::size_t(*bit - 2) < t.draw_suffix.size()) {
    // Each recoloured object swaps its own palette for the element's variant of it.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& name : t.draw_subst) {
      if (name.empty()) continue;
      std::string_view bare = name;
      if (bare.starts_with("OBJ_")) bare.remove_prefix(4);
      // Object "OBJ_abc" with suffix "x" is paired with "CLT_abcx", the palette
      // element_draw_substs will swap in for "CLT_abc".
      pairs.emplace_back(name, "CLT_" + std::string(bare) + t.draw_suffix[std::size_t(*bit - 2)]);
    }
    element_draw_substs(*piece.pose, cx, pairs);
  }
  d.scale = {kResTwo, kResTwo, kResTwo, ps2f::kOne};
  return d;
}

ElementDraw posed_x300(EffectCx& cx) { return with_shape(shape::Posed{7, particle_pose(cx, "ANM_x300"), 0}); }
ElementDraw posed_x502(EffectCx& cx) { return with_shape(shape::Posed{8, particle_pose(cx, "ANM_x502"), 0}); }
ElementDraw posed_x603(EffectCx& cx) { return with_shape(shape::Posed{9, particle_pose(cx, "ANM_x603"), 1}); }

ElementDraw random_name_model_2(EffectCx& cx) {
  const std::uint32_t r = cx.host.battle_random();
  return with_shape(shape::Clump{10, particle_object(cx, cx.tasks.tables.name(49 + (r & 3)))});
}

ElementDraw element_model_x031(EffectCx& cx, std::uint32_t mask) {
  shape::Ramp ramp{particle_object(cx, "CMP_x031")};
  const std::vector<std::string>& names = cx.tasks.tables.element_palettes;
  // Bit 3's element keeps the model's own palette.
  std::optional<std::size_t> pick = 4;
  if (const auto bit = element_bit(mask)) {
    // Indexed by bit - 2: bit 2 takes palette name 5, and bit 3 has -1, which clears the pick.
    // Entry 4, set above, stays for a mask with no element bit or with several.
    constexpr std::array<int, 6> kPalettes{5, -1, 0, 2, 1, 3};
    const int k = kPalettes[std::size_t(*bit - 2)];
    pick = k < 0 ? std::nullopt : std::optional<std::size_t>(std::size_t(k));
  }
  // Name 6 is the palette being replaced, so the list must reach it whichever entry is picked. The
  // swap is set only when both palettes are found.
  if (pick && *pick < names.size() && names.size() > 6) {
    const ObjectRef to = particle_object(cx, names[*pick]);
    const ObjectRef from = to.found ? particle_object(cx, names[6]) : ObjectRef{};
    if (to.found && from.found) ramp.swap = ClutSwap{std::uint32_t(from.object), std::uint32_t(to.object)};
  }
  ramp.scale_target = ramp.alpha_target = ps2f::kOne;
  ElementDraw d = with_shape(std::move(ramp));
  d.mask = mask & 0xFCu;
  return d;
}

ElementDraw sprite_x006(EffectCx& cx) {
  ElementDraw d = with_shape(shape::Shrink{sprite_model(cx.files, kParticleFile, "EFF_x006", kContextSprite), 0});
  d.scale_end = {kResTen, kResTen, kResTen, ps2f::kOne};
  d.scale_velocity = {kResGrowStep, kResGrowStep, kResGrowStep, 0};
  d.scaling = 1;
  d.alpha = d.alpha_start = 0;
  d.alpha_end = ps2f::kOne;
  // At 0.125 a step, alpha needs eight equal steps from 0 to 1.
  d.alpha_step = kResFadeStep;
  d.alpha_step_change = 0;
  d.fading = 1;
  return d;
}

ElementDraw fall_name_model(EffectCx& cx) {
  const std::uint32_t r = cx.host.battle_random() & 3u;
  const std::vector<std::string>& names = cx.tasks.tables.fall_names;
  // A table with fewer than four names can be missed by r. The empty name then leads to an object
  // that is not found instead of a read past the end.
  const std::string_view name = r < names.size() ? std::string_view(names[r]) : "";
  return with_shape(shape::Clump{13, particle_object(cx, name)});
}

ElementDraw sprite_x018(EffectCx& cx) {
  return with_shape(shape::SpinSprite{0, sprite_model(cx.files, kParticleFile, "EFF_x018", kContextSprite)});
}

void blended_x000(EffectSprite& sprite) {
  // Clears ATE, ATST and AFAIL, then sets ATE to 1 and AFAIL to 1, leaving AREF alone. On the GS,
  // ATST 0 fails every pixel and AFAIL 1 still writes colour to the frame buffer but not depth, so
  // the sprite leaves the depth buffer as it was.
  sprite.test_word = (sprite.test_word & ~0x300Full) | 0x1001u;
  sprite.flags |= 0x20;
}

ElementDraw sprite_x000(EffectCx& cx) {
  auto sprite = sprite_model(cx.files, kParticleFile, "EFF_x000", kContextSprite);
  if (sprite) {
    // The palette is optional: without it the sprite keeps its own, and the blend word and test
    // bits below are still applied.
    const ObjectRef palette = particle_object(cx, "CLT_x000c7");
    if (palette.found) {
      sprite->palette_override = 1;
      sprite->override_file = palette.file;
      sprite->override_palette = std::uint32_t(palette.object);
    }
    sprite->blend_word = cx.files.blends[2];
    blended_x000(*sprite);
  }
  shape::GeneratorSprite g;
  g.sprite = std::move(sprite);
  return with_shape(std::move(g));
}

}  // namespace tovel::effect
