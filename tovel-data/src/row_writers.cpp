// The row writers: ported code that works on records in the console's own memory layout
// (the save block's parameter records, the battle's copies of them, the breath and dust
// blocks world combat hands on) gets a typed row put back at the console's offsets. Each
// field's last byte is checked against the destination before the field is written, so a
// caller's short buffer stops the process at that field with the fields before it written.
#include <bit>
#include <type_traits>

#include <fmt/format.h>

#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/newgame.h"

namespace tovel {

namespace {

// A destination range and the writer that writes into it.
class RowDest {
 public:
  RowDest(std::span<std::uint8_t> dest, const char* writer) : dest_(dest), writer_(writer) {}

  // The value's bytes, little-endian and bit for bit, at the offset.
  template <class T>
  void put(std::uint32_t offset, T value) {
    constexpr std::uint32_t n = sizeof(T);
    check(offset, n);
    std::uint64_t bits = 0;
    if constexpr (std::is_same_v<T, float>) bits = std::bit_cast<std::uint32_t>(value);
    else bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::uint32_t k = 0; k < n; ++k) dest_[offset + k] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
  // The rest of the range from a part's start, which must lie within it.
  RowDest part(std::uint32_t offset, std::uint32_t length) const {
    if (offset >= dest_.size()) fail(offset, length);
    return RowDest(dest_.subspan(offset), writer_, base_ + offset);
  }

 private:
  RowDest(std::span<std::uint8_t> dest, const char* writer, std::uint32_t base)
      : dest_(dest), writer_(writer), base_(base) {}
  void check(std::uint32_t offset, std::uint32_t n) const {
    if (std::uint64_t{offset} + n > dest_.size()) fail(offset, n);
  }
  [[noreturn]] void fail(std::uint32_t offset, std::uint32_t n) const {
    fatal(fmt::format("{}: bytes {}..{} run past a {}-byte destination", writer_, base_ + offset, base_ + offset + n - 1,
                      base_ + dest_.size()));
  }

  std::span<std::uint8_t> dest_;
  const char* writer_;
  std::uint32_t base_ = 0;  // where this part starts in the writer's destination
};

}  // namespace

void ItemEntry::write(std::span<std::uint8_t> dest) const {
  RowDest d(dest, "ItemEntry::write");
  d.put(0, e0);
  d.put(2, e1);
  d.put(3, e2);
}

void CharacterRow::write_fields(std::span<std::uint8_t> record) const {
  RowDest d(record, "CharacterRow::write_fields");
  d.put(8, field3);
  d.put(12, field4);
  d.put(14, field5);
  d.put(16, field6);
  d.put(20, field7);
  d.put(24, field8);
  d.put(28, field9);
  d.put(32, field10);
}

void CharacterRow::write_block40(std::span<std::uint8_t> dest) const {
  const std::int16_t v[16] = {field13.e0,  field13.e1,  field13.e2,  field13.e3, field13.e4,  field13.e5,
                              field13.e6,  field13.e7,  field13.e8,  field13.e9, field13.e10, field13.e11,
                              field13.e12, field13.e13, field13.e14, field13.e15};
  const RowDest d(dest, "CharacterRow::write_block40");
  // The console copies the block in three parts: eight values, six, then two.
  struct Part {
    std::uint32_t first, count;
  };
  for (Part p : {Part{0, 8}, Part{8, 6}, Part{14, 2}}) {
    RowDest part = d.part(2 * p.first, 2 * p.count);
    for (std::uint32_t k = 0; k < p.count; ++k) part.put(2 * k, v[p.first + k]);
  }
}

void CharacterRow::write_block200(std::span<std::uint8_t> dest) const {
  RowDest d(dest, "CharacterRow::write_block200");
  const std::int16_t v[6] = {field14, field15, field16, field17, field18, field19};
  for (std::uint32_t k = 0; k < 6; ++k) d.put(2 * k, v[k]);
}

void BreathParamRow::write(std::span<std::uint8_t> dest) const {
  RowDest d(dest, "BreathParamRow::write");
  const std::int16_t h[4] = {e0, e1, e2, e3};
  for (std::uint32_t k = 0; k < 4; ++k) d.put(2 * k, h[k]);
  const float f[12] = {e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15};
  for (std::uint32_t k = 0; k < 12; ++k) d.put(16 + 4 * k, f[k]);
}

void DustInfoRow::write(std::span<std::uint8_t> dest) const {
  RowDest d(dest, "DustInfoRow::write");
  const std::uint8_t b[4] = {e0, e1, e2, e3};
  for (std::uint32_t k = 0; k < 4; ++k) d.put(k, b[k]);
  d.put(4, e4);
  d.put(6, e5);
  const float f[6] = {e6, e7, e8, e9, e10, e11};
  for (std::uint32_t k = 0; k < 6; ++k) d.put(8 + 4 * k, f[k]);
}

}  // namespace tovel
