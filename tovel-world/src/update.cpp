// One frame of the running world, in its fixed order: the simulation half (talk, the
// event camera, world combat and the cast), the drawing, the area pass (the area's own
// update, its effect requests and events), the late combat step and the particles.
// Later steps read what earlier ones wrote in the same frame, so the order is the
// behaviour.
#include <algorithm>
#include <bit>
#include <utility>

#include <fmt/core.h>

#include "frame_detail.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/cast_output.h"
#include "tovel/world/support.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::size_t kCameraOptionA = 0x8412;
constexpr std::size_t kCameraOptionB = 0x8414;
constexpr std::size_t kCameraStyle = 0x8431;
constexpr std::uint8_t kLogKind = 1;
constexpr std::uint8_t kLogCode = 41;
constexpr std::uint32_t kLogStage = 7;

constexpr std::uint32_t kSymbolKind = 1;
constexpr std::uint32_t kSymbolStart = 256;
constexpr std::uint16_t kSymbolCount = 20;
constexpr std::uint32_t kNoteKind = 1;

// World combat's pending symbol as the effect host starts it.
EffectRequest symbol_request(const PendingSymbol& symbol) {
  EffectRequest r;
  r.lead[EffectRequest::kLeadFlags] = kSymbolStart;
  r.kind = kSymbolKind;
  r.value = symbol.value;
  r.file = "xgsymbol";
  r.object = "EFF_x008";
  r.position = symbol.position;
  r.word = symbol.word;
  r.scale = ps2f::kOne;
  r.type = symbol.type;
  r.count = kSymbolCount;
  return r;
}

// A slot past the scene's slots is a broken invariant of world combat.
void check_slot(const WorldState& world, std::uint64_t slot) {
  if (slot >= world.combat.scene.slot_count()) {
    tovel::fatal(fmt::format("scene slot {} past the scene's {} slots", slot, world.combat.scene.slot_count()));
  }
}

}  // namespace

namespace frame_detail {

// The player's records exist: the slot is set, in the scene and followed.
bool player_has_records(const WorldState& world) {
  const auto& slot = world.combat.player_slot;
  return slot && *slot < world.combat.scene.slot_count() && world.combat.party_ai.follow_ais.contains(*slot);
}

ps2f::Vec4 player_position(const WorldState& world) {
  if (player_has_records(world)) return world.combat.scene.slots[*world.combat.player_slot].pos;
  return world.entry_place.position;
}

std::array<std::uint8_t, 32> caller_bytes(const FrameInput& input) {
  std::array<std::uint8_t, 32> bytes{};
  const std::uint32_t words[] = {input.pad.held, input.pad.pressed, input.pad.released, input.pad.repeat};
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
  bytes[16] = input.cycle;
  return bytes;
}

}  // namespace frame_detail

namespace {

// A combat context of the frame. Every context refills the world's one grid, which keeps
// its capacity: the buffer moves into the context and back out once the step is done.
class FrameContext {
 public:
  FrameContext(WorldState& world, const CombatInputs& inputs, const std::array<std::uint8_t, 32>& caller)
      : world_(world) {
    if (world.area) {
      context_ = WorldState::combat_context(*world.area, world.camera, world.save_record.save, caller, inputs,
                                            std::move(world.combat_grid));
    } else {
      context_.place = inputs.place;
      context_.party_free = inputs.party_free;
    }
  }
  ~FrameContext() { world_.combat_grid = std::move(context_.grid); }
  FrameContext(const FrameContext&) = delete;
  FrameContext& operator=(const FrameContext&) = delete;
  CombatContext& get() { return context_; }

 private:
  WorldState& world_;
  CombatContext context_;
};

}  // namespace

using frame_detail::caller_bytes;
using frame_detail::effect_draw;
using frame_detail::screen_matrix;
using frame_detail::player_has_records;
using frame_detail::player_position;

