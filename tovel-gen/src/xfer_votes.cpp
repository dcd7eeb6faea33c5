/*
 * Works out, from pairs of matching functions in a source and a target program, which target
 * address each source symbol corresponds to. For each pair, pair_votes lines up instructions with
 * align, but where both bodies hold switches it prefers the calls that jump_tables and first_call
 * find at equal case numbers. Every paired instruction that names a known source symbol adds one
 * vote for the address its partner names, kept apart for callees and globals. unanimous then
 * reduces a finished table to the symbols whose votes agree.
 */
#include "tovel/gen/xfer_votes.h"

#include <algorithm>
#include <unordered_set>

#include "tovel/gen/codescan.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/xfer.h"
#include "tovel/gen/xfer_compare.h"

namespace tovel::xfer {

namespace {

constexpr std::size_t kBoundWindow = 12;
// Only a cap for tables with no sltiu before the jr; reading normally ends sooner, at the first
// word that does not point into the function.
constexpr std::size_t kUnbounded = 1024;
constexpr std::size_t kCaseWords = 8;
constexpr std::uint32_t kOpSltiu = 11;

// The mask keeps the opcode and function fields, which for jr are 0 and 8. Register 31 is the
// return address, so a plain return is not taken for a switch.
bool is_jr_through_table(std::uint32_t w) { return (w & 0xFC00003Fu) == 8 && mips::rs(w) != 31; }
bool is_jr(std::uint32_t w) { return (w & 0xFC00003Fu) == 8; }

// The first jal of a case: at its entry or at most seven words on, before the case
// branches or jumps away.
std::optional<std::size_t> first_call(std::span<const std::uint32_t> words, std::size_t entry) {
  for (std::size_t x = entry; x < std::min(words.size(), entry + kCaseWords); ++x) {
    const std::uint32_t w = words[x];
    if (mips::is_jal(w)) return x;
    if (is_branch(w) || mips::opcode(w) == 2 || is_jr(w)) return std::nullopt;
  }
  return std::nullopt;
}

bool within(std::uint32_t address, const ProgramCode& code) { return address >= code.start && address < code.end; }

void vote(VoteTable& table, const Symbol& s, std::uint32_t target) {
  // Address and size are part of the key, so two symbols that share a name are counted apart. A
  // target seen for the first time starts from zero.
  ++table.get_or_insert_empty({s.name, s.value, s.size})[target];
}

}  // namespace

// Gives one list per jr whose table address was found, in code order, with each case as a word
// index into the function. A list is kept even when empty, since pair_votes matches tables by
// their position.
std::vector<JumpTable> jump_tables(const Program& program, std::uint32_t address, std::span<const std::uint32_t> words) {
  std::vector<JumpTable> out;
  const std::size_t n = words.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_jr_through_table(words[i])) continue;
    // Near the start the window shrinks instead of wrapping below zero: at i = 5 it covers words 0
    // to 4.
    const std::size_t from = i - std::min(i, kBoundWindow);
    auto window = words.subspan(from, i - from);
    // The table is what the last addiu of the window forms; none, and this jr has none.
    std::optional<std::uint32_t> table;
    for (const BuiltAddress& b : built_addresses(window, std::nullopt)) {
      if (mips::opcode(window[b.index]) == mips::kOpAddiu) table = b.address;
    }
    if (!table) continue;
    std::optional<std::size_t> bound;
    // Searches backwards, so the sltiu nearest the jr sets the number of entries.
    for (std::size_t k = window.size(); k-- > 0;) {
      if (mips::opcode(window[k]) == kOpSltiu) {
        bound = mips::imm(window[k]);
        break;
      }
    }
    JumpTable entries;
    for (std::size_t k = 0; k < bound.value_or(kUnbounded); ++k) {
      auto t = program.read_u32(*table + 4 * static_cast<std::uint32_t>(k));
      if (!t) break;
      // The subtraction is unsigned and wraps for a target below the function, hence the separate
      // *t >= address test. With the function at 0x1000, an entry of 0x1010 gives offset 16, word
      // 4. Under a known bound a stray entry keeps an empty place, so later cases keep their
      // numbers.
      const std::uint32_t offset = *t - address;
      if (*t >= address && *t % 4 == 0 && offset / 4 < n) {
        entries.push_back(offset / 4);
      } else if (bound) {
        entries.push_back(std::nullopt);
      } else {
        break;
      }
    }
    out.push_back(std::move(entries));
  }
  return out;
}

