// The background music's planning: bindings, fades, the per-frame step with its crisis
// crossfade, and the loads of a BGM row's set. Every method runs under the sound-state
// lock and only appends actions.
#include <algorithm>

#include "tovel/audio/driver_state.h"
#include "audio_log.h"

namespace tovel::audio {

DriverState::DriverState(std::shared_ptr<const VoiceTables> voice, std::uint8_t volume)
    : voice_tables(std::move(voice)), volume_index(volume) {}

namespace {

// Treats `bgm` as a fraction of 256, so 256 leaves a volume unchanged: volume 100 with `bgm` 128
// gives 12800 >> 8 = 50.
std::uint16_t scaled(std::int64_t volume, std::int32_t bgm) { return std::uint16_t((volume * bgm) >> 8); }

}  // namespace

// Recording the level with the action matters because `fade_binding` and `sq_fade` take their
// starting point from `port_volume`, not from the player.
void DriverState::send_port(std::uint64_t port, std::uint16_t volume, Plan& plan) {
  port_volume[port] = volume;
  plan.push_back(action::SetPortVolume{volume, port});
}

// Both 0, left by a stop, and -1, left by `load_set`, read as not playing.
bool DriverState::binding_plays(std::size_t k) const { return slot_state[k] == 1 || slot_state[k] == 3; }

// Does nothing for an unbound or already playing binding, so callers may repeat it freely. The
// requested volume is capped at the binding's base: asking 127 of a base of 100 starts at 100.
// Callers pass 0 to start silent and then fade in from the recorded 0.
void DriverState::start_binding_at(std::size_t k, std::int32_t volume, Plan& plan) {
  if (k >= bgm_ports || k >= 3 || binding_plays(k)) return;
  const Binding& b = bindings[k];
  const std::int32_t v = std::min<std::int32_t>(volume, b.base_volume);
  // The volume goes out ahead of the start, so the slot does not begin at the port's previous
  // level. Port 0 carries the effects volume and takes no music scaling.
  send_port(std::uint64_t(b.port), b.port != 0 ? scaled(v, bgm_volume) : std::uint16_t(se_volume), plan);
  plan.push_back(action::StartSlot{std::uint64_t(b.slot)});
  slot_state[k] = 1;
}

void DriverState::start_binding(std::size_t k, Plan& plan) {
  if (k < 3) start_binding_at(k, bindings[k].base_volume, plan);
}

void DriverState::stop_binding(std::size_t k, Plan& plan) {
  if (k >= bgm_ports || k >= 3 || !binding_plays(k)) return;
  plan.push_back(action::StopSlot{std::uint64_t(bindings[k].slot)});
  // Fades are indexed by slot, not by binding. Clearing this one keeps a half-finished fade from
  // moving the port after the stop.
  fades[std::size_t(bindings[k].slot)] = {};
  slot_state[k] = 0;
}

// Levels are held in 1/256 units, and the step is positive when falling because `run_fade`
// subtracts it. From 100 to 0 in 20 frames, the level is 25600 and the step 1280, or 5 volume
// units a frame; from 0 to 100 in 10 frames the step is -2560. Unlike `start_binding_at`, this
// does not check `bgm_ports`, so callers do.
void DriverState::fade_binding(std::size_t k, std::int32_t target, std::int32_t n, std::uint8_t mode) {
  if (k >= 3) return;
  const Binding& b = bindings[k];
  Fade& f = fades[std::size_t(b.slot)];
  const std::int32_t level = std::int32_t{port_volume[std::size_t(b.port)]} * 256;
  f.mode = mode;
  f.frames = n;
  f.level = level;
  f.target = std::uint16_t(target & 0x1FF);
  // A fade of no frames cannot divide its way; it lands on its target at the next step.
  f.step = n == 0 ? 0 : (level - ((target * 256) & 0x1FF00)) / n;
}

void DriverState::fade_out(std::size_t k, std::int32_t n) { fade_binding(k, 0, n, kFadeOutAndStop); }
void DriverState::fade_in(std::size_t k, std::int32_t n) {
  if (k < 3) fade_binding(k, bindings[k].base_volume, n, kFadeTo);
}

// Here `volume` is a fraction of the binding's base, with 256 meaning all of it: base 100 and
// volume 128 give 12800, so a target of 50. The mask drops the fraction and keeps the target
// within 9 bits.
void DriverState::sq_fade(std::int32_t seq, std::uint16_t volume, std::int32_t time, std::uint8_t mode) {
  if (seq < 0 || std::uint64_t(seq) >= bgm_ports) return;
  const Binding& b = bindings[std::size_t(seq)];
  Fade& f = fades[std::size_t(b.slot)];
  f.mode = mode;
  f.frames = time;
  f.level = std::int32_t{port_volume[std::size_t(b.port)]} * 256;
  f.target = std::uint16_t(((std::int64_t{b.base_volume} * volume) & 0x1FF00) >> 8);
  f.step = time != 0 ? (f.level - std::int32_t{f.target} * 256) / time : 0;
}

// Slot 2's fade is left running.
void DriverState::cancel_switch() {
  pending = 0;
  fades[0] = fades[1] = {};
}

// Fade k one frame on, acting on port k+1. In game a fade sends every other frame (port 1
// on odd remaining counts, port 2 on even ones) and between sends the port's record holds
// the unscaled level; out of the game it sends every frame.
void DriverState::run_fade(std::size_t k, bool alternate, Plan& plan) {
  Fade& f = fades[k];
  if (f.mode == 0) return;
  const std::uint64_t port = k + 1;
  if (f.frames != 0) {
    // The ceiling 0x10000 is volume 256. A rising fade has a negative step, so subtracting it
    // raises the level.
    f.level = std::clamp(f.level - f.step, 0, 0x10000);
    port_volume[port] = std::uint16_t(f.level >> 8);
    // With 10 frames left at the start, fade 0 sends at 9, 7, 5, 3 and 1 after the first frame is
    // counted off, while fade 1 sends at 10, 8, 6, 4 and 2.
    if (!alternate || (f.frames & 1) == (k == 0 ? 1 : 0)) send_port(port, scaled(port_volume[port], bgm_volume), plan);
    f.frames -= 1;
    return;
  }
  // Reached one call after the last counted frame. Sending the exact target removes whatever the
  // step's integer division left over.
  send_port(port, scaled(f.target, bgm_volume), plan);
  // Out of the game a fade that never fell does not stop its slot.
  const bool fell = alternate ? f.step >= 0 : f.step > 0;
  if ((f.mode & 2) && fell && k < bgm_ports && binding_plays(k)) {
    plan.push_back(action::StopSlot{std::uint64_t(bindings[k].slot)});
    // The binding's slot need not equal k, so fade k's own mode is still cleared below.
    fades[std::size_t(bindings[k].slot)] = {};
    slot_state[k] = 0;
  }
  f.mode = 0;
}

// Fade 0 runs whatever `bgm_ports` says; the other two need their sequence bound.
void DriverState::every_frame_fades(Plan& plan) {
  run_fade(0, false, plan);
  if (bgm_ports >= 2) run_fade(1, false, plan);
  if (bgm_ports >= 3) run_fade(2, false, plan);
}

// The battle variant: both slots run in step, one fading out as the other fades in.
void DriverState::crisis_crossfade(Plan& plan) {
  // `crisis_active` remembers which side is sounding, so each change of `in_battle` starts one
  // crossfade instead of restarting it every frame.
  if (!bgm_ready || !crisis_enabled || bgm_ports < 2 || riding) return;
  if (in_battle && !crisis_active) {
    plan.push_back(action::SyncSlots{});
    crisis_active = true;
    // No `StartSlot` is queued here, so the state is set by hand. Without it, `run_fade` would
    // later find the binding not playing and skip its stop.
    slot_state[1] = 1;
    // For world kind 2, `bgm_ctrl` starts binding 2 and not binding 0, so binding 0 is left out of
    // the crossfade both ways.
    if (world_kind != 2) fade_out(0, 30);
    fade_in(1, 30);
  } else if (!in_battle && crisis_active) {
    plan.push_back(action::SyncSlots{});
    crisis_active = false;
    slot_state[0] = 1;
    fade_out(1, 30);
    if (world_kind != 2) fade_in(0, 30);
  }
}

void DriverState::changed_volumes(Plan& plan) {
  if (bgm_volume_dirty) {
    std::vector<std::uint64_t> ports{1, 2, 3};
    if (game_area_set && world_mode == 3 && game_area == 0) {
      ports = scene_fade ? std::vector<std::uint64_t>{2, 3} : std::vector<std::uint64_t>{1, 3};
    } else if (game_area_set && world_mode == 2 && (game_area == 1 || game_area == 2)) {
      ports = scene_mode == 1 ? std::vector<std::uint64_t>{1, 2} : std::vector<std::uint64_t>{2};
    }
    // Port p is paired with binding p - 1, and the level sent is that binding's base, not the
    // point a fade has reached.
    for (std::uint64_t p : ports) send_port(p, scaled(bindings[p - 1].base_volume, bgm_volume), plan);
    bgm_volume_dirty = false;
  }
  if (se_volume_dirty) {
    send_port(0, std::uint16_t(se_volume), plan);
    se_volume_dirty = false;
  }
  if (main_volume_dirty) {
    // Maps 0..256 onto 0..0x3FFF: 128 gives 8191 and 256 gives 16383. Widening to 64 bits first
    // keeps the product from overflowing.
    const std::int64_t m = (std::int64_t{main_volume} * 0x3FFF) >> 8;
    plan.push_back(action::SetMasterVolume{std::uint16_t(std::clamp<std::int64_t>(m, 0, 0x3FFF))});
    main_volume_dirty = false;
  }
  if (output_dirty) {
    plan.push_back(action::SetOutput{output_mode});
    output_dirty = false;
  }
  if (reverb_reset) {
    plan.push_back(action::SetEffect{0});
    plan.push_back(action::SetEffect{1});
    reverb_reset = false;
  }
  if (silence_all) {
    plan.push_back(action::SilenceAll{});
    silence_all = false;
  }
}

// Actions are appended in this order, so a changed setting follows the same frame's fades.
// `load_set` also calls this between its own stages, so one load can advance fades several times.
void DriverState::step(const SoundTable&, bool in_game, Plan& plan) {
  // 1. In game: the crisis crossfade, then fades 0 and 1 on alternate frames.
  if (in_game && !bgm_blocked && game_started) {
    crisis_crossfade(plan);
    run_fade(0, true, plan);
    if (bgm_ports >= 2) run_fade(1, true, plan);
  }
  // 2. Out of the game every fade runs every frame.
  if (!game_started) every_frame_fades(plan);
  // 3. The game-over sequence: the restart fades the music back in.
  switch (game_over) {
    case 2:
      start_binding_at(0, 0, plan);
      fade_in(0, 20);
      start_binding_at(2, 0, plan);
      // `start_binding_at` checks for an unbound sequence itself, but `fade_in` does not.
      if (bgm_ports >= 3) fade_in(2, 20);
      game_over = 3;
      break;
    case 1: case 3: every_frame_fades(plan); break;
    default: break;
  }
  // 4 and 5. Skill words in the field and town, and the frame's voice commands.
  if (game_started && (game_area == 1 || game_area == 2)) skill_trigger(plan);
  if (voice_dirty) voice_commands(plan);
  // 6 to 11. What the plain settings changed.
  changed_volumes(plan);
}

// A delay of 10 is counted down by nine calls and the tenth makes the switch.
void DriverState::commit(const SoundTable& tables, Plan& plan) {
  step(tables, true, plan);
  if (!pending) return;
  if (pending_delay >= 2) {
    --pending_delay;
    return;
  }
  pending = 0;
  // Must be read before `load_set`, which overwrites `bgm_kind` with the new row's kind.
  const std::size_t c = second_binding_kind(bgm_kind) ? 1 : 0;
  send_port(c + 1, 0, plan);
  // The fade from `request_bgm` has 10 counted frames and would stop its slot only on the call
  // after them, so the switch silences and stops the old binding itself.
  stop_binding(c, plan);
  const WaveRow row = pending_row;
  load_set(tables, row, true, plan);
  start_binding(second_binding_kind(row.values[3]) ? 1 : 0, plan);
}

void DriverState::copy_bindings(const VolumeRow& row) {
  bool skipped = false;
  for (std::size_t k = 0; k < 3; ++k) {
    const VolumeEntry& e = row.entries[k];
    // A table naming a slot past 2 or a port past 3 would drive a player or port that
    // does not exist; that binding keeps its last value.
    if (e.a < 0 || e.a > 2 || e.b < 0 || e.b > 3) {
      skipped = true;
      continue;
    }
    bindings[k] = {e.a, e.b, std::uint16_t(e.c)};
  }
  if (skipped) kDriverLog.warn("a sound set binds a slot or port that does not exist: that binding is skipped");
}

// `bgm_ports` ends as one past the highest sequence bound, which is what the `k < bgm_ports` tests
// compare against.
void DriverState::bind_sequences(const SequenceRow& row, Plan& plan) {
  plan.push_back(action::BindSequence{0});
  bgm_ports = 1;
  if (row.sequence_sizes[1] > 0) plan.push_back(action::BindSequence{1}), bgm_ports = 2;
  if (row.sequence_sizes[2] > 0) plan.push_back(action::BindSequence{2}), bgm_ports = 3;
}

void DriverState::load_set(const SoundTable& tables, const WaveRow& row, bool in_game, Plan& plan) {
  const SceneSound set = tables.scene_sound({row.values[0], row.values[1], row.values[2]});
  if (!set.found) return;
  // Makes the first `step` below queue both effect resets, right after the bank load.
  reverb_reset = true;
  plan.push_back(action::LoadBank{set.sequence.offset});
  step(tables, in_game, plan);
  plan.push_back(action::SilenceAll{});
  bind_sequences(set.sequence, plan);
  step(tables, in_game, plan);
  send_port(0, std::uint16_t(se_volume), plan);
  copy_bindings(set.volume);
  // Seeds the records with unscaled base levels, which the loop after the next step scales and
  // sends.
  for (std::size_t k = 0; k < 3; ++k) port_volume[k + 1] = bindings[k].base_volume;
  step(tables, in_game, plan);
  for (std::uint64_t k = 1; k <= 3; ++k) send_port(k, scaled(port_volume[k], bgm_volume), plan);
  // Forgets the old set's playing states; otherwise `start_binding_at` would take the new bindings
  // as already started and return.
  slot_state = {-1, -1, -1};
  bgm_kind = row.values[3];
  tobj_ids.fill(0xFF);
  crisis_active = false;
  bgm_blocked = false;
  area_type = 1;
}

// Whatever plays stops and the row's set loads at once.
void DriverState::load_at_once(const SoundTable& tables, const WaveRow& row, Plan& plan) {
  // Done first, so an earlier request still counting down cannot replace this set in a later
  // `commit`.
  cancel_switch();
  bgm_blocked = true;
  tobj_ready = false;
  bgm_ready = false;
  plan.push_back(action::SilenceAll{});
  load_set(tables, row, false, plan);
}

// A second request while one is waiting replaces the row and restarts the delay, so the latest
// wins.
void DriverState::request_bgm(const SoundTable& tables, const WaveRow& row, Plan& plan) {
  if (bgm_kind < 0) {
    // Nothing plays: switch at once.
    load_at_once(tables, row, plan);
    start_binding(second_binding_kind(row.values[3]) ? 1 : 0, plan);
    return;
  }
  const std::size_t playing = second_binding_kind(bgm_kind) ? 1 : 0;
  if (bgm_ports >= playing + 1) fade_binding(playing, 0, 10, kFadeOutAndStop);
  pending = 1;
  pending_row = row;
  pending_delay = 10;
}

void DriverState::desktop_bgm(const SoundTable& tables, const WaveRow& row, Plan& plan) {
  load_at_once(tables, row, plan);
  game_started = true;
  // Must follow the load, which sets `area_type` to 1, the case that chooses by `dt_bgm`.
  bgm_ctrl({.scene_replaced = false, .town = 0, .crisis = false, .dt_bgm = row.values[3]}, plan);
}

void DriverState::bgm_ctrl(const BgmWorld& world, Plan& plan) {
  std::vector<std::size_t> start;
  // `hold` suppresses one start and is used up by it; the town case ignores it.
  auto unless_held = [&](std::vector<std::size_t> list) {
    if (hold) hold = false;
    else start = std::move(list);
  };
  switch (area_type) {
    case 1:
      // Kind 47 depends on `volume_index`: 2 starts binding 1, while 1 starts binding 0.
      unless_held((world.dt_bgm == 7 || world.dt_bgm == 27 || (world.dt_bgm == 47 && volume_index >= 2))
                      ? std::vector<std::size_t>{1}
                      : std::vector<std::size_t>{0});
      break;
    case 2:
      if (world.town == 0 || world.town == 2) start = world.crisis ? std::vector<std::size_t>{2, 0} : std::vector<std::size_t>{0};
      else if (world.town == 1 || world.town == 3) start = {2, 0};
      else start = {0};
      if (world.town == 0) world_mode = 1, tobj_on = false;
      break;
    case 4:
      // A dungeon's music is started by its scenes.
      if (!world.scene_replaced) return;
      [[fallthrough]];
    case 3: case 5:
      switch (world_kind) {
        case 0: unless_held({0}); break;
        case 1: unless_held({0, 2}); break;
        case 2: unless_held({2}); break;
        default: unless_held({}); break;
      }
      break;
    case 6: case 7: break;
    default: start = {0}; break;
  }
  for (std::size_t k : start) start_binding(k, plan);
  // Opens the gate in `crisis_crossfade`; the dungeon's early return leaves it as it was.
  bgm_ready = true;
}

void DriverState::pg_bgm(const PgBgmEvent& event, Plan& plan) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, pg_bgm::End>) {
          if (e.value == 0 && world_kind < 2) {
            // If binding 0 still plays, the start does nothing and the fade rises from the port's
            // recorded level.
            start_binding_at(0, 0, plan);
            if (bgm_ports >= 1) fade_in(0, 10);
          }
          crisis_active = false;
        } else if constexpr (std::is_same_v<E, pg_bgm::Riding>) {
          riding = e.on;
        } else if constexpr (std::is_same_v<E, pg_bgm::InitTown>) {
          for (std::size_t k = 0; k < 2; ++k)
            if (k < bgm_ports) fade_binding(k, 0, 8, kFadeOutAndStop);
          town_init = true;
        } else if constexpr (std::is_same_v<E, pg_bgm::RaceEnd>) {
          town_init = false;
          start_binding_at(1, 0, plan);
          if (bgm_ports >= 2) fade_in(1, 30);
        } else {
          voice_stop();
          for (std::size_t k = 0; k < 2; ++k)
            if (k < bgm_ports) fade_binding(k, 0, 8, kFadeOutAndStop);
        }
      },
      event);
}

