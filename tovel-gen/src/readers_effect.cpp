// The effect group's readers. The texture switch and the thunder's list starts live in
// code and pointers rather than in tables of their own, so they are decoded where the
// volume keeps them.
#include "tovel/gen/effect_readers.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

constexpr std::uint32_t kSetup = 0x001bf0f0;
// How far into the function the bound test is searched for.
constexpr std::uint32_t kSetupWords = 128;
constexpr std::uint32_t kThunderTable = 0x0033fdb0;
constexpr std::uint32_t kThunderTimes = 0x0033fd40;
constexpr std::uint32_t kThunderEntries = 16;
constexpr std::uint32_t kZenthra = 0x005f0db0;
constexpr std::uint32_t kZenthraDmg = 0x005f13d0;
// The size of one generator row, which turns a distance in bytes into a row count.
constexpr std::uint32_t kGeneratorBytes = 56;

using mips::kOpSpecial, mips::kOpAddi, mips::kOpSltiu, mips::kA0, mips::kAt;
constexpr std::uint32_t kFunctDaddu = 0x2d;

const std::string kUnexpectedCode = "qrParticle::Setup's switch: unexpected code";
const std::string kUnexpectedCase = "qrParticle::Setup's switch: unexpected case";

// What one instruction of a case sets: the register and its value.
struct RegisterSet {
  std::uint32_t reg;
  std::int64_t value;
};

// Decodes the three instructions a case may use to set a register: addiu from $zero gives the
// immediate, daddu of $zero with $zero gives 0, and daddu of the id's register with $zero gives
// the id. For example, addiu $a1, $zero, 7 gives register 5 the value 7. Anything else gives
// nullopt, which the caller turns into an error.
std::optional<RegisterSet> decode_set(std::uint32_t w, std::uint32_t id_register, std::int64_t id) {
  if (mips::opcode(w) == mips::kOpAddiu && mips::rs(w) == 0) return RegisterSet{mips::rt(w), mips::simm(w)};
  const std::uint32_t rd = (w >> 11) & 31;
  // With rt and the shift field both zero, daddu is a plain copy of rs.
  if (mips::opcode(w) == kOpSpecial && (w & 63) == kFunctDaddu && mips::rt(w) == 0 && ((w >> 6) & 31) == 0) {
    if (mips::rs(w) == 0) return RegisterSet{rd, 0};
    if (mips::rs(w) == id_register) return RegisterSet{rd, id};
  }
  return std::nullopt;
}

}  // namespace

Layout effect_row() {
  return form::RowStruct::make("EffectRow", 12,
                               {{"qrs", 0, Layout::opt_ptr(Layout::text())},
                                {"name", 4, Layout::opt_ptr(Layout::text())},
                                {"kind", 8, Layout::int_of(IntKind::I32)}},
                               "An `effectTbl` row (`qrEffectTbl`): the effect's file, its object and its kind.");
}

Layout text_pointers(std::uint32_t n) { return Layout::rows_fixed(Layout::ptr(Layout::text()), n); }

// Ends at the row whose first item is an empty text. That item must be bytes, and a row without
// items is fatal.
RowEnd files_end() {
  return RowEnd([](const Value& row) {
    const auto& items = row.as_list();
    if (items.empty()) fatal("not a list: a FILEDATA row without members");
    return items[0].as_bytes().empty();
  });
}

// Describes the shape of the value that read_tex_switch puts together itself from code, without
// reading the whole through this layout.
Layout tex_switch_row() {
  return form::RowStruct::make(
      "TexSwitch", 0,
      {{"first", 0, Layout::int_of(IntKind::I32)},
       {"map", 4, Layout::rows_fixed(Layout::array(2, Layout::int_of(IntKind::I32)), 0)}},
      "`qrParticle::Setup`'s texture-id switch: from `first`, each id's (particleTbl row, CLUT flag); ids outside are "
      "their own row with no CLUT.");
}

