// The screen's, the marks' and the markers' passes over world combat's notices of a
// frame: fades and flashes, the field UI's words and card, the party panel's shakes, the
// marks over characters, the pad's rumble and the countdown markers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "tovel/demo/screen_fade.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/notice_words.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_cards.h"
#include "tovel/game/area_notices.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/area.h"
#include "tovel/world/combat.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using world::CombatEvent;

constexpr std::int32_t kMarkRumbleMs = 100;
// A damage rumble of this act is the pad's own and shakes nothing here.
constexpr std::uint16_t kMarkQuietAct = 14;
// The field UI's scene menu, opened without its sound.
constexpr std::uint16_t kSceneMenuQuiet = 4170;
// A marker over a character: its number in the sprite table's seventh colour, a text
// cell of 12 by 16 a digit.
constexpr std::size_t kMarkerColour = 7;
constexpr float kMarkerWidth = 12, kMarkerHeight = 16;

std::int16_t low_half(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu); }

// A tint holds its colour for the command's last word of frames (as far as a layer
// counts), between its fade in and its fade back; the tint's end clears it sooner.
std::int16_t tint_hold(std::uint32_t frames) { return static_cast<std::int16_t>(std::min<std::uint32_t>(frames, 0x7FFF)); }

void boss_command_screen(AreaScene& scene, const battle::BattleCommand& c) {
  namespace cmd = battle::cmd;
  fieldui::FieldUiState* ui = scene.field_ui.get();
  // The near fades take the first free layer; with all four running the fade is lost.
  demo::ScreenFade& near = scene.host.near_fade.fade;
  if (const auto* v = std::get_if<cmd::Kind6>(&c)) {
    // A flash of the colour that fades to nothing.
    (void)near.flash(low_half(v->b), static_cast<std::uint32_t>(v->a));
  } else if (std::holds_alternative<cmd::Kind12>(c)) {
    // The area's boss notice with an empty record (a story map passes it on as a signal).
    if (scene.world->area) scene.world->area->boss_notice(world::BossNotice{.kind = 0, .value = 0, .payload = {}});
  } else if (const auto* v = std::get_if<cmd::Kind8>(&c)) {
    if (ui) ui->notices.window_word = v->value;
  } else if (const auto* v = std::get_if<cmd::DefeatState>(&c)) {
    if (!ui) return;
    ui->ctrl.menu_ban = v->on;
    if (v->on == 0) ui->ctrl.ban_override = 0;
    else if (v->flag == 1) ui->ctrl.ban_override = 1;
  } else if (const auto* v = std::get_if<cmd::Kind10>(&c)) {
    // The scene menu with the command's flags and scene number.
    if (!ui) return;
    ui->ctrl.scene_flags = static_cast<std::uint32_t>(v->a);
    ui->ctrl.scene_number = v->b;
    ui->ctrl.open_request = kSceneMenuQuiet;
    ui->ctrl.open_request_arg = 0;
    ui->ctrl.host_open = 1;
  } else if (const auto* v = std::get_if<cmd::TintStart>(&c)) {
    scene.flash_layer = scene.flash_fade.fade.pulse(low_half(v->a), low_half(v->b), tint_hold(v->c),
                                                    static_cast<std::uint32_t>(v->colour));
  } else if (const auto* v = std::get_if<cmd::TintEnd>(&c)) {
    const std::int32_t layer = std::exchange(scene.flash_layer, -1);
    if (layer >= 0 && layer <= 3 && scene.flash_fade.fade.layers[static_cast<std::size_t>(layer)].flags != 0)
      scene.flash_fade.fade.clear(layer);
    if (v->a >= 1) (void)scene.flash_fade.fade.flash(low_half(v->a), static_cast<std::uint32_t>(v->colour));
  } else if (const auto* v = std::get_if<cmd::DefeatFrames>(&c)) {
    scene.requests.push_back(request::SqFade{.seq = 0, .volume = 0, .time = v->frames, .mode = 3});
  } else if (const auto* v = std::get_if<cmd::Kind33>(&c)) {
    // In to the colour and back out, or held between for the command's frames.
    if (v->value) (void)near.pulse(low_half(v->a), low_half(v->b), low_half(*v->value), v->colour);
    else (void)near.flash_hold(low_half(v->a), low_half(v->b), v->colour);
  } else if (const auto* v = std::get_if<cmd::Kind34>(&c)) {
    (void)near.fade_to(low_half(v->a), static_cast<std::uint32_t>(v->b), static_cast<std::uint32_t>(v->c));
  } else if (const auto* v = std::get_if<cmd::Kind43>(&c)) {
    scene.character_card = v->word;
    if (!v->word && ui) ui->notices.card_slot.reset();
  }
}

// An entry's flash on the flash fade: held before it fades back when its hold word is 1.
void entry_flash(AreaScene& scene, const battle::EntryEvent& entry) {
  demo::ScreenFade& fade = scene.flash_fade.fade;
  const auto frames = static_cast<std::int16_t>(entry.number & 0xFFFFu);
  const auto colour = static_cast<std::uint32_t>(entry.value);
  if (entry.index == 1) (void)fade.flash_hold(frames, static_cast<std::int16_t>(entry.cycle), colour);
  else (void)fade.flash(frames, colour);
}

