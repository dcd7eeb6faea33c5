// The player's notes, conditions and hit reports: what the control hands back, sorted
// into what the party AI hears, what the pad feels and what the world carries out.
#include "tovel/battle/coryl.h"

#include <variant>

#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"

namespace tovel::battle {

std::uint32_t side_flags_of(Slot slot, const Scene& scene) { return scene.at(slot).flags(); }

namespace coryl {
namespace {

// The party AI's messages this code posts: a greeting heard, a raise done, a hit landed.
constexpr std::uint16_t kGreetingMessage = 12, kRaiseMessage = 13, kHitMessage = 8;
// A greeting reaches the members half a second later.
constexpr std::uint16_t kGreetingDelay = 30;
// The hurt character's act while it is thrown: no rumble then.
constexpr std::uint16_t kThrownAct = 14;
// The stage command that drops the slot's attack.
constexpr std::uint16_t kCancelCommand = 0;

// The note's first subject when it names a slot.
std::optional<Slot> named_slot(const Who& who) {
  if (who.tag != Who::Char) return std::nullopt;
  return who.slot;
}

// The member id of the slot's AI record as the board reads it: -1 without one.
std::int16_t member_id_of(const PartyAi& ai, Slot slot) { return static_cast<std::int16_t>(ai.member_id(slot)); }

// The rumble a hit of the amount asks for: light below 10, medium below 100, heavy above.
std::int16_t rumble_of(const CorylData& data, std::int32_t amount) {
  if (amount < 10) return data.rumble[0];
  if (amount < 100) return data.rumble[1];
  return data.rumble[2];
}

void pass_on(CorylCx& cx, const BattleNote& note) { cx.host.player_command(PlayerNote::of(note)); }

// Kinds 22 and 23: the player's own volume goes into the meshes or out of them, and the
// slot remembers which.
void set_player_volume(CorylCx& cx, Slot player, bool on) {
  FollowAi& follow = FollowAi::entry(cx.party_ai, player);
  cx.host.set_volume(player, follow.volume, on);
  cx.scene.at(player).up = on ? 1 : 0;
}

}  // namespace

void handle_notes(CorylCx& cx, Slot player, Notes notes) {
  for (BattleNote& note : notes) {
    resolve_me(note, player);
    if (const auto* affect = std::get_if<note::Affect>(&note)) {
      if (const auto target = named_slot(affect->on)) {
        take_condition(cx, player, *target, named_slot(affect->by), affect->kind, affect->p);
        continue;
      }
    }
    handle_note(cx, player, note);
  }
}

void handle_note(CorylCx& cx, Slot player, const BattleNote& note) {
  if (const auto* damage = std::get_if<note::DamageActuate>(&note)) {
    // The pad answers a real hit, by how hard it was; a thrown body's hits are felt in
    // the throw's own rumble.
    if (damage->value < 1 || damage->act == kThrownAct) return;
    const std::int16_t strength = rumble_of(cx.data, damage->value);
    PlayerNote rumble{.kind = kRumbleNote};
    rumble.values[0] = static_cast<std::uint32_t>(static_cast<std::int32_t>(strength));
    cx.host.player_command(rumble);
    return;
  }
  if (const auto* cancel = std::get_if<note::CancelAttack>(&note)) {
    if (const auto slot = named_slot(cancel->on)) {
      StageCommand command;
      command.kind = kCancelCommand;
      command.slot = *slot;
      (void)cx.host.act(command, cx.frame);
      return;
    }
  } else if (const auto* enable = std::get_if<note::HitEnable>(&note)) {
    if (named_slot(enable->on) == player) return set_player_volume(cx, player, true);
  } else if (const auto* disable = std::get_if<note::HitDisable>(&note)) {
    if (named_slot(disable->on) == player) return set_player_volume(cx, player, false);
  } else if (const auto* greeting = std::get_if<note::Greeting>(&note)) {
    if (const auto slot = named_slot(greeting->on)) {
      // A full board drops the greeting: the members simply do not answer it.
      (void)cx.party_ai.post(message_kind(kGreetingMessage), member_id_of(cx.party_ai, *slot), -1, 0,
                             kGreetingDelay, -1, *slot);
      return;
    }
  } else if (const auto* up = std::get_if<note::SysMsgUp>(&note)) {
    if (const auto slot = named_slot(up->on)) {
      const std::int16_t id = member_id_of(cx.party_ai, *slot);
      cx.party_ai.cancel(message_kind(kRaiseMessage), id, id);
      return;
    }
  } else if (const auto* talk = std::get_if<note::TalkOff>(&note)) {
    if (const auto slot = named_slot(talk->on)) {
      if (const auto it = cx.party_ai.member_ais.find(*slot); it != cx.party_ai.member_ais.end()) {
        it->second.facing_request = 0;
      }
      return;
    }
  }
  pass_on(cx, note);
}

void take_condition(CorylCx& cx, Slot player, Slot target, std::optional<Slot> source, std::uint16_t code,
                    EffectPayload values) {
  // 1. The action the target runs now, asked once: the reactions read it as it stood.
  const std::uint32_t action = cx.host.current_action(cx.scene, target);
  // 2. The condition.
  AffectEnv env;
  env.current_action = [action](Slot) { return action; };
  env.party = &cx.party;
  Notes raised;
  affect::inflict(cx.tables.skills, cx.scene, env, target, source, code, values, cx.random, raised);
  // 3. A follow record, where the slot has one, sees the slot as the condition left it.
  if (cx.party_ai.follow_ais.contains(target)) (void)FollowAi::find(cx.scene, cx.party_ai, target);
  // 4. What the condition raised.
  for (const BattleNote& note : raised) handle_note(cx, player, note);
}

void report_hit(CorylCx& cx, Slot player, std::uint32_t skill) {
  const std::optional<Slot> target = cx.scene.at(player).target;
  const std::int16_t id = member_id_of(cx.party_ai, player);
  std::int32_t outcome = 0;
  if (target) {
    const Scene::LentView attacker = cx.scene.lent_copy(player);
    const Scene::LentView defender = cx.scene.lent_copy(*target);
    const std::uint64_t hit = skill_hit(cx.tables, attacker.get(), defender.get(), static_cast<std::int32_t>(skill),
                                        cx.scene.contains(player), cx.scene.contains(*target), HitOptions{});
    outcome = static_cast<std::int32_t>(static_cast<std::uint32_t>(hit));
  }
  // Due now: the members hear of the hit in the frame it landed.
  (void)cx.party_ai.post(message_kind(kHitMessage), id, id, 0, 0, outcome, target);
}

}  // namespace coryl
}  // namespace tovel::battle
