/*
 * Drives one player against one foe, a frame at a time, through coryl::step. PlayerScenario::step
 * sets the frame's orders and stick, runs the motion and counts the blows on the foe; frame_line
 * wraps it and sums up the result as text with a hash. The scripted run collects those lines,
 * PlayerRun loops over the script without making text, and the soak adds random orders through
 * shake before each frame and checks the player's state after it.
 */
#include "player_battle.h"

#include <array>
#include <bit>

#include <fmt/format.h>

#include "battle_fnv.h"
#include "battle_kit.h"
#include "clip_host.h"
#include "coryl_kit.h"
#include "damage_kit.h"
#include "tovel/battle/coryl_frame.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle::testkit {
// Named apart: the step program's scenarios share one batch.
namespace player_scenario {

constexpr Slot kPlayer = PadField::kPlayer, kFoe = PadField::kFoe;
// The pad's script: a walk, two attacks, a skill and a run.
constexpr std::uint32_t kWalkEnd = 60, kFirstAttack = 70, kSecondAttack = 110, kSkillOrder = 170, kRunStart = 220,
                        kRunEnd = 260;
constexpr std::uint8_t kWalkPush = 191, kRunPush = 240;
// A skill whose motion bit picks act 17, helping the party with the first element's glow.
constexpr std::int16_t kSkill = 210;

std::uint32_t fb(float v) { return std::bit_cast<std::uint32_t>(v); }

// Both the script and the generator's seed of 7 are fixed, so two fresh scenarios stepped through
// the same frames give the same lines.
struct PlayerScenario : PadField {
  Lcg64 random{7};
  ClipHost host{scene};
  std::uint32_t blows = 0;

  PlayerScenario() {
    // The plain attack a physical blow, and the skill's row.
    if (tables.skills.size() < 2) tables.skills.resize(2);
    tables.skills[1] = skill_row({});
    tables.skills[kSkill].flags = 0x100 | 0x400 | 0x04 | 0x01;
    scene.at(kPlayer).motion_flags |= coryl::kStoppedBit;
    scene.at(kFoe).pos.y = fb(300);
    scene.at(kFoe).max_hp = 30000;
    scene.at(kFoe).hp = 30000;
  }

  // It only writes the order into the character; the motion picks it up when coryl::step next
  // runs, so call it before that.
  void order(std::int16_t skill) {
    Chara& c = scene.at(kPlayer);
    c.skill = skill;
    c.skill_mode = 1;
    c.target = kFoe;
  }

  std::uint8_t push(std::uint32_t n) const {
    // The ranges leave out their end: frame 59 still walks, and frame 60 has let go of the stick.
    if (n < kWalkEnd) return kWalkPush;
    if (n >= kRunStart && n < kRunEnd) return kRunPush;
    return 0;
  }

  std::string frame_line(std::uint32_t n) {
    // Printing a line also advances the fight, so call this once per frame and not together with
    // step.
    step(n);
    const Chara& c = scene.at(kPlayer);
    const FollowAi& f = FollowAi::entry(party_ai, kPlayer);
    BattleFnv h;
    // The hash takes the exact bits, so it shows a drift that the one decimal of the printed
    // position hides. Adding or reordering fields changes the hash of every line.
    h.vec(c.pos);
    h.vec(f.rot);
    h.u32(c.motion_flags);
    h.u16(static_cast<std::uint16_t>(c.motion));
    h.u16(static_cast<std::uint16_t>(c.motion_arg));
    h.u16(c.skill_mode);
    h.u32(c.down_level);
    h.u32(f.speed);
    h.u16(static_cast<std::uint16_t>(view.clip_speed));
    h.u16(static_cast<std::uint16_t>(view.attack_end_count));
    h.u32(host.kinds_hash);
    h.u32(blows);
    return fmt::format("frame {} {:016x} act={} arg={} pos=({:.1f}, {:.1f}) notes={} blows={}", n, h.value(), c.motion,
                       c.motion_arg, std::bit_cast<float>(c.pos.x), std::bit_cast<float>(c.pos.y), host.notes, blows);
  }

