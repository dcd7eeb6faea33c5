#pragma once
// One core's reverb unit of the sound processor: reflections, four comb taps and two
// all-pass stages over a ring of 16-bit samples, run at 24 kHz between a decimating and
// an interpolating half-band filter so that it takes and returns 48 kHz samples.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tovel::audio {

inline constexpr std::size_t kReverbWorkSamples = 22256;
inline constexpr std::size_t kResampleHistory = 39;

// The reverb registers by index. Address registers count units of 8 bytes (4 samples);
// gain registers are signed 16-bit values.
namespace rvb {
enum : std::size_t {
  kApf1Delay, kApf2Delay, kReflectionGain, kComb1Gain, kComb2Gain, kComb3Gain, kComb4Gain,
  kWallGain, kApf1Gain, kApf2Gain, kSameLeftDest, kSameRightDest, kComb1Left, kComb1Right,
  kComb2Left, kComb2Right, kSameLeftSrc, kSameRightSrc, kDiffLeftDest, kDiffRightDest,
  kComb3Left, kComb3Right, kComb4Left, kComb4Right, kDiffLeftSrc, kDiffRightSrc, kApf1Left,
  kApf1Right, kApf2Left, kApf2Right, kInputGainLeft, kInputGainRight, kCount
};
}  // namespace rvb

// The one register set the game's reverb ever gets.
extern const std::array<std::uint16_t, rvb::kCount> kReverbPreset;

struct ReverbOut {
  std::int32_t left = 0, right = 0;
};

// The half-band filter of both sides over a history of 39 samples, oldest first.
std::int32_t resample_filter(const std::int32_t* history);

class SpuReverb {
 public:
  SpuReverb() { reset(); }

  // Back to the creation state: the tail is cut at once. Allocates nothing.
  void reset();

  // One 48 kHz frame: the core's clamped wet sums in, the reverb's return out.
  ReverbOut process(std::int32_t wet_left, std::int32_t wet_right);
  // The same frame with every ring address worked out afresh from the registers and no
  // shortcut for a silent unit: what process is held to in the tests.
  ReverbOut process_uncached(std::int32_t wet_left, std::int32_t wet_right);

  // The four comb taps of one side, given its four comb address registers.
  std::int32_t comb_sum(std::uint16_t comb1, std::uint16_t comb2, std::uint16_t comb3, std::uint16_t comb4) const;

  // Written only by process and reset, which keep track of whether it holds anything.
  std::array<std::int16_t, kReverbWorkSamples> work{};
  std::array<std::uint16_t, rvb::kCount> regs{};
  std::uint32_t position = 0;
  std::int16_t return_volume_left = 0x3FFF, return_volume_right = 0x3FFF;
  std::uint8_t phase = 0;

  // The last 39 inputs and the last 39 filter feeds, oldest first.
  const std::int32_t* down_left() const { return &down_[0][head_]; }
  const std::int32_t* down_right() const { return &down_[1][head_]; }
  const std::int32_t* up_left() const { return &up_[0][head_]; }
  const std::int32_t* up_right() const { return &up_[1][head_]; }

 private:
  // Each history is kept twice over in a ring of 78 so that its 39 samples always lie
  // in one run, oldest first, without moving them on every frame.
  using History = std::array<std::int32_t, 2 * kResampleHistory>;
  std::array<History, 2> down_{}, up_{};
  std::size_t head_ = 0;

  // Every stored sample (ring and histories) is 0: true from a reset until a frame brings
  // something in. Such a unit given silence returns silence and stores 0s, so only its
  // positions need to move.
  bool silent_ = true;
  // Each register as a ring offset (4 x value, reduced to the ring), worked out again
  // whenever the registers differ from the ones they were worked out for.
  std::array<std::uint16_t, rvb::kCount> offsets_for_{};
  std::array<std::int32_t, rvb::kCount> offsets_{};

  struct ModuloCells;
  struct CachedCells;

  static void push(History& h, std::size_t head, std::int32_t value);
  std::int16_t& at(std::int32_t offset);
  std::int16_t at(std::int32_t offset) const;
  std::int32_t gain(std::size_t reg) const { return static_cast<std::int16_t>(regs[reg]); }
  std::int32_t addr(std::size_t reg) const { return 4 * std::int32_t{regs[reg]}; }
  template <class Cells>
  ReverbOut frame(std::int32_t wet_left, std::int32_t wet_right, Cells cells);
  template <class Cells>
  ReverbOut step_24khz(std::int32_t dl, std::int32_t dr, Cells cells);
};

}  // namespace tovel::audio
