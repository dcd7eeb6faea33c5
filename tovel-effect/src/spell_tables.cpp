// The spell tables of a volume: the spell systems' fixed tables from the effect group,
// and the element words of the battle group's skill rows.
#include <bit>
#include <type_traits>

#include "tovel/data/battle_rows.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// The first entries of a list, the rest 0.
template <class To, std::size_t N, class From>
void take(std::array<To, N>& out, const std::vector<From>& list) {
  out = {};
  for (std::size_t k = 0; k < N && k < list.size(); ++k) {
    if constexpr (std::is_same_v<From, float>)
      out[k] = bits_of(list[k]);
    else
      out[k] = list[k];
  }
}

std::uint32_t turn_pair(const std::vector<std::int16_t>& turn) {
  const auto half = [&](std::size_t k) { return k < turn.size() ? std::uint32_t(std::uint16_t(turn[k])) : 0u; };
  return half(0) | half(1) << 16;
}

std::vector<std::string> owned(const std::vector<std::string_view>& list) { return {list.begin(), list.end()}; }

// Each skill row's element word: its flags, with the element bits (2 to 7) cut to the
// highest that is set, the element the fight gives the skill. The other bits stay, for
// the skill start reads the skill's kind from the same word.
std::vector<std::uint32_t> element_words(std::span<const qrSkillParam> skills) {
  std::vector<std::uint32_t> out;
  out.reserve(skills.size());
  for (const qrSkillParam& s : skills) {
    const std::uint32_t bits = s.flags & 0xFCu;
    out.push_back((s.flags & ~0xFCu) | (bits == 0 ? 0u : std::bit_floor(bits)));
  }
  return out;
}

}  // namespace

SpellTables SpellTables::make(const Effect& group, std::span<const qrSkillParam> skills) {
  SpellTables t;
  t.elements = element_words(skills);
  take(t.tornado_sounds, group.tornado_se);
  const std::vector<std::int32_t>* starts[] = {&group.tornade_start1,  &group.tornade_start1b, &group.tornade_start2,
                                               &group.tornade_start2b, &group.tornade_sndcode, &group.tornade_sndcodeb};
  for (std::size_t k = 0; k < t.tornado_starts.size(); ++k) take(t.tornado_starts[k], *starts[k]);
  take(t.force_ring2, group.force_ring2);
  take(t.exec_ring, group.exec_ring);
  take(t.force_ring, group.force_ring);
  take(t.circle, group.circle);
  take(t.circle_fade, group.circle_fade);
  take(t.wave2, group.wave2);
  t.wave2_turn = turn_pair(group.wave2_turn);
  take(t.wave3, group.wave3);
  t.wave3_turn = turn_pair(group.wave3_turn);
  for (std::size_t k = 0; k < t.summons_wave.size() && k < group.summons_wave.size(); ++k) {
    const auto& r = group.summons_wave[k];
    t.summons_wave[k] = {bits_of(r[0]), bits_of(r[1]), bits_of(r[2]), 0};
  }
  take(t.draw_kinds, group.draw_kinds);
  t.draw_subst = owned(group.draw_subst);
  t.draw_subst.resize(4);
  t.draw_suffix = owned(group.draw_suffix);
  t.ability = ability::tables(group);
  t.thunder = ThunderConfig::make(group);
  t.tornado = TornadoSystem::make(group);
  t.fall = FallTables::make(group);
  return t;
}

}  // namespace tovel::effect