void WorldState::update(const FrameInput& input, desktop::Layers& layers, bool area_pass, FadeHost* host) {
  const bool simulating = flags.skip_entry_step == 0;
  CombatOps& ops = combat_ops(combat);
  const std::array<std::uint8_t, 32> caller = caller_bytes(input);
  // 1. The host may have run the talk lookup earlier in this frame.
  const std::uint8_t talked = std::exchange(flags.talk_done, 0);
  CombatInputs inputs;

  if (simulating) {
    // 2. Talk lookup.
    if (talked == 0) {
      CastGuard guard(cast);
      talk_lookup(input.pad.held, input.cycle, guard.cast());
    }
    // 3. Event camera.
    {
      CastGuard guard(cast);
      if (event_camera.mode != 0) {
        std::uint16_t a = save_record.save.u16_at(kCameraOptionA);
        std::uint16_t b = save_record.save.u16_at(kCameraOptionB);
        if (a == 0) a = 8;
        if (b == 0) b = 2;
        if (event_camera.mode == 1) {
          camera.camera.selector = 3;
          event_camera.mode = 2;
        }
        chara->event_camera_step(*this, input.follow, {a, b});
      }
    }
    // 4. Combat events.
    if (area) ops.combat_step_events(*this, area->base_edit(), wrap_bounds());
    // 5. Camera control: the follow camera turns behind the player.
    {
      std::uint32_t yaw = entry_place.facing;
      if (player_has_records(*this)) yaw = combat.party_ai.follow_ais.at(*combat.player_slot).rot.z;
      std::uint8_t style = save_record.save.u8_at(kCameraStyle);
      follow_update(camera, input.follow, yaw, true, ops.all_down(*this), style,
                    ops.battle_camera());
      save_record.save.set_u8(kCameraStyle, style);
    }
    // 6. Leaving characters.
    for (const SceneEntry& leaving : leaving_characters()) {
      check_slot(*this, leaving.slot);
      std::vector<SyncRecord> records;
      for (const SceneEntry& pair : combat.pairs) {
        const auto member = combat.members.find(pair.slot);
        const std::uint8_t flag = member == combat.members.end() ? 1 : member->second.flag;
        records.push_back(ops.chara_sync_record(*this, pair.slot, flag));
      }
      const auto& entries = party.cast_entries.entries;
      const auto entry = std::ranges::find(entries, leaving.id, &CastEntry::id);
      if (entry != entries.end()) {
        const std::int32_t mode = combat.scene.slots[leaving.slot].placement_mode();
        chara->release_cast_entry(*this, static_cast<std::size_t>(entry - entries.begin()), mode);
      }
      for (const SyncRecord& record : records) {
        const std::uint8_t stored = ops.sync_chara_to_scene(*this, record);
        if (auto member = combat.members.find(record.slot); member != combat.members.end()) {
          member->second.flag = stored;
        }
      }
      for (const SceneEntry& pair : combat.pairs) ops.follow_find(*this, pair.slot);
      recompute_party_record();
      if (area) ops.town_combat_step(*this, leaving.slot, area->base_edit());
      recompute_party_record();
    }
    // 7. Frame snapshot.
    effect_snapshot = world::effect_snapshot(*this);
    // 8 to 14 run with the cast taken out.
    {
      CastGuard guard(cast);
      // 8. Area entry step.
      if (area) area_entry_step(caller, guard.cast());
      // 9. Focus point.
      combat.focus_point = guard.cast().focus_point();
      // 10. Combat inputs and the boss's arena.
      inputs = combat_inputs();
      if (area) {
        const BossArena arena = area->boss_arena();
        if (combat.boss && arena.present()) combat.boss->arena = arena;
      }
      if (combat.boss) combat.boss->block = arena_values;
      // 11. Characters' combat step and the cast's update.
      const std::size_t logged = combat.battle_log.size();
      const std::array<std::int32_t, 3> ids = party.party_ids;
      FrameResult result;
      {
        FrameContext context(*this, inputs, caller);
        context.get().entry_flag = std::exchange(flags.combat_entry_flag, 0);
        // The player walks by the pad's left stick; the follow record's stick turns the camera.
        combat.player_input.stick_dir = std::bit_cast<std::uint32_t>(input.pad.left_angle);
        combat.player_input.stick_mag = input.pad.left_magnitude;
        result = ops.combat_step_characters(*this, context.get());
      }
      CastUpdate frame{this, &input.pad, host};
      CastDelivery delivery;
      delivery.before(*this, guard.cast());
      guard.cast().update(frame);
      delivery.after(*this, guard.cast());
      if (result.tag != 2) {
        FrameContext again(*this, inputs, caller);
        ops.combat_step_actions(*this, again.get(), fx->effect_host(), result);
      }
      if (logged > combat.battle_log.size()) {
        tovel::fatal(fmt::format("the battle log shrank from {} to {} records", logged, combat.battle_log.size()));
      }
      for (std::size_t i = logged; i < combat.battle_log.size(); ++i) {
        const BattleLogRecord& record = combat.battle_log[i];
        if (record.kind == kLogKind && record.code == kLogCode) {
          events.push_back({.tag = WorldEvent::kStage, .first = kLogStage});
        }
      }
      // 12. Shared entry value and the party.
      party.shared_entry = static_cast<std::int32_t>(combat.entry_value);
      if (party.party_ids != ids) recompute_party_record();
      // 13. Boss notices.
      if (combat.boss && area) {
        BossFight& boss = *combat.boss;
        std::vector<AreaNotice> notices;
        if (std::exchange(boss.notice_flag, 0)) notices.push_back({.tag = 2});
        for (std::uint8_t byte : boss.pending_bytes) notices.push_back({.tag = 1, .byte = byte});
        notices.insert(notices.end(), boss.pending_notices.begin(), boss.pending_notices.end());
        boss.pending_bytes.clear();
        boss.pending_notices.clear();
        for (const AreaNotice& notice : notices) {
          BossNotice n{notice.tag, notice.byte, {}};
          n.payload[0] = notice.tag;
          n.payload[1] = notice.byte;
          std::ranges::copy(notice.rest, n.payload.begin() + 2);
          area->boss_notice(n);
        }
      }
      // 14. The guard puts the cast back.
    }
    // 15. Area request.
    if (std::exchange(combat.area_request, 0) && area) {
      const PartyRoomCheck rooms(combat.entry_chains, combat.enemy_states);
      RoomContext room{place, rooms, save_record.save, parked_floors.key, combat.mt, player_position(*this)};
      if (std::optional<TownRecord> change = area->combat_request(room)) apply_town_change(*change);
    }
  }

  // The view follows the camera's active state as the frame left it (in mode 1 the
  // battle camera's shaken eye and target), around the player, also while the entry step
  // is held; then D1 to D18 draw through it.
  follow_view(camera, player_position(*this), ops.battle_camera());
  const ps2f::Mat4 screen = screen_matrix(camera.view_projection);
  draw_frame(layers, screen);

  if (area_pass && area) {
    // 16. Area update.
    AreaFrame frame{camera.camera, save_record.save, player_position(*this), combat.mt};
    frame.step = simulating;
    frame.event_flags = event_flags & 1u;
    frame.layers = &layers;
    frame.screen = screen;
    frame.party = {&combat.entry_chains, &combat.enemy_states, WorldValueOf{this}};
    frame.town_value = place.previous_kind;
    frame.option_bit = option_byte & 1u;
    frame.once = simulating ? std::exchange(flags.area_once, 0) : 0;
    frame.party_idle = party_idle();
    area->update(frame);
    flags.combat_entry_flag |= frame.arrived;
    // 17. Effect requests: the area's, the pending symbols, world combat's.
    std::vector<EffectRequest>& requests = frame.effect_requests;
    for (const PendingSymbol& symbol : combat.pending_symbols) requests.push_back(symbol_request(symbol));
    requests.insert(requests.end(), combat.pending_effects.begin(), combat.pending_effects.end());
    combat.pending_symbols.clear();
    combat.pending_effects.clear();
    fx->start_effects(FxStart{requests, &camera.camera, &layers});
    // 18. Effect notes: world combat's notes are of kind 1, their 48 bytes as written.
    if (simulating) {
      for (const EffectNote& note : combat.pending_notes) {
        EffectNote copy = note;
        copy.kind = kNoteKind;
        frame.effect_notes.push_back(copy);
      }
      fx->queue_effect_notes(frame.effect_notes);
    }
    combat.pending_notes.clear();
    // 19. Note copy.
    store_notes(std::move(frame.effect_notes));
    // 20. Area events, up to the first tag above 3.
    for (const WorldEvent& event : frame.events) {
      if (event.tag > WorldEvent::kLastAreaTag) break;
      switch (event.tag) {
        case 0:
          last_hold = event.byte;
          if (event.byte & 1u) event_camera.saved_mode = camera.camera.selector;
          set_party_hold(event.byte != 0);
          events.push_back(event);
          break;
        case 2:
          place.set(static_cast<std::int32_t>(event.first), static_cast<std::int32_t>(event.second),
                    save_record.save);
          events.push_back({.tag = WorldEvent::kPlaceChanged});
          break;
        default: events.push_back(event); break;
      }
    }
  }

  // 21. Late combat step.
  if (simulating) {
    CastGuard guard(cast);
    FrameContext context(*this, inputs, caller);
    ops.combat_step_late(*this, context.get(), fx->effect_host());
  }
  // 22. Particles.
  fx->draw_particles(effect_draw(*this, layers));
  // 23. The letterbox moves on every frame, simulated or not.
  letterbox_frame = letterbox_step(letterbox);
}

}  // namespace tovel::world
