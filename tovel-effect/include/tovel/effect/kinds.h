#pragma once
// The kind modules as the start functions and starters reach them: one entry per owner
// operation ("heal::start_2"), handed the pool, the context and the call's arguments.
// An owner whose module has not arrived yet has no entry: the call starts nothing and
// says so once at debug level. A kind module's tests hand in their own table.
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/effect/elemdraw.h"

namespace tovel::effect {

class Effects;
class Elements;
struct EffectCx;

// Which draw list the context of a call pushes into.
namespace draws_into {
inline constexpr std::uint8_t kElements = 0, kExtra = 1, kFresh = 2;
}

struct KindCall {
  std::string_view owner;
  std::vector<std::uint32_t> fixed;  // the start function's own arguments, in order
  std::vector<std::uint32_t> args;   // the host's arguments, passed through unchanged
  bool pool = false;                 // the element pool is handed beside the context
  std::uint8_t draws = draws_into::kElements;
  std::vector<std::uint32_t>* answer = nullptr;  // an owner that hands a record back writes it here
  // The world whose kept state the boss command sets work on; none for every other owner.
  Effects* world = nullptr;
};

using KindStart = std::function<StartResult(Elements* pool, EffectCx& cx, const KindCall& call)>;
using KindStarts = std::unordered_map<std::string_view, KindStart>;

// The built-in table: every owner whose module is in.
const KindStarts& kind_starts();

// The owner's answer, or (false, 0) and "effect {} is not built yet" (once per name).
StartResult call_owner(EffectCx& cx, Elements* pool, const KindCall& call);

}  // namespace tovel::effect
