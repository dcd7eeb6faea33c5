// What a boss body's commands and a boss part's battle notes start in the effect world.
// A command or a note whose values the notice does not carry starts nothing.
#include <array>
#include <variant>

#include "tovel/battle/boss/command.h"
#include "tovel/game/fx.h"
#include "tovel/world/combat.h"

namespace tovel::fx {
namespace {

constexpr std::uint32_t kHostSized = 0xFFFFFFFFu;  // -1
constexpr std::uint32_t kPartIds = 0x5000000u;

std::array<std::uint32_t, 4> part_place(const ps2f::Vec4& p) { return {p.x, p.y, p.z, p.w}; }

}  // namespace

// A shield on the body, kept on it when the command's byte says so; a skill's start on
// the slot the command names; the seventh request with the command's value.
void boss_command_effects(effect::Effects& effects, effect::EffectHost& host, const world::CombatEvent& notice) {
  namespace cmd = battle::cmd;
  if (!notice.boss_command) return;
  const battle::BattleCommand& c = *notice.boss_command;
  const auto body = static_cast<std::uint32_t>(notice.slot);
  if (const auto* v = std::get_if<cmd::Kind23>(&c)) {
    const auto variant = static_cast<std::uint32_t>(v->value);
    if (v->byte != 0) {
      const std::array<std::uint32_t, 2> args{body, variant};
      (void)effects.start_shield(host, args);
    } else {
      const std::array<std::uint32_t, 3> args{body, variant, kHostSized};
      (void)effects.start_shield_2(host, args);
    }
  } else if (const auto* v = std::get_if<cmd::Kind27>(&c)) {
    (void)effects.start_skill(host, static_cast<std::uint32_t>(v->word), v->value, 0, 0);
  } else if (const auto* v = std::get_if<cmd::Kind47>(&c)) {
    effects.request_7(host, static_cast<std::uint32_t>(v->value));
  }
}

// A boss part's note: type 0 a burst where the selector's low half is 2, type 1 nothing,
// the others by their variant word, on the part the selector names.
void part_note_effects(effect::Effects& effects, effect::EffectHost& host, const world::CombatEvent& notice) {
  const std::uint32_t part = kPartIds | (notice.selector & 0xFFFFFFu);
  const ps2f::Vec4& at = notice.points[0];
  const std::array<std::uint32_t, 4> place = part_place(at);
  const std::array<std::uint32_t, 1> who{part};
  if (notice.note_type == 0) {
    if ((notice.selector & 0xFFFFu) == 2) (void)effects.start_particles_5(host, at);
    return;
  }
  if (notice.note_type == 1) return;
  switch (notice.variant) {
    case 3: (void)effects.start_arrival_2(host, who); return;
    case 5:
      (void)effects.start_particles_5(host, at);
      if (notice.state != 0) (void)effects.start_gimmick_2(host, place);
      return;
    case 6: {
      (void)effects.start_drain_2(host, part, 0);
      (void)effects.start_gimmick_2(host, place);
      const std::array<std::uint32_t, 6> heal{at.x, at.y, at.z, at.w, 103, 121};
      (void)effects.start_heal_2(host, heal);
      return;
    }
    case 7:
      if (notice.state == 0) {
        (void)effects.start_arrival_2(host, who);
      } else if (notice.state == 1) {
        // The host answers a part's place, or the neutral point for a part it does not know.
        const ps2f::Vec4 p = host.chara_position(part);
        const std::array<std::uint32_t, 3> skill{part, 4, 1};
        (void)effects.start_skill_4(host, skill);
        (void)effects.start_skill_5(host, skill);
        const std::array<std::uint32_t, 6> pfx{p.x, p.y, p.z, p.w, 4, 3};
        (void)effects.start_pfx(host, pfx);
      }
      return;
    default: return;
  }
}

}  // namespace tovel::fx
