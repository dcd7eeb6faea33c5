#pragma once
// What the later kind modules share: a call's words, generators made from the world's
// rows, and the sounds they report. Private to the library.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/particle/generator.h"

namespace tovel::effect::kinds {

// A call's words: the start function's own, then the host's; a word past the end is 0.
struct CallWords {
  std::vector<std::uint32_t> w;
  explicit CallWords(const KindCall& call) : w(call.fixed) { w.insert(w.end(), call.args.begin(), call.args.end()); }
  std::uint32_t at(std::size_t k) const { return k < w.size() ? w[k] : 0; }
  std::int32_t i(std::size_t k) const { return std::int32_t(at(k)); }
  ps2f::Vec4 vec(std::size_t k) const { return {at(k), at(k + 1), at(k + 2), at(k + 3)}; }
};

// A generator of the world's row with no overrides. A row the table lacks is a broken
// invariant of the volume's effect group: `who` names the effect in the message.
particle::Generator row_generator(EffectCx& cx, std::size_t row, std::string_view who);
// The same, but none when the table lacks the row.
std::optional<particle::Generator> row_generator_if(EffectCx& cx, std::size_t row);
// Linked to a character's position, raised by `raise`.
void attach_to_chara(particle::Generator& g, std::uint32_t chara, std::uint32_t raise = 0);

// Particle-object row `base` swapped for row `code`; off unless both are loaded.
OptionalClut object_swap(const EffectCx& cx, std::size_t base, std::size_t code);

// A positional sound, handed to the host and kept.
void sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code);
// A positional sound only kept in the world's own list.
void keep_sound_at(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t code);

}  // namespace tovel::effect::kinds
