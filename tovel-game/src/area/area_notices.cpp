// The four passes over world combat's notices of a frame. Requests of one notice are
// gathered and appended together, so a notice's sounds stay in its own order.
#include "tovel/game/area_notices.h"

#include <array>
#include <memory>
#include <utility>
#include <variant>

#include "tovel/audio/setbl.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using world::CombatEvent;

constexpr std::uint32_t kNoticeUnit = 0x3F800000u;
constexpr std::int32_t kNoticeRumbleMs = 100;
// A damage rumble of this act is the pad's own and shakes nothing here.
constexpr std::uint16_t kNoticeQuietAct = 14;

// The sound row of a look-up as a positional request at `pos`, heard with `ear`.
ModeRequest notice_sound_at(std::uint64_t n, const ps2f::Vec4& pos, std::optional<std::int8_t> note,
                       const Listener& ear) {
  return request::Se3d{.n = n, .pos = pos, .note = note, .ear = ear};
}

ModeRequest notice_sound_at(const audio::SeChoice& se, const ps2f::Vec4& pos, const Listener& ear) {
  std::optional<std::int8_t> note;
  if (se.keyed) note = static_cast<std::int8_t>(se.key);
  return notice_sound_at(se.number, pos, note, ear);
}

const battle::Chara* notice_slot(const AreaScene& scene, std::uint64_t slot) {
  const auto& slots = scene.world->combat.scene.slots;
  return slot < slots.size() ? &slots[slot] : nullptr;
}

// A member's voice at the slot: the slot's character id with the member's voice word (no
// member record keeps one yet: 0).
void notice_voice(const AreaScene& scene, const CombatEvent& e, const NoticeSounds& sounds,
                  const Listener& ear, std::vector<ModeRequest>& out) {
  const battle::Chara* chara = notice_slot(scene, e.slot);
  if (!chara || !sounds.member_voice) return;
  const std::uint32_t voice_word = 0;
  if (auto se = sounds.member_voice(scene.world->volume, e.bytes[0], chara->head().char_id, voice_word))
    out.push_back(notice_sound_at(*se, chara->pos, ear));
}

void notice_skill_words(const AreaScene& scene, const CombatEvent& e, std::vector<ModeRequest>& out) {
  const world::WorldState& w = *scene.world;
  const battle::Chara* chara = notice_slot(scene, e.slot);
  if (!chara) return;
  bool type_bit = false;
  if (w.combat.shared) {
    const auto& skills = w.combat.shared->tables.skills;
    if (e.value < skills.size()) type_bit = (skills[e.value].flags & 1u) != 0;
  }
  out.push_back(voice_options_request(w.save_record.save));
  out.push_back(request::SkillWords{.event_running = w.event_id != -1,
                                    .char_type = static_cast<std::uint32_t>(chara->head().word4),
                                    .char_id = chara->head().char_id,
                                    .sid = static_cast<std::int32_t>(e.value),
                                    .type_bit = type_bit});
}

}  // namespace

NoticeSounds NoticeSounds::tables() {
  // The table store stops the process on a missing group; the checked read lets a disc
  // without one play silently instead.
  // A volume's answer is kept, its absence too, so a disc without the group is asked
  // once.
  auto known = std::make_shared<std::array<std::optional<const SetblTable*>, 4>>();
  const auto table = [known](std::uint8_t volume) -> const SetblTable* {
    std::optional<const SetblTable*>& slot = (*known)[volume & 3u];
    if (!slot) {
      auto t = store::setbl_checked(Volume::from_index(volume & 3));
      slot = t ? *t : nullptr;
    }
    return *slot;
  };
  NoticeSounds s;
  s.member_voice = [table](std::uint8_t v, std::uint32_t kind, std::int32_t char_id, std::uint32_t voice_word)
      -> std::optional<audio::SeChoice> {
    const SetblTable* t = table(v);
    if (!t) return std::nullopt;
    return audio::setbl_first_entry(*t, v, kind, char_id, voice_word);
  };
  s.battle = [table](std::uint8_t v, std::uint32_t i, std::int32_t code) -> std::optional<audio::SeChoice> {
    const SetblTable* t = table(v);
    if (!t) return std::nullopt;
    return audio::setbl_fixed_entry(*t, v, i, static_cast<std::uint32_t>(code));
  };
  s.note = [table](std::uint8_t v, std::uint32_t i, std::int32_t row) -> std::optional<audio::SeChoice> {
    const SetblTable* t = table(v);
    if (!t) return std::nullopt;
    return audio::setbl_second_entry(*t, i, row);
  };
  s.variant = [](std::uint8_t v, std::uint32_t skip, std::int32_t key_index, std::uint32_t code) {
    return audio::se_for_kind_keyed(v, skip, key_index, code);
  };
  return s;
}

