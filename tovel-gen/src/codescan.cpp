/*
 * Recovers addresses and constants from a volume's MIPS code, so that tables and functions can be
 * found through the instructions that refer to them. The word reader underlies the call scan, the
 * prologue and the jump-table reader, and the table search in turn walks the words the prologue
 * returns. No state is kept between calls: each works from the program handle or words it is
 * given. Failures come back as error strings inside std::expected, and a caller's inner error is
 * passed on unchanged.
 */
#include "tovel/gen/codescan.h"

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/volume.h"
#include "tovel/gen/locate.h"

namespace tovel::mips {

// Only adjacent pairs on one register count. The low half is signed: lui 0x005f with addiu 0xbf10
// gives 0x005f0000 - 0x40f0 = 0x005ebf10. The lui must lie before end, but its addiu may be the
// word at end itself.
std::vector<std::uint32_t> lui_addiu_addresses(std::span<const std::uint32_t> words, std::size_t first,
                                               std::size_t end) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = first; i < end && i + 1 < words.size(); ++i) {
    const std::uint32_t lui = words[i], addiu = words[i + 1];
    if (opcode(lui) == kOpLui && opcode(addiu) == kOpAddiu && rs(addiu) == rt(lui) && rt(addiu) == rt(lui))
      out.push_back((imm(lui) << 16) + static_cast<std::uint32_t>(simm(addiu)));
  }
  return out;
}

}  // namespace tovel::mips

namespace tovel::codescan {

std::string not_found(std::uint8_t volume, std::uint32_t address) {
  return fmt::format("{}: find (Saltwhirl 0x{:08x}) not found: give it a finder", Volume::from_index(volume).upper(),
                     address);
}

// Two layers are unwrapped: a failed translation keeps its own error, while a translation that ran
// but found no match becomes the not_found text.
std::expected<std::uint32_t, std::string> carry(const ProgramHandle& h, std::uint32_t address) {
  auto carried = locate::translate(h.volume, h.module, address);
  if (!carried) return std::unexpected(carried.error());
  if (!*carried) return std::unexpected(not_found(h.volume, address));
  return **carried;
}

std::expected<const Symbol*, std::string> function_at(const ProgramHandle& h, std::uint32_t address) {
  auto hit = h->symbol_at(address);
  if (!hit || hit->offset != 0) return std::unexpected(fmt::format("no function starts at 0x{:08x}", address));
  return hit->symbol;
}

std::expected<std::vector<std::uint32_t>, std::string> words(const ProgramHandle& h, std::uint32_t address,
                                                             std::uint32_t count) {
  auto bytes = h->read(address, count * 4);
  if (!bytes) return std::unexpected(bytes.error());
  std::vector<std::uint32_t> out(count);
  for (std::uint32_t i = 0; i < count; ++i) out[i] = le::u32(&(*bytes)[4 * i]);
  return out;
}

// Targets stay in call order and repeat when called twice. A target inside a symbol counts as
// unnamed, just as one with no symbol or an empty name does.
std::expected<std::vector<std::uint32_t>, std::string> unnamed_calls(const ProgramHandle& h, const Symbol& function) {
  auto code = words(h, function.value, function.size / 4);
  if (!code) return std::unexpected(code.error());
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < code->size(); ++i) {
    std::uint32_t w = (*code)[i];
    if (!mips::is_jal(w)) continue;
    std::uint32_t target = mips::jal_target(function.value + 4 * i, w);
    auto hit = h->symbol_at(target);
    if (!hit || hit->offset != 0 || hit->symbol->name.empty()) out.push_back(target);
  }
  return out;
}

// One word more than kPrologueWords is fetched so that a pair starting at the last scanned word
// still has its second half. Missing words become 0, a MIPS nop, which cannot form a pair.
std::expected<std::vector<std::uint32_t>, std::string> prologue(const ProgramHandle& h, std::uint32_t function) {
  constexpr std::uint32_t kWords = kPrologueWords + 1;
  if (auto all = words(h, function, kWords)) return all;
  // Near the end of a segment the later words do not exist: read what there is.
  auto first = words(h, function, 1);
  if (!first) return std::unexpected(first.error());
  std::vector<std::uint32_t> out = std::move(*first);
  while (out.size() < kWords) {
    auto w = h->read_u32(function + 4 * static_cast<std::uint32_t>(out.size()));
    if (!w) break;
    out.push_back(*w);
  }
  out.resize(kWords, 0);
  return out;
}

std::expected<std::uint32_t, std::string> first_table(const ProgramHandle& h, std::uint32_t function) {
  auto code = prologue(h, function);
  if (!code) return std::unexpected(code.error());
  for (std::uint32_t i = 0; i < kPrologueWords; ++i) {
    if ((*code)[i] == mips::kJrRa) break;
    if (auto a = mips::lui_addiu((*code)[i], (*code)[i + 1])) return *a;
  }
  return std::unexpected(fmt::format("0x{:08x} builds no table", function));
}

// Entry i of the result belongs to case i. A case starting with 0x24020007 yields 7 and one with
// 0x2402ffff yields -1; any other first instruction yields otherwise.
std::expected<std::vector<std::int32_t>, std::string> case_constants(const ProgramHandle& h, std::uint32_t table,
                                                                     std::uint32_t count, std::int32_t otherwise) {
  auto cases = words(h, table, count);
  if (!cases) return std::unexpected(cases.error());
  std::vector<std::int32_t> out;
  for (std::uint32_t at : *cases) {
    auto first = h->read_u32(at);
    if (!first) return std::unexpected(first.error());
    const bool li_v0 = (*first & 0xFFFF0000u) == 0x24020000u;  // addiu $v0, $zero, n
    out.push_back(li_v0 ? mips::simm(*first) : otherwise);
  }
  return out;
}

}  // namespace tovel::codescan
