#include "tovel/event/official/locate.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace tovel::event::official {
namespace {

constexpr std::uint32_t kJal = 0x03, kBeq = 0x04, kAddiu = 0x09, kSltiu = 0x0B, kLui = 0x0F, kLh = 0x21, kLw = 0x23,
                        kSw = 0x2B;
constexpr std::uint32_t kAt = 1;

constexpr std::uint32_t op(std::uint32_t w) { return w >> 26; }
constexpr std::uint32_t rs(std::uint32_t w) { return (w >> 21) & 31; }
constexpr std::uint32_t rt(std::uint32_t w) { return (w >> 16) & 31; }
constexpr std::uint32_t imm(std::uint32_t w) { return w & 0xFFFF; }

// The scans' bounds: how far below the dispatch CheckOpen's prologue may stand, how far
// before a call its table's address is built, and how long the message case's code is
// taken to be when no later case bounds it.
constexpr std::uint32_t kPrologueWords = 16384;
constexpr std::uint32_t kCallWindow = 256;
constexpr std::uint32_t kLastCaseBytes = 4096;

constexpr std::uint32_t kCheckOpenBound = 41;
constexpr std::uint32_t kExecuteLowest = 160, kExecuteHighest = 200;

// The lui of the high half of the constant by which the callers divide before they call
// CheckOpen; the table's address is built after it.
constexpr std::uint32_t kDivideLuiMask = 0xFFE0FFFF, kDivideLui = 0x3C0051EB;
constexpr std::uint32_t kFrameMask = 0xFFFF8000, kFrameOpen = 0x27BD8000;  // addiu $sp, $sp, -n

// The dispatch: lw t,0(b); addiu u,t,2; sw u,0(b); lh h,0(t); beq h,$zero; then up to
// three nops and sltiu $at,h,n.
std::optional<std::uint32_t> dispatch_bound(std::span<const CodeWord> code, std::size_t k) {
  const std::uint32_t w0 = code[k].word;
  if (op(w0) != kLw || imm(w0) != 0) return std::nullopt;
  const std::uint32_t t = rt(w0), b = rs(w0);
  const std::uint32_t w1 = code[k + 1].word;
  if (op(w1) != kAddiu || rs(w1) != t || imm(w1) != 2) return std::nullopt;
  const std::uint32_t u = rt(w1);
  const std::uint32_t w2 = code[k + 2].word;
  if (op(w2) != kSw || rs(w2) != b || rt(w2) != u || imm(w2) != 0) return std::nullopt;
  const std::uint32_t w3 = code[k + 3].word;
  if (op(w3) != kLh || rs(w3) != t || imm(w3) != 0) return std::nullopt;
  const std::uint32_t h = rt(w3);
  const std::uint32_t w4 = code[k + 4].word;
  if (op(w4) != kBeq || rs(w4) != h || rt(w4) != 0) return std::nullopt;
  std::size_t at = k + 5;
  while (at < k + 8 && code[at].word == 0) ++at;
  const std::uint32_t w = code[at].word;
  if (op(w) != kSltiu || rs(w) != h || rt(w) != kAt) return std::nullopt;
  return imm(w);
}

// Values kept in first-seen order; the lists are a few entries long.
void add_distinct(std::vector<std::uint32_t>& values, std::uint32_t v) {
  if (std::ranges::find(values, v) == values.end()) values.push_back(v);
}

std::expected<std::uint32_t, std::string> prologue_below(const BootElf& elf, std::uint32_t from) {
  for (std::uint32_t i = 0; i < kPrologueWords && std::uint64_t{i} * 4 <= from; ++i) {
    const std::uint32_t at = from - 4 * i;
    const auto w = elf.read_u32(at);
    if (!w) break;
    if ((*w & kFrameMask) == kFrameOpen) return at;
    if (at < 4) break;
  }
  return std::unexpected(std::string("no CheckOpen prologue"));
}

std::vector<std::uint32_t> event_table_candidates(const BootElf& elf, std::span<const CodeWord> code,
                                                  std::uint32_t check_open) {
  const std::uint32_t call = (kJal << 26) | ((check_open >> 2) & 0x03FFFFFF);
  std::vector<std::uint32_t> found;
  for (const CodeWord& site : code) {
    if (site.word != call) continue;
    const std::uint32_t start = site.address >= kCallWindow ? site.address - kCallWindow : 0;
    std::optional<std::uint32_t> divide;
    for (std::uint32_t at = site.address; at >= start + 4;) {
      at -= 4;
      const auto w = elf.read_u32(at);
      if (w && (*w & kDivideLuiMask) == kDivideLui) {
        divide = at;
        break;
      }
    }
    if (!divide) continue;
    for (const AddressLoad& load : address_loads(elf, start, site.address)) {
      if (load.address > *divide) {
        add_distinct(found, load.value);
        break;
      }
    }
  }
  return found;
}

}  // namespace