// The battle note a notice carries for the marks: the players', the members' and the
// bare notes', and the one a posted command of kind 0 holds.
const battle::BattleNote* mark_note(const CombatEvent& e) {
  if (e.tag == notice::kPlayerNote || e.tag == notice::kMemberNote || e.tag == notice::kBattleNote)
    return e.note ? &*e.note : nullptr;
  if (e.tag == notice::kCommand && e.command && e.command->head.kind == notice::kCommandNote && e.command->note)
    return &*e.command->note;
  return nullptr;
}

}  // namespace

void notice_screen_pass(AreaScene& scene, std::span<const CombatEvent> notices) {
  for (const CombatEvent& e : notices) {
    if (e.tag == notice::kBossCommand && e.boss_command) boss_command_screen(scene, *e.boss_command);
    if (e.tag == notice::kEntry && e.entry && e.entry->kind == notice::kEntryFlash) entry_flash(scene, *e.entry);
    // The battle mode's message, for the member its byte names.
    if (e.tag == notice::kModeByte && scene.field_ui)
      scene.field_ui->post_message(notice::char_code(notice::kCodeMember, e.state));
  }
}

void notice_mark_pass(AreaScene& scene, std::span<const CombatEvent> notices) {
  const world::WorldState& w = *scene.world;
  for (const CombatEvent& e : notices) {
    const battle::BattleNote* note = mark_note(e);
    if (!note) continue;
    // A protect mark over the character: the acting slot's for the notes a character
    // made, the slot the note names for a bare one. A card built from a slot carries no
    // mark of its own, so its mark word is 0 and the mark always asks for a timer.
    if (const auto* p = std::get_if<battle::note::SetProtect>(note); p && scene.field_ui) {
      std::optional<std::uint64_t> slot;
      if (e.tag != notice::kBattleNote) slot = e.slot;
      else if (p->on.tag == battle::Who::Char) slot = p->on.slot;
      if (!slot) continue;
      if (const auto card = build_slot_card(w, *slot))
        (void)scene.field_ui->add_mark(static_cast<std::uint32_t>(card->reference), p->state);
      continue;
    }
    // A shaken party panel: a member's own shakes by the note's amount and flashes; a
    // member named from the far end (-3 to -1) shakes by 4.
    if (const auto* b = std::get_if<battle::note::PanelBure>(note); b && scene.field_ui) {
      if (b->slot >= 0 && b->slot <= 2) fieldui::shake_member_panel(*scene.field_ui, b->slot, static_cast<std::uint8_t>(b->n));
      else if (b->slot >= -3 && b->slot <= -1) scene.field_ui->ctrl.panel_shake[static_cast<std::size_t>(b->slot + 3)] = 4;
      continue;
    }
    // A damage rumble of one, two or more digits, not from the player's own note.
    if (const auto* d = std::get_if<battle::note::DamageActuate>(note); d && e.tag != notice::kPlayerNote) {
      if (d->value < 1 || d->act == kMarkQuietAct || !w.combat.shared) continue;
      const auto& table = w.combat.shared->player_motions.rumble;
      const std::size_t entry = rumble_entry(d->value);
      if (entry >= table.size()) continue;
      scene.requests.push_back(
          request::Actuate{.small = true, .power = static_cast<std::uint8_t>(table[entry]), .ms = kMarkRumbleMs});
    }
  }
}

void notice_marker_pass(AreaScene& scene, std::span<const CombatEvent> notices) {
  fieldui::SprList markers;
  const ps2f::Mat4& view = scene.world->camera.view_projection;
  for (const CombatEvent& e : notices) {
    if (e.tag != notice::kBossCommand || !e.boss_command) continue;
    const auto* m = std::get_if<battle::cmd::Kind37>(&*e.boss_command);
    if (!m) continue;
    // Selector 0 names a slot in the block's first word; the others carry where the
    // marker stands (a seed's countdown above it).
    ps2f::Vec4 at;
    if (m->selector == 0) {
      std::uint64_t slot = 0;
      std::memcpy(&slot, m->block.data(), sizeof slot);
      at = slot_position(scene, slot);
    } else {
      std::memcpy(&at, m->block.data(), sizeof at);
    }
    const systems::GsProjection p = systems::project_to_gs(view, at, ps2f::Vec4{}, 0);
    if (!p.ok || p.window_class != 1) continue;
    if (scene.field_ui) markers.set_sprite(scene.field_ui->font.colours, kMarkerColour);
    markers.pen.width = kMarkerWidth, markers.pen.height = kMarkerHeight;
    markers.pen.x = static_cast<float>(p.x), markers.pen.y = static_cast<float>(p.y);
    markers.set_number(m->last);
  }
  // An empty list too: the markers of a frame last that frame.
  if (scene.field_ui) scene.field_ui->draw_markers(markers);
}

}  // namespace tovel