ps2f::Vec4 slot_position(const AreaScene& scene, std::uint64_t slot) {
  if (const battle::Chara* chara = notice_slot(scene, slot)) return chara->pos;
  return ps2f::Vec4{0, 0, 0, kNoticeUnit};
}

std::size_t rumble_entry(std::int32_t value) {
  if (value < 10) return 0;
  if (value < 100) return 1;
  return 2;
}

void notice_sound_pass(AreaScene& scene, std::span<const CombatEvent> notices, const NoticeSounds& sounds) {
  Listener ear = scene.listener();
  for (const CombatEvent& e : notices) {
    std::vector<ModeRequest> out;
    switch (e.tag) {
      case notice::kEar:
        ear = Listener{.pos = e.points[0], .view = e.points[1], .kind = static_cast<std::int32_t>(e.value)};
        break;
      case notice::kPlayerNote:
        if (e.note) break;
        if (e.value == notice::kPlayerVoice) notice_voice(scene, e, sounds, ear, out);
        if (e.value == notice::kPlayerRumble)
          scene.requests.push_back(request::Actuate{.small = true, .power = e.bytes[0], .ms = kNoticeRumbleMs});
        break;
      case notice::kMemberNote:
        if (!e.note && e.value == notice::kMemberVoice) notice_voice(scene, e, sounds, ear, out);
        break;
      case notice::kEntry:
        if (!e.entry || e.entry->value < 0) break;
        if (e.entry->kind == notice::kEntryCue)
          out.push_back(notice_sound_at(static_cast<std::uint64_t>(e.entry->value), e.entry->position, std::nullopt, ear));
        if (e.entry->kind == notice::kEntrySound) out.push_back(request::Se{.n = e.entry->value});
        break;
      case notice::kActionExtra:
        if (e.state != 0)
          out.push_back(notice_sound_at(notice::kExtraSound, slot_position(scene, e.slot), std::nullopt, ear));
        break;
      case notice::kSkillWords:
        notice_skill_words(scene, e, out);
        break;
      default: break;
    }
    for (ModeRequest& r : out) scene.requests.push_back(std::move(r));
    // The text part: a member's line, shown as that character's.
    if (e.tag == notice::kLine && scene.field_ui && !e.line.empty()) {
      if (const battle::Chara* chara = notice_slot(scene, e.slot)) scene.field_ui->chat_line(chara->head().char_id, e.line);
    }
  }
}

void notice_screen_pass(AreaScene& scene, std::span<const CombatEvent> notices) {
  // World combat's notices carry none of the screen's kinds yet (flashes, fades, the
  // field UI's settings and card come from the world's own list).
  (void)scene;
  (void)notices;
}

void notice_mark_pass(AreaScene& scene, std::span<const CombatEvent> notices) {
  const world::WorldState& w = *scene.world;
  for (const CombatEvent& e : notices) {
    if (!e.note) continue;
    if (e.tag != notice::kPlayerNote && e.tag != notice::kMemberNote && e.tag != notice::kBattleNote) continue;
    // A shaken party panel: a member's own shakes by the note's amount and flashes; a
    // member named from the far end (-3 to -1) shakes by 4.
    if (const auto* b = std::get_if<battle::note::PanelBure>(&*e.note); b && scene.field_ui) {
      if (b->slot >= 0 && b->slot <= 2) fieldui::shake_member_panel(*scene.field_ui, b->slot, static_cast<std::uint8_t>(b->n));
      else if (b->slot >= -3 && b->slot <= -1) scene.field_ui->ctrl.panel_shake[static_cast<std::size_t>(b->slot + 3)] = 4;
      continue;
    }
    // A damage rumble of one, two or more digits, not from the player's own note.
    if (const auto* d = std::get_if<battle::note::DamageActuate>(&*e.note); d && e.tag != notice::kPlayerNote) {
      if (d->value < 1 || d->act == kNoticeQuietAct || !w.combat.shared) continue;
      const auto& table = w.combat.shared->player_motions.rumble;
      const std::size_t entry = rumble_entry(d->value);
      if (entry >= table.size()) continue;
      scene.requests.push_back(
          request::Actuate{.small = true, .power = static_cast<std::uint8_t>(table[entry]), .ms = kNoticeRumbleMs});
    }
  }
}

void notice_marker_pass(AreaScene& scene, std::span<const CombatEvent> notices) {
  // The markers come from the world's own notices of sub-kind 37, which world combat's
  // list does not carry.
  (void)scene;
  (void)notices;
}

}  // namespace tovel
