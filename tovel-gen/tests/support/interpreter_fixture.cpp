/*
 * Assembles a small MIPS program and its data tables into an ELF image and records the addresses
 * where its landmarks landed. The emitters append to one Code object, which tracks the current
 * address as words are added. The fixture function runs them twice over the same options, keeps
 * the second run's words and listing, then fills the data words and wraps both in sections.
 * Options may change how many words are emitted, but the pass number and the addresses found must
 * not, or the first pass's addresses would be wrong in the second.
 */
#include "interpreter_fixture.h"

#include <algorithm>

#include <fmt/format.h>

#include "elf_builder.h"
#include "mips_encoder.h"

namespace tovel::test {
namespace {

using namespace mips;

// Words and their assembler source side by side, so the listing always says what the
// words are.
class Code {
 public:
  explicit Code(std::uint32_t base) : base_(base) {}
  // Address of the next word to be put: 16 words after base 0x00100000 it is 0x00100040.
  std::uint32_t here() const { return base_ + 4 * static_cast<std::uint32_t>(words_.size()); }

  void lw(std::uint32_t t, std::int32_t o, std::uint32_t b) { put(mips::lw(t, o, b), fmt::format("lw ${}, {}(${})", t, o, b)); }
  void sw(std::uint32_t t, std::int32_t o, std::uint32_t b) { put(mips::sw(t, o, b), fmt::format("sw ${}, {}(${})", t, o, b)); }
  void lh(std::uint32_t t, std::int32_t o, std::uint32_t b) { put(mips::lh(t, o, b), fmt::format("lh ${}, {}(${})", t, o, b)); }
  void addiu(std::uint32_t t, std::uint32_t s, std::int32_t v) {
    put(mips::addiu(t, s, v), fmt::format("addiu ${}, ${}, {}", t, s, v));
  }
  void sltiu(std::uint32_t t, std::uint32_t s, std::int32_t v) {
    put(mips::sltiu(t, s, v), fmt::format("sltiu ${}, ${}, {}", t, s, v));
  }
  void lui(std::uint32_t t, std::uint32_t v) { put(mips::lui(t, v), fmt::format("lui ${}, 0x{:x}", t, v)); }
  void ori(std::uint32_t t, std::uint32_t s, std::uint32_t v) {
    put(mips::ori(t, s, v), fmt::format("ori ${}, ${}, 0x{:x}", t, s, v));
  }
  void addu(std::uint32_t d, std::uint32_t s, std::uint32_t t) {
    put(mips::addu(d, s, t), fmt::format("addu ${}, ${}, ${}", d, s, t));
  }
  void sll(std::uint32_t d, std::uint32_t t, std::uint32_t sa) {
    put(mips::sll(d, t, sa), fmt::format("sll ${}, ${}, {}", d, t, sa));
  }
  // Branches by a word offset from the delay slot.
  void beq(std::uint32_t s, std::uint32_t t, std::int32_t offset) {
    // In the listing "." is the branch itself, one word before the delay slot, hence the + 1:
    // offset 12 prints as .+52.
    put(mips::beq(s, t, offset), fmt::format("beq ${}, ${}, .+{}", s, t, 4 * (offset + 1)));
  }
  void jal(std::uint32_t target) { put(mips::jal(target), fmt::format("jal 0x{:08x}", target)); }
  void j(std::uint32_t target) { put(mips::j(target), fmt::format("j 0x{:08x}", target)); }
  void jr(std::uint32_t s) { put(mips::jr(s), fmt::format("jr ${}", s)); }
  void nop() { put(0, "nop"); }
  void load_address(std::uint32_t t, std::uint32_t address) {
    // Two words whatever the address, so the layout holds between passes. addiu sign-extends its
    // half, so the upper half must make up for it: 0x00308000 takes lui 0x31 and addiu -32768.
    lui(t, hi(address));
    addiu(t, t, lo(address));
  }
  void fill(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) addu(kV0, kA0, kA1);
  }

  const std::vector<std::uint32_t>& words() const { return words_; }
  const std::string& listing() const { return listing_; }

