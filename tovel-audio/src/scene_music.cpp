// The music of an area: the set a scene loads (SqLoad) and the scene sound's rules that
// follow the player (the town's ambience loop, the event camera, the breeder's place).
#include <algorithm>

#include "tovel/audio/driver_state.h"
#include "tovel/audio/se_messages.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::audio {
namespace {

// A scene's set: where the tables hold it, and the rules it plays by.
struct SceneSet {
  const SoundSet* group = nullptr;
  std::int64_t index = 0;
  bool crisis_enabled = false, scene_reset = false;
  std::uint8_t play_type = 0, world_mode = 0;
  std::uint32_t area_type = 0;
};

std::uint8_t play_type_of(const SoundSet& set, std::int64_t index) {
  if (index < 0 || std::uint64_t(index) >= set.play_types.size()) return 255;
  return set.play_types[std::size_t(index)];
}

SceneSet resolve(const SoundTable& t, std::uint8_t volume_index, const SoundScene& target) {
  SceneSet s;
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, sound_scene::Toppage>) {
          s.group = &t.toppage, s.area_type = 0;
        } else if constexpr (std::is_same_v<T, sound_scene::Desktop>) {
          s.group = &t.desktop, s.area_type = 1;
        } else if constexpr (std::is_same_v<T, sound_scene::Title>) {
          s.group = &t.title, s.area_type = 7;
        } else if constexpr (std::is_same_v<T, sound_scene::Town>) {
          s.group = &t.town, s.area_type = 2;
          s.index = x.town + (x.crisis ? (volume_index != 0 ? 6 : 5) : 0);
          s.scene_reset = x.town != 0;
          s.world_mode = x.town != 0 ? 3 : 1;
        } else if constexpr (std::is_same_v<T, sound_scene::Field>) {
          s.crisis_enabled = true, s.area_type = 3;
          // Riding a hodrin always plays the last field type's first set.
          const std::size_t type = x.hodrin ? 11 : x.field_type;
          s.index = x.hodrin ? 0 : x.bg;
          if (type < t.field.size()) {
            s.group = &t.field[type];
            s.play_type = play_type_of(*s.group, s.index);
          } else {
            s.play_type = 255;
          }
        } else if constexpr (std::is_same_v<T, sound_scene::Dungeon>) {
          s.crisis_enabled = true, s.area_type = 4;
          s.group = &t.dungeon, s.index = x.dungeon_type;
          s.play_type = play_type_of(t.dungeon, s.index);
        } else {
          s.group = &t.event, s.area_type = 5, s.index = x.field;
          const std::uint8_t d = play_type_of(t.event, s.index);
          if (d == 4) s.crisis_enabled = true;
          else s.play_type = d;
          if (x.field == 48) {
            s.play_type = 0;
          } else {
            if (x.field == 15) s.world_mode = 2, s.scene_reset = true;
            if (x.area_prev == 2) s.play_type = 1;
          }
        }
      },
      target);
  return s;
}

}  // namespace

void DriverState::sq_load(const SoundTable& tables, const SoundScene& target, Plan& plan) {
  // 1. Where the set lies.
  const SceneSet s = resolve(tables, volume_index, target);
  const bool found = s.group && s.index >= 0 && std::uint64_t(s.index) < s.group->sequences.size() &&
                     std::uint64_t(s.index) < s.group->volumes.size();
  // 2. Whatever plays stops, and the in-game step is held off until the load is done.
  cancel_switch();
  bgm_blocked = true;
  silence_all = true;
  bgm_ready = false;
  tobj_ready = false;
  step(tables, false, plan);
  // 3. The rules the scene plays by.
  crisis_enabled = s.crisis_enabled;
  world_kind = s.play_type;
  world_mode = s.world_mode;
  if (s.scene_reset) {
    scene_fade = false;
    scene_mode = 0;
    scene_breeder = {};
  }
  if (std::holds_alternative<sound_scene::Town>(target)) town_init = false;
  plan.push_back(action::SetSyncMode{s.play_type});
  // 4. The set's bank, sequences and volumes.
  const SequenceRow* row = found ? &s.group->sequences[std::size_t(s.index)] : nullptr;
  if (row && row->names_bank()) {
    plan.push_back(action::LoadBank{row->offset});
    bind_sequences(*row, plan);
    copy_bindings(s.group->volumes[std::size_t(s.index)]);
    // A field's second sequence is its battle variant: it waits silent.
    const bool field = std::holds_alternative<sound_scene::Field>(target);
    port_volume[1] = bindings[0].base_volume;
    port_volume[2] = field ? 0 : bindings[1].base_volume;
    port_volume[3] = bindings[2].base_volume;
    send_port(0, std::uint16_t(se_volume), plan);
    for (std::uint64_t k = 1; k <= 3; ++k) send_port(k, std::uint16_t((std::int64_t{port_volume[k]} * bgm_volume) >> 8), plan);
    slot_state = {-1, -1, -1};
    tobj_ids.fill(0xFF);
    bgm_blocked = false;
    area_type = s.area_type;
    bgm_kind = -1;
    return;
  }
  // 5. No music here: the fades run out and only the sound effects come back.
  bgm_ports = 0;
  for (int i = 0; i < 60; ++i) step(tables, false, plan);
  send_port(0, std::uint16_t(se_volume), plan);
  tobj_ids.fill(0xFF);
}

