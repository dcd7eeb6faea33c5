// The sound pass over world combat's notices of a frame. Requests of one notice are
// gathered and appended together, so a notice's sounds stay in its own order.
#include "tovel/game/area_notices.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "tovel/audio/setbl.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

#include "save_words.h"

namespace tovel {
namespace {

using world::CombatEvent;

constexpr std::uint32_t kNoticeUnit = 0x3F800000u;
constexpr std::int32_t kNoticeRumbleMs = 100;
// No battle slot is this far in: the default position.
constexpr std::uint64_t kNoSlot = ~std::uint64_t{0};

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

// A line for the field UI's balloons, its name codes filled from the world's save image.
void post_notice_line(AreaScene& scene, std::uint32_t code, std::span<const std::uint8_t> text) {
  if (!scene.field_ui) return;
  scene.field_ui->post_line(code, text, area_detail::player_names(scene.world->save_record.save));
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

// A posted command's sounds: a hit's row of the battle table at the acting slot, and a cue
// where the command's first point lies.
void notice_command(const AreaScene& scene, const CombatEvent& e, const NoticeSounds& sounds, const Listener& ear,
                    std::vector<ModeRequest>& out) {
  if (!e.command) return;
  const battle::StageCommand& head = e.command->head;
  if (head.kind == notice::kCommandSound && sounds.battle) {
    if (auto se = sounds.battle(scene.world->volume, head.value, static_cast<std::int32_t>(head.word)))
      out.push_back(notice_sound_at(*se, slot_position(scene, e.slot), ear));
  } else if (head.kind == notice::kCommandCue) {
    const auto id = static_cast<std::int32_t>(head.word);
    if (id >= 0) out.push_back(notice_sound_at(static_cast<std::uint64_t>(id), e.command->vectors[0], std::nullopt, ear));
  }
}

// A boss body's command, as far as it is heard: its camera becomes the ear for the
// notices after it, its cues and voices are played.
void notice_boss_command(const CombatEvent& e, Listener& ear, std::vector<ModeRequest>& out) {
  if (!e.boss_command) return;
  namespace cmd = battle::cmd;
  const battle::BattleCommand& c = *e.boss_command;
  if (const auto* v = std::get_if<cmd::CameraSnapshot>(&c)) {
    ear = Listener{.pos = v->eye, .view = v->look_at, .kind = static_cast<std::int32_t>(v->mode)};
  } else if (const auto* v = std::get_if<cmd::CueAt>(&c)) {
    if (v->cue >= 0) out.push_back(notice_sound_at(static_cast<std::uint64_t>(v->cue), v->position, std::nullopt, ear));
  } else if (const auto* v = std::get_if<cmd::Cue>(&c)) {
    out.push_back(request::Se{.n = v->cue});
  } else if (const auto* v = std::get_if<cmd::CueAtByte>(&c)) {
    out.push_back(notice_sound_at(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v->cue)), v->position,
                                  static_cast<std::int8_t>(v->byte), ear));
  } else if (const auto* v = std::get_if<cmd::CueByte>(&c)) {
    out.push_back(request::SeNote{.n = static_cast<std::uint64_t>(std::max(v->cue, 0)),
                                  .note = static_cast<std::int8_t>(v->byte)});
  } else if (const auto* v = std::get_if<cmd::CueMarked>(&c)) {
    if (v->cue < 0) return;
    const auto n = static_cast<std::uint64_t>(v->cue);
    // The marked cue's sub-kind says whether it ends a loop (1) or starts one.
    if (v->sub_kind == 1) out.push_back(request::SeLoopOff{.n = n, .forget = v->byte != 0});
    else out.push_back(request::SeLoopOn{.n = n, .pos = v->position, .ear = ear});
  } else if (const auto* v = std::get_if<cmd::Kind39>(&c)) {
    out.push_back(request::Voice{.event = v->a, .msg = v->b});
  } else if (std::holds_alternative<cmd::Kind40>(c)) {
    out.push_back(request::VoiceStop{});
  }
}

// A voice by its event: events past 140 name an entry of the field UI's voice list (no
// voice, -1, past its end).
std::int32_t notice_voice_event(const AreaScene& scene, std::int32_t event) {
  constexpr std::int32_t kFirstListed = 141;
  if (event < kFirstListed) return event;
  if (!scene.field_ui) return -1;
  const std::vector<std::int32_t>& list = scene.field_ui->personal.menu_texts.talk.voice_groups;
  const auto at = static_cast<std::size_t>(event - kFirstListed);
  return at < list.size() ? list[at] : -1;
}

void notice_table_sound(const std::optional<audio::SeChoice>& se, const ps2f::Vec4& pos, const Listener& ear,
                        std::vector<ModeRequest>& out) {
  if (se) out.push_back(notice_sound_at(*se, pos, ear));
}

// A battle note told by its variant word (note types 2 and above).
void notice_note_variant(AreaScene& scene, const CombatEvent& e, const NoticeSounds& sounds, const Listener& ear,
                         std::vector<ModeRequest>& out) {
  const std::uint8_t volume = scene.world->volume;
  const ps2f::Vec4& at = e.points[0];
  const auto note_table = [&] {
    if (sounds.note) notice_table_sound(sounds.note(volume, static_cast<std::uint32_t>(e.pair[0]), e.pair[1]), at, ear, out);
  };
  switch (e.variant) {
    case 0:
    case 1:
    case 4:
      if (sounds.variant)
        notice_table_sound(sounds.variant(volume, e.code, e.pair[0], static_cast<std::uint32_t>(e.pair[1])), at, ear, out);
      return;
    case notice::kVariantTextLine: {
      const std::string_view text(reinterpret_cast<const char*>(e.line.data()), e.line.size());
      post_notice_line(scene, notice::char_code(notice::kCodeNpc, e.selector), sjis::encode(text));
      return;
    }
    case notice::kVariantLine:
      post_notice_line(scene, notice::char_code(notice::kCodeNpc, e.selector), e.line);
      return;
    case 5:
      if (e.state != 0) out.push_back(notice_sound_at(notice::kFlagBitSound, at, std::int8_t{40}, ear));
      return;
    case 6:
      scene.requests.push_back(request::Se{.n = 79});
      scene.requests.push_back(request::Se{.n = 60});
      return;
    case 7:
      if (e.state == 1) out.push_back(request::Se{.n = 217});
      return;
    case 8:
      if ((e.state & 1u) == 0) note_table();
      return;
    case 9: break;
    default: return;
  }
  switch (e.code) {
    case 0: note_table(); return;
    case 1:
      if (static_cast<std::int32_t>(e.value) >= 0) out.push_back(notice_sound_at(e.value >> 16, at, std::nullopt, ear));
      return;
    case 5:
      scene.requests.push_back(voice_options_request(scene.world->save_record.save));
      scene.requests.push_back(
          request::Voice{.event = notice_voice_event(scene, e.look), .msg = static_cast<std::int32_t>(e.value)});
      return;
    case 6: out.push_back(request::VoiceStop{}); return;
    case notice::kClearSlotWords:
      if (scene.field_ui) scene.field_ui->clear_slot_words();
      return;
    default: return;
  }
}

// A battle note by its type: type 0 by its selector's low half (music, the field UI's lock
// and ban words from its high half), type 1 a cue, the others by their variant word.
void notice_typed_note(AreaScene& scene, const CombatEvent& e, const NoticeSounds& sounds, const Listener& ear,
                       std::vector<ModeRequest>& out) {
  const auto value = static_cast<std::int32_t>(e.value);
  const auto high = static_cast<std::int16_t>(e.selector >> 16);
  fieldui::FieldUiState* ui = scene.field_ui.get();
  if (e.note_type == 0) {
    switch (e.selector & 0xFFFFu) {
      case 0: out.push_back(request::Se{.n = value}); break;
      case 1:
        if (value >= 0) out.push_back(notice_sound_at(e.value, e.points[0], std::nullopt, ear));
        break;
      case 3:
        if (value >= 0) out.push_back(request::BgmStream{.track = e.value});
        break;
      case 4: out.push_back(request::BgmStreamStop{}); break;
      case 5: out.push_back(request::PgBgm{.event = pg_bgm::InitTown{}}); break;
      case 6: out.push_back(request::PgBgm{.event = pg_bgm::RaceEnd{}}); break;
      case 7:
        if (ui) ui->ctrl.allow_state = high;
        break;
      case 8:
        if (ui) ui->ctrl.dim_state = high;
        break;
      case 9:
        if (ui) ui->ctrl.menu_ban = high;
        break;
      default: break;
    }
    return;
  }
  if (e.note_type == 1) {
    if (static_cast<std::int32_t>(e.selector) >= 0)
      out.push_back(notice_sound_at(e.selector, e.points[0], std::nullopt, ear));
    return;
  }
  if (e.note_type >= 2) notice_note_variant(scene, e, sounds, ear, out);
}

// The companion is the running ride: its sounds come from where the ride record stands,
// from the default position without one.
void notice_flagged(const AreaScene& scene, const CombatEvent& e, const NoticeSounds& sounds, const Listener& ear,
                    std::vector<ModeRequest>& out) {
  if (e.state != notice::kFlaggedSound || !sounds.note) return;
  const world::MountRecord* ride = scene.world->ride.ride_record.get();
  notice_table_sound(sounds.note(scene.world->volume, static_cast<std::uint32_t>(e.pair[0]), e.pair[1]),
                     ride ? ride->position : slot_position(scene, kNoSlot), ear, out);
}

// What an entry routine reported: its cues and sounds, and a voice that only speaks
// while no battle runs.
void notice_entry(const AreaScene& scene, const battle::EntryEvent& entry, const Listener& ear,
                  std::vector<ModeRequest>& out) {
  if (entry.kind == notice::kEntryVoice) {
    if (scene.world->combat.flow_value == 0)
      out.push_back(request::Voice{.event = notice::kEntryVoiceEvent, .msg = entry.value});
    return;
  }
  if (entry.value < 0) return;
  const auto n = static_cast<std::uint64_t>(entry.value);
  // A cue's note byte goes unplayed (its present byte is 0).
  if (entry.kind == notice::kEntryCue) out.push_back(notice_sound_at(n, entry.position, std::nullopt, ear));
  if (entry.kind == notice::kEntryNoteCue)
    out.push_back(notice_sound_at(n, entry.position, static_cast<std::int8_t>(entry.note), ear));
  if (entry.kind == notice::kEntrySound) out.push_back(request::Se{.n = entry.value});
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
        if (e.entry) notice_entry(scene, *e.entry, ear, out);
        break;
      case notice::kActionExtra:
        if (e.state != 0)
          out.push_back(notice_sound_at(notice::kExtraSound, slot_position(scene, e.slot), std::nullopt, ear));
        break;
      case notice::kCommand:
        notice_command(scene, e, sounds, ear, out);
        break;
      case notice::kSkillWords:
        notice_skill_words(scene, e, out);
        break;
      case notice::kBossCommand:
        notice_boss_command(e, ear, out);
        break;
      case notice::kTypedNote:
        notice_typed_note(scene, e, sounds, ear, out);
        break;
      case notice::kFlagged:
        notice_flagged(scene, e, sounds, ear, out);
        break;
      default: break;
    }
    for (ModeRequest& r : out) scene.requests.push_back(std::move(r));
    // The text part: a member's line, shown as that character's, and the ride's line.
    if (e.tag == notice::kLine && !e.line.empty()) {
      if (const battle::Chara* chara = notice_slot(scene, e.slot))
        post_notice_line(scene, notice::char_code(notice::kCodeMember, static_cast<std::uint32_t>(chara->head().char_id)),
                         e.line);
    }
    if (e.tag == notice::kFlagged && e.state == notice::kFlaggedLine) {
      const std::size_t n = std::min(e.line.size(), notice::kFlaggedLineBytes);
      post_notice_line(scene, notice::char_code(notice::kCodeRide, 0), std::span(e.line).first(n));
    }
  }
}

}  // namespace tovel