// Rebuilds the switch from its machine code: find the bound test, take the first id and the number
// of cases from it, then follow the jump table and decode two instructions per case. Code of
// another shape is an error, so a changed routine cannot yield a wrong map.
CustomReader read_tex_switch() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto at = codescan::carry(h, kSetup);
    if (!at) return std::unexpected(at.error());
    // 1. The prologue: the id made relative to the first case, then the bound test.
    std::optional<std::uint32_t> prologue;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < kSetupWords && !prologue; ++i) {
      auto w = h->read_u32(*at + 4 * i);
      if (!w) return std::unexpected(w.error());
      // Looks for an addi into $a0 directly followed by an sltiu of $a0 into $at. For addi $a0,
      // $a1, -40 and sltiu $at, $a0, 12 the ids run from 40 to 51. The saved address is that of
      // the addi, one word back.
      if (i > 0 && mips::opcode(previous) == kOpAddi && mips::rt(previous) == kA0 && mips::opcode(*w) == kOpSltiu &&
          mips::rs(*w) == kA0 && mips::rt(*w) == kAt)
        prologue = *at + 4 * (i - 1);
      previous = *w;
    }
    if (!prologue) return std::unexpected(kUnexpectedCode);
    auto addi = h->read_u32(*prologue);
    auto sltiu = h->read_u32(*prologue + 4);
    if (!addi || !sltiu) return std::unexpected(!addi ? addi.error() : sltiu.error());
    // The addi subtracts the first id by adding its negative, so the sign is turned round: -40
    // gives 40.
    const std::int64_t first = -std::int64_t{mips::simm(*addi)};
    // The register that holds the id before the subtraction; a case may copy it as its row.
    const std::uint32_t id_register = mips::rs(*addi);
    const std::uint32_t cases = mips::imm(*sltiu);
    // 2. The jump table's address.
    auto lui = h->read_u32(*prologue + 16);
    if (!lui) return std::unexpected(lui.error());
    auto addiu = h->read_u32(*prologue + 20);
    if (!addiu) return std::unexpected(addiu.error());
    auto table = mips::lui_addiu(*lui, *addiu);
    if (!table) return std::unexpected(kUnexpectedCode);
    // 3 and 4. Each case's two sets: the first case says which register is the row's.
    std::uint32_t row_register = 0, flag_register = 0;
    Value::List map;
    // Entry c of the jump table belongs to id first + c, so the map keeps the order of the ids.
    for (std::uint32_t c = 0; c < cases; ++c) {
      auto target = h->read_u32(*table + 4 * c);
      if (!target) return std::unexpected(target.error());
      RegisterSet sets[2];
      for (std::uint32_t k = 0; k < 2; ++k) {
        auto w = h->read_u32(*target + 4 * k);
        if (!w) return std::unexpected(w.error());
        // The id passed in is the full one, not the index: with first 40, case 3 copying the id's
        // register gives 43.
        auto set = decode_set(*w, id_register, first + c);
        if (!set) return std::unexpected(kUnexpectedCase);
        sets[k] = *set;
      }
      // The first case must set the row before the flag, because its order decides the roles for
      // every later case.
      if (c == 0) {
        row_register = sets[0].reg;
        flag_register = sets[1].reg;
        if (row_register == flag_register) return std::unexpected(kUnexpectedCase);
      }
      // Later cases may set the two registers in either order; swapping puts the row first before
      // the check and the push.
      if (sets[0].reg == flag_register && sets[1].reg == row_register) std::swap(sets[0], sets[1]);
      if (sets[0].reg != row_register || sets[1].reg != flag_register) return std::unexpected(kUnexpectedCase);
      map.push_back(Value::list({Value::integer(sets[0].value), Value::integer(sets[1].value)}));
    }
    return Value::list({Value::integer(first), Value::list(std::move(map))});
  });
}

// Turns 16 list pointers into byte offsets from the start of the times. Both addresses are
// carried, so the offsets do not depend on where the volume keeps the data.
CustomReader read_thunder_offsets() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto table = codescan::carry(h, kThunderTable);
    if (!table) return std::unexpected(table.error());
    auto start = codescan::carry(h, kThunderTimes);
    if (!start) return std::unexpected(start.error());
    Value::List out;
    for (std::uint32_t k = 0; k < kThunderEntries; ++k) {
      auto p = h->read_u32(*table + 4 * k);
      if (!p) return std::unexpected(p.error());
      // The signed cast gives a pointer 32 bytes past the start as 32, and one before the start as
      // a negative offset.
      out.push_back(Value::integer(static_cast<std::int32_t>(*p - *start)));
    }
    return Value::list(std::move(out));
  });
}

// Counts the rows by the space between two carried addresses, not by an end marker. The volume-1
// addresses are 0x620 = 1568 bytes apart, which makes 28 rows of 56 bytes.
CountFn zenthra_generator_count() {
  return CountFn([](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> {
    auto dmg = codescan::carry(h, kZenthraDmg);
    if (!dmg) return std::unexpected(dmg.error());
    auto zenthra = codescan::carry(h, kZenthra);
    if (!zenthra) return std::unexpected(zenthra.error());
    // A volume that put the damage rows first has no rows between them to read.
    const auto gap = static_cast<std::int32_t>(*dmg - *zenthra);
    // The division drops a partial row at the end, and a gap of 0 gives no rows.
    return gap > 0 ? static_cast<std::uint32_t>(gap) / kGeneratorBytes : 0u;
  });
}

}  // namespace tovel::manifest