namespace {


// The row's level at distance d with range factor r: trunc(velocity * (level / 10) / 100)
// in the console's arithmetic, where level = max(r * w / 256 - excess, 0).
std::int32_t ambience_velocity(const SeRow& row, std::uint32_t d) {
  const std::uint32_t r = ps2f::div(ps2f::mul(f32(3000), f32(std::int16_t(row.value))), f32(256));
  const std::uint32_t e = ps2f::le(f32(1700), d) ? ps2f::sub(d, f32(1700)) : 0;
  std::uint32_t level = ps2f::sub(r, e);
  if (ps2f::lt(level, 0)) level = 0;
  const std::uint32_t v =
      ps2f::div(ps2f::mul(f32(std::int8_t(row.bytes[4])), ps2f::div(level, f32(10))), f32(100));
  return std::clamp(ps2f::to_i32(v), 0, 127);
}

}  // namespace

void DriverState::scene_sound(const SoundTable& tables, const SceneInput& in, Plan& plan) {
  if (!game_started) return;
  if (world_mode == 1) {
    // The town's ambience loop, louder as the camera rises.
    if (!in.camera || in.town != std::optional<std::int32_t>(0) || tables.se.size() < 43) return;
    const SeRow& row = tables.se[kTownAmbienceRow];
    const std::uint32_t y = in.camera->y, x = in.camera->x;
    const std::uint32_t d = libm::sqrtf_sel(volume_index, ps2f::mul(y, y));
    std::int32_t v = ambience_velocity(row, d);
    if (ps2f::le(f32(1700), d)) {
      const bool low = ps2f::lt(y, f32(-6300));
      if (ps2f::lt(x, f32(-3000))) {
        v = std::max(v, 48);
        if (low) v = 48;
      } else if (ps2f::lt(x, 0) && low) {
        v = 48;
      }
    }
    if (!tobj_on) {
      const auto id = take_loop_id();
      if (!id) return;
      plan.push_back(action::QueueBytes{loop_start_bytes(row, *id)});
      tobj_on = true;
      tobj_id = *id;
      return;
    }
    const std::uint8_t ch = row.bytes[2] & 0x0F, key = std::uint8_t(se_row_key(row)), id = std::uint8_t(tobj_id);
    const auto level = std::uint8_t(std::min<std::int32_t>(v, std::int8_t(row.bytes[4])));
    plan.push_back(action::QueueBytes{{0xFD, 0x01, ch, key, id, 0x3C, 0x00, 0xFD, 0x00, ch, key, id, level, 0x00}});
  } else if (world_mode == 2) {
    // The event camera: the music swells as the camera nears its height of 3500.
    const std::int32_t b = in.block;
    if (!scene_fade) {
      start_binding_at(0, 0, plan);
      scene_fade = true;
      scene_mode = b;
      plan.push_back(action::SetSyncMode{0});
    }
    if (b != scene_mode) {
      if (b == 1) {
        send_port(2, std::uint16_t(bgm_volume), plan);
        plan.push_back(action::SyncSlots{});
        slot_state[1] = 1;
        fade_out(0, 30);
        scene_mode = 1;
        return;
      }
      plan.push_back(action::SyncSlots{});
      slot_state[0] = 1;
      if (bgm_ports >= 2) fade_out(1, 30);
    } else if (b == 1) {
      return;
    }
    const std::uint32_t y = in.camera ? in.camera->y : 0;
    const std::uint32_t dy = ps2f::sub(y, f32(3500));
    const std::uint32_t d = libm::sqrtf_sel(volume_index, ps2f::mul(dy, dy));
    std::uint32_t near = ps2f::sub(f32(3500), d);
    if (ps2f::lt(near, 0)) near = 0;
    const std::int32_t level = ps2f::to_i32(ps2f::mul(ps2f::div(near, f32(35)), 0x4023D70Au /* 2.56 */));
    const auto v = std::uint16_t((std::int64_t{level & 0xFFFF} * bgm_volume) >> 8);
    if (v != port_volume[1]) send_port(1, v, plan);
    scene_mode = b;
  } else if (world_mode == 3) {
    // Near the breeder the second layer takes over, with some slack before it gives back.
    if (town_init) return;
    if (!scene_breeder.valid) {
      if (!in.breeder) return;
      scene_breeder = {1, *in.breeder};
    }
    const std::uint32_t dx = ps2f::sub(in.coryl.x, scene_breeder.pos.x);
    const std::uint32_t dy = ps2f::sub(in.coryl.y, scene_breeder.pos.y);
    const std::uint32_t d = libm::sqrtf_sel(volume_index, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    if (!scene_fade) {
      if (!ps2f::lt(d, f32(1000))) return;
      fade_out(0, 30);
      start_binding_at(1, 0, plan);
      if (bgm_ports >= 2) fade_in(1, 30);
      scene_fade = true;
    } else {
      if (ps2f::le(d, f32(1200))) return;
      if (bgm_ports >= 2) fade_out(1, 30);
      start_binding_at(0, 0, plan);
      fade_in(0, 30);
      scene_fade = false;
    }
  }
}

}  // namespace tovel::audio
