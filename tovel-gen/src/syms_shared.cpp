/*
 * Helpers that index a program's symbols and strings and tell which registers its machine words
 * use. The register side runs in layers: two tables built at compile time map an instruction to
 * its operand fields, use_of picks the entry, registers turns the fields into a bit mask, and
 * register_use pairs the read and write masks. reads_before_write then folds those pairs over a
 * run of code. The symbol and string helpers are independent of that chain and of each other, and
 * no state is kept between calls.
 */
#include "tovel/gen/syms_shared.h"

#include <array>

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::syms {

namespace {

// Which fields of a word name the registers an instruction reads and writes.
enum Field : std::uint8_t { kNone = 0, kRs = 1, kRt = 2, kRd = 4, kRa = 8 };
struct Use {
  std::uint8_t reads = kNone, writes = kNone;
};

constexpr Use kSpecialDefault{kRs | kRt, kRd};

// The main opcodes; SPECIAL (0) and COP1 (17) are looked at further below.
constexpr std::array<Use, 64> opcode_table() {
  // Opcodes that no call below sets keep the empty entry, so a word such as j counts as touching
  // no register.
  std::array<Use, 64> t{};
  auto set = [&](std::initializer_list<int> ops, Use u) {
    for (int op : ops) t[static_cast<std::size_t>(op)] = u;
  };
  set({1, 6, 7, 22, 23}, {kRs, kNone});                           // REGIMM, blez, bgtz and likely forms
  set({3}, {kNone, kRa});                                         // jal
  set({4, 5, 20, 21}, {kRs | kRt, kNone});                        // beq, bne and likely forms
  set({8, 9, 10, 11, 12, 13, 14}, {kRs, kRt});                    // immediate arithmetic
  set({15}, {kNone, kRt});                                        // lui
  set({24, 25, 30, 32, 33, 35, 36, 37, 39, 55}, {kRs, kRt});      // loads, daddi(u)
  set({26, 27, 34, 38}, {kRs | kRt, kRt});                        // the unaligned loads merge into rt
  set({28}, {kRs | kRt, kRd});                                    // MMI
  set({31, 40, 41, 42, 43, 44, 45, 46, 63}, {kRs | kRt, kNone});  // stores
  set({47, 49, 51, 53, 54, 57, 61, 62}, {kRs, kNone});            // cache, pref, coprocessor loads, stores
  return t;
}
constexpr std::array<Use, 64> kOpcodes = opcode_table();

constexpr std::array<Use, 64> special_table() {
  std::array<Use, 64> t{};
  // The three-register form is filled in first and the lists below overwrite the exceptions, so
  // this loop has to run before them.
  for (Use& u : t) u = kSpecialDefault;
  auto set = [&](std::initializer_list<int> fns, Use u) {
    for (int f : fns) t[static_cast<std::size_t>(f)] = u;
  };
  set({0, 2, 3, 56, 58, 59, 60, 62, 63}, {kRt, kRd});  // shifts by a constant
  set({8, 17, 19}, {kRs, kNone});                      // jr, mthi, mtlo
  set({9}, {kRs, kRd});                                // jalr
  set({12, 13, 15}, {kNone, kNone});                   // syscall, break, sync
  set({16, 18}, {kNone, kRd});                         // mfhi, mflo
  return t;
}
constexpr std::array<Use, 64> kSpecial = special_table();

// For example 0x8FA40010 (lw a0, 16(sp)) has opcode 35, whose entry reads rs and writes rt:
// register 29 is read and register 4 written.
Use use_of(std::uint32_t w) {
  const std::uint32_t op = w >> 26;
  if (op == 0) return kSpecial[w & 63];
  if (op == 17) {
    const std::uint32_t fmt = (w >> 21) & 31;
    if (fmt <= 2) return {kNone, kRt};           // mfc1, dmfc1, cfc1
    if (fmt >= 4 && fmt <= 6) return {kRt, kNone};  // mtc1, dmtc1, ctc1
    // The other COP1 formats, float arithmetic among them, name no general register.
    return {};
  }
  return kOpcodes[op];
}

std::uint32_t registers(std::uint32_t w, std::uint8_t fields) {
  std::uint32_t out = 0;
  if (fields & kRs) out |= register_bit((w >> 21) & 31);
  if (fields & kRt) out |= register_bit((w >> 16) & 31);
  if (fields & kRd) out |= register_bit((w >> 11) & 31);
  if (fields & kRa) out |= register_bit(31);
  return out;
}

// Bytes from 0x80 up pass too, so text in a multi-byte encoding is not rejected.
constexpr bool printable(std::uint8_t b) { return b >= 0x20 || b == 9 || b == 10 || b == 13; }

}  // namespace

GlobalIndex global_index(std::span<const CarriedSymbol> list) {
  GlobalIndex out;
  for (const CarriedSymbol& s : list) {
    if (s.type != "OBJECT") continue;
    SectionName key{s.section, s.name};
    // The key is used here before the next line moves it away, so these two steps cannot trade
    // places.
    out.address.insert(key, s.va);
    out.how.insert_or_assign(std::move(key), s.how);
  }
  return out;
}

// Appends to the caller's index, so several blocks can share one, and a text found twice lists
// both addresses. With base 0x100 the bytes "ab", 0, 0, "cd", 0 give "ab" at 0x100 and "cd" at
// 0x104. Empty strings are skipped, and so is a tail without a closing zero.
void string_index(std::span<const std::uint8_t> bytes, std::uint32_t base, StringIndex& index) {
  std::size_t start = 0;
  for (std::size_t p = 0; p < bytes.size(); ++p) {
    if (bytes[p] != 0) continue;
    if (p > start) {
      std::string text(reinterpret_cast<const char*>(bytes.data() + start), p - start);
      index[std::move(text)].push_back(base + static_cast<std::uint32_t>(start));
    }
    start = p + 1;
  }
}

std::optional<std::string> printable_cstr(const Program& program, std::uint32_t address) {
  auto bytes = program.read(address, 256);
  // A full 256 bytes must be readable, even for a short string. The terminator has to lie among
  // them, so a result has 1 to 255 characters.
  if (!bytes || bytes->size() < 256) return std::nullopt;
  for (std::size_t p = 0; p < bytes->size(); ++p) {
    const std::uint8_t b = (*bytes)[p];
    if (b == 0) {
      if (p == 0) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(bytes->data()), p);
    }
    if (!printable(b)) return std::nullopt;
  }
  return std::nullopt;
}

