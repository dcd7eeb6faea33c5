#pragma once
// Two small pieces of the audio engine. VoiceWord plays a spoken clip read from the disc
// (signed 16-bit mono samples at 48 kHz) through a double-buffered play area laid out as
// the console's sound-input buffer, handing out one stereo frame per output frame. The
// look-ups choose the sound-effect row of a hit or an effect from the volume's `setbl`
// group or from a kind code.
//
//   auto word = VoiceWord::create(std::move(bytes), size);   // none: too few bytes
//   while (auto frame = word->next()) mix(*frame);
//   if (auto se = setbl_first_entry(0, 0, row, code)) play(se->number, se->key);
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/audio/setbl.h"
#include "tovel/audio/spu.h"

namespace tovel::audio {

class VoiceWord {
 public:
  static constexpr std::size_t kBufferBytes = 0xC000, kHalfBytes = 0x4000, kStagingAt = 0x8000;
  static constexpr std::size_t kSamplesPerHalf = 4096, kClipBytesPerHalf = 0x2000;

  // None when `data` holds fewer than 0x4000 bytes, or when a clip larger than 0x8000
  // bytes has fewer than 0x8000 of them.
  static std::optional<VoiceWord> create(std::vector<std::uint8_t> data, std::int32_t size);

  // The next frame (the same sample on both sides), or none once the clip has ended.
  std::optional<StereoFrame> next();

  bool finished() const { return finished_; }

 private:
  VoiceWord() = default;
  void copy_staging(std::size_t half);
  void refill(std::size_t half);

  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> data_;
  std::size_t data_pos_ = 0;
  std::size_t half_ = 0;
  std::size_t index_ = 0;
  std::int32_t size_ = 0;
  std::int32_t staged_ = 0;
  std::int32_t end_count_ = 0;
  bool exhausted_ = false;
  bool finished_ = false;
  // A clip of 0x8000 bytes or less is laid whole into the play and staging halves at
  // creation and heard once: this many halves, counted down at each switch.
  std::size_t short_halves_ = 0;
};

// A sound-effect row and the key to play it at.
struct SeChoice {
  std::uint32_t number = 0;
  bool keyed = false;
  std::uint8_t key = 0;
  bool operator==(const SeChoice&) const = default;
};

// The key of a kind by its row of the first base list, and of a keyed index.
std::uint8_t kind_key(std::int32_t row);
std::uint8_t keyed_key(std::int32_t index);

std::optional<SeChoice> se_for_kind(std::uint8_t volume_index, std::uint32_t code, std::uint8_t key);
std::optional<SeChoice> se_for_kind_keyed(std::uint8_t volume_index, std::uint32_t skip, std::int32_t key_index,
                                          std::uint32_t code);

// The three table look-ups on a given table ...
std::optional<SeChoice> setbl_fixed_entry(const SetblTable& t, std::uint8_t volume_index, std::uint32_t i,
                                          std::uint32_t code);
std::optional<SeChoice> setbl_first_entry(const SetblTable& t, std::uint8_t volume_index, std::uint32_t i,
                                          std::int32_t row, std::uint32_t code);
std::optional<SeChoice> setbl_second_entry(const SetblTable& t, std::uint32_t i, std::int32_t row);

// ... and on the `setbl` group of the volume index (0 to 3), loaded on first use.
std::optional<SeChoice> setbl_fixed_entry(std::uint8_t volume_index, std::uint32_t i, std::uint32_t code);
std::optional<SeChoice> setbl_first_entry(std::uint8_t volume_index, std::uint32_t i, std::int32_t row,
                                          std::uint32_t code);
std::optional<SeChoice> setbl_second_entry(std::uint8_t volume_index, std::uint32_t i, std::int32_t row);

}  // namespace tovel::audio
