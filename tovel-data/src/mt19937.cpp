/*
 * Draws Mersenne Twister numbers: genrand hands out tempered words one by one and twists the whole
 * array once index_ reaches its end. An index of kUnseeded makes the next draw seed the words
 * first, while warmed seeds them itself and discards a number of draws. set_state replaces both
 * words and position.
 */
#include "tovel/data/mt19937.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel {
namespace {

constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;
constexpr std::size_t kShift = 397;

std::uint32_t temper(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// The step of the counter that rides along with a warming draw.
std::uint16_t step_counter(std::uint16_t c) {
  // Subtracts modulo 65536, then rotates left by two bits: 0 becomes 0xABAD and then 0xAEB6.
  const auto v = static_cast<std::uint16_t>((c ^ 0x1100u) - 25939u);
  return static_cast<std::uint16_t>((v << 2) | (v >> 14));
}

}  // namespace

Mt19937 Mt19937::warmed(std::uint32_t n, std::uint16_t& counter) {
  Mt19937 g;
  g.seed_default();
  // An index at the end makes the first draw twist the words just seeded.
  g.index_ = kWords;
  for (std::uint32_t i = 0; i < n; ++i) {
    (void)g.genrand();
    counter = step_counter(counter);
  }
  return g;
}

void Mt19937::set_state(std::vector<std::uint32_t> words, std::int32_t index) {
  if (words.size() != static_cast<std::size_t>(kWords))
    fatal(fmt::format("a generator state of {} words", words.size()));
  words_ = std::move(words);
  index_ = index;
}

// The reference code's seeding by the 69069 generator, two of its steps a word.
void Mt19937::seed_default() {
  std::uint32_t s = kDefaultSeed;
  for (auto& w : words_) {
    w = s & 0xFFFF0000u;
    s = 69069u * s + 1u;
    w |= (s & 0xFFFF0000u) >> 16;
    s = 69069u * s + 1u;
  }
}

void Mt19937::twist() {
  const std::size_t n = words_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t y = (words_[i] & kUpper) | (words_[(i + 1) % n] & kLower);
    // The upward order matters: once i + kShift wraps past n, the word read is one that this pass
    // has already replaced.
    words_[i] = words_[(i + kShift) % n] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
}

std::uint32_t Mt19937::genrand() {
  if (index_ < 0) fatal(fmt::format("a generator index of {}", index_));
  if (index_ >= kWords) {
    if (index_ == kUnseeded) seed_default();
    twist();
    index_ = 0;
  }
  return temper(words_[static_cast<std::size_t>(index_++)]);
}

}  // namespace tovel