std::uint32_t lowest_global(const Program& program, std::uint32_t start) {
  // Starting from the caller's bound means it comes back unchanged when no sized object of main
  // lies below it.
  std::uint32_t out = start;
  for (const Symbol& s : program.symbols())
    if (s.type == 1 && s.size != 0 && s.value < out && program.section_label(s.section) == "main") out = s.value;
  return out;
}

RegisterUse register_use(std::uint32_t word) {
  const Use u = use_of(word);
  return {registers(word, u.reads), registers(word, u.writes)};
}

// Walks the words in address order without following branches. The result is empty, not false,
// when the range holds no whole word or words_at refuses it as misaligned or out of bounds.
std::optional<bool> reads_before_write(const xfer::ProgramCode& code, std::uint32_t mask, std::uint32_t address,
                                       std::uint32_t length) {
  if (address < code.start || length / 4 == 0) return std::nullopt;
  auto words = code.words_at(address, length / 4);
  if (!words) return std::nullopt;
  std::uint32_t read_first = 0, written = 0;
  for (std::uint32_t w : *words) {
    const RegisterUse u = register_use(w);
    // Reads are taken before the same word's writes are recorded, so addiu a0, a0, 4 counts as
    // reading a0 first. Bit 0 is masked out because register zero holds no value to pass on.
    read_first |= u.reads & ~written & ~1u;
    written |= u.writes & ~1u;
  }
  return (read_first & mask) != 0;
}

void volume1_word_failed(std::string_view name, std::string_view error) {
  fatal(fmt::format("Saltwhirl's {}: {}", name, error));
}

std::string_view section_module(const Program& program, const Symbol& symbol) {
  const std::string label = program.section_label(symbol.section);
  // The label is a local string, so returning its substring directly would leave a dangling view;
  // known_section supplies the view that is returned.
  if (label.ends_with(".prg")) return known_section(std::string_view(label).substr(0, label.size() - 4));
  return "main";
}

}  // namespace tovel::syms
