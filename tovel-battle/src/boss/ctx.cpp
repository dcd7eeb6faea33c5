/*
 * Collects what a boss does during a battle as one ordered list of commands, and gives its acts
 * their way to the scene, the world, the random source and the boss context. Most of the push
 * methods end in push_command, which puts a camera snapshot in front of a command that places a
 * cue. Effect requests are raw byte records written at fixed offsets. The boss context sits in a
 * checked cell behind the settings, so the methods here borrow it briefly and let go before they
 * borrow again.
 */
#include "tovel/battle/boss/ctx.h"

#include <array>
#include <cstring>
#include <utility>

#include "tovel/battle/affect.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle {

namespace {

constexpr const char* kNoContext = "a boss's context";

CheckedCell<BossContext>& context_cell(const BossSettings& settings) {
  if (settings.context == nullptr) tovel::fatal(kNoContext);
  return *settings.context;
}

}  // namespace

// The cases are positions in the BattleCommand variant, so a type inserted or moved there shifts
// them without a compile error. Position 36 has to stay cmd::CueMarked, because std::get throws on
// any other alternative.
bool places_cue(const BattleCommand& command) {
  switch (command.index()) {
    case 3:
    case 5:
      return true;
    case 36:
      return std::get<cmd::CueMarked>(command).sub_kind == 0;
    default:
      return false;
  }
}

void BattleCtx::push_command(BattleCommand command) {
  if (places_cue(command)) {
    cmd::CameraSnapshot snap;
    {
      // The borrow ends with this block, once the preset's values are copied into the snapshot, so
      // it is not held while the list grows.
      const auto context = boss_context();
      const CameraState& preset = snapshot_preset(context->camera);
      snap = {preset.eye, preset.target, static_cast<std::uint32_t>(preset.style)};
    }
    commands.emplace_back(snap);
  }
  commands.push_back(std::move(command));
}

void BattleCtx::push_cue(std::int32_t cue) { push_command(cmd::CueAt{scene->at(current).pos, cue}); }

void BattleCtx::push_effect(std::span<const std::uint8_t, 48> placement, std::uint64_t extra) {
  std::array<std::uint8_t, 8> word{};
  std::memcpy(word.data(), &extra, sizeof extra);
  push_command(effect_start(11, placement, word, 8));
}

void BattleCtx::push_effect7(std::span<const std::uint8_t, 48> placement) {
  push_command(effect_start(7, placement, {}, 8));
}

void BattleCtx::push_effect9(std::span<const std::uint8_t, 32> placement, std::int32_t value) {
  std::array<std::uint8_t, 4> word{};
  std::memcpy(word.data(), &value, sizeof value);
  push_command(effect_start(9, placement, word, 4));
}

void BattleCtx::push_effect10(std::span<const std::uint8_t, 32> placement) {
  push_command(effect_start(10, placement, {}, 8));
}

void BattleCtx::push_effect10_owned(std::span<const std::uint8_t, 32> placement, std::vector<std::uint32_t> owned) {
  cmd::EffectStart e = effect_start(10, placement, {}, 8);
  // The words are moved rather than copied, here and again into push_command.
  e.owned = std::move(owned);
  push_command(std::move(e));
}

void BattleCtx::push_effect_request(const std::array<std::uint8_t, cmd::EffectStart::kBytes>& request) {
  cmd::EffectStart e;
  e.request = request;
  push_command(e);
}

void BattleCtx::start_effect(std::uint32_t code, const EffectPlacement& placement, EffectKey key) {
  // Built field by field on a zeroed request, so no byte the engine reads is left over.
  cmd::EffectStart e;
  // Layout of this record: sub-kind at byte 0, mode at 8, the point in 12 to 27, anchor in 28 and
  // 29, key in 30 and 31, code from 32. The point's 16 bytes end right where the anchor starts, so
  // a wider field would overwrite its neighbour.
  const std::uint32_t sub_kind = 5;
  std::memcpy(e.request.data(), &sub_kind, 4);
  std::memcpy(e.request.data() + 8, &placement.mode, 4);
  const std::array<std::uint32_t, 4> point{placement.point.x, placement.point.y, placement.point.z, placement.point.w};
  std::memcpy(e.request.data() + 12, point.data(), 16);
  e.request[28] = placement.anchor_kind;
  e.request[29] = placement.anchor_index;
  e.request[30] = key.kind;
  e.request[31] = key.index;
  std::memcpy(e.request.data() + 32, &code, 4);
  // Appended directly, past the cue check in push_command.
  commands.emplace_back(std::move(e));
}

