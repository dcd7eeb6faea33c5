#include "tovel/gen/xfer_code.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer.h"

namespace tovel::xfer {

namespace {

thread_local std::map<std::pair<std::uint8_t, std::string>, std::shared_ptr<const ProgramCode>> codes;
[[maybe_unused]] const bool kForgettableCodes = source::keep_forgettable([] { codes.clear(); });

constexpr std::uint32_t kUnconditionalB = 0x1000;  // beq zero, zero, upper half

// For every index, the first index at or after it whose word is nonzero (n when none):
// padding runs are skipped in one step however long they are.
std::vector<std::size_t> next_nonzero(std::span<const std::uint32_t> words) {
  std::vector<std::size_t> next(words.size() + 1, words.size());
  for (std::size_t i = words.size(); i-- > 0;) next[i] = words[i] != 0 ? i : next[i + 1];
  return next;
}

// Which words the mend below may read as instructions: not one inside a data object the
// program names (volume 1's objects, a stripped volume's carried ones). The main
// executable's words run on through its read-only data and its tables, whose words decode
// as anything, branches into the code among them.
std::vector<bool> code_words(const ProgramCode& code, std::span<const std::uint32_t> w) {
  std::vector<bool> out(w.size(), true);
  const std::uint64_t span_end = code.start + 4 * std::uint64_t{w.size()};
  for (const auto& [first, last] : code.data) {
    if (last <= code.start || first >= span_end) continue;
    const std::size_t a = first > code.start ? (first - code.start) / 4 : 0;
    const std::size_t b = static_cast<std::size_t>(std::min<std::uint64_t>(w.size(), (last - code.start + 3ull) / 4));
    for (std::size_t i = a; i < b; ++i) out[i] = false;
  }
  return out;
}

constexpr std::uint32_t kOpAndi = 12, kFunctSltu = 0x2B, kFunctJr = 8, kT9 = 25;
constexpr std::uint32_t kMaxEntries = 1024;

// The register a word writes with an immediate from $zero (li), and the value.
std::optional<std::pair<std::uint32_t, std::uint32_t>> constant_load(std::uint32_t word) {
  const std::uint32_t op = mips::opcode(word);
  if ((op == mips::kOpAddiu || op == 13) && mips::rs(word) == 0)
    return std::pair{mips::rt(word), op == 13 ? mips::imm(word) : static_cast<std::uint32_t>(mips::simm(word))};
  return std::nullopt;
}

// The bound a switch checks its index against before the table read: an sltiu (or an sltu
// against a constant loaded just before) whose result a branch tests, the branch going
// around the jump. None when the window holds no such pair.
std::optional<std::uint32_t> index_bound(std::span<const std::uint32_t> window, std::uint32_t window_pc,
                                         std::uint32_t jump_pc) {
  for (std::size_t b = window.size(); b-- > 0;) {
    const std::uint32_t word = window[b];
    const std::uint32_t op = mips::opcode(word);
    if ((op != mips::kOpBeq && op != mips::kOpBne) || mips::rt(word) != 0) continue;
    const std::uint32_t pc = window_pc + 4 * static_cast<std::uint32_t>(b);
    const std::uint32_t target = branch_target(pc, word);
    if (target > pc && target <= jump_pc) continue;  // lands before the jump: no way around it
    const std::uint32_t tested = mips::rs(word);
    for (std::size_t s = b; s-- > 0;) {
      const std::uint32_t c = window[s];
      if (mips::opcode(c) == mips::kOpSltiu && mips::rt(c) == tested) return mips::imm(c);
      if (mips::opcode(c) == mips::kOpSpecial && (c & 0x3F) == kFunctSltu && ((c >> 11) & 31) == tested) {
        for (std::size_t k = s; k-- > 0;)
          if (auto load = constant_load(window[k]); load && load->first == mips::rt(c)) return load->second;
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

// Where the switches' tables send them. A jr through a register other than ra reads its
// target from the table the last addiu of the twelve words before it forms. It is a switch
// when a bound on its index precedes it (then the bound's entries are its cases), or when
// every entry lies inside the jumping function, between the start at or before the jump
// and the next start that is not one of the entries, and not every entry is a start
// already. A tail call through a table of handlers sends its entries to other functions'
// starts: those are no cases and keep their starts. The compiler makes such a call through
// t9 (lw t9, ...; jr t9) and a switch's jump through another register, so a jr t9 is never
// a switch; the other tests keep a call through another register from passing for one.
// Without a bound
// the entries run for as many as an andi masks the index to, else up to the first word
// that is no code address, at most 1024.
std::unordered_set<std::uint32_t> case_targets(const ProgramCode& code, std::span<const std::uint32_t> w,
                                               const std::vector<bool>& is_code, const std::set<std::uint32_t>& starts) {
  std::unordered_set<std::uint32_t> out;
  std::vector<std::uint32_t> entries;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if ((w[i] & 0xFC00003Fu) != kFunctJr || mips::rs(w[i]) == 31 || mips::rs(w[i]) == kT9 || !is_code[i]) continue;
    const std::size_t back = std::min<std::size_t>(i, 12);
    auto window = w.subspan(i - back, back);
    std::optional<std::uint32_t> table;
    for (const BuiltAddress& b : built_addresses(window, std::nullopt))
      if (mips::opcode(window[b.index]) == mips::kOpAddiu) table = b.address;
    if (!table) continue;
    const std::uint32_t jump = code.start + 4 * static_cast<std::uint32_t>(i);
    const std::optional<std::uint32_t> bound = index_bound(window, jump - 4 * static_cast<std::uint32_t>(back), jump);
    std::optional<std::uint32_t> count = bound;
    for (std::size_t k = window.size(); k-- > 0 && !count;)
      if (mips::opcode(window[k]) == kOpAndi) count = mips::imm(window[k]) + 1;
    entries.clear();
    bool all_code = true;
    for (std::uint32_t k = 0; k < std::min(count.value_or(kMaxEntries), kMaxEntries); ++k) {
      auto entry = code.words_at(*table + 4 * k, 1);
      if (!entry) break;
      const std::uint32_t t = (*entry)[0];
      if (t >= code.start && t < code.code_end && t % 4 == 0) {
        entries.push_back(t);
      } else if (!count) {
        break;
      } else {
        all_code = false;
      }
    }
    if (entries.empty()) continue;
    if (!bound) {
      auto above = starts.upper_bound(jump);
      const std::uint32_t own = above == starts.begin() ? code.start : *std::prev(above);
      std::vector<std::uint32_t> sorted = entries;
      std::sort(sorted.begin(), sorted.end());
      while (above != starts.end() && std::binary_search(sorted.begin(), sorted.end(), *above)) ++above;
      const std::uint32_t next = above == starts.end() ? code.code_end : *above;
      const bool inside =
          all_code && std::all_of(entries.begin(), entries.end(), [&](std::uint32_t t) { return t >= own && t < next; });
      const bool all_starts =
          std::all_of(entries.begin(), entries.end(), [&](std::uint32_t t) { return starts.contains(t); });
      if (!inside || all_starts) continue;
    }
    out.insert(entries.begin(), entries.end());
  }
  return out;
}

}  // namespace

std::optional<std::span<const std::uint32_t>> ProgramCode::words_at(std::uint32_t address, std::size_t count) const {
  if (address < start || (address - start) % 4 != 0) return std::nullopt;
  const std::size_t first = (address - start) / 4;
  if (first > words.size() || count > words.size() - first) return std::nullopt;
  return std::span<const std::uint32_t>(words).subspan(first, count);
}

std::optional<std::span<const std::uint32_t>> ProgramCode::code_at(std::uint32_t address, std::size_t count) const {
  auto run = words_at(address, count);
  if (!run) return std::nullopt;
  const std::size_t first = (address - start) / 4;
  if (first + count > code().size()) return std::nullopt;
  return run;
}

std::span<const std::uint32_t> ProgramCode::code() const {
  const std::size_t n = code_end > start ? (code_end - start) / 4 : 0;
  return std::span<const std::uint32_t>(words).first(std::min(n, words.size()));
}

ProgramResult<ProgramCode> read_program_code(std::shared_ptr<const Program> program) {
  ProgramCode code;
  if (const OverlayModule* overlay = program->overlay()) {
    code.start = overlay->text_start();
    code.code_end = overlay->data_start();
    code.end = overlay->bss_start();
  } else {
    MainSegment main = program->main_segment();
    code.start = main.vaddr;
    code.end = code.code_end = main.vaddr + main.file_size;
  }
  auto bytes = program->read(code.start, code.end - code.start);
  if (!bytes) return std::unexpected(bytes.error());
  code.words.resize(bytes->size() / 4);
  for (std::size_t k = 0; k < code.words.size(); ++k) {
    const std::uint8_t* b = bytes->data() + 4 * k;
    code.words[k] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  // The program's data objects over the code: volume 1's, or a stripped volume's carried
  // ones, those of this module or of the main executable only.
  const std::string own = program->module().value_or("");
  for (const Symbol& s : program->symbols()) {
    if (s.type != elf::kSttObject || s.size == 0 || (s.module != own && !s.module.empty())) continue;
    if (s.value >= code.code_end || s.value + static_cast<std::uint64_t>(s.size) <= code.start) continue;
    code.data.emplace_back(std::max(s.value, code.start),
                           static_cast<std::uint32_t>(std::min<std::uint64_t>(s.value + std::uint64_t{s.size}, code.code_end)));
  }
  std::sort(code.data.begin(), code.data.end());
  code.program = std::move(program);
  return code;
}

std::shared_ptr<const ProgramCode> program_code(std::uint8_t volume, std::optional<std::string_view> module) {
  auto key = std::make_pair(volume, std::string(module.value_or("")));
  auto handle = volume::program(volume, module);
  if (!handle) volume::unloaded(handle.error());
  // The code read while the volume's carried list was being made holds the program
  // without names; once the list exists the program model rebuilds the program, and the
  // code must follow it, or every later step sees a volume without names.
  if (auto it = codes.find(key); it != codes.end() && it->second->program == handle->program) return it->second;
  auto code = read_program_code(handle->program);
  if (!code) fatal(fmt::format("{}: its own span: {}", Volume::from_index(volume).upper(), code.error()));
  auto made = std::make_shared<const ProgramCode>(std::move(*code));
  codes[key] = made;
  return made;
}

std::vector<std::uint32_t> discover_functions(const ProgramCode& code) {
  std::span<const std::uint32_t> w = code.code();
  const std::size_t n = w.size();
  if (n == 0) return {};
  const std::vector<std::size_t> next = next_nonzero(w);
  auto pc = [&](std::size_t i) { return code.start + 4 * static_cast<std::uint32_t>(i); };

  // 1. Sure starts: what a jal calls, and what follows a return or a padded tail jump.
  // 2. Every branch's target, for the loop rule below.
  std::set<std::uint32_t> sure;
  std::vector<std::uint32_t> called;
  std::vector<std::size_t> after_returns;
  std::unordered_set<std::uint32_t> branch_targets;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t word = w[i];
    const std::uint32_t op = mips::opcode(word);
    if (op == mips::kOpJal) {
      std::uint32_t t = mips::jal_target(pc(i), word);
      if (t >= code.start && t < code.code_end) sure.insert(t), called.push_back(t);
    }
    if ((word == mips::kJrRa || op == 2) && i + 2 < n) {
      // A j straight into a nonzero word may be a switch's jump to its next case.
      std::size_t k = next[i + 2];
      if (k < n && (word == mips::kJrRa || k >= i + 3)) sure.insert(pc(k)), after_returns.push_back(k);
    }
    if (is_branch(word)) branch_targets.insert(branch_target(pc(i), word));
  }
  std::sort(called.begin(), called.end());
  called.erase(std::unique(called.begin(), called.end()), called.end());
  const auto is_called = [&](std::uint32_t a) { return std::binary_search(called.begin(), called.end(), a); };

  // The compiler puts a second return, a loop's tail or a switch's cases after a
  // function's return: a block that a branch or a switch table of the function reaches,
  // or that branches back into the function above it. No branch crosses into another
  // function, so a word after a return (that no jal calls) which a branch or a switch's
  // table reaches, or whose code up to the next start branches below it, is the middle of
  // the function before, not a start. So a word after a return is not a start always, as
  // the bare rule above has it: taken always, a compiled program's second returns, loop
  // tails and cases each start a function of their own, and names land on them.
  //
  // Only branches of the code count: none inside a data object, and none that passes a
  // function some jal calls on its way, for that is no branch within one function. The
  // main executable's data follows its code, and a word there that decodes as a branch
  // back into the code passes every called function between.
  const std::vector<bool> is_code = code_words(code, w);
  const auto within_one_function = [&](std::size_t x, std::uint32_t target) {
    const std::uint32_t from = pc(x);
    if (!is_code[x]) return false;
    if (target > from) {  // nothing called in (from, target)
      auto c = std::upper_bound(called.begin(), called.end(), from);
      return c == called.end() || *c >= target;
    }
    auto c = std::upper_bound(called.begin(), called.end(), target);  // nothing called in (target, from]
    return c == called.end() || *c > from;
  };
  std::unordered_set<std::uint32_t> reached;
  for (std::size_t i = 0; i < n; ++i)
    if (is_branch(w[i])) {
      const std::uint32_t t = branch_target(pc(i), w[i]);
      if (within_one_function(i, t)) reached.insert(t);
    }
  auto loops_back = [&](std::size_t k, const std::set<std::uint32_t>& starts) {
    const std::uint32_t a = pc(k);
    auto above = starts.upper_bound(a);
    const std::uint32_t bound = above == starts.end() ? code.code_end : *above;
    const std::size_t h = bound > a ? (bound - a) / 4 : 0;
    if (h == 0 || k + h > n) return false;
    for (std::size_t x = k; x < k + h; ++x)
      if (is_branch(w[x])) {
        const std::uint32_t t = branch_target(pc(x), w[x]);
        if (t < a && within_one_function(x, t)) return true;
      }
    return false;
  };
  std::vector<std::uint32_t> tails;
  const std::unordered_set<std::uint32_t> cases = case_targets(code, w, is_code, sure);
  for (std::size_t k : after_returns) {
    const std::uint32_t a = pc(k);
    if (!is_called(a) && (reached.contains(a) || cases.contains(a) || loops_back(k, sure))) tails.push_back(a);
  }
  for (std::uint32_t t : tails) sure.erase(t);

  // Whether the code from word k up to the next start returns (a jr ra among it).
  const auto returns = [&](std::size_t k) {
    auto above = sure.upper_bound(pc(k));
    const std::size_t last = above == sure.end() ? n : std::min<std::size_t>(n, (*above - code.start) / 4);
    for (std::size_t x = k; x < last; ++x)
      if (w[x] == mips::kJrRa) return true;
    return false;
  };

  // 3. After a backward b, a word that opens a stack frame starts a function unless some
  // branch jumps to it or one of its own branches jumps back above it (then it was the
  // middle of a loop). A function that ends in a loop ends in such a b, and a leaf after
  // it opens no frame: a word there that no branch of the code or switch reaches, whose
  // code returns before the next start without branching back above it, starts one too.
  // Collected first, so that one candidate never bounds another.
  std::vector<std::uint32_t> after_loops;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t word = w[i];
    if ((word >> 16) != kUnconditionalB || branch_target(pc(i), word) >= pc(i) || i + 2 >= n) continue;
    const std::size_t k = next[i + 2];
    if (k >= n) continue;
    const std::uint32_t a = pc(k);
    if ((w[k] & 0xFFFF8000u) == 0x27BD8000u && !branch_targets.contains(a) && !loops_back(k, sure)) {
      after_loops.push_back(a);
    } else if (is_code[k] && !reached.contains(a) && !cases.contains(a) && returns(k) && !loops_back(k, sure)) {
      after_loops.push_back(a);
    }
  }
  sure.insert(after_loops.begin(), after_loops.end());
  return {sure.begin(), sure.end()};
}

std::vector<std::uint32_t> starts_after_b(const ProgramCode& code) {
  std::span<const std::uint32_t> w = code.code();
  const std::size_t n = w.size();
  const std::vector<std::size_t> next = next_nonzero(w);
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if ((w[i] >> 16) != kUnconditionalB) continue;
    const std::size_t k = next[i + 2];
    if (k < n && k >= i + 3) out.push_back(code.start + 4 * static_cast<std::uint32_t>(k));
  }
  return out;
}

}  // namespace tovel::xfer
