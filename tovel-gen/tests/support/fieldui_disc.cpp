/*
 * Declares three console structures as debugging types and assembles short MIPS routines as lists
 * of instruction words. The routine builders only return words and the caller chooses where they
 * go, so branches are relative counts measured from the delay slot, while tables and call targets
 * come in as absolute addresses. Where a routine has branches, a part left out becomes `nop`,
 * because a changed length would send them to the wrong word.
 */
#include "fieldui_disc.h"

#include <string>

#include "mips_encoder.h"

namespace tovel::test {

namespace m = mips;

using mips::kT2, mips::kFp;

void add_fieldui_types(DwarfBuilder& d, DwarfBuilder::Id cu) {
  const auto text = DwarfBuilder::fund(dwarf::ft::kChar, {dwarf::mod::kPointerTo});
  auto record = d.structure(cu, "qrEvMsgData", 12);
  d.member(record, "flag", DwarfBuilder::fund(dwarf::ft::kUnsignedInteger), 0);
  d.member(record, "name", text, 4);
  d.member(record, "str", text, 8);
  auto food = d.structure(cu, "FOOD_PARAM", 12);
  for (std::uint32_t k = 0; k < 6; ++k)
    d.member(food, "stat" + std::to_string(k), DwarfBuilder::fund(dwarf::ft::kShort), 2 * k);
  auto item = d.structure(cu, "qrItemList", 4);
  d.member(item, "id", DwarfBuilder::fund(dwarf::ft::kShort), 0);
  d.member(item, "num", DwarfBuilder::fund(dwarf::ft::kUnsignedChar), 2);
  d.member(item, "flag", DwarfBuilder::fund(dwarf::ft::kUnsignedChar), 3);
}

Words gift_weigher_code(std::uint32_t wants, std::uint32_t bands, std::uint32_t rates) {
  Words w;
  m::load_address(w, m::kA1, rates);
  w.push_back(m::addu(m::kA0, m::kA1, m::kZero));  // move $a0, $a1
  m::load_address(w, kFp, bands);
  // A shift by 6 gives each member 64 bytes, so member 3 starts 192 bytes into the wanted gifts.
  w.push_back(m::rtype(0, m::kT1, m::kT0, 6, 0));  // sll $t0, $t1, 6
  m::load_address(w, kT2, wants);
  w.push_back(m::addu(m::kT0, m::kT0, kT2));
  w.push_back(m::lw(m::kV0, 0, kFp));
  w.push_back(m::addiu(kFp, kFp, 16));
  w.push_back(m::jr(m::kRa));
  w.push_back(m::nop());
  return w;
}

Words voice_group_code(std::uint32_t cases, std::uint32_t table) {
  // The unsigned test rejects both ends at once: with 17 cases, 141 to 157 pass, while 140 wraps
  // to 0xffffffff and fails. Counting words from 0, the branch goes 7 on from its slot at word 3
  // to the `nop` at word 10, which runs into the -1 return.
  Words w{m::addiu(m::kA0, m::kA0, -141), m::sltiu(m::kAt, m::kA0, static_cast<std::int32_t>(cases)),
          m::beq(m::kAt, m::kZero, 7), m::nop()};
  w.push_back(m::lui(m::kAt, m::hi(table)));
  w.push_back(m::addiu(m::kAt, m::kAt, m::lo(table)));
  w.push_back(m::rtype(0, m::kA0, m::kA0, 2, 0));  // sll $a0, $a0, 2
  w.push_back(m::addu(m::kAt, m::kAt, m::kA0));
  w.push_back(m::lw(m::kAt, 0, m::kAt));
  w.push_back(m::jr(m::kAt));
  w.push_back(m::nop());
  w.push_back(m::addiu(m::kV0, m::kZero, -1));
  w.push_back(m::jr(m::kRa));
  w.push_back(m::nop());
  return w;
}

Words gate_warp_code(const GateWarp& g) {
  Words w{m::addiu(m::kSp, m::kSp, -32), m::sw(m::kRa, 16, m::kSp)};
  if (!g.status) {
    // Saltwhirl warps wherever the player chose.
    w.insert(w.end(), {m::lw(m::kRa, 16, m::kSp), m::jr(m::kRa), m::addiu(m::kSp, m::kSp, 32)});
    return w;
  }
  constexpr std::int32_t kEventStatus = 25848;
  w.push_back(m::lbu(m::kV0, kEventStatus + *g.status, m::kS0));
  // From the slot at word 4 this reaches word 16, past the loop and the call, just before the
  // frame is closed.
  w.push_back(m::beq(m::kV0, m::kZero, 12));
  w.push_back(m::nop());
  m::load_address(w, m::kT0, g.table);
  w.push_back(m::lw(m::kT1, 0, m::kT0));
  w.push_back(m::addiu(m::kT0, m::kT0, 4));
  w.push_back(m::addiu(m::kA3, m::kA3, 1));
  w.push_back(g.bound ? m::itype(10, m::kA3, kT2, static_cast<std::uint32_t>(g.count)) : m::nop());  // slti
  // Back from the slot at word 12 to the loop's load at word 7.
  w.push_back(m::bne(kT2, m::kZero, -5));
  w.push_back(m::nop());
  if (g.record_in_a1) m::load_address(w, m::kA1, g.record);
  else m::load_address(w, m::kA2, g.record);
  // The move that follows sits in the call's delay slot, so $a0 is set before the callee starts.
  w.push_back(g.call ? m::jal(g.open) : m::nop());
  w.push_back(m::addu(m::kA0, m::kS0, m::kZero));
  w.insert(w.end(), {m::lw(m::kRa, 16, m::kSp), m::jr(m::kRa), m::addiu(m::kSp, m::kSp, 32)});
  return w;
}

Words epitaph_code(const std::vector<EpitaphBranch>& branches) {
  // The tests first, each branching to its block after the return.
  Words w;
  const std::size_t tests = 3 * branches.size();
  for (std::size_t k = 0; k < branches.size(); ++k) {
    w.push_back(m::addiu(m::kT0, m::kZero, static_cast<std::int32_t>(branches[k].item)));
    // Three words a test, two for the return, four a block: with three branches the first block is
    // word 11, and its test's slot is word 2, so the branch counts 9.
    const std::size_t block = tests + 2 + 4 * k;  // its first word's index
    const std::size_t slot = w.size() + 1;
    w.push_back(m::beq(m::kA0, m::kT0, static_cast<std::int32_t>(block - slot)));
    w.push_back(m::nop());
  }
  w.push_back(m::jr(m::kRa));
  w.push_back(m::addu(m::kV0, m::kZero, m::kZero));
  for (const EpitaphBranch& b : branches) {
    // Two words either way, to keep every block at four.
    if (b.table != 0) m::load_address(w, m::kV0, b.table);
    else w.insert(w.end(), {m::nop(), m::nop()});
    w.push_back(m::jr(m::kRa));
    w.push_back(m::nop());
  }
  return w;
}

Words moggle_flute_code(std::optional<std::uint32_t> word, std::uint32_t gp) {
  Words w{m::addiu(m::kSp, m::kSp, -16)};
  // The unsigned difference wraps and the cast makes it negative for a word below `gp`; it must
  // fit the load's signed 16 bits.
  if (word) w.push_back(m::lw(m::kV0, static_cast<std::int32_t>(*word - gp), m::kGp));
  w.insert(w.end(), {m::jr(m::kRa), m::addiu(m::kSp, m::kSp, 16)});
  return w;
}

}  // namespace tovel::test