  void step(std::uint32_t n) {
    if (n == kFirstAttack || n == kSecondAttack) order(1);
    if (n == kSkillOrder) order(kSkill);
    input.stick_mag = push(n);
    CorylCx cx{tables, data, scene, party, party_ai, random, host};
    cx.frame.frame = n;
    CorylFrame frame{input, status, view};
    for (const BattleNote& note : coryl::step(cx, frame, kPlayer)) {
      // Other kinds of note give null here, and an affect on anyone but the foe is not counted.
      // The notes are counted, not applied, so this loop takes no HP from the foe.
      const auto* a = std::get_if<note::Affect>(&note);
      if (a != nullptr && a->on == Who::chara(kFoe)) ++blows;
    }
    // The skill's running action ends with its motion, as the action flow's does.
    Chara& c = scene.at(kPlayer);
    // Skill 1, the plain attack, is not cleared here; only a higher one such as 210 is.
    if (c.clip_ended != 0 && c.skill > 1) {
      c.skill = 0;
      c.skill_mode = 0;
    }
  }
};

// A random frame's pad and orders; the player is put down, and brought back, now and then.
void shake(PlayerScenario& s, Lcg64& pad) {
  const std::uint32_t r = pad.next_u32();
  s.input.stick_mag = static_cast<std::uint8_t>(r);
  s.input.hold = static_cast<std::uint8_t>((r >> 8) & 1u);
  // Whole thousandths from 0 to 6.282, just under a full turn in radians. Drawing it on every call
  // keeps the use of `pad` at two numbers a frame, whatever is picked below.
  s.input.stick_dir = fb(static_cast<float>(pad.next_u32() % 6283u) / 1000.0f);
  Chara& c = s.scene.at(kPlayer);
  const std::uint32_t pick = (r >> 9) % 600u;
  // Out of 600 picks, 20 order an attack, 2 the skill, and one each puts the player down or brings
  // him back. The last two also need the right state, 0 or 4, or the frame changes nothing.
  if (pick < 20) s.order(1);
  else if (pick < 22) s.order(kSkill);
  else if (pick == 22 && c.state == 0) c.state = 2, c.down_clock = 90;
  else if (pick == 23 && c.state == 4) c.state = 5, c.down_clock = 0;
}

}  // namespace player_scenario

// Returns nothing on success, or the first failure as text. A run too short to reach every wanted
// state and act fails as well: with 0 frames it reports state 0.
std::optional<std::string> player_soak(std::uint32_t frames, std::uint64_t seed) {
  player_scenario::PlayerScenario s;
  Lcg64 pad{seed};
  std::array<bool, 6> states{};
  std::array<bool, 26> acts{};
  for (std::uint32_t n = 0; n < frames; ++n) {
    player_scenario::shake(s, pad);
    (void)s.frame_line(n);
    const Chara& c = s.scene.at(player_scenario::kPlayer);
    // These range checks must come before the marks below, which use the state and the act as
    // array indexes.
    if (c.state > 5) return fmt::format("frame {}: state {}", n, c.state);
    if (c.motion < 0 || c.motion > 25) return fmt::format("frame {}: act {}", n, c.motion);
    if (c.hp < 0 || c.hp > c.max_hp) return fmt::format("frame {}: HP {} of {}", n, c.hp, c.max_hp);
    states[c.state] = true;
    acts[static_cast<std::size_t>(c.motion)] = true;
  }
  // A soak that never went down, came back, swung, ran or used its skill proved nothing.
  for (const std::uint16_t state : {0, 2, 3, 4, 5})
    if (!states[state]) return fmt::format("the soak never reached state {}", state);
  for (const std::int16_t act : {0, 5, 6, 10, 15, 16, 17})
    if (!acts[static_cast<std::size_t>(act)]) return fmt::format("the soak never reached act {}", act);
  return std::nullopt;
}

PlayerRun::PlayerRun() : scenario_(std::make_unique<player_scenario::PlayerScenario>()) {}
// Defined here, where PlayerScenario is complete, because unique_ptr needs the full type to delete
// it.
PlayerRun::~PlayerRun() = default;

void PlayerRun::frames(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    scenario_->step(frame_);
    // The script starts over after frame 299, but the scenario is not rebuilt, so positions and
    // counts carry on into the next round.
    frame_ = frame_ + 1 == 300 ? 0 : frame_ + 1;
  }
}

std::uint32_t PlayerRun::notes() const { return scenario_->host.notes; }

std::optional<std::vector<std::string>> run_player_scenario(std::string_view name, std::uint32_t frames) {
  // An unknown name gives no value, which differs from the empty list that "player" gives for 0
  // frames.
  if (name != "player") return std::nullopt;
  player_scenario::PlayerScenario s;
  std::vector<std::string> lines;
  for (std::uint32_t n = 0; n < frames; ++n) lines.push_back(s.frame_line(n));
  return lines;
}

}  // namespace tovel::battle::testkit