std::vector<DispatchCandidate> dispatch_candidates(std::span<const CodeWord> code) {
  std::vector<DispatchCandidate> out;
  if (code.size() <= 10) return out;
  for (std::size_t k = 0; k + 11 <= code.size(); ++k)
    if (const auto n = dispatch_bound(code, k)) out.push_back({code[k].address, *n});
  return out;
}

std::vector<AddressLoad> address_loads(const BootElf& elf, std::uint32_t start, std::uint32_t end) {
  std::array<std::optional<std::uint32_t>, 32> known{};
  std::vector<AddressLoad> out;
  for (std::uint64_t at = start; at < end; at += 4) {
    // Words that only memory size gives are zeros, neither lui nor addiu: a segment of
    // a gigabyte of them is passed at once rather than word by word.
    if (const std::uint64_t zeros = elf.zero_run(static_cast<std::uint32_t>(at)); zeros >= 8) {
      at += (zeros & ~std::uint64_t{3}) - 4;
      continue;
    }
    const auto w = elf.read_u32(static_cast<std::uint32_t>(at));
    if (!w) break;
    if (op(*w) == kLui) {
      known[rt(*w)] = imm(*w) << 16;
    } else if (op(*w) == kAddiu && known[rs(*w)]) {
      const auto offset = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(imm(*w))));
      out.push_back({static_cast<std::uint32_t>(at), *known[rs(*w)] + offset});
    }
  }
  return out;
}

std::expected<EventTables, std::string> locate_event_tables(const BootElf& elf) {
  // 1. Every dispatch of the code, in one pass over the executable words.
  const std::vector<CodeWord> code = elf.code_words();
  const std::vector<DispatchCandidate> candidates = dispatch_candidates(code);

  // 2. One dispatch of 41 cases is CheckOpen's, one of 160 to 200 Execute's.
  auto only = [&](auto accepts, std::string_view name) -> std::expected<DispatchCandidate, std::string> {
    std::size_t n = 0;
    DispatchCandidate found;
    for (const DispatchCandidate& c : candidates)
      if (accepts(c.cases)) ++n, found = c;
    if (n != 1) return std::unexpected(fmt::format("{} candidates for {}", n, name));
    return found;
  };
  const auto check = only([](std::uint32_t n) { return n == kCheckOpenBound; }, "CheckOpen");
  if (!check) return std::unexpected(check.error());
  const auto execute = only([](std::uint32_t n) { return n >= kExecuteLowest && n <= kExecuteHighest; }, "Execute");
  if (!execute) return std::unexpected(execute.error());
  EventTables t;
  t.execute = execute->address;
  t.cases = execute->cases;

  // 4. CheckOpen begins where its stack frame is opened, at or below its dispatch.
  const auto check_open = prologue_below(elf, check->address);
  if (!check_open) return std::unexpected(check_open.error());
  t.check_open = *check_open;

  // 5. The jump table's address is the first one built after Execute's dispatch.
  const auto after = address_loads(elf, t.execute, t.execute + 64);
  if (after.empty()) return std::unexpected(std::string("no jump table after Execute's bound"));
  t.jump_table = after.front().value;
  const std::vector<std::uint32_t> jumps = elf.read_words(t.jump_table, 0, static_cast<std::uint16_t>(t.cases));

  // 6. The case count names the opcode set.
  if (t.cases == 168) t.variant = 0;
  else if (t.cases == 169) t.variant = 1;
  else if (t.cases == 170) t.variant = jumps[169] == t.execute ? 2 : 3;
  else return std::unexpected(fmt::format("Execute has {} cases, which no volume has", t.cases));

  // 7. Every call of CheckOpen is handed eventTbl, built after the divide's lui.
  const auto tables = event_table_candidates(elf, code, t.check_open);
  if (tables.size() != 1) return std::unexpected(fmt::format("{} candidates for eventTbl", tables.size()));
  t.event_table = tables.front();

  // 8. The message case's code runs up to the next case's and builds both message tables.
  const std::uint32_t start = jumps[6];
  std::optional<std::uint32_t> end;
  for (const std::uint32_t j : jumps)
    if (j > start && (!end || j < *end)) end = j;
  const std::uint64_t stop = end ? *end : std::min<std::uint64_t>(std::uint64_t{start} + kLastCaseBytes, 0xFFFFFFFF);
  std::vector<std::uint32_t> built;
  for (const AddressLoad& load : address_loads(elf, start, static_cast<std::uint32_t>(stop))) add_distinct(built, load.value);
  if (built.size() < 2) return std::unexpected(std::string("the message case builds fewer than two tables"));
  t.messages_first = built[0];
  t.messages_second = built[1];
  return t;
}

}  // namespace tovel::event::official
