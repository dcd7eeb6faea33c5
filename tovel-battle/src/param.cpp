/*
 * Converts a battle record between its fixed byte layout and Param, and moves such records in and
 * out of the save image. load and store both find the record through save_offset, then go through
 * from_bytes and to_bytes, whose offsets must stay in step. The clamped block sum, the remainder
 * and the state check on shared params stand apart from that path.
 */
#include "tovel/battle/param.h"

#include <fmt/core.h>

#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

constexpr char kSharedRead[] = "a shared param read without Scene::lend";
constexpr char kSharedWritten[] = "a shared param written without Scene::lend";

// Read unsigned, then cast, so the bits are kept: 0xFFFF gives -1.
std::int16_t i16_at(const std::uint8_t* p) { return static_cast<std::int16_t>(le::u16(p)); }
std::int32_t i32_at(const std::uint8_t* p) { return static_cast<std::int32_t>(le::u32(p)); }
void put16(std::uint8_t* p, std::int16_t v) { le::store16(p, static_cast<std::uint16_t>(v)); }
void put32(std::uint8_t* p, std::int32_t v) { le::store32(p, static_cast<std::uint32_t>(v)); }

// Sixteen values take 32 bytes, which is why the five blocks start at 40, 72, 104, 136 and 168 and
// end at 200.
void read_block(const std::uint8_t* p, std::array<std::int16_t, 16>& out) {
  for (std::size_t i = 0; i < 16; ++i) out[i] = i16_at(p + 2 * i);
}
void write_block(std::uint8_t* p, const std::array<std::int16_t, 16>& in) {
  for (std::size_t i = 0; i < 16; ++i) put16(p + 2 * i, in[i]);
}

// A lower bound only: a longer span passes, and its bytes past the record are neither read nor
// written.
void check_size(std::size_t size) {
  if (size < Param::kBytes) tovel::fatal(fmt::format("a battle record of {} bytes, 220 needed", size));
}

}  // namespace

std::int32_t signed_remainder(std::int32_t x, std::int32_t m) {
  if (m == 0) tovel::fatal("a remainder by zero");
  // The lowest int32 divided by -1 overflows, which is undefined in C++; the remainder by -1 is 0
  // for every x anyway.
  if (m == -1) return 0;
  // The sign follows x: -7 by 3 gives -1, not 2.
  return x % m;
}

void ParamBlock::add_clamped(const ParamBlock& other, std::int32_t high, std::int32_t low) {
  // Summed in 32 bits, so 30000 + 10000 reaches the clamp as 40000 instead of wrapping. The
  // signature has high before low, while clamp16 is given low first.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = clamp16(std::int32_t{v[i]} + other.v[i], low, high);
}

Param Param::from_bytes(std::span<const std::uint8_t> bytes) {
  check_size(bytes.size());
  const std::uint8_t* p = bytes.data();
  Param r;
  r.head.id = le::u32(p + 0);
  r.head.word4 = i32_at(p + 4);
  r.head.flags = le::u32(p + 8);
  r.head.char_id = i16_at(p + 12);
  r.head.level = i16_at(p + 14);
  r.head.exp = le::u16(p + 16);
  r.head.kind_source = i32_at(p + 20);
  r.head.word24 = i32_at(p + 24);
  r.head.body_radius = le::u32(p + 28);
  r.head.word32 = i32_at(p + 32);
  r.max_hp = i16_at(p + 36);
  r.max_sp = i16_at(p + 38);
  read_block(p + 40, r.base.v);
  read_block(p + 72, r.current.v);
  read_block(p + 104, r.equip.v);
  read_block(p + 136, r.mods.v);
  read_block(p + 168, r.mod_timers);
  r.equip_head = i16_at(p + 200);
  r.equip_body = i16_at(p + 202);
  r.equip_arm = i16_at(p + 204);
  r.equip_leg = i16_at(p + 206);
  r.weapon = i16_at(p + 208);
  r.word210 = i16_at(p + 210);
  r.word212 = i32_at(p + 212);
  r.weapon_class = le::u16(p + 216);
  r.word218 = i16_at(p + 218);
  return r;
}

// Bytes 18 and 19 are not written, so they keep whatever the caller's buffer held.
void Param::to_bytes(std::span<std::uint8_t> bytes) const {
  check_size(bytes.size());
  std::uint8_t* p = bytes.data();
  le::store32(p + 0, head.id);
  put32(p + 4, head.word4);
  le::store32(p + 8, head.flags);
  put16(p + 12, head.char_id);
  put16(p + 14, head.level);
  le::store16(p + 16, head.exp);
  put32(p + 20, head.kind_source);
  put32(p + 24, head.word24);
  le::store32(p + 28, head.body_radius);
  put32(p + 32, head.word32);
  put16(p + 36, max_hp);
  put16(p + 38, max_sp);
  write_block(p + 40, base.v);
  write_block(p + 72, current.v);
  write_block(p + 104, equip.v);
  write_block(p + 136, mods.v);
  write_block(p + 168, mod_timers);
  put16(p + 200, equip_head);
  put16(p + 202, equip_body);
  put16(p + 204, equip_arm);
  put16(p + 206, equip_leg);
  put16(p + 208, weapon);
  put16(p + 210, word210);
  put32(p + 212, word212);
  le::store16(p + 216, weapon_class);
  put16(p + 218, word218);
}

std::array<std::uint8_t, Param::kBytes> Param::to_bytes() const {
  // Zeroed first, so the two bytes the layout skips come out as 0.
  std::array<std::uint8_t, kBytes> out{};
  to_bytes(out);
  return out;
}

std::size_t Param::save_offset(std::size_t pc) {
  if (pc > kLastPc) tovel::fatal(fmt::format("party character {} has no battle record in the save image", pc));
  // Both runs are indexed by the full pc, not by pc - 18, so kSecondRun is the base a character 0
  // would have: pc 18 lies 18 records past it.
  return (pc < 18 ? kFirstRun : kSecondRun) + pc * kBytes;
}

Param Param::load(const SaveData& save, std::size_t pc) { return from_bytes(save.bytes_at(save_offset(pc), kBytes)); }

void Param::store(SaveData& save, std::size_t pc) const {
  const std::size_t at = save_offset(pc);
  // Bytes 18 and 19 of the record stay as the image holds them.
  const ByteView old = save.bytes_at(at, kBytes);
  std::array<std::uint8_t, kBytes> bytes{};
  std::copy(old.begin(), old.end(), bytes.begin());
  to_bytes(bytes);
  save.set_bytes(at, bytes);
}

const FoeStats& SharedParam::read() const {
  if (state != SharedState::Here) tovel::fatal(kSharedRead);
  return data;
}

// The state is tested only at the call, so a kept reference is not checked again if the state
// changes later.
FoeStats& SharedParam::write() {
  if (state != SharedState::Here) tovel::fatal(kSharedWritten);
  return data;
}

}  // namespace tovel::battle
