/*
 * Plays a mono clip as stereo frames and turns table entries into sound choices. The clip runs
 * through a buffer of two halves played in turn, with a staging area behind them: create fills all
 * of it, and next hands out one frame a call. When a half is used up, next moves to the other,
 * fills the used one from staging and, for a long clip, stages more until the data ends. The table
 * lookups give either what an entry holds or a choice that se_for_kind makes from a code; the
 * overloads without a table fetch it by volume index.
 */
#include "tovel/audio/seword.h"

#include <algorithm>
#include <cstring>

#include "tovel/data/bytes.h"

namespace tovel::audio {
namespace {

constexpr std::size_t kBlockBytes = 512, kBlocks = 16, kUnitBytes = 1024;

}  // namespace

std::optional<VoiceWord> VoiceWord::create(std::vector<std::uint8_t> data, std::int32_t size) {
  // Less than a whole half is refused whatever size says, since the long path copies kHalfBytes
  // without a further check.
  if (data.size() < kHalfBytes) return std::nullopt;
  VoiceWord w;
  w.size_ = size;
  w.buffer_.assign(kBufferBytes, 0);
  if (size <= 0x8000) {
    // Heard once from its start: `size` bytes, zero-padded to a whole half.
    const std::size_t bytes = std::min<std::size_t>(std::size_t(std::max(size, 0)), data.size());
    // Counted from size and not from the bytes at hand, so data shorter than size ends in silence:
    // 9000 bytes at 8192 a half make 2 halves. A size of zero or less makes none, and the word is
    // finished before its first frame.
    w.short_halves_ = (std::size_t(std::max(size, 0)) + kClipBytesPerHalf - 1) / kClipBytesPerHalf;
    std::memcpy(w.buffer_.data() + kStagingAt, data.data(), std::min(bytes, kHalfBytes));
    w.copy_staging(0);
    w.copy_staging(1);
    std::fill(w.buffer_.begin() + kStagingAt, w.buffer_.end(), 0);
    if (bytes > kHalfBytes) std::memcpy(w.buffer_.data() + kStagingAt, data.data() + kHalfBytes, bytes - kHalfBytes);
    w.staged_ = std::max(size, 0);
    w.data_pos_ = bytes;
    w.exhausted_ = true;
    w.finished_ = w.short_halves_ == 0;
    w.data_ = std::move(data);
    return w;
  }
  std::memcpy(w.buffer_.data() + kStagingAt, data.data(), kHalfBytes);
  w.copy_staging(0);
  w.copy_staging(1);
  if (data.size() < 2 * kHalfBytes) return std::nullopt;
  std::memcpy(w.buffer_.data() + kStagingAt, data.data() + kHalfBytes, kHalfBytes);
  w.staged_ = 0x8000;
  w.data_pos_ = 0x8000;
  w.data_ = std::move(data);
  return w;
}

// Writes each 512-byte block twice, side by side in a 1024-byte unit, which is how one mono block
// becomes a left and a right one. A staged half of 16 blocks, 8192 bytes, thus grows to 16384 in
// the buffer.
void VoiceWord::copy_staging(std::size_t half) {
  const std::uint8_t* from = buffer_.data() + kStagingAt + half * kBlocks * kBlockBytes;
  std::uint8_t* to = buffer_.data() + half * kHalfBytes;
  for (std::size_t k = 0; k < kBlocks; ++k) {
    std::memcpy(to + k * kUnitBytes, from + k * kBlockBytes, kBlockBytes);
    std::memcpy(to + k * kUnitBytes + kBlockBytes, from + k * kBlockBytes, kBlockBytes);
  }
}

void VoiceWord::refill(std::size_t half) {
  std::uint8_t* to = buffer_.data() + kStagingAt + half * kClipBytesPerHalf;
  const std::int64_t remaining = std::int64_t(size_) - staged_;
  const std::size_t available = data_pos_ < data_.size() ? data_.size() - data_pos_ : 0;
  // Rounds the rest of the clip up to whole 2048-byte pieces, so 5000 bytes left ask for 6144. A
  // rest below zero counts as zero, and available then cuts the request to the data at hand.
  const std::size_t wanted =
      remaining > std::int64_t(kClipBytesPerHalf) ? kClipBytesPerHalf : std::size_t((std::max<std::int64_t>(remaining, 0) + 2047) / 2048 * 2048);
  const std::size_t n = std::min(available, wanted);
  std::memcpy(to, data_.data() + data_pos_, n);
  data_pos_ += n;
  if (remaining > std::int64_t(kClipBytesPerHalf) && n == wanted) {
    staged_ += std::int32_t(n);
    return;
  }
  // The clip's last bytes, zero-padded to the half. The bytes were read once, so a
  // clip the disc cut short ends here too rather than replaying stale halves forever.
  std::fill(to + n, to + kClipBytesPerHalf, 0);
  exhausted_ = true;
}

std::optional<StereoFrame> VoiceWord::next() {
  if (finished_) return std::nullopt;
  if (index_ == kSamplesPerHalf) {
    const std::size_t old = half_;
    half_ = old ^ 1;
    index_ = 0;
    if (short_halves_ > 0) {
      if (--short_halves_ == 0) {
        finished_ = true;
        return std::nullopt;
      }
      copy_staging(old);
      // Cleared after the copy, so a later change of this half brings in silence and not the same
      // bytes again.
      std::fill_n(buffer_.begin() + std::ptrdiff_t(kStagingAt + old * kClipBytesPerHalf), kClipBytesPerHalf, 0);
    } else {
      copy_staging(old);
      if (exhausted_) {
        if (end_count_ >= 2) {
          finished_ = true;
          return std::nullopt;
        }
        ++end_count_;
      } else {
        refill(old);
      }
    }
  }
  // The high bits of index_ pick the unit and the low 8 the sample in its block: index 300 in half
  // 0 is unit 1, sample 44, so left is at byte 1112 and right 512 bytes on.
  const std::size_t p = half_ * kHalfBytes + (index_ >> 8) * kUnitBytes + (index_ & 0xFF) * 2;
  ++index_;
  const std::int16_t left = std::int16_t(le::u16(buffer_.data() + p));
  const std::int16_t right = std::int16_t(le::u16(buffer_.data() + p + kBlockBytes));
  return StereoFrame{left, right};
}

std::uint8_t kind_key(std::int32_t row) {
  static constexpr std::uint8_t kKeys[16] = {60, 62, 58, 58, 61, 61, 64, 61, 58, 61, 61, 61, 61, 61, 61, 63};
  return row >= 0 && row < 16 ? kKeys[row] : 61;
}

std::uint8_t keyed_key(std::int32_t index) {
  static constexpr std::uint8_t kKeys[3] = {60, 65, 58};
  return index >= 0 && index < 3 ? kKeys[index] : 61;
}

std::optional<SeChoice> se_for_kind(std::uint8_t volume_index, std::uint32_t code, std::uint8_t key) {
  struct Kind {
    std::uint32_t code, row;
  };
  static constexpr Kind kKinds[] = {
      {0x002040, 24}, {0x0020F0, 24}, {0x003060, 24}, {0x004080, 24}, {0x005030, 24}, {0x006040, 24},
      {0x304050, 24}, {0x405060, 24}, {0x00C000, 21}, {0x404040, 23}, {0x505050, 23}, {0x606060, 22},
      {0xD0D0D0, 22}, {0x60B0D0, 26}, {0x70C0E0, 25}, {0x8080F0, 50}, {0x90B0C0, 27}, {0xB06010, 49},
      {0xC0C0C0, 28}, {0xE0E0E0, 28}, {0xC0D000, 55},
  };
  // Only the high four bits of each byte count, so 0x354A5F is looked up as 0x304050 and gives 24.
  const std::uint32_t masked = code & 0xF0F0F0;
  for (const Kind& k : kKinds)
    if (k.code == masked) return SeChoice{k.row, true, key};
  if (volume_index == 0) return SeChoice{202, true, 67};
  return std::nullopt;
}

std::optional<SeChoice> se_for_kind_keyed(std::uint8_t volume_index, std::uint32_t skip, std::int32_t key_index,
                                          std::uint32_t code) {
  if (skip != 0) return std::nullopt;
  return se_for_kind(volume_index, code, keyed_key(key_index));
}

namespace {

SeChoice choice_of(std::uint64_t entry) {
  const auto first = std::uint8_t(entry >> 32);
  // Bits 40 to 47 and bit 31 are dropped: 0x3C00000005 gives 5, true and 60.
  return SeChoice{std::uint32_t(entry & 0x7FFFFFFF), first != 0, first};
}

// The base of list element `row`, when it exists and is present.
std::optional<std::uint16_t> base_at(const std::vector<std::optional<std::uint16_t>>& bases, std::int32_t row) {
  if (row < 0 || std::size_t(row) >= bases.size()) return std::nullopt;
  return bases[std::size_t(row)];
}

const SetblTable& table_of(std::uint8_t volume_index) { return store::setbl(Volume::from_index(volume_index & 3)); }

}  // namespace

std::optional<SeChoice> setbl_second_entry(const SetblTable& t, std::uint32_t i, std::int32_t row) {
  const auto base = base_at(t.second_bases, row);
  if (!base) return std::nullopt;
  const auto e = t.entry(*base, i);
  if (!e) return std::nullopt;
  return choice_of(*e);
}

std::optional<SeChoice> setbl_first_entry(const SetblTable& t, std::uint8_t volume_index, std::uint32_t i,
                                          std::int32_t row, std::uint32_t code) {
  // Only the low 16 bits of row count, as a signed number: 0xFFFF is -1, for which base_at gives
  // nothing.
  const std::int32_t r = std::int16_t(row);
  const auto base = base_at(t.first_bases, r);
  if (!base) return std::nullopt;
  const auto e = t.entry(*base, i);
  if (!e) return std::nullopt;
  // The entry at offset 0 need only be present; its contents give way to the choice for the code.
  if (i != 0) return choice_of(*e);
  return se_for_kind(volume_index, code, kind_key(r));
}

std::optional<SeChoice> setbl_fixed_entry(const SetblTable& t, std::uint8_t volume_index, std::uint32_t i,
                                          std::uint32_t code) {
  const auto e = t.entry(t.fixed_base, i);
  if (!e) return std::nullopt;
  if (i < 2) return se_for_kind(volume_index, code, 60);
  return choice_of(*e);
}

std::optional<SeChoice> setbl_fixed_entry(std::uint8_t volume_index, std::uint32_t i, std::uint32_t code) {
  return setbl_fixed_entry(table_of(volume_index), volume_index, i, code);
}
std::optional<SeChoice> setbl_first_entry(std::uint8_t volume_index, std::uint32_t i, std::int32_t row,
                                          std::uint32_t code) {
  return setbl_first_entry(table_of(volume_index), volume_index, i, row, code);
}
std::optional<SeChoice> setbl_second_entry(std::uint8_t volume_index, std::uint32_t i, std::int32_t row) {
  return setbl_second_entry(table_of(volume_index), i, row);
}

}  // namespace tovel::audio
