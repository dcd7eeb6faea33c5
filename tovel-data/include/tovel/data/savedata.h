#pragma once
// The console game's save image, in the console's own layout, read and written at the
// byte offsets the game uses. Every access is checked against the image: an offset past
// it is a broken invariant of the caller and stops the process naming the offset.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/volume.h"

namespace tovel {

// What a fresh save block is made from: the volume, and the time idol board's ten texts
// in Shift-JIS (a rank's name, then its time, for each of the five ranks).
struct NewSaveTexts {
  Volume volume;
  std::vector<std::vector<std::uint8_t>> rank_texts;
};

class SaveData {
 public:
  // A game slot; the first kBlockSize bytes are the console game's own save block.
  static constexpr std::size_t kSize = 36228;
  static constexpr std::size_t kBlockSize = 34096;
  static constexpr std::size_t kMailCount = 512;

  static constexpr std::size_t kCharacterName = 0;
  static constexpr std::size_t kUserName = 24;
  static constexpr std::size_t kNameLength = 24;
  static constexpr std::size_t kMailStates = 8804;
  static constexpr std::size_t kMailOrder = 9316;
  static constexpr std::size_t kWords64 = 21752;
  static constexpr std::size_t kWallBits = 8760;
  static constexpr std::size_t kBoardPlace = 26484;
  static constexpr std::size_t kBoard = 26485;
  static constexpr std::size_t kBoardRecord = 40;
  static constexpr std::size_t kBoardTextLength = 20;
  static constexpr std::size_t kPlayTime = 33792;
  static constexpr std::size_t kConfirmMask = 33806;
  static constexpr std::size_t kCancelMask = 33808;
  static constexpr std::uint16_t kDefaultConfirm = 0x0040;  // Cross
  static constexpr std::uint16_t kDefaultCancel = 0x0020;   // Circle

  // kSize zero bytes, no defaults filled.
  static SaveData zeroed();
  // A fresh block: zeroed, its defaults filled and the board given the rank texts; the
  // character name stays empty.
  static SaveData new_save(const NewSaveTexts& texts);
  // A slot's bytes: at least kBlockSize; kSize are taken when there are that many, else
  // kBlockSize, and the rest stays zero.
  static DataResult<SaveData> from_bytes(ByteView bytes);

  // Fills the parts that are still all zero with their defaults: the confirm and cancel
  // masks, an empty mail order list and, when rank texts are given, the time idol board.
  void fill_defaults(std::span<const std::vector<std::uint8_t>> rank_texts = {});

  ByteView bytes() const { return data_; }
  ByteView bytes_at(std::size_t offset, std::size_t count) const;
  void set_bytes(std::size_t offset, ByteView bytes);

  std::uint8_t u8_at(std::size_t offset) const;
  std::int8_t i8_at(std::size_t offset) const { return static_cast<std::int8_t>(u8_at(offset)); }
  std::uint16_t u16_at(std::size_t offset) const;
  std::int16_t i16_at(std::size_t offset) const { return static_cast<std::int16_t>(u16_at(offset)); }
  std::uint32_t u32_at(std::size_t offset) const;
  std::int32_t i32_at(std::size_t offset) const { return static_cast<std::int32_t>(u32_at(offset)); }
  std::uint64_t u64_at(std::size_t offset) const;

  void set_u8(std::size_t offset, std::uint8_t value);
  void set_u16(std::size_t offset, std::uint16_t value);
  void set_u32(std::size_t offset, std::uint32_t value);
  void set_u64(std::size_t offset, std::uint64_t value);

  // The Shift-JIS names up to their first NUL (at most 24 bytes).
  ByteView character_name() const { return name_at(kCharacterName); }
  ByteView user_name() const { return name_at(kUserName); }
  // Frames of 1/60 second.
  std::uint32_t play_time() const { return u32_at(kPlayTime); }

  // Event word i (callers keep i below 512).
  std::uint64_t word64(std::size_t i) const { return u64_at(kWords64 + 8 * i); }
  void set_word64(std::size_t i, std::uint64_t value) { set_u64(kWords64 + 8 * i, value); }
  // Word k of the desktop's wallpaper unlock bits.
  std::uint32_t wall_bits(std::size_t k) const { return u32_at(kWallBits + 4 * k); }

  // Bit `bit` of flag group `group` (0-9, 11, 14, -2, -3, -4); every other group reads as
  // clear and ignores writes.
  bool flag(int group, std::uint32_t bit) const;
  void set_flag(int group, std::uint32_t bit);

  // Delivers mail `id` with its state byte (1 new, 4 already read): nothing for an id
  // outside 0-511 or already in the order list; otherwise the state byte is set and the
  // id takes the list's first free (negative) entry, when there is one.
  void put_mail(int id, std::uint8_t state = 1);

 private:
  SaveData() : data_(kSize, 0) {}
  // The offset of `width` bytes at `offset`, or the process stops.
  std::size_t checked(std::size_t offset, std::size_t width) const;
  ByteView name_at(std::size_t offset) const;

  std::vector<std::uint8_t> data_;
};

}  // namespace tovel
