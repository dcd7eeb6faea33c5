/*
 * Adds a stereo reverb by running a network of reflections, combs and all-passes over a ring of
 * 16-bit samples. Each call filters the wet input down, runs the network on every second call, and
 * filters its output back up to the full rate. process and process_uncached share that arithmetic
 * and differ in how they find ring cells; process also skips the work while all is silent. The
 * filter histories move on with each call, but the ring's position moves only with a network step.
 */
#include "tovel/audio/reverb.h"

#include <algorithm>

#include "sample_math.h"

namespace tovel::audio {
namespace {

// Signed, so that offsets below zero can be reduced without turning into huge unsigned values.
constexpr std::int32_t kRing = std::int32_t{kReverbWorkSamples};

std::int32_t ring_offset(std::int32_t offset) {
  const std::int32_t i = offset % kRing;
  return i < 0 ? i + kRing : i;
}

}  // namespace

// The rvb constants index this table, so the entries must keep their order. Address registers
// count in units of four samples.
const std::array<std::uint16_t, rvb::kCount> kReverbPreset{
    0x01A5, 0x0139, 0x6000, 0x5000, 0x4C00, 0xB800, 0xBC00, 0xC000, 0x6000, 0x5C00, 0x15BA,
    0x11BB, 0x14C2, 0x10BD, 0x11BC, 0x0DC1, 0x11C0, 0x0DC3, 0x0DC0, 0x09C1, 0x0BC4, 0x07C1,
    0x0A00, 0x06CD, 0x09C2, 0x05C1, 0x05C0, 0x041A, 0x0274, 0x013A, 0x8000, 0x8000,
};

// h points at the oldest of 39 samples in a row. The taps add to 32766, so after a shift by 15 a
// steady 10000 comes out as 9999.
std::int32_t resample_filter(const std::int32_t* h) {
  // Half-band: every odd tap but the centre is zero. The sum stays inside 32 bits for
  // any 16-bit history (the taps' magnitudes add to 47,526).
  return -1 * (h[0] + h[38]) + 2 * (h[2] + h[36]) - 10 * (h[4] + h[34]) + 35 * (h[6] + h[32]) -
         103 * (h[8] + h[30]) + 266 * (h[10] + h[28]) - 616 * (h[12] + h[26]) + 1332 * (h[14] + h[24]) -
         2960 * (h[16] + h[22]) + 10246 * (h[18] + h[20]) + 16384 * h[19];
}

// silent_ may be set only because the ring and all four histories are cleared here too. The cached
// offsets can stay, as process checks them against regs.
void SpuReverb::reset() {
  work.fill(0);
  regs = kReverbPreset;
  position = 0;
  for (auto& h : down_) h.fill(0);
  for (auto& h : up_) h.fill(0);
  head_ = 0;
  return_volume_left = return_volume_right = 0x3FFF;
  phase = 0;
  silent_ = true;
}

// Each value is stored twice, kResampleHistory apart, so the filter can read a straight run
// without wrapping. After a push at head 5, the run from 6 ends at the second copy of the newest
// value.
void SpuReverb::push(History& h, std::size_t head, std::int32_t value) {
  h[head] = value;
  h[head + kResampleHistory] = value;
}

std::int16_t& SpuReverb::at(std::int32_t offset) {
  std::int32_t i = (static_cast<std::int32_t>(position) + offset) % kRing;
  if (i < 0) i += kRing;
  return work[static_cast<std::size_t>(i)];
}

std::int16_t SpuReverb::at(std::int32_t offset) const { return const_cast<SpuReverb*>(this)->at(offset); }

std::int32_t SpuReverb::comb_sum(std::uint16_t comb1, std::uint16_t comb2, std::uint16_t comb3,
                                 std::uint16_t comb4) const {
  const std::uint16_t addrs[4] = {comb1, comb2, comb3, comb4};
  std::int32_t sum = 0;
  for (std::size_t k = 0; k < 4; ++k) sum += (at(4 * std::int32_t{addrs[k]}) * gain(rvb::kComb1Gain + k)) >> 15;
  return sum;
}

// The ring's cells the network names: at an address register, one sample before it, and
// at one register less another. ModuloCells reduces each offset to the ring as it goes;
// CachedCells adds the registers' offsets reduced beforehand and wraps once.
struct SpuReverb::ModuloCells {
  SpuReverb& u;
  std::int16_t& at(std::size_t reg) const { return u.at(u.addr(reg)); }
  std::int16_t& before(std::size_t reg) const { return u.at(u.addr(reg) - 1); }
  std::int16_t& between(std::size_t reg, std::size_t less) const { return u.at(u.addr(reg) - u.addr(less)); }
};

struct SpuReverb::CachedCells {
  SpuReverb& u;
  std::int16_t& cell(std::int32_t offset) const {  // offset in [0, ring)
    std::int32_t i = std::int32_t(u.position) + offset;
    if (i >= kRing) i -= kRing;
    return u.work[std::size_t(i)];
  }
  std::int16_t& at(std::size_t reg) const { return cell(u.offsets_[reg]); }
  // cell wraps only at the top end, so an offset of 0 must step back to the ring's last cell here.
  std::int16_t& before(std::size_t reg) const { return cell(u.offsets_[reg] == 0 ? kRing - 1 : u.offsets_[reg] - 1); }
  std::int16_t& between(std::size_t reg, std::size_t less) const {
    const std::int32_t d = u.offsets_[reg] - u.offsets_[less];
    return cell(d < 0 ? d + kRing : d);
  }
};

ReverbOut SpuReverb::process(std::int32_t wet_left, std::int32_t wet_right) {
  // With nothing but zeros in the ring and histories, only the counters need to move, exactly as
  // frame would move them; otherwise later sound would fall on the wrong half-rate step. frame
  // clears silent_ at the first non-zero input, and only reset sets it again.
  if (silent_ && wet_left == 0 && wet_right == 0) {
    head_ = (head_ + 1) % kResampleHistory;
    if (phase == 0) position = (position + 1) % kReverbWorkSamples;
    phase ^= 1;
    return {};
  }
  // Comparing the registers on each call lets them be written directly, with no separate step to
  // refresh the offsets.
  if (regs != offsets_for_) {
    offsets_for_ = regs;
    for (std::size_t r = 0; r < rvb::kCount; ++r) offsets_[r] = ring_offset(4 * std::int32_t{regs[r]});
  }
  return frame(wet_left, wet_right, CachedCells{*this});
}

ReverbOut SpuReverb::process_uncached(std::int32_t wet_left, std::int32_t wet_right) {
  return frame(wet_left, wet_right, ModuloCells{*this});
}

template <class Cells>
ReverbOut SpuReverb::frame(std::int32_t wet_left, std::int32_t wet_right, Cells cells) {
  if (wet_left != 0 || wet_right != 0) silent_ = false;
  push(down_[0], head_, wet_left);
  push(down_[1], head_, wet_right);
  const std::size_t next = (head_ + 1) % kResampleHistory;

  ReverbOut e;
  const bool run = phase == 0;
  phase ^= 1;
  // The network runs at half the output rate; the zeros fed in between are why the
  // output filter's sum is shifted by one less.
  if (run)
    e = step_24khz(clamp16(resample_filter(&down_[0][next]) >> 15), clamp16(resample_filter(&down_[1][next]) >> 15),
                   cells);

  push(up_[0], head_, e.left);
  push(up_[1], head_, e.right);
  // The four histories share head_, so it moves only after the last push; it then points at the
  // oldest sample, where the filter starts.
  head_ = next;
  const std::int32_t l = clamp16(resample_filter(&up_[0][head_]) >> 14);
  const std::int32_t r = clamp16(resample_filter(&up_[1][head_]) >> 14);
  return {(l * return_volume_left) >> 15, (r * return_volume_right) >> 15};
}

template <class Cells>
ReverbOut SpuReverb::step_24khz(std::int32_t dl, std::int32_t dr, Cells cells) {
  using namespace rvb;
  // The input gains are -32768: -32768 x -32768 is the one product that leaves 16 bits.
  const std::int32_t il = std::min((dl * gain(kInputGainLeft)) >> 15, 0x7FFF);
  const std::int32_t ir = std::min((dr * gain(kInputGainRight)) >> 15, 0x7FFF);
  const std::int32_t wall = gain(kWallGain), refl = gain(kReflectionGain);

  // A one-pole low-pass: the cell before dest holds the previous step's result, since position has
  // moved by one. With refl at 16384, p at 1000 and a source plus input of 3000, t is 2000 and the
  // new value is 2000.
  const auto reflect = [&](std::size_t dest, std::size_t src, std::int32_t in) {
    const std::int32_t p = cells.before(dest);
    const std::int32_t t = clamp16(((cells.at(src) * wall) >> 15) + in - p);
    cells.at(dest) = static_cast<std::int16_t>(clamp16(((t * refl) >> 15) + p));
  };
  reflect(kSameLeftDest, kSameLeftSrc, il);
  reflect(kSameRightDest, kSameRightSrc, ir);
  // The cross reflections: each side reads the other side's source.
  reflect(kDiffLeftDest, kDiffRightSrc, il);
  reflect(kDiffRightDest, kDiffLeftSrc, ir);

  const auto combs = [&](std::size_t c1, std::size_t c2, std::size_t c3, std::size_t c4) {
    const std::size_t taps[4] = {c1, c2, c3, c4};
    std::int32_t sum = 0;
    // Each product is shifted before it is added, so each rounds down on its own; shifting the sum
    // instead would change low bits.
    for (std::size_t k = 0; k < 4; ++k) sum += (cells.at(taps[k]) * gain(kComb1Gain + k)) >> 15;
    return clamp16(sum);
  };
  const std::int32_t cl = combs(kComb1Left, kComb2Left, kComb3Left, kComb4Left);
  const std::int32_t cr = combs(kComb1Right, kComb2Right, kComb3Right, kComb4Right);

  // Both delayed cells are read before either side is written. With g at 16384, a delayed 1000 and
  // an input of 2000, 1500 is stored and 1750 returned.
  const auto all_pass = [&](std::size_t delay, std::size_t gain_reg, std::size_t left, std::size_t right,
                            std::int32_t in_l, std::int32_t in_r) {
    const std::int32_t g = gain(gain_reg);
    const std::int32_t a = cells.between(left, delay), b = cells.between(right, delay);
    const std::int32_t xl = clamp16(in_l - ((a * g) >> 15)), xr = clamp16(in_r - ((b * g) >> 15));
    cells.at(left) = static_cast<std::int16_t>(xl);
    cells.at(right) = static_cast<std::int16_t>(xr);
    return ReverbOut{clamp16(a + ((g * xl) >> 15)), clamp16(b + ((g * xr) >> 15))};
  };
  const ReverbOut y = all_pass(kApf1Delay, kApf1Gain, kApf1Left, kApf1Right, cl, cr);
  const ReverbOut out = all_pass(kApf2Delay, kApf2Gain, kApf2Left, kApf2Right, y.left, y.right);

  position = (position + 1) % kReverbWorkSamples;
  return out;
}

}  // namespace tovel::audio
