/*
 * Keeps a save as one byte image whose fields are read and written by byte offset. The typed
 * getters and setters, the flags and the mail list all find their place through the same bounds
 * check, so an offset past the image ends in a fatal error and not in a stray access. An image
 * starts blank, as a new save with defaults, or as a copy of stored bytes. Loading doesn't fill in
 * defaults; that is a separate step, which writes only to fields that are still zero.
 */
#include "tovel/data/savedata.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"

namespace tovel {

namespace {

// Where each flag group's 16 bytes lie.
std::optional<std::size_t> flag_group_base(int group) {
  // Group 2, for example, starts at 35972 + 32 = 36004.
  if (group >= 0 && group <= 9) return 35972 + 16 * static_cast<std::size_t>(group);
  switch (group) {
    case 11: return 36132;
    case 14: return 36164;
    case -2: return 36180;
    case -3: return 36196;
    case -4: return 36212;
    default: return std::nullopt;
  }
}

// At most `limit` bytes of a Shift-JIS text, never ending inside a double-byte character.
std::size_t fitting_length(ByteView text, std::size_t limit) {
  // With a limit of 19, ten double-byte characters give 18: a tenth would end at byte 20. A lead
  // byte whose second byte is missing at the end of the text is left out too.
  std::size_t n = 0;
  while (n < text.size()) {
    const std::uint8_t b = text[n];
    const std::size_t width = (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) ? 1 : 2;
    if (n + width > limit || n + width > text.size()) break;
    n += width;
  }
  return n;
}

}  // namespace

SaveData SaveData::zeroed() { return SaveData(); }

SaveData SaveData::new_save(const NewSaveTexts& texts) {
  SaveData save;
  save.fill_defaults(texts.rank_texts);
  return save;
}

DataResult<SaveData> SaveData::from_bytes(ByteView bytes) {
  if (bytes.size() < kBlockSize) {
    return std::unexpected(
        DataError::format(fmt::format("save data is {} bytes, want {}", bytes.size(), kBlockSize)));
  }
  SaveData save;
  // An input between the two sizes contributes only its first kBlockSize bytes; the rest of the
  // image stays as constructed.
  const std::size_t n = bytes.size() >= kSize ? kSize : kBlockSize;
  std::copy_n(bytes.begin(), n, save.data_.begin());
  return save;
}

void SaveData::fill_defaults(std::span<const std::vector<std::uint8_t>> rank_texts) {
  if (u16_at(kConfirmMask) == 0) set_u16(kConfirmMask, kDefaultConfirm);
  if (u16_at(kCancelMask) == 0) set_u16(kCancelMask, kDefaultCancel);
  // A negative entry ends the order list; all zeros would read as mail 0 delivered 512
  // times and leave no entry free for a new mail.
  if (all_zero(bytes_at(kMailOrder, 2 * kMailCount))) {
    // Every entry becomes 0xFFFF, which put_mail reads as -1, a free one. This writes past the
    // setters, but bytes_at has just checked the same range.
    std::fill_n(data_.begin() + kMailOrder, 2 * kMailCount, 0xFF);
  }
  if (!rank_texts.empty() && all_zero(bytes_at(kBoardPlace, 1 + 5 * kBoardRecord))) {
    // The player holds no place on a board nobody has run yet.
    set_u8(kBoardPlace, 0xFF);
    const std::size_t n = std::min<std::size_t>(rank_texts.size(), 10);
    for (std::size_t i = 0; i < n; ++i) {
      // Each text keeps a NUL within its 20 bytes.
      ByteView text = rank_texts[i];
      set_bytes(kBoard + kBoardTextLength * i,
                text.first(fitting_length(text, kBoardTextLength - 1)));
    }
  }
}

std::size_t SaveData::checked(std::size_t offset, std::size_t width) const {
  // Two comparisons, because offset + width could wrap around and pass. An empty range right at
  // the end is accepted.
  if (offset > data_.size() || width > data_.size() - offset) {
    fatal(fmt::format("save image: {} bytes at offset {} run past its {} bytes", width, offset,
                      data_.size()));
  }
  return offset;
}

ByteView SaveData::bytes_at(std::size_t offset, std::size_t count) const {
  return ByteView(data_).subspan(checked(offset, count), count);
}

void SaveData::set_bytes(std::size_t offset, ByteView bytes) {
  std::copy(bytes.begin(), bytes.end(), data_.begin() + checked(offset, bytes.size()));
}

std::uint8_t SaveData::u8_at(std::size_t offset) const { return data_[checked(offset, 1)]; }
std::uint16_t SaveData::u16_at(std::size_t offset) const {
  return le::u16(data_.data() + checked(offset, 2));
}
std::uint32_t SaveData::u32_at(std::size_t offset) const {
  return le::u32(data_.data() + checked(offset, 4));
}
std::uint64_t SaveData::u64_at(std::size_t offset) const {
  return le::u64(data_.data() + checked(offset, 8));
}

void SaveData::set_u8(std::size_t offset, std::uint8_t value) { data_[checked(offset, 1)] = value; }
void SaveData::set_u16(std::size_t offset, std::uint16_t value) {
  le::store16(data_.data() + checked(offset, 2), value);
}
void SaveData::set_u32(std::size_t offset, std::uint32_t value) {
  le::store32(data_.data() + checked(offset, 4), value);
}
void SaveData::set_u64(std::size_t offset, std::uint64_t value) {
  le::store64(data_.data() + checked(offset, 8), value);
}

// The view points into this image, so it must not outlive it, and later writes show through. A
// field without a NUL yields all kNameLength bytes.
ByteView SaveData::name_at(std::size_t offset) const {
  ByteView field = bytes_at(offset, kNameLength);
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return field.first(static_cast<std::size_t>(end - field.begin()));
}

// Bit 37 of group 2 is bit 5 of the word at 36004 + 4 = 36008. An unknown group reads as unset.
bool SaveData::flag(int group, std::uint32_t bit) const {
  auto base = flag_group_base(group);
  if (!base) return false;
  return (u32_at(*base + 4 * std::size_t{bit / 32}) >> (bit % 32)) & 1u;
}

void SaveData::set_flag(int group, std::uint32_t bit) {
  auto base = flag_group_base(group);
  if (!base) return;
  const std::size_t at = *base + 4 * std::size_t{bit / 32};
  set_u32(at, u32_at(at) | (1u << (bit % 32)));
}

// The scan must finish before anything is written, since the id may stand after the first free
// entry. A mail already listed keeps its state. With no free entry the state is still stored, but
// the order list stays unchanged.
void SaveData::put_mail(int id, std::uint8_t state) {
  if (id < 0 || id >= static_cast<int>(kMailCount)) return;
  std::optional<std::size_t> free_entry;
  for (std::size_t i = 0; i < kMailCount; ++i) {
    const std::int16_t entry = i16_at(kMailOrder + 2 * i);
    if (entry == id) return;
    if (entry < 0 && !free_entry) free_entry = i;
  }
  set_u8(kMailStates + static_cast<std::size_t>(id), state);
  if (free_entry) set_u16(kMailOrder + 2 * *free_entry, static_cast<std::uint16_t>(id));
}

}  // namespace tovel
