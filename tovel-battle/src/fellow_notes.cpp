// A member's side of conditions, battle notes, hits and the party AI's messages.
#include <cstring>
#include <variant>

#include "fellow_detail.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/fellow.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::fellow {
namespace {

constexpr std::uint32_t kUnlistedGap = 0x47C35000u;  // 100000.0
constexpr std::uint16_t kOwnSender = 30;

// Notes whose type has no on field, or whose on is not a character, name no slot.
std::optional<Slot> named(const BattleNote& n) {
  const Who* who = nullptr;
  std::visit([&](const auto& v) {
    if constexpr (requires { v.on; }) who = &v.on;
  }, n);
  if (who == nullptr || who->tag != Who::Char) return std::nullopt;
  return who->slot;
}

void mirror(FellowCx& cx, Slot slot) {
  if (cx.party_ai.follow_ais.contains(slot)) FollowAi::find(cx.scene, cx.party_ai, slot);
}

void set_volume(FellowCx& cx, Slot slot, bool on) {
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  // The volume goes out as a copy, and the copy is stored back in the follow record after the
  // call.
  HitVolume v = f.volume;
  cx.motion.set_volume(slot, v, on);
  f.volume = v;
}

}  // namespace

void stage_stop(FellowCx& cx, Slot slot) {
  StageCommand command;
  command.kind = 0;
  command.slot = slot;
  (void)cx.stage.act(command, cx.frame);
}

// Overlapping bodies give a negative gap: distance 40 with radii 20 and 30 gives -10, which
// target_in_reach compares by its absolute value.
std::uint32_t member_gap(FellowCx& cx, Slot slot, Slot target) {
  if (!cx.scene.contains(target)) return kUnlistedGap;
  const Chara& a = cx.scene.at(slot);
  const Chara& t = cx.scene.at(target);
  const std::uint32_t d = distance_2d(cx.tables.volume, a.pos, t.pos);
  return ps2f::sub(ps2f::sub(d, a.head().body_radius), t.head().body_radius);
}

std::uint32_t member_reach(FellowCx& cx, Slot slot) {
  const MemberAi* ai = member_ai(cx.party_ai, slot);
  if (ai == nullptr || ai->reach_row < 0) return 0;
  const auto row = static_cast<std::size_t>(ai->reach_row);
  if (row >= cx.tables.ai_params.size()) return 0;
  std::uint32_t reach = 0;
  // The reach is the four bytes at offset 12 of the row, copied as raw float bits.
  std::memcpy(&reach, cx.tables.ai_params[row].data() + 12, 4);
  return reach;
}

// The member's follow record is pushed to the scene before inflict, so the condition acts on
// current state, and pulled back after it; without the pull a stale record would undo the change
// at the next sync. The describing note goes out ahead of the notes the condition causes.
void take_condition(FellowCx& cx, Slot member, Slot target, std::optional<Slot> source, std::uint16_t condition,
                    std::array<std::int32_t, 2> values) {
  // values[0] holds two 16-bit halves: 0x00050014 unpacks to 20 and 5.
  const EffectPayload payload{static_cast<std::int16_t>(values[0]), static_cast<std::int16_t>(values[0] >> 16),
                              static_cast<std::uint16_t>(values[1])};
  MemberNote described = own_note(kConditionNote, target);
  described.note = note::Affect{condition, payload, Who::chara(target), source ? Who::chara(*source) : Who::nobody()};
  cx.notes.push_back(described);
  sync_follow_to_chara(cx.scene, cx.party_ai, member);
  cx.scene.at(target).msg_id = member_id(cx.party_ai, member);
  AffectEnv env;
  env.current_action = cx.current_action;
  env.party = &cx.party;
  env.hit_notes = cx.action_byte != 0;
  Notes out;
  affect::inflict(cx.tables.skills, cx.scene, env, target, source, condition, payload, cx.rand, out);
  FollowAi::find(cx.scene, cx.party_ai, member);
  // Another party member hit here has its own follow record, refreshed for the same reason.
  if (target != member && (cx.scene.at(target).flags() & kPartySides) != 0) mirror(cx, target);
  // This goes through handle_note, not handle_notes, so an affect among the results is passed on
  // and not inflicted a second time.
  for (const BattleNote& n : out) handle_note(cx, member, n);
}