 private:
  // Word and text are added together, which keeps the listing at one line a word.
  void put(std::uint32_t word, std::string text) {
    words_.push_back(word);
    listing_ += text;
    listing_ += '\n';
  }
  std::uint32_t base_;
  std::vector<std::uint32_t> words_;
  std::string listing_;
};

// lw t,0(b); addiu u,t,2; sw u,0(b); lh h,0(t); beq h,$zero; nops; sltiu $at,h,n: the
// interpreters step their script pointer past the opcode and bound it.
void dispatch(Code& c, std::uint32_t nops, std::uint32_t bound) {
  c.lw(kV1, 0, kS0);
  c.addiu(kV0, kV1, 2);
  c.sw(kV0, 0, kS0);
  c.lh(kA1, 0, kV1);
  c.beq(kA1, kZero, 12);
  for (std::uint32_t i = 0; i < nops; ++i) c.nop();
  // With no nops this sits in the beq's delay slot and runs whether or not the branch is taken.
  // The compare is unsigned, so a negative opcode, sign-extended by lh, fails the bound too.
  c.sltiu(kAt, kA1, static_cast<std::int32_t>(bound));
}

void callers(Code& c, const InterpreterOptions& o, std::uint32_t event_table, std::uint32_t check_open,
             InterpreterAddresses& expected) {
  for (const CallSite& site : o.callers) {
    c.fill(2);
    // The callers divide a number by 100 before they look it up.
    if (site.divide) {
      // 0x51EB851F is 2^37 / 100 rounded up, the multiplier that stands in for the division. Only
      // the constant is loaded; no multiply follows.
      c.lui(kV0, 0x51EB);
      c.ori(kV0, kV0, 0x851F);
    }
    c.load_address(kA0, site.table ? site.table : event_table);
    // The site is the address of the jal itself, not of the lui that starts building the table's
    // address.
    expected.call_sites.push_back(c.here());
    c.jal(check_open);
    c.nop();
    c.jr(kRa);
    c.nop();
  }
}

}  // namespace

