/*
 * Turns one chat event into a party member's reaction: a line to say, sometimes a turn towards
 * someone, and sometimes a heal or cure request posted or withdrawn. Control enters at
 * line_for_event, which switches on the kind and either speaks straight from a table or hands over
 * to a helper for kinds that depend on HP, levels, elements or area. Helpers may raise a second
 * event through the same entry, as foe_sighted does for ElementFollow. Chances and variants come
 * from the shared ctx.random, so the number and order of draws affect what later code rolls. The
 * talk counters in the member's AI record carry over between events and space out the battle
 * remarks.
 */
#include "tovel/battle/party_chat/events.h"

#include <algorithm>
#include <array>

#include "tovel/battle/damage.h"
#include "tovel/battle/party_ai/search.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::party_chat {
namespace {

using K = ChatKind;

constexpr std::uint32_t kCrowdRadius = 0x447A0000u;  // 1000.0
constexpr std::uint8_t kBrackmoore = 3;

// Indexed by the numeric value of ChatKind in chat_kind_name, so the order here has to follow the
// enum. A name left out would shift the later ones and leave a null pointer at the end, because
// the array size is fixed by kChatKinds.
constexpr std::array<const char*, kChatKinds> kKindNames = {
    "ConditionRed", "GhostDeny", "NothingDeny", "ShortOfSp", "NoBattleModeDeny", "Accept", "DisableOcarinaDeny",
    "NoOcarinaDeny", "EquipRefused", "OrderAccepted", "Victory", "UseOcarina", "HealStart", "CureStart",
    "ResurrectStart", "LevelDown", "LevelUp", "OtherLevelUp", "OtherDown", "GhostCondition", "QuitMogglesu",
    "TrapBox", "TreasureBox", "OtherPresent", "TreatmentPlz", "WaitPlz", "WalkingTalk", "IdleTick", "HealPlz",
    "FoeSighted", "Reencounter", "TownLine", "EnteredField", "Arrival", "EquipOk", "AttributeCritical", "AttackHit",
    "SpecialLine", "Damaged", "ResurrectPlz", "EffectReceived", "ConditionInflicted", "ElementGuard",
    "ElementFollow",
};

// Gives null for a member without a record, which callers use to stay silent; permits_of treats
// the same case as fatal.
MemberAi* ai_of(AiCtx& ctx, Slot member) {
  const auto it = ctx.party_ai.member_ais.find(member);
  return it == ctx.party_ai.member_ais.end() ? nullptr : &it->second;
}

// The rules that read a member's permits need its record.
std::uint8_t permits_of(AiCtx& ctx, Slot member) {
  const MemberAi* ai = ai_of(ctx, member);
  if (!ai) tovel::fatal("no entry found for key: the member's AI");
  return ai->permits;
}

// Goes through speaker_slot because the scene is keyed by slot, while AI records are keyed by
// member.
const Chara& speaker(const AiCtx& ctx, Slot member) { return ctx.scene.at(speaker_slot(ctx, member)); }

std::optional<Bytes> name_of(AiCtx& ctx, std::optional<Slot> who) {
  if (!who) return std::nullopt;
  return ctx.world.chara_name(*who);
}

// The view borrows from the optional passed in, so callers keep the name in a local until say has
// expanded the line.
std::optional<ByteView> as_view(const std::optional<Bytes>& b) {
  if (!b) return std::nullopt;
  return ByteView{*b};
}

// The line of a three-variant table with the variant from a fresh draw.
void say_drawn(AiCtx& ctx, Slot member, std::uint32_t table, std::optional<ByteView> one = std::nullopt) {
  // The low three bits of the draw are dropped before the remainder is taken: a draw of 40 gives
  // 5, and 5 % 3 picks variant 2.
  const auto variant = static_cast<std::int32_t>((ctx.random.next_u32() >> 3) % 3);
  say(ctx, member, chat_line(ctx, member, table, true, variant), one);
}

// With no slot given, the line is still said, but no name is passed for it.
void say_named(AiCtx& ctx, Slot member, std::uint32_t table, std::optional<Slot> who) {
  const std::optional<Bytes> name = name_of(ctx, who);
  say(ctx, member, chat_line(ctx, member, table, false, 0), as_view(name));
}

// A talk counter steps through 0, 1, 2; a negative one climbs back towards 0.
std::int8_t step_talk(std::int8_t n) {
  // From 2 the counter wraps to 0. From -3 it takes three steps, -2, -1 and 0, before a remark
  // tied to 0 can come up again.
  const auto next = static_cast<std::int8_t>(n + 1);
  return next >= 3 ? 0 : next;
}

// The limit is one percent of max, but at least 1. With max 500 a hit of 4 is small and 5 is not;
// with max 150 only a hit of 0 counts. Targets with max 30 or less never count, since a tiny hit
// means little there.
bool small_hit(std::int32_t damage, std::int32_t max) { return max >= 31 && damage < std::max(max / 100, 1); }

bool in_list(std::int32_t c, std::initializer_list<std::int32_t> list) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

// Answers an order by its number. The plain cases go through say_if_free, so they speak whenever
// the member may; only the attack orders and the default involve chance.
void order_accepted(AiCtx& ctx, Slot member, std::uint32_t order) {
  switch (order) {
    case 4: case 10: return say_if_free(ctx, member, key("standby_accept"));
    case 5: return say_if_free(ctx, member, key("skill_accept"));
    case 11: return say_if_free(ctx, member, key("assign_accept"));
    case 15: return say_if_free(ctx, member, key("not_use_skill_accept"));
    case 16: return say_if_free(ctx, member, key("heal_plz_accept"));
    case 17: return say_if_free(ctx, member, key("debuff_accept"));
    case 18: return say_if_free(ctx, member, key("buff_accept"));
    case 0: case 13: case 14: {
      // The attack orders answer by the kind of skill the member was asked to use.
      const MemberAi* ai = ai_of(ctx, member);
      if (!ai || !may_speak(ctx, member)) return;
      // Requests 13 and 14 stay silent when bits 3 to 5 of the draw are all zero, one time in
      // eight. Request 0 always answers, with a drawn variant, and other requests say nothing.
      const std::int16_t request = ai->request;
      if (request == 14 || request == 13) {
        if ((ctx.random.next_u32() & 0x38) == 0) return;
        return say_line(ctx, member, request == 14 ? key("use_magic_skill_accept") : key("use_physical_skill_accept"));
      }
      if (request == 0) say_drawn(ctx, member, key("use_all_attack_skill_accept"));
      return;
    }
    default: return say_weighted(ctx, member, true, key("accept"));
  }
}

// Does two jobs: it keeps the member's heal request in step with its HP, and then may make small
// talk. The HP part runs before the chance check, so a silent tick still updates the request.
void idle_tick(AiCtx& ctx, Slot member) {
  // 1. Only outside calls, for a member that may talk.
  const MemberAi* ai = ai_of(ctx, member);
  if (ctx.area.call_mode != 0 || !ai || ai->chat_off != 0 || !may_speak(ctx, member)) return;
  // 2. A member under a third of its HP asks for a heal unless it heals itself.
  const Chara& me = speaker(ctx, member);
  // Permit bit 0x4 marks a member that heals itself; it never asks for a heal here, and any
  // request it has open is withdrawn.
  const bool self_help = (permits_of(ctx, member) & 0x4) != 0;
  // The third is rounded down: with max_hp 100 the limit is 33, so 32 HP asks and 33 withdraws.
  if (me.hp < me.max_hp / 3 && !self_help) request_heal(ctx, member);
  else if (me.hp > 0 || self_help) withdraw_heal(ctx, member);
  // 3.
  if ((ctx.random.next_u32() & 0x38) == 0) return;
  const std::int16_t c = me.head().char_id;
  // 4. One companion compares weapons.
  if (c == 12 && (ctx.random.next_u32() & 0x08) != 0) {
    const std::optional<Slot> partner = pick_partner(ctx, member);
    const std::optional<Bytes> name = name_of(ctx, partner);
    const std::uint32_t mine = party_ai::weapon_rating(ctx.tables, ctx.scene, speaker_slot(ctx, member));
    const std::uint32_t theirs = party_ai::weapon_rating(ctx.tables, ctx.scene, partner);
    if (mine != theirs) {
      say_as(ctx, member, mine < theirs ? key("better_weapon") : key("worse_weapon"), 12, as_view(name));
      return face_partner(ctx, member, partner);
    }
  } else if (c == 11 && (ctx.random.next_u32() & 0x08) != 0) {
    // 5. Another notices a stronger friend.
    const std::optional<Slot> partner = pick_partner(ctx, member);
    const std::optional<Bytes> name = name_of(ctx, partner);
    // The friend must be at least two levels ahead: a level 10 speaker remarks on level 12 but not
    // on level 11.
    if (me.head().level + 1 < party_ai::chara_level(ctx.scene, partner)) {
      say_as(ctx, member, key("fellow_is_high_level"), 11, as_view(name));
      return face_partner(ctx, member, partner);
    }
  }
  // 6.
  const std::int32_t variant = weighted_variant(ctx.random.next_u32());
  say(ctx, member, chat_line(ctx, member, key("neutral"), true, variant));
}

// The answer tells the caller which remark was chosen: 0 none, 1 timid, 2 bull, 3 dash, 4 element,
// 5 crowd, 6 condition foe. It reports the choice, not that text was stored, since say can still
// drop the line.
std::uint8_t foe_sighted(AiCtx& ctx, Slot member, std::optional<Slot> given) {
  // 1.-2. The foe named, else the member's target (straight to the level remark).
  if (!may_speak(ctx, member)) return 0;
  std::optional<Slot> foe = given;
  bool plain = false;
  if (!foe) {
    const MemberAi* ai = ai_of(ctx, member);
    if (!ai || !ai->target) return 0;
    foe = ai->target;
    plain = true;
  }
  const Chara& f = ctx.scene.at(*foe);
  const std::int32_t c = speaker(ctx, member).head().char_id;
  // Characters 18 to 20 join both the crowd and the condition remarks, but only in this volume.
  const bool last_volume_trio = ctx.tables.volume == kBrackmoore && c >= 18 && c <= 20;
  if (!plain) {
    // 3. Only foes; bosses get the level remark alone.
    if ((f.flags() & 0xE0) == 0) return 0;
    // Flag bits 0x40 and 0x80 send the foe straight to the level remark, so the element, crowd and
    // condition remarks need bit 0x20 alone of the three.
    if ((f.flags() & 0xC0) == 0) {
      // 4a. A foe of one element.
      const std::int32_t element = dominant_element(ctx.scene.lent_copy(*foe).get(), false);
      // The coin is drawn only when an element was found. On a failed coin the foe can still earn
      // one of the remarks below.
      if (element != -1 && (ctx.random.next_u32() & 0x08) != 0) {
        (void)line_for_event(ctx, member, ChatEvent::with_value(K::ElementFollow, element));
        return 4;
      }
      // 4b.-4c. A crowd, or a foe that can change conditions.
      const std::int32_t n = party_ai::count_in_radius(ctx, member, party_ai::kMaskFoes, kCrowdRadius);
      // With six or more foes the condition branch is not tried, even if this character has
      // nothing to say about crowds. Character 9 is in both lists, so it mentions the crowd at six
      // and the foe's conditions at five or fewer.
      if (n >= 6) {
        if (in_list(c, {3, 15, 9, 10, 11, 12}) || last_volume_trio) {
          say_if_free(ctx, member, key("a_lot_of_enemy"));
          return 5;
        }
      } else if ((in_list(c, {2, 5, 6, 9, 13, 14, 17}) || last_volume_trio) && ctx.world.skill_flag_count(*foe) > 0) {
        say_if_free(ctx, member, key("condition_modify_enemy"));
        return 6;
      }
    }
  }
  // 5. Two times in three the member sizes the foe up.
  if (((ctx.random.next_u32() >> 3) % 3) == 0) return 0;
  // 6.
  const std::int32_t d = f.head().level - speaker(ctx, member).head().level;
  // Picks by the foe's level minus the speaker's. For a level 10 speaker, foes up to 7 give bull,
  // 8 to 12 give dash_for_enemy, and 13 or more keep this default.
  std::uint32_t table = key("timid");
  std::uint8_t answer = 1;
  if (d < -2) {
    table = key("bull");
    answer = 2;
  } else if (d < 3) {
    table = key("dash_for_enemy");
    answer = 3;
  }
  say_drawn(ctx, member, table);
  return answer;
}

// The line index comes from the event, so neither the character nor a draw picks the text. There
// is no may_speak check here; what can still block the line is say itself.
void town_line(AiCtx& ctx, Slot member, std::int32_t index, std::int32_t kind) {
  static constexpr std::array<std::uint32_t, 7> kTables = {
      key("byebye"), key("goto_weapon_shop"), key("goto_magic_shop"), key("goto_record_shop"),
      key("goto_goods_shop"), key("goto_fairy_shop"), key("goto_etc")};
  // Kinds past the shops are never raised and say nothing.
  if (kind < 0 || static_cast<std::size_t>(kind) >= kTables.size()) return;
  say(ctx, member, ctx.tables.chat.line(kTables[static_cast<std::size_t>(kind)], index));
}

// The server number indexes the table directly, so the order of the keys matters; a number outside
// 0 to 4 leaves the member silent.
void arrival(AiCtx& ctx, Slot member) {
  static constexpr std::array<std::uint32_t, 5> kTables = {key("arrive_delta"), key("arrive_theta"),
                                                           key("arrive_lambda"), key("arrive_sigma"),
                                                           key("arrive_omega")};
  if (!may_speak(ctx, member)) return;
  const std::int32_t server = ctx.area.server;
  if (server >= 0 && static_cast<std::size_t>(server) < kTables.size()) {
    say_line(ctx, member, kTables[static_cast<std::size_t>(server)]);
  }
}

void attack_hit(AiCtx& ctx, Slot member, const ChatEvent& e) {
  // 1.-3.
  MemberAi* ai = ai_of(ctx, member);
  const std::int32_t damage = e.value, skill = e.value2;
  if (damage < 0 || !ai) return;
  // Counted before the checks below, so hits by a member that may not speak, or hits without a
  // target, also move the counter on. Negative damage returns earlier and is not counted.
  ai->hit_talk = step_talk(ai->hit_talk);
  if (!may_speak(ctx, member) || !e.flag || !e.slot) return;
  const Slot on = *e.slot;
  // 4. A blow that did nothing: the foe's tolerance, or the element it resisted.
  std::optional<std::int32_t> guard;
  // Two ways to find out what the foe resisted. Other volumes ask foe_immunities about a hit for
  // 0; volume 0 compares the skill's element with the foe's dominant one.
  if (ctx.tables.volume != 0) {
    if (damage == 0) {
      // Bits 1 and 2 lead to rows 0 and 1 of special_line, the physical and magic tolerance lists,
      // whatever the talk counter says. Remaining bits lead to the element line, which waits until
      // the counter is no longer negative.
      const std::uint32_t res = foe_immunities(ctx.tables, ctx.scene, on, static_cast<std::uint32_t>(skill));
      if (res & 1) return special_line(ctx, member, 0, 0);
      if (res & 2) return special_line(ctx, member, 1, 0);
      if (ai->hit_talk >= 0 && res != 0) guard = party_ai::skill_element(ctx.tables, skill);
    }
  } else if (skill >= 2 && (ctx.scene.at(on).flags() & 0xE0) != 0) {
    const std::int32_t element = party_ai::skill_element(ctx.tables, skill);
    // Element -1 has to be ruled out first, or a skill and a foe that both have none would compare
    // as equal.
    if (damage == 0 && ai->hit_talk >= 0 && element != -1 &&
        element == dominant_element(ctx.scene.lent_copy(on).get(), false)) {
      guard = element;
    }
  }
  // 6. The element line, and three quiet hits after it.
  if (guard) {
    (void)line_for_event(ctx, member, ChatEvent::with_value(K::ElementGuard, *guard));
    // The next two hits step this to -2 and -1 and stay below zero, which blocks both the element
    // line and the size remark. The third hit brings it to 0, where either can be said again.
    ctx.party_ai.member_ais.at(member).hit_talk = -3;
    return;
  }
  // 5. Every third hit may be remarked on, by its size.
  if (ai->hit_talk != 0) return;
  const Chara& target = ctx.scene.at(on);
  const std::int32_t max = target.max_hp;
  std::uint32_t table = key("attack_hit");
  // One draw decides whether to speak in each size branch; say_drawn makes a second draw for the
  // variant.
  const std::uint32_t r = ctx.random.next_u32();
  if (damage > max / 3) {
    if ((r & 0x08) == 0) return;
    table = key("attack_fatal_hit");
  } else if (small_hit(damage, max)) {
    // A scratch on a big foe is remarked on less often.
    const bool big = (target.flags() & 0xC0) != 0;
    // A big foe needs bits 3 and 4 both clear, one time in four; other foes need bit 3 set, one
    // time in two.
    if (big ? (r & 0x18) != 0 : (r & 0x08) == 0) return;
    table = key("attack_small_hit");
  } else if ((r & 0x08) == 0) {
    return;
  }
  say_drawn(ctx, member, table);
}

// Here hp is the value before the blow, since the damage is subtracted below to get what is left.
// The heal request is updated on every blow, whether or not the member speaks.
void damaged(AiCtx& ctx, Slot member, std::int32_t damage, std::int16_t hp) {
  // 1.-2.
  MemberAi* ai = ai_of(ctx, member);
  if (!ai) return;
  ai->hurt_talk = step_talk(ai->hurt_talk);
  // 3. Every third blow may be remarked on, by its size.
  const std::int32_t max = speaker(ctx, member).max_hp;
  const std::int32_t third = max / 3;
  if (ai->hurt_talk == 0 && may_speak(ctx, member)) {
    // Stays empty for blows that are neither small nor at least 10. With max 500, 0 to 4 is small,
    // 5 to 9 gets no remark, 10 to 166 is damaged and 167 up is fatal.
    std::optional<std::uint32_t> table;
    if (damage > third) table = key("fatal_damaged");
    else if (small_hit(damage, max)) table = key("small_damaged");
    else if (damage >= 10) table = key("damaged");
    // The coin is drawn only once a table was chosen, so an unremarkable blow uses no random
    // number.
    if (table && (ctx.random.next_u32() & 0x08) != 0) say_drawn(ctx, member, *table);
  }
  // 4. A member left under a third asks for a heal; one well off takes the request back.
  const std::int32_t left = hp - damage;
  const bool self_help = (permits_of(ctx, member) & 0x4) != 0;
  // Between the two limits an open request is left as it is. With max 300 and hp 200, a blow of
  // 120 leaves 80 and asks, one of 90 leaves 110 and withdraws, and one of 100 leaves 100 and
  // changes nothing.
  if (left < third && !self_help) request_heal(ctx, member);
  else if (left > hp / 2 || self_help) withdraw_heal(ctx, member);
}

void effect_received(AiCtx& ctx, Slot member, const ChatEvent& e) {
  switch (e.value) {
    case 7: case 8: case 16: {
      // Thanks for a heal, and a heal large enough ends the member's own request.
      if (may_speak(ctx, member) && (ctx.random.next_u32() & 0x38) != 0) {
        say_named(ctx, member, key("thx_heal"), e.slot);
      }
      const auto amount = static_cast<std::uint32_t>(e.value2);
      const std::int32_t half = static_cast<std::int16_t>(e.hp) / 2;
      // Measured against half of the event's hp, not of the maximum: with hp 200 a heal of 101
      // ends the request and 100 does not. A negative amount becomes huge as unsigned and ends it
      // too, as does a negative half.
      if ((half < 0 || amount > static_cast<std::uint32_t>(half)) || (permits_of(ctx, member) & 0x4) != 0) {
        withdraw_heal(ctx, member);
      }
      return;
    }
    case 17: return thank(ctx, member, key("thx_buff"), e.slot);
    case 20: return thank(ctx, member, key("thx_resurrect"), e.slot);
    case 18: (void)line_for_event(ctx, member, ChatEvent::with_value(K::ConditionInflicted, e.value2)); return;
    default: return;
  }
}

// A code without a table skips the line but still asks for a cure. A member that may not speak
// does neither.
void condition_inflicted(AiCtx& ctx, Slot member, std::int32_t code) {
  if (!may_speak(ctx, member)) return;
  std::optional<std::uint32_t> table;
  switch (code) {
    case 156: case 162: table = key("poison_curse"); break;
    case 157: case 160: table = key("paralysis_sleep"); break;
    case 159: case 161: table = key("charm_confusion"); break;
    default: break;
  }
  if (table) say_line(ctx, member, *table);
  request_cure(ctx, member);
}

// The guard line is filled with one form of the element's name, the follow line with both. The
// names stay in locals because say takes views of them.
void element_line(AiCtx& ctx, Slot member, std::int32_t element, bool follow) {
  if (!may_speak(ctx, member)) return;
  const auto el = static_cast<std::uint32_t>(element);
  const Bytes a = ctx.tables.chat.element_name(el, false);
  if (!follow) return say(ctx, member, chat_line(ctx, member, key("attribute_guard"), false, 0), std::nullopt, a);
  const Bytes b = ctx.tables.chat.element_name(el, true);
  say(ctx, member, chat_line(ctx, member, key("attribute_follow"), false, 0), std::nullopt, a, b);
}

}  // namespace