void BattleCtx::set_effect_state(EffectKey key, std::uint8_t state) {
  cmd::EffectStart e;
  // Sub-kind 6 uses the bytes from 8 differently from sub-kind 5: key at 8 and 9, state at 10.
  const std::uint32_t sub_kind = 6;
  std::memcpy(e.request.data(), &sub_kind, 4);
  e.request[8] = key.kind;
  e.request[9] = key.index;
  e.request[10] = state;
  commands.emplace_back(std::move(e));
}

void BattleCtx::push_effect7_pair(std::uint64_t value, std::uint8_t byte) {
  // The leaves' two halves: the same placement words with 0 and then 256 after the 2.
  for (const std::uint32_t half : {0u, 256u}) {
    std::array<std::uint8_t, 48> placement{};
    const std::uint32_t two = 2;
    std::memcpy(placement.data(), &two, 4);
    std::memcpy(placement.data() + 4, &half, 4);
    std::memcpy(placement.data() + 8, &value, 8);
    placement[16] = byte;
    push_effect7(placement);
  }
}

void BattleCtx::push_request29(cmd::ModelCommand request) { push_command(std::move(request)); }

void BattleCtx::inflict(Slot target, std::int32_t kind, std::uint16_t value) {
  AffectEnv env;
  env.boss = &settings;
  env.context = context_value;
  env.party = party;
  // The new notes are gathered apart and moved to the end, so those already waiting keep their
  // order. The value is reinterpreted as signed on the way in: 65535 arrives as -1.
  Notes fresh;
  affect::inflict(tables->skills, *scene, env, target, current, static_cast<std::uint16_t>(kind),
                  EffectPayload{static_cast<std::int16_t>(value), 0, 0}, random(), fresh);
  notes.insert(notes.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

CheckedCell<BossContext>::Ref BattleCtx::boss_context() const { return context_cell(settings).borrow(); }

CheckedCell<BossContext>::Mut BattleCtx::boss_camera_write() { return context_cell(settings).borrow_mut(); }

bool BattleCtx::in_boss_view(const ps2f::Vec4& point) {
  const auto context = boss_context();
  return context->camera.in_view(*world, point);
}

void BattleCtx::boss_camera_follow(const ps2f::Vec4& point, const std::array<std::uint32_t, 4>& box) {
  // The view test takes and releases its own read borrow before the write borrow below is asked
  // for. A point out of view, or an empty camera_routine, leaves the camera as it was.
  if (!in_boss_view(point)) return;
  auto context = boss_camera_write();
  if (camera_routine) camera_routine(*context, box, context_value);
}

bool BattleCtx::party_all_down() const { return party->all_down(*scene); }

bool BattleCtx::target_alive(std::optional<Slot> target) const {
  // The order matters: the slot is looked up only once it is known to be set and present in the
  // scene.
  return target && scene->contains(*target) && scene->at(*target).state == 0;
}

std::uint32_t BattleCtx::distance_2d(const ps2f::Vec4& p, const ps2f::Vec4& q) const {
  return battle::distance_2d(settings.volume, p, q);
}

ps2f::Vec4 BattleCtx::image(const ps2f::Vec4& point) const { return world->near_point(point); }

ps2f::Vec4 BattleCtx::wrap(const ps2f::Vec4& point) const { return world->wrap_point(point); }

const Combat& BattleCtx::combat_tables() const {
  return combat != nullptr ? *combat : store::combat(Volume::from_index(volume()));
}

Rand& BattleCtx::random() const {
  if (rand == nullptr) tovel::fatal("a battle call without its random source");
  return *rand;
}

}  // namespace tovel::battle
