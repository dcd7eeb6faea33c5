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
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer.h"

namespace tovel::xfer {

namespace {

thread_local std::map<std::pair<std::uint8_t, std::string>, std::shared_ptr<const ProgramCode>> codes;

constexpr std::uint32_t kUnconditionalB = 0x1000;  // beq zero, zero, upper half

// For every index, the first index at or after it whose word is nonzero (n when none):
// padding runs are skipped in one step however long they are.
std::vector<std::size_t> next_nonzero(std::span<const std::uint32_t> words) {
  std::vector<std::size_t> next(words.size() + 1, words.size());
  for (std::size_t i = words.size(); i-- > 0;) next[i] = words[i] != 0 ? i : next[i + 1];
  return next;
}

// Where the switches' tables send them: for every jr through a register other than ra,
// the table the last addiu of the twelve words before it forms, read from the program's
// words for as many entries as a sltiu there bounds (else up to the first word that is no
// code address, at most 1024).
std::unordered_set<std::uint32_t> case_targets(const ProgramCode& code, std::span<const std::uint32_t> w) {
  std::unordered_set<std::uint32_t> out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if ((w[i] & 0xFC00003Fu) != 8 || mips::rs(w[i]) == 31) continue;
    auto window = w.subspan(i - std::min<std::size_t>(i, 12), std::min<std::size_t>(i, 12));
    std::optional<std::uint32_t> table;
    for (const BuiltAddress& b : built_addresses(window, std::nullopt))
      if (mips::opcode(window[b.index]) == mips::kOpAddiu) table = b.address;
    if (!table) continue;
    std::optional<std::uint32_t> bound;
    for (std::size_t k = window.size(); k-- > 0 && !bound;)
      if (mips::opcode(window[k]) == 11) bound = mips::imm(window[k]);
    for (std::uint32_t k = 0; k < bound.value_or(1024); ++k) {
      auto entry = code.words_at(*table + 4 * k, 1);
      if (!entry) break;
      const std::uint32_t t = (*entry)[0];
      if (t >= code.start && t < code.code_end && t % 4 == 0) {
        out.insert(t);
      } else if (!bound) {
        break;
      }
    }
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
  std::set<std::uint32_t> sure, called;
  std::vector<std::size_t> after_returns;
  std::unordered_set<std::uint32_t> branch_targets;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t word = w[i];
    const std::uint32_t op = mips::opcode(word);
    if (op == mips::kOpJal) {
      std::uint32_t t = mips::jal_target(pc(i), word);
      if (t >= code.start && t < code.code_end) sure.insert(t), called.insert(t);
    }
    if ((word == mips::kJrRa || op == 2) && i + 2 < n) {
      // A j straight into a nonzero word may be a switch's jump to its next case.
      std::size_t k = next[i + 2];
      if (k < n && (word == mips::kJrRa || k >= i + 3)) sure.insert(pc(k)), after_returns.push_back(k);
    }
    // 2. Every branch's target, for the loop rule below.
    if (is_branch(word)) branch_targets.insert(branch_target(pc(i), word));
  }

  // The compiler puts a second return, a loop's tail or a switch's cases after a
  // function's return: a block that a branch or a switch table of the function reaches,
  // or that branches back into the function above it. No branch crosses into another
  // function, so a word after a return (that no jal calls) which a branch or a table
  // reaches, or whose code up to the next start branches below it, is the middle of the
  // function before, not a start.
  auto loops_back = [&](std::size_t k, const std::set<std::uint32_t>& starts) {
    const std::uint32_t a = pc(k);
    auto above = starts.upper_bound(a);
    const std::uint32_t bound = above == starts.end() ? code.code_end : *above;
    const std::size_t h = bound > a ? (bound - a) / 4 : 0;
    if (h == 0 || k + h > n) return false;
    for (std::size_t x = k; x < k + h; ++x)
      if (is_branch(w[x]) && branch_target(pc(x), w[x]) < a) return true;
    return false;
  };
  std::vector<std::uint32_t> tails;
  const std::unordered_set<std::uint32_t> cases = case_targets(code, w);
  for (std::size_t k : after_returns) {
    const std::uint32_t a = pc(k);
    if (!called.contains(a) && (branch_targets.contains(a) || cases.contains(a) || loops_back(k, sure)))
      tails.push_back(a);
  }
  for (std::uint32_t t : tails) sure.erase(t);

  // 3. After a backward b, a word that opens a stack frame starts a function unless some
  // branch jumps to it or one of its own branches jumps back above it (then it was the
  // middle of a loop). Collected first, so that one candidate never bounds another.
  std::vector<std::uint32_t> after_loops;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t word = w[i];
    if ((word >> 16) != kUnconditionalB || branch_target(pc(i), word) >= pc(i) || i + 2 >= n) continue;
    const std::size_t k = next[i + 2];
    if (k >= n) continue;
    const std::uint32_t a = pc(k);
    if ((w[k] & 0xFFFF8000u) != 0x27BD8000u || branch_targets.contains(a)) continue;
    if (!loops_back(k, sure)) after_loops.push_back(a);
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