// The range check lets a kind outside the table print as "?" instead of reading past its end.
const char* chat_kind_name(ChatKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  return k < kKindNames.size() ? kKindNames[k] : "?";
}

// Only FoeSighted returns a meaningful answer; the other kinds return 0. What value, value2, slot
// and hp hold depends on the kind, so each case unpacks its own fields. There is no default label,
// so compilers that check enum switches can point out a new kind left unhandled.
std::uint8_t line_for_event(AiCtx& ctx, Slot member, const ChatEvent& e) {
  switch (e.kind) {
    case K::ConditionRed: say_if_free(ctx, member, key("condition_red")); break;
    case K::GhostDeny: say_by_chance(ctx, member, 7, key("ghost_deny")); break;
    case K::NothingDeny: say_if_free(ctx, member, key("nothing_deny")); break;
    case K::ShortOfSp: say_if_free(ctx, member, key("short_of_sp")); break;
    case K::NoBattleModeDeny: say_if_free(ctx, member, key("no_battle_mode_deny")); break;
    case K::Accept: say_weighted(ctx, member, true, key("accept")); break;
    case K::DisableOcarinaDeny: say_if_free(ctx, member, key("disable_ocarina_deny")); break;
    case K::NoOcarinaDeny: say_if_free(ctx, member, key("no_ocarina_deny")); break;
    case K::EquipRefused:
      if (may_speak(ctx, member)) {
        say_line(ctx, member, e.value == 1 ? key("change_equip_not_skill") : key("change_equip_not_etc"));
      }
      break;
    case K::OrderAccepted: order_accepted(ctx, member, static_cast<std::uint32_t>(e.value)); break;
    case K::Victory:
      // Speaks one time in four, when bits 3 and 4 are both clear. A second draw then picks the
      // variant.
      if (!may_speak(ctx, member) || (ctx.random.next_u32() & 0x18) != 0) break;
      say(ctx, member, chat_line(ctx, member, key("victory"), true, weighted_variant(ctx.random.next_u32())));
      break;
    case K::UseOcarina: say_if_free(ctx, member, key("use_ocarina")); break;
    case K::HealStart: say_by_chance(ctx, member, 7, key("heal_start")); break;
    case K::CureStart: say_by_chance(ctx, member, 7, key("cure_start")); break;
    case K::ResurrectStart: say_by_chance(ctx, member, 7, key("resurrect_start")); break;
    case K::LevelDown: say_if_free(ctx, member, key("level_down")); break;
    case K::LevelUp: say_if_free(ctx, member, key("level_up")); break;
    case K::OtherLevelUp:
      if (!may_speak(ctx, member)) break;
      say_named(ctx, member, key("grats_level_up"), e.slot);
      // If the event has no slot, face_partner falls back to the member's own target.
      face_partner(ctx, member, e.slot);
      break;
    case K::OtherDown:
      if (may_speak(ctx, member)) say_named(ctx, member, key("dead_other_fellow"), e.slot);
      break;
    case K::GhostCondition: say_if_free(ctx, member, key("ghost_condition")); break;
    case K::QuitMogglesu: say_by_chance(ctx, member, 1, key("quit_mogglesu")); break;
    case K::TrapBox:
      if (!may_speak(ctx, member)) break;
      say_line(ctx, member, key("open_trap_box"));
      face_partner(ctx, member, ctx.party.members[0]);
      break;
    case K::TreasureBox:
      if (!may_speak(ctx, member) || ((ctx.random.next_u32() >> 3) % 3) != 0) break;
      say_line(ctx, member, key("open_treasure_box"));
      face_partner(ctx, member, ctx.party.members[0]);
      break;
    case K::OtherPresent:
      // The scene is checked before the slot is used, and all of these conditions come before the
      // draw, so an unusable event takes no random number. Afterwards the member turns to the
      // leader, not to the one named.
      if (!e.flag || !e.slot || !ctx.scene.contains(*e.slot) || !may_speak(ctx, member)) break;
      if ((ctx.random.next_u32() & 0x08) == 0) break;
      say_named(ctx, member, key("present_other_fellow"), e.slot);
      face_partner(ctx, member, ctx.party.members[0]);
      break;
    case K::TreatmentPlz: say_if_free(ctx, member, key("treatment_plz")); break;
    case K::WaitPlz: say_by_chance(ctx, member, 1, key("wait_plz")); break;
    case K::WalkingTalk: {
      if (!may_speak(ctx, member)) break;
      // The partner is picked before say_drawn draws the variant; swapping them would change which
      // random number serves which choice.
      const std::optional<Bytes> name = name_of(ctx, pick_partner(ctx, member));
      say_drawn(ctx, member, key("walking_talk"), as_view(name));
      break;
    }
    case K::IdleTick: idle_tick(ctx, member); break;
    case K::HealPlz: say_if_free(ctx, member, key("heal_plz")); break;
    case K::FoeSighted: return foe_sighted(ctx, member, e.slot);
    case K::Reencounter: say_weighted(ctx, member, false, key("reencounter")); break;
    case K::TownLine: town_line(ctx, member, e.value, e.value2); break;
    case K::EnteredField: say_weighted(ctx, member, true, key("entered_field")); break;
    case K::Arrival: arrival(ctx, member); break;
    case K::EquipOk: say_if_free(ctx, member, key("change_equip_ok")); break;
    case K::AttributeCritical: say_if_free(ctx, member, key("attribute_critical")); break;
    case K::AttackHit: attack_hit(ctx, member, e); break;
    case K::SpecialLine:
      // The event carries the row in value2 and its argument in value, the reverse of the
      // parameter order.
      special_line(ctx, member, static_cast<std::uint32_t>(e.value2), static_cast<std::uint32_t>(e.value));
      break;
    case K::Damaged: damaged(ctx, member, e.value, static_cast<std::int16_t>(e.value2)); break;
    case K::ResurrectPlz:
      // The line depends on may_speak, but the heal request is withdrawn either way.
      if (may_speak(ctx, member)) say_line(ctx, member, key("resurrect_plz"));
      withdraw_heal(ctx, member);
      break;
    case K::EffectReceived: effect_received(ctx, member, e); break;
    case K::ConditionInflicted: condition_inflicted(ctx, member, e.value); break;
    case K::ElementGuard: element_line(ctx, member, e.value, false); break;
    case K::ElementFollow: element_line(ctx, member, e.value, true); break;
  }
  return 0;
}

}  // namespace tovel::battle::party_chat
