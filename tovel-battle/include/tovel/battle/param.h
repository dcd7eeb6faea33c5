#pragma once
// A character's battle values: the sixteen-value block, the head every record starts
// with, a party character's battle record with its 220-byte form in the save image, and
// the lendable block of a foe.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/savedata.h"

namespace tovel::battle {

using Slot = std::uint64_t;
struct Tables;

// Sixteen signed battle values. 8 to 13 are the elements 2 to 7 (element k at k + 6); 14
// resists one group of conditions and 15 the other.
struct ParamBlock {
  std::array<std::int16_t, 16> v{};

  std::int16_t& operator[](std::size_t i) { return v[i]; }
  std::int16_t operator[](std::size_t i) const { return v[i]; }
  bool operator==(const ParamBlock&) const = default;

  // Adds other value by value, each sum formed in 32 bits and clamped to low..high.
  void add_clamped(const ParamBlock& other, std::int32_t high, std::int32_t low);
};

// The parameters that can carry a timed modifier, in the order skills number them.
inline constexpr std::array<std::uint8_t, 12> kTimedParams = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13};

// x clamped to lo..hi in 32 bits, then narrowed.
constexpr std::int16_t clamp16(std::int32_t x, std::int32_t lo, std::int32_t hi) {
  return static_cast<std::int16_t>(x < lo ? lo : (x > hi ? hi : x));
}

// x modulo m with the sign of x, defined for every pair (a remainder by -1 is 0); m 0 is
// a broken invariant.
std::int32_t signed_remainder(std::int32_t x, std::int32_t m);

// Side and kind bits of a head's flags.
inline constexpr std::uint32_t kPartyBits = 0x07;
inline constexpr std::uint32_t kFoeBits = 0xE0;
inline constexpr std::uint32_t kConditionBits = 0xE7;

struct CharaHead {
  // A foe's raw name bytes; absent for party characters.
  std::optional<std::vector<std::uint8_t>> name;
  std::uint32_t id = 0;
  std::int32_t word4 = 0;
  std::uint32_t flags = 0;
  // A foe's row whose kind block it takes; a party character's gold.
  std::int32_t kind_source = 0;
  std::int32_t word24 = 0;
  std::uint32_t body_radius = 0;
  std::int32_t word32 = 0;
  std::int16_t char_id = 0;
  std::int16_t level = 0;
  std::uint16_t exp = 0;

  bool operator==(const CharaHead&) const = default;
};

// A party character's battle record.
struct Param {
  static constexpr std::size_t kBytes = 220;
  // The save image keeps characters 0 to 17 in one run and 18 to 21 in another.
  static constexpr std::size_t kFirstRun = 29832;
  static constexpr std::size_t kSecondRun = 31340;
  static constexpr std::size_t kLastPc = 21;

  ParamBlock base;
  ParamBlock current;
  ParamBlock equip;
  ParamBlock mods;
  std::array<std::int16_t, 16> mod_timers{};
  CharaHead head;
  std::int16_t equip_head = -1, equip_body = -1, equip_arm = -1, equip_leg = -1;
  std::int16_t weapon = -1;
  std::int16_t word210 = 0;
  std::int32_t word212 = 0;
  std::int16_t max_hp = 0, max_sp = 0;
  // Which of the six weapon lists `weapon` indexes (the console calls it the class).
  std::uint16_t weapon_class = 0;
  std::int16_t word218 = 0;

  bool operator==(const Param&) const = default;

  // The record in its 220-byte form; a shorter slice is a broken invariant. Bytes 18 and
  // 19 belong to nobody: to_bytes leaves whatever the slice held there.
  static Param from_bytes(std::span<const std::uint8_t> bytes);
  void to_bytes(std::span<std::uint8_t> bytes) const;
  std::array<std::uint8_t, kBytes> to_bytes() const;

  // Party character pc's record in the save image; pc past 21 is a broken invariant.
  static std::size_t save_offset(std::size_t pc);
  static Param load(const SaveData& save, std::size_t pc);
  void store(SaveData& save, std::size_t pc) const;

  // Sets the level, adding the character's level-up row once per level gained or taking
  // it away once per level lost (down to level 1), base values kept to 0..999 and the
  // maxima to 1..9999 and 1..999.
  void set_level(const Tables& tables, std::int16_t level);
};

// A foe's lendable values.
struct FoeStats {
  ParamBlock current;
  ParamBlock mods;
  std::array<std::int16_t, 16> mod_timers{};
  // Negative: the foe has no gauge.
  std::int16_t protect = 0;
  std::int16_t protect_break = 0;
  std::int16_t protect_returns = 0;

  bool operator==(const FoeStats&) const = default;
};

// Where a foe's values are: here, in another slot (the owner, or while lent the
// borrower), or nowhere.
enum class SharedState : std::uint16_t { Here = 0, Elsewhere = 1, None = 2 };

struct SharedParam {
  SharedState state = SharedState::Here;
  // The other slot while Elsewhere.
  Slot slot = 0;
  FoeStats data;

  bool operator==(const SharedParam&) const = default;
  // The values, only while they are here; otherwise the read or write stops the process.
  const FoeStats& read() const;
  FoeStats& write();
};

}  // namespace tovel::battle