void handle_notes(FellowCx& cx, Slot member, Notes notes) {
  for (BattleNote& n : notes) {
    resolve_me(n, member);
    if (const auto* a = std::get_if<note::Affect>(&n); a != nullptr && a->on.tag == Who::Char) {
      const std::optional<Slot> by = a->by.tag == Who::Char ? std::optional<Slot>(a->by.slot) : std::nullopt;
      // Without the cast to 16 bits a negative amount would fill the upper half with ones and
      // spoil the skill; with it, -1 and skill 5 pack to 0x0005FFFF.
      take_condition(cx, member, a->on.slot, by, a->kind,
                     {static_cast<std::int32_t>(static_cast<std::uint16_t>(a->p.amount)) |
                          (static_cast<std::int32_t>(a->p.skill) << 16),
                      a->p.extra});
      continue;
    }
    handle_note(cx, member, n);
  }
}

// A return means the note was used up here; a break, as when a handled kind names no slot, sends
// it on to cx.notes unchanged.
void handle_note(FellowCx& cx, Slot, const BattleNote& n) {
  const std::optional<Slot> slot = named(n);
  switch (note_kind(n)) {
    case 21:
      if (slot) return stage_stop(cx, *slot);
      break;
    case 22:
    case 23:
      // Any party member's volume, not only the member's own.
      if (slot) return set_volume(cx, *slot, note_kind(n) == 22);
      break;
    case kOwnSender:
      if (slot) {
        const std::int16_t sender = std::get<note::SysMsgDown>(n).id;
        (void)cx.party_ai.post(message_kind(12), sender, -1, 0, 30, -1, *slot);
        return;
      }
      break;
    case 31: {
      const std::int16_t id = std::get<note::SysMsgUp>(n).id;
      cx.party_ai.cancel(message_kind(13), id, id);
      return;
    }
    case 35:
      if (slot) {
        // The note is used up even if the slot has no member record.
        if (MemberAi* ai = member_ai(cx.party_ai, *slot)) ai->facing_request = 0;
        return;
      }
      break;
    default:
      break;
  }
  MemberNote out;
  out.kind = note_kind(n);
  out.note = n;
  out.slot = slot;
  cx.notes.push_back(out);
}

void report_hit(FellowCx& cx, Slot member, std::int32_t skill) {
  // Without a target the message is still posted, with value 0.
  std::int32_t value = 0;
  std::optional<Slot> target;
  if (const auto f = cx.party_ai.follow_ais.find(member); f != cx.party_ai.follow_ais.end() && f->second.target) {
    target = f->second.target;
    const Scene::LentView a = cx.scene.lent_copy(member);
    const Scene::LentView d = cx.scene.lent_copy(*target);
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(skill_hit(
        cx.tables, a.get(), d.get(), skill, cx.scene.contains(member), cx.scene.contains(*target), HitOptions{})));
  }
  const std::int16_t id = member_id(cx.party_ai, member);
  (void)cx.party_ai.post(message_kind(8), id, id, 0, 0, value, target);
}

void release_walk(Scene& scene, PartyAi& party_ai, Slot slot) {
  (void)scene.at(slot);
  FollowAi& f = FollowAi::entry(party_ai, slot);
  f.moving = 0;
  f.running = 0;
  for (auto& [key, ai] : party_ai.member_ais) {
    // The sign test comes before the cast, which would turn -1 into a large slot number. The loop
    // ends at the first match, whose chat_partner stays set.
    if (ai.chat_partner >= 0 && static_cast<Slot>(ai.chat_partner) == slot) {
      ai.chat_flags = {};
      break;
    }
  }
}

}  // namespace tovel::battle::fellow
