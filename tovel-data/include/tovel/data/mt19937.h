#pragma once
// The game's random generator: a 624-word Mersenne Twister as the 1998 reference code
// computes it, seeded on first use from the game's own default seed. The battle, the
// world systems and the menus all draw from it, so it lives once, down here.
#include <cstdint>
#include <vector>

namespace tovel {

// Anything that hands out 32-bit draws; callers that need a signed value take the draw
// as i32.
class Rand {
 public:
  virtual ~Rand() = default;
  virtual std::uint32_t next_u32() = 0;
};

class Mt19937 final : public Rand {
 public:
  static constexpr std::int32_t kWords = 624;
  // The index of a generator that was never seeded: its first draw seeds it.
  static constexpr std::int32_t kUnseeded = 625;
  // The game's seed (the reference code uses 4357).
  static constexpr std::uint32_t kDefaultSeed = 0x1100;

  // Unseeded: 624 zero words and index 625.
  Mt19937() : words_(kWords, 0) {}

  // A default-seeded generator advanced by n draws; the 16-bit counter is stepped once
  // per draw and holds its new value after every step.
  static Mt19937 warmed(std::uint32_t n, std::uint16_t& counter);

  // The next tempered draw. A negative index is a broken state and stops the process.
  std::uint32_t genrand();
  std::uint32_t next_u32() override { return genrand(); }

  // The 624 words, heap-kept as the game kept them.
  const std::vector<std::uint32_t>& words() const { return words_; }
  std::int32_t index() const { return index_; }
  // Restores a kept state (a save context carries one); a word list that is not 624
  // long is a caller's broken invariant.
  void set_state(std::vector<std::uint32_t> words, std::int32_t index);

  friend bool operator==(const Mt19937& a, const Mt19937& b) { return a.index_ == b.index_ && a.words_ == b.words_; }

 private:
  void seed_default();
  void twist();

  std::vector<std::uint32_t> words_;
  std::int32_t index_ = kUnseeded;
};

}  // namespace tovel
