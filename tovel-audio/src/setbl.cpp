/*
 * Reads a table of packed 64-bit entries, two lists of optional bases and one fixed base, then
 * finds an entry at a base plus an offset.
 */
#include "tovel/audio/setbl.h"

namespace tovel {
namespace {

std::vector<std::optional<std::uint16_t>> bases(store::TableReader& r) {
  auto out = r.vec([](store::TableReader& t) { return t.option([](store::TableReader& u) { return u.u16(); }); });
  out.shrink_to_fit();
  return out;
}

}  // namespace

SetblTable SetblTable::read(store::TableReader& r) {
  SetblTable t;
  t.lead_value = r.u32();
  t.entries = r.vec([](store::TableReader& e) {
    const std::uint64_t value = e.u32();
    const std::uint64_t first = e.u8();
    const std::uint64_t second = e.u8();
    // The u32 keeps bits 0 to 31, first takes 32 to 39 and second 40 to 47: value 5, first 60 and
    // second 0 give 0x3C00000005.
    return value | first << 32 | second << 40;
  });
  t.entries.shrink_to_fit();
  t.first_bases = bases(r);
  t.second_bases = bases(r);
  t.fixed_base = r.u16();
  return t;
}

std::optional<std::uint64_t> SetblTable::entry(std::uint64_t base, std::uint64_t i) const {
  const std::uint64_t at = base + i;
  if (at >= entries.size() || (entries[at] & kSetblEmpty)) return std::nullopt;
  return entries[at];
}

}  // namespace tovel
