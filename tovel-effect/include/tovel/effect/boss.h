#pragma once
// The commands the battle side's boss-effect steps hand back to the effect engine. Only
// the kinds the starters read are here; the boss effects add theirs as they arrive.
#include <cstdint>
#include <variant>
#include <vector>

#include "tovel/effect/host.h"

#include "tovel/effect/particle/starters.h"

namespace tovel::effect {

namespace boss_command {
struct SoundAt {  // a four-float point and a sound word
  ps2f::Vec4 point;
  std::uint32_t sound = 0;
};
struct Sound {
  std::uint32_t sound = 0;
};
struct SoundWith {
  std::uint32_t sound = 0;
  std::uint8_t option = 0;
};
struct Starter {
  StarterRequest request;
};
struct Other {};
}  // namespace boss_command

using BossEffectCommand = std::variant<boss_command::SoundAt, boss_command::Sound, boss_command::SoundWith,
                                       boss_command::Starter, boss_command::Other>;

}  // namespace tovel::effect

namespace tovel::effect {
class Elements;
struct EffectCx;

// What the battle side's boss-effect steps are lent: the host, the wrapped world about
// the host's subject, the volume's planar distance, and a list to push commands onto.
class BossEffectView {
 public:
  BossEffectView(EffectHost& host, std::uint8_t volume);

  EffectHost& host() { return host_; }
  // The point's offset from the subject in the wrapped world.
  ps2f::Vec4 wrap_offset(const ps2f::Vec4& p) const;
  // An offset back into the world, next to the subject.
  ps2f::Vec4 wrap_point(const ps2f::Vec4& p) const;
  std::uint32_t planar_distance(const ps2f::Vec4& p, const ps2f::Vec4& q) const;
  void push(BossEffectCommand command) { commands.push_back(std::move(command)); }

  std::vector<BossEffectCommand> commands;

 private:
  EffectHost& host_;
  ps2f::Vec4 subject_, bounds_;
  std::uint8_t volume_ = 0;
};

namespace starters {
// The three sound commands become host requests (handed to the host, then listed); a
// starter command of kind 0 to 3 starts its mix when the files are given.
void apply_command(bool with_files, Elements& pool, EffectCx& cx, const BossEffectCommand& command);
}  // namespace starters

}  // namespace tovel::effect