void DriverState::sound_game_over() {
  // With this cleared, `step` runs the fades of all three slots each frame; its in-game branch
  // runs only fades 0 and 1.
  game_started = false;
  game_area_set = false;
  for (std::size_t k = 0; k < bgm_ports && k < 3; ++k) fade_binding(k, 0, 20, kFadeOutAndStop);
}

// Only sets up the sequence `step` carries out: state 0 fades bindings 0 and 2 out, 1 requests the
// restart, and 2 ends the sequence.
void DriverState::gate_murk(std::int32_t state) {
  switch (state) {
    case 0:
      game_over = 1;
      for (std::size_t k : {0u, 2u})
        if (k < bgm_ports) fade_binding(k, 0, 20, kFadeOutAndStop);
      break;
    case 1: game_over = 2; break;
    case 2: game_over = 0; break;
    default: break;
  }
}

void DriverState::fade_all() {
  for (std::size_t k = 0; k < bgm_ports && k < 3; ++k) fade_binding(k, 0, 8, kFadeOutAndStop);
}

void DriverState::all_sound_off() {
  if (world_mode == 2) return;
  fades[0] = fades[1] = {};
  // There is no plan to append to here, so the flag leaves the silencing to the next
  // `changed_volumes`.
  silence_all = true;
  voice_stop();
}

// An id equals its index, and 0xFF marks a free entry. With every entry taken the result is empty;
// `load_set` frees them all together.
std::optional<std::uint8_t> DriverState::take_loop_id() {
  for (std::uint8_t i = 0; i < tobj_ids.size(); ++i) {
    if (tobj_ids[i] == 0xFF) {
      tobj_ids[i] = i;
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace tovel::audio