Votes pair_votes(const ProgramCode& source, const ProgramCode& target, std::span<const FunctionPair> pairs) {
  Votes votes;
  const Program& sp = *source.program;
  const Program& tp = *target.program;
  for (const FunctionPair& pair : pairs) {
    // 1. Both bodies, whole inside their programs' words.
    auto a = source.words_at(pair.address, pair.size / 4);
    auto b = target.words_at(pair.target, pair.target_words);
    if (!a || !b || a->empty() || b->empty()) continue;
    // 2. The addresses both bodies build.
    const BuiltAddresses built_a = built_addresses(*a, sp.gp());
    const BuiltAddresses built_b = built_addresses(*b, tp.gp());

    // 3. The first calls of the switches' cases, table by table.
    std::vector<std::pair<std::size_t, std::size_t>> case_calls;
    auto tables_a = jump_tables(sp, pair.address, *a);
    auto tables_b = jump_tables(tp, pair.target, *b);
    // With different table counts, position t need not mean the same switch on both sides, so the
    // pair falls back to the alignment alone.
    if (tables_a.size() == tables_b.size()) {
      for (std::size_t t = 0; t < tables_a.size(); ++t) {
        for (std::size_t e = 0; e < std::min(tables_a[t].size(), tables_b[t].size()); ++e) {
          if (!tables_a[t][e] || !tables_b[t][e]) continue;
          auto ca = first_call(*a, *tables_a[t][e]);
          auto cb = first_call(*b, *tables_b[t][e]);
          if (ca && cb) case_calls.emplace_back(*ca, *cb);
        }
      }
      // Several cases often share one body and give the same pair again. unique removes only
      // neighbours, so the sort must come first; each pair then votes once.
      std::sort(case_calls.begin(), case_calls.end());
      case_calls.erase(std::unique(case_calls.begin(), case_calls.end()), case_calls.end());
    }

    // 4. The alignment, with the case calls in place of whatever it paired them with.
    std::unordered_set<std::size_t> case_a, case_b;
    for (const auto& [i, j] : case_calls) case_a.insert(i), case_b.insert(j);
    std::vector<std::pair<std::size_t, std::size_t>> instructions;
    for (const auto& [i, j] : align(*a, *b)) {
      if (!case_a.contains(i) && !case_b.contains(j)) instructions.emplace_back(i, j);
    }
    instructions.insert(instructions.end(), case_calls.begin(), case_calls.end());

    // 5. What each paired instruction names.
    for (const auto& [i, j] : instructions) {
      const std::uint32_t wa = (*a)[i], wb = (*b)[j];
      if (mips::is_jal(wa) && mips::is_jal(wb)) {
        const std::uint32_t c = mips::jal_target(pair.address + 4 * static_cast<std::uint32_t>(i), wa);
        const std::uint32_t t = mips::jal_target(pair.target + 4 * static_cast<std::uint32_t>(j), wb);
        auto hit = sp.symbol_at(c, 0);
        if (hit && hit->offset == 0 && within(c, source) && within(t, target)) vote(votes.callees, *hit->symbol, t);
      }
      auto built_at_a = built_a.at(i), built_at_b = built_b.at(j);
      if (!built_at_a || !built_at_b || mips::opcode(wa) != mips::opcode(wb)) continue;
      auto hit = sp.symbol_at(*built_at_a, 0);
      if (!hit) continue;
      const Symbol& s = *hit->symbol;
      // If the source reaches a global at 0x500008, 8 bytes in, and the target builds 0x600008,
      // the vote goes to 0x600000.
      if (s.type == elf::kSttObject) {
        // The vote names where the global starts, whatever member the code reached.
        vote(votes.globals, s, *built_at_b - hit->offset);
      } else if (s.type == elf::kSttFunc && hit->offset == 0 && within(*built_at_a, source) &&
                 within(*built_at_b, target)) {
        // A function's address taken, for a callback or a table.
        vote(votes.callees, s, *built_at_b);
      }
    }
  }
  return votes;
}

std::vector<Unanimous> unanimous(const VoteTable& table) {
  std::vector<Unanimous> out;
  table.walk([&](const SymbolKey& key, const std::unordered_map<std::uint32_t, std::uint32_t>& candidates) {
    // Only the number of different targets matters: a single vote is enough, while one dissenting
    // vote among many drops the symbol.
    if (candidates.size() != 1) return;
    out.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), candidates.begin()->first});
  });
  return out;
}

}  // namespace tovel::xfer