InterpreterFixture interpreter_fixture(const InterpreterOptions& o) {
  InterpreterFixture f;
  InterpreterAddresses& x = f.expected;
  // Data: the jump table, eventTbl and the two message tables.
  const std::uint32_t jump_table = o.data_base;
  // With 168 cases and the default base: eventTbl at 0x003002E0, the message tables at 0x00300AE0
  // and 0x00300B08. The last two adjoin, as ten 4-byte pages take 40 bytes.
  const std::uint32_t event_table = jump_table + 4 * o.cases + 0x40;
  const std::uint32_t messages[2] = {event_table + 0x800, event_table + 0x800 + 40};

  // The code is laid out twice: the first pass finds the addresses that the second
  // encodes (CheckOpen's and Execute's, and the cases').
  std::uint32_t check_open = 0, execute = 0, message_case = 0, other_case = 0;
  for (int pass = 0; pass < 2; ++pass) {
    Code c(o.code_base);
    // Both passes record their call sites; without this each would be listed twice.
    x.call_sites.clear();
    if (o.callers_first) callers(c, o, event_table, check_open, x);
    c.fill(o.filler_words);

    // CheckOpen: its frame, then its dispatch.
    std::uint32_t frame = 0;
    switch (o.prologue) {
      case FramePrologue::Below:
        frame = c.here();
        c.addiu(kSp, kSp, -48);
        c.sw(kRa, 32, kSp);
        c.sw(kS0, 16, kSp);
        break;
      case FramePrologue::JustBelow:
        frame = c.here();
        c.addiu(kSp, kSp, -48);
        break;
      case FramePrologue::PositiveFirst:
        // Read backwards from the dispatch, the +48 comes first and the opening -48 two words
        // before it.
        frame = c.here();
        c.addiu(kSp, kSp, -48);
        c.sw(kRa, 32, kSp);
        c.addiu(kSp, kSp, 48);
        break;
      case FramePrologue::None: break;
    }
    for (std::uint32_t i = 0; i < o.check_open_dispatches; ++i) {
      dispatch(c, 0, o.check_open_bound);
      c.jr(kRa);
      c.nop();
    }
    // Without a prologue this is 0, and the callers then encode a jal to 0.
    check_open = frame;

    // Execute: its frame, the dispatch, the jump through the table.
    c.addiu(kSp, kSp, -64);
    c.sw(kRa, 48, kSp);
    // Taken after the frame is opened, so the cases jump back to the dispatch without opening
    // another frame.
    execute = c.here();
    for (std::uint32_t i = 0; i < o.execute_dispatches; ++i) {
      dispatch(c, o.execute_nops, o.cases);
      c.beq(kAt, kZero, 8);
      // Fills the delay slot with the table's byte offset: opcode 6 gives 24. An opcode out of
      // bound leaves $at 0 and branches past the jr.
      c.sll(kV0, kA1, 2);
      if (o.jump_table_load) {
        c.load_address(kAt, jump_table);
        c.addu(kAt, kAt, kV0);
        c.lw(kV0, 0, kAt);
      } else {
        // Here the address's low half goes into the lw's offset, so no addiu shows the full
        // address and the sequence is one word shorter.
        c.lui(kAt, hi(jump_table));
        c.addu(kAt, kAt, kV0);
        c.lw(kV0, lo(jump_table), kAt);
      }
      c.jr(kV0);
      c.nop();
    }
    // The rest of Execute, so that nothing after it builds an address within its bound.
    c.fill(64);

    // The cases: one shared body, and the message case, which builds its tables.
    auto other = [&] {
      other_case = c.here();
      c.j(execute);
      c.nop();
    };
    if (o.message_case_last) other();
    message_case = c.here();
    for (std::uint32_t i = 0; i < 2; ++i) {
      // With one table both registers get the first; with none both are cleared; with two each
      // gets its own.
      const std::uint32_t table = o.message_tables == 0 ? 0 : messages[std::min(i, o.message_tables - 1)];
      if (table) c.load_address(i == 0 ? kA1 : kA2, table);
      else c.addu(i == 0 ? kA1 : kA2, kZero, kZero);
    }
    c.j(execute);
    c.nop();
    if (!o.message_case_last) other();

    if (!o.callers_first) callers(c, o, event_table, check_open, x);

    // The first pass's words still hold zeros for addresses not yet reached, so only the second's
    // are kept.
    if (pass == 1) {
      f.code = c.words();
      f.listing = c.listing();
    }
  }

  std::vector<std::uint32_t> jumps(o.cases, other_case);
  // Opcode 6 alone reaches the message case; the rest share the other body, and a table too short
  // for an entry goes without it.
  if (o.cases > 6) jumps[6] = message_case;
  if (o.case_169_returns && o.cases > 169) jumps[169] = execute;
  std::vector<std::uint32_t>& data = f.data;
  data = jumps;
  data.resize((event_table - o.data_base) / 4 + 16, 0);
  // Zero-fills up to the end of the second message table: with 168 cases 0xB08 / 4 + 10 = 716
  // words.
  data.resize((messages[1] - o.data_base) / 4 + 10, 0);
  auto put_pages = [&](std::uint32_t table, const std::array<std::uint32_t, 10>& pages) {
    // Turns a byte address into a word index, so the table must lie at or above data_base.
    std::copy(pages.begin(), pages.end(), data.begin() + (table - o.data_base) / 4);
  };
  put_pages(event_table, o.event_pages);
  put_pages(messages[0], o.message_pages_first);
  put_pages(messages[1], o.message_pages_second);

  ElfBuilder elf;
  const auto text = elf.add_section(".text", o.code_base, code_bytes(f.code));
  const auto rodata = elf.add_section(".rodata", o.data_base, code_bytes(data), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({text});
  elf.add_segment({rodata});
  if (!o.scripts.empty())
    elf.add_segment({elf.add_section(".scripts", o.scripts_address, o.scripts, elf::kShfAlloc | elf::kShfWrite)});
  elf.strip();
  f.elf = elf.build();

  x.execute = execute;
  x.jump_table = jump_table;
  x.cases = o.cases;
  x.check_open = check_open;
  x.event_table = event_table;
  x.messages_first = messages[0];
  x.messages_second = messages[1];
  // The return flag counts only when the case count is neither 168 nor 169: 170 cases give 2 with
  // it and 3 without.
  x.variant = o.cases == 168 ? 0 : o.cases == 169 ? 1 : o.case_169_returns ? 2 : 3;
  return f;
}

}  // namespace tovel::test
