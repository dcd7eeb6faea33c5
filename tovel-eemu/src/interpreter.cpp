// The R5900 integer core: fetch, the delay slot, the main opcode space, SPECIAL and
// REGIMM. Registers are 128 bits wide; ordinary instructions touch only the low 64 bits.
#include "interpreter.h"

#include <algorithm>

namespace tovel::eemu {

namespace {

// A jump to a hooked routine goes through this address, outside the RAM, so that the
// hot loop needs no test of its own: the delay slot runs, then the hook is served.
constexpr std::uint32_t kHookGate = 0xFFFFFFF4u;

// Both fields are five bits wide, so the result is 0 to 31 and can index the registers without a
// range check.
inline std::uint32_t rd_of(std::uint32_t w) { return (w >> 11) & 31; }
inline std::uint32_t sa_of(std::uint32_t w) { return (w >> 6) & 31; }

// Unaligned loads and stores for an N-byte word on a little-endian bus: the "left" form
// moves the word's high bytes, the "right" form its low bytes.
template <class T>
T merge_left(T reg, T mem, std::uint32_t b) {
  // b is the addressed byte's place in the aligned word, 0 to n - 1. For a 32-bit word with b = 1,
  // shift is 16 and keep is 0x0000FFFF, so reg 0xAABBCCDD and mem 0x44332211 give 0x2211CCDD. At b
  // = n - 1 all of mem is taken; that needs its own case because shifting by the full width is
  // undefined.
  constexpr std::uint32_t n = sizeof(T);
  const std::uint32_t shift = 8 * (n - 1 - b);
  const T keep = b == n - 1 ? T{0} : static_cast<T>(~T{0} >> (8 * (b + 1)));
  return static_cast<T>((reg & keep) | static_cast<T>(mem << shift));
}
// Completes merge_left: for a word at address 1, the left form at address 4 (b = 0) fills the top
// byte and the right form at address 1 (b = 1) the lower three. With b = 1, reg 0xAABBCCDD and mem
// 0x44332211 give 0xAA443322.
template <class T>
T merge_right(T reg, T mem, std::uint32_t b) {
  constexpr std::uint32_t bits = 8 * sizeof(T);
  const T keep = b == 0 ? T{0} : static_cast<T>(~T{0} << (bits - 8 * b));
  return static_cast<T>((reg & keep) | static_cast<T>(mem >> (8 * b)));
}
// Memory keeps its bytes above b and takes the register's high bytes at b and below. With b = 1,
// mem 0x44332211 and reg 0xAABBCCDD give 0x4433AABB.
template <class T>
T store_left(T mem, T reg, std::uint32_t b) {
  constexpr std::uint32_t n = sizeof(T);
  const T keep = b == n - 1 ? T{0} : static_cast<T>(~T{0} << (8 * (b + 1)));
  return static_cast<T>((mem & keep) | static_cast<T>(reg >> (8 * (n - 1 - b))));
}
template <class T>
T store_right(T mem, T reg, std::uint32_t b) {
  // With b = 1, keep is 0x000000FF and the same mem and reg give 0xBBCCDD11. At b = 0 the whole
  // register is stored, again avoiding a full-width shift.
  constexpr std::uint32_t bits = 8 * sizeof(T);
  const T keep = b == 0 ? T{0} : static_cast<T>(~T{0} >> (bits - 8 * b));
  return static_cast<T>((mem & keep) | static_cast<T>(reg << (8 * b)));
}

}  // namespace

// Operand fields, decoded where an instruction needs them rather than for every word.
#define RS ((w >> 21) & 31)
#define RT ((w >> 16) & 31)
// VS and VT read the register afresh at each use. A case must be done with its sources before it
// writes rd or rt, since these may name the same register.
#define VS (g[RS].lo)
#define VT (g[RT].lo)
#define IMM sx16(w & 0xFFFF)
#define UIMM (w & 0xFFFF)
// The sum is taken in 64 bits and cut to 32, so negative offsets wrap: base 0x1000 with immediate
// 0xFFFC gives 0xFFC.
#define EA static_cast<std::uint32_t>(VS + IMM)
// The offset counts words from the delay slot, not from the branch: at cur = 0x1000 an immediate
// of 0xFFFE, that is -2, gives 0x1004 - 8 = 0xFFC.
#define BRANCH (cur + 4 + (static_cast<std::uint32_t>(IMM) << 2))

// Runs from `start` until control reaches kReturnSentinel, then gives the low 32 bits of register
// 2. pc is the next instruction and npc the one after it; jumps change only npc, so the delay slot
// at pc still runs first. A failure ends the run at once, and nothing already written to registers
// or RAM is rolled back here.
EeResult<std::uint32_t> Interpreter::run(std::uint32_t start, std::uint64_t budget) {
  auto& g = s_.gpr;
  std::uint32_t pc = start;
  std::uint32_t npc = start + 4;
  std::uint32_t hook_target = 0;
  // Set only by a jump to a hooked address: a program's own jump to the gate's address
  // (a register holding 0xFFFFFFF4) is a fetch outside the RAM like any other.
  bool gate_armed = false;
  std::uint64_t count = 0;
  const auto& hooks = m_.hooks_;
  const std::uint8_t* const code_ram = ram_;

  // Where a jump lands: a hooked routine goes through the gate.
  auto jump_to = [&](std::uint32_t target) {
    if (!hooks.empty()) {
      for (const auto& h : hooks) {
        if (h.address == target) {
          hook_target = target;
          gate_armed = true;
          return kHookGate;
        }
      }
    }
    return target;
  };
  // The entry address may itself be hooked. The run then starts at the gate, which sets both pc
  // and npc afresh when the routine is done.
  if (pc != Machine::kReturnSentinel) {
    const std::uint32_t first = jump_to(pc);
    if (first == kHookGate) pc = kHookGate;
  }

  // Every exit from run() passes through here, so m_.executed_ is set for failures as well as for
  // a normal return.
  auto finish = [this, &g](std::uint64_t executed, std::optional<EeError> err) -> EeResult<std::uint32_t> {
    m_.executed_ = executed;
    if (err) return std::unexpected(*err);
    return static_cast<std::uint32_t>(g[2].lo);
  };

  for (;;) {
    // cur keeps this instruction's address after pc moves on; branches, links and errors are built
    // from it. The mask below needs a RAM size that is a power of two: with 0x1000 bytes it would
    // let through 0 to 0xFFC in steps of 4.
    const std::uint32_t cur = pc;
    // One test for both an address outside the RAM and a misaligned one.
    if ((cur & ~(Machine::kRamSize - 4)) != 0) [[unlikely]] {
      // Tested before the budget, so a routine that spends its last unit on the final delay slot
      // still succeeds: JR and its delay slot fit a budget of 2.
      if (cur == Machine::kReturnSentinel) return finish(count, std::nullopt);
      if (cur == kHookGate && gate_armed) {
        gate_armed = false;
        // A served routine costs one unit of the budget, however many bytes it handles.
        if (count >= budget) return finish(count, EeError::limit_at(budget, hook_target));
        ++count;
        // The search finds an entry because jump_to arms the gate only after matching hook_target
        // in this same list.
        const Hle routine = std::find_if(hooks.begin(), hooks.end(), [&](const auto& h) {
                              return h.address == hook_target;
                            })->routine;
        if (!exec_hle(routine)) return finish(count, error_);
        // Register 31 is read only now, after the delay slot, so a tail jump to a hooked routine
        // goes straight back to the outer caller. The return address may be hooked too, hence
        // jump_to.
        const auto ra = static_cast<std::uint32_t>(g[31].lo);
        pc = jump_to(ra);
        npc = pc + 4;
        continue;
      }
      return finish(count, EeError::read(cur, 4));
    }
    // The error names the instruction that was about to run. It has not executed, so a budget of 0
    // stops at the first one.
    if (count == budget) [[unlikely]]
      return finish(count, EeError::limit_at(budget, cur));
    ++count;
    std::uint32_t w;
    // The bytes are taken in the host's order, so decoding relies on a little-endian host.
    std::memcpy(&w, code_ram + cur, 4);
    // For a branch at 0x100, pc becomes 0x104 and npc 0x108. A taken branch then replaces npc
    // alone, so 0x104 runs next and the target after it.
    pc = npc;
    npc += 4;

    auto take = [&](bool cond) {
      if (cond) npc = BRANCH;
    };
    // A BRANCH-likely that is not taken skips its delay slot.
    auto take_likely = [&](bool cond) {
      if (cond) {
        npc = BRANCH;
      } else {
        // In that example pc goes on to 0x108 and npc to 0x10C; the skipped word is not fetched
        // and does not count towards the budget.
        pc = npc;
        npc += 4;
      }
    };

    switch (w >> 26) {
      case 0x00: {  // SPECIAL
        const std::uint32_t sa = sa_of(w);
        // d may be register 0, whose low half is cleared again at the bottom of the loop. That
        // makes the all-zero word, a shift of register 0 into itself, a no-op.
        auto& d = g[rd_of(w)].lo;
        switch (w & 63) {
          // 32-bit results are kept sign-extended to 64 bits, even after logical shifts: 1 << 31
          // is stored as 0xFFFFFFFF80000000.
          case 0x00: d = sx32(static_cast<std::uint32_t>(VT) << sa); break;
          case 0x02: d = sx32(static_cast<std::uint32_t>(VT) >> sa); break;
          case 0x03: d = sx32(static_cast<std::uint32_t>(static_cast<std::int32_t>(VT) >> sa)); break;
          // Only the low five bits of the count matter, so 33 shifts by 1; the mask also keeps the
          // C++ shift defined.
          case 0x04: d = sx32(static_cast<std::uint32_t>(VT) << (VS & 31)); break;
          case 0x06: d = sx32(static_cast<std::uint32_t>(VT) >> (VS & 31)); break;
          case 0x07:
            d = sx32(static_cast<std::uint32_t>(static_cast<std::int32_t>(VT) >> (VS & 31)));
            break;
          case 0x08: npc = jump_to(static_cast<std::uint32_t>(VS)); break;  // JR
          case 0x09:                                                        // JALR
            // The target is read before the link is written, because rd may be the same register
            // as rs.
            npc = jump_to(static_cast<std::uint32_t>(VS));
            d = cur + 8;
            break;
          // These moves test all 64 bits of rt and leave rd as it was when the test fails.
          case 0x0A: if (VT == 0) d = VS; break;  // MOVZ
          case 0x0B: if (VT != 0) d = VS; break;  // MOVN
          case 0x0C:                              // SYSCALL
          case 0x0D:                              // BREAK
            return finish(count, EeError::bad(cur, w));
          case 0x0F: break;  // SYNC
          case 0x10: d = s_.hi.lo; break;
          case 0x11: s_.hi.lo = VS; break;
          case 0x12: d = s_.lo.lo; break;
          case 0x13: s_.lo.lo = VS; break;
          case 0x14: d = VT << (VS & 63); break;
          case 0x16: d = VT >> (VS & 63); break;
          case 0x17: d = static_cast<std::uint64_t>(static_cast<std::int64_t>(VT) >> (VS & 63)); break;
          case 0x18: {  // MULT, with the R5900's rd = LO
            // Widening first keeps the full product: -2 * 3 is -6, which leaves LO at
            // 0xFFFFFFFFFFFFFFFA and HI all ones.
            const std::int64_t p = std::int64_t{static_cast<std::int32_t>(VS)} * static_cast<std::int32_t>(VT);
            s_.lo.lo = sx32(static_cast<std::uint32_t>(p));
            s_.hi.lo = sx32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) >> 32));
            d = s_.lo.lo;
            break;
          }
          // The product is unsigned, yet each half is still sign-extended when stored: 0xFFFFFFFF
          // * 1 leaves LO all ones and HI zero.
          case 0x19: {
            const std::uint64_t p = std::uint64_t{static_cast<std::uint32_t>(VS)} * static_cast<std::uint32_t>(VT);
            s_.lo.lo = sx32(static_cast<std::uint32_t>(p));
            s_.hi.lo = sx32(static_cast<std::uint32_t>(p >> 32));
            d = s_.lo.lo;
            break;
          }
          case 0x1A:
            divide(static_cast<std::int32_t>(VS), static_cast<std::int32_t>(VT), s_.lo.lo, s_.hi.lo);
            break;
          case 0x1B:
            divide_unsigned(static_cast<std::uint32_t>(VS), static_cast<std::uint32_t>(VT), s_.lo.lo,
                            s_.hi.lo);
            break;
          case 0x20: {  // ADD traps on overflow, which nothing here can serve
            const std::uint32_t r = static_cast<std::uint32_t>(VS) + static_cast<std::uint32_t>(VT);
            // Overflow means the operands share a sign and the result has the other one.
            // 0x7FFFFFFF + 1 gives 0x80000000, so bit 31 is set in both terms and the run ends
            // before rd is written.
            if (((~(VS ^ VT) & (VS ^ r)) & 0x80000000u) != 0) return finish(count, EeError::bad(cur, w));
            d = sx32(r);
            break;
          }
          case 0x21: d = sx32(static_cast<std::uint32_t>(VS + VT)); break;
          case 0x22: {
            const std::uint32_t r = static_cast<std::uint32_t>(VS) - static_cast<std::uint32_t>(VT);
            // For a subtraction the operands must differ in sign and the result must differ from
            // the first: 0x80000000 - 1 gives 0x7FFFFFFF and is caught.
            if ((((VS ^ VT) & (VS ^ r)) & 0x80000000u) != 0) return finish(count, EeError::bad(cur, w));
            d = sx32(r);
            break;
          }
          case 0x23: d = sx32(static_cast<std::uint32_t>(VS - VT)); break;
          case 0x24: d = VS & VT; break;
          case 0x25: d = VS | VT; break;
          case 0x26: d = VS ^ VT; break;
          case 0x27: d = ~(VS | VT); break;
          case 0x28: d = s_.sa; break;                                  // MFSA
          case 0x29: s_.sa = static_cast<std::uint32_t>(VS) & 0xF; break;  // MTSA
          // With rs = -1 and rt = 1 this gives 1, while the unsigned form below sees rs as the
          // largest value and gives 0.
          case 0x2A: d = static_cast<std::int64_t>(VS) < static_cast<std::int64_t>(VT); break;
          case 0x2B: d = VS < VT; break;
          case 0x2C: {
            const std::uint64_t r = VS + VT;
            // The same sign rule as the 32-bit add, applied to bit 63.
            if (((~(VS ^ VT) & (VS ^ r)) >> 63) != 0) return finish(count, EeError::bad(cur, w));
            d = r;
            break;
          }
          case 0x2D: d = VS + VT; break;
          case 0x2E: {
            const std::uint64_t r = VS - VT;
            if ((((VS ^ VT) & (VS ^ r)) >> 63) != 0) return finish(count, EeError::bad(cur, w));
            d = r;
            break;
          }
          case 0x2F: d = VS - VT; break;
          // Conditional traps: gcc puts one after every divide; one that fires is an
          // exception the routine cannot survive.
          case 0x30: if (static_cast<std::int64_t>(VS) >= static_cast<std::int64_t>(VT)) return finish(count, EeError::bad(cur, w)); break;
          case 0x31: if (VS >= VT) return finish(count, EeError::bad(cur, w)); break;
          case 0x32: if (static_cast<std::int64_t>(VS) < static_cast<std::int64_t>(VT)) return finish(count, EeError::bad(cur, w)); break;
          case 0x33: if (VS < VT) return finish(count, EeError::bad(cur, w)); break;
          case 0x34: if (VS == VT) return finish(count, EeError::bad(cur, w)); break;
          case 0x36: if (VS != VT) return finish(count, EeError::bad(cur, w)); break;
          case 0x38: d = VT << sa; break;
          case 0x3A: d = VT >> sa; break;
          case 0x3B: d = static_cast<std::uint64_t>(static_cast<std::int64_t>(VT) >> sa); break;
          // The field reaches only 31, so these three opcodes add 32 to cover shifts of 32 to 63.
          case 0x3C: d = VT << (sa + 32); break;
          case 0x3E: d = VT >> (sa + 32); break;
          case 0x3F: d = static_cast<std::uint64_t>(static_cast<std::int64_t>(VT) >> (sa + 32)); break;
          default: return finish(count, EeError::bad(cur, w));
        }
        break;
      }
      case 0x01: {  // REGIMM
        const auto sv = static_cast<std::int64_t>(VS);
        const auto si = static_cast<std::int64_t>(IMM);
        // Here the rt field selects the operation and is not a register number.
        switch (RT) {
          case 0x00: take(sv < 0); break;
          case 0x01: take(sv >= 0); break;
          case 0x02: take_likely(sv < 0); break;
          case 0x03: take_likely(sv >= 0); break;
          case 0x08: if (sv >= si) return finish(count, EeError::bad(cur, w)); break;
          // The immediate is sign-extended even for an unsigned comparison, so 0xFFFF means the
          // largest 64-bit value.
          case 0x09: if (VS >= IMM) return finish(count, EeError::bad(cur, w)); break;
          case 0x0A: if (sv < si) return finish(count, EeError::bad(cur, w)); break;
          case 0x0B: if (VS < IMM) return finish(count, EeError::bad(cur, w)); break;
          case 0x0C: if (VS == IMM) return finish(count, EeError::bad(cur, w)); break;
          case 0x0E: if (VS != IMM) return finish(count, EeError::bad(cur, w)); break;
          // The link is written whether or not the branch is taken. sv was read earlier, so
          // testing register 31 itself still sees its old value.
          case 0x10: g[31].lo = cur + 8; take(sv < 0); break;
          case 0x11: g[31].lo = cur + 8; take(sv >= 0); break;
          case 0x12: g[31].lo = cur + 8; take_likely(sv < 0); break;
          case 0x13: g[31].lo = cur + 8; take_likely(sv >= 0); break;
          case 0x18: s_.sa = (static_cast<std::uint32_t>(VS ^ IMM) & 15); break;         // MTSAB
          // The count is in halfwords and is doubled to match the byte count MTSAB stores: 3
          // becomes 6.
          case 0x19: s_.sa = (static_cast<std::uint32_t>(VS ^ IMM) & 7) << 1; break;     // MTSAH
          default: return finish(count, EeError::bad(cur, w));
        }
        break;
      }
      // pc is already the delay slot's address, and its top four bits complete the target: a field
      // of 0x40000 from low memory jumps to 0x100000.
      case 0x02: npc = jump_to((pc & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2)); break;
      case 0x03:
        // The link skips the delay slot, and must be in register 31 before a hooked routine
        // returns through it.
        g[31].lo = cur + 8;
        npc = jump_to((pc & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2));
        break;
      case 0x04: take(VS == VT); break;
      case 0x05: take(VS != VT); break;
      case 0x06: take(static_cast<std::int64_t>(VS) <= 0); break;
      case 0x07: take(static_cast<std::int64_t>(VS) > 0); break;
      case 0x08: {
        const std::uint32_t r = static_cast<std::uint32_t>(VS) + static_cast<std::uint32_t>(IMM);
        // Same rule as ADD, with the sign-extended immediate as second operand. r is computed
        // before rt is written, since rt may be rs.
        if (((~(VS ^ IMM) & (VS ^ r)) & 0x80000000u) != 0) return finish(count, EeError::bad(cur, w));
        g[RT].lo = sx32(r);
        break;
      }
      case 0x09: g[RT].lo = sx32(static_cast<std::uint32_t>(VS + IMM)); break;
      case 0x0A: g[RT].lo = static_cast<std::int64_t>(VS) < static_cast<std::int64_t>(IMM); break;
      case 0x0B: g[RT].lo = VS < IMM; break;
      // The logical immediates are zero-extended, unlike the arithmetic ones, so ANDI clears
      // everything above bit 15.
      case 0x0C: g[RT].lo = VS & UIMM; break;
      case 0x0D: g[RT].lo = VS | UIMM; break;
      case 0x0E: g[RT].lo = VS ^ UIMM; break;
      // An immediate of 0x8000 loads 0xFFFFFFFF80000000, keeping the sign-extended form.
      case 0x0F: g[RT].lo = sx32(UIMM << 16); break;
      case 0x10: {  // COP0: the few moves a routine may make; nothing else is modelled
        // run() sets pc_now_ only for opcodes 0x10, 0x11, 0x12 and 0x1C; during other instructions
        // it may hold an older address.
        pc_now_ = cur;
        if (RS == 0x00) {
          g[RT].lo = sx32(s_.cop0[rd_of(w)]);
        } else if (RS == 0x04) {
          s_.cop0[rd_of(w)] = static_cast<std::uint32_t>(VT);
        } else if (RS == 0x10 && ((w & 63) == 0x38 || (w & 63) == 0x39)) {
          // EI and DI: interrupts do not exist here
        } else {
          return finish(count, EeError::bad(cur, w));
        }
        break;
      }
      case 0x11:
        pc_now_ = cur;
        {
          // The handler is given copies of pc and npc, which are taken back only on success. This
          // lets a coprocessor branch redirect the flow as take and take_likely do.
          std::uint32_t next = pc, after = npc;
          if (!exec_cop1(w, cur, next, after)) return finish(count, error_);
          pc = next;
          npc = after;
        }
        break;
      case 0x12:
        pc_now_ = cur;
        {
          std::uint32_t next = pc, after = npc;
          if (!exec_cop2(w, cur, next, after)) return finish(count, error_);
          pc = next;
          npc = after;
        }
        // The loop's end clears only the low half of register 0, so cases that may write all 128
        // bits clear the high half themselves.
        g[0].hi = 0;
        break;
      case 0x14: take_likely(VS == VT); break;
      case 0x15: take_likely(VS != VT); break;
      case 0x16: take_likely(static_cast<std::int64_t>(VS) <= 0); break;
      case 0x17: take_likely(static_cast<std::int64_t>(VS) > 0); break;
      case 0x18: {
        const std::uint64_t r = VS + IMM;
        if (((~(VS ^ IMM) & (VS ^ r)) >> 63) != 0) return finish(count, EeError::bad(cur, w));
        g[RT].lo = r;
        break;
      }
      case 0x19: g[RT].lo = VS + IMM; break;
      case 0x1A:  // LDL
        if (!load_unaligned<std::uint64_t>(EA, g[RT].lo, merge_left<std::uint64_t>)) return finish(count, error_);
        break;
      case 0x1B:  // LDR
        if (!load_unaligned<std::uint64_t>(EA, g[RT].lo, merge_right<std::uint64_t>)) return finish(count, error_);
        break;
      case 0x1C:
        pc_now_ = cur;
        if (!exec_mmi(w)) return finish(count, error_);
        g[0].hi = 0;
        break;
      case 0x1E:
        if (!load_quad(EA, g[RT])) return finish(count, error_);
        g[0].hi = 0;
        break;
      case 0x1F:
        if (!store_quad(EA, g[RT])) return finish(count, error_);
        break;
      case 0x20:
        // The template type sets both the width and the extension: signed types sign-extend,
        // unsigned ones zero-extend. Hence int32_t for LW at 0x23 and uint32_t for LWU at 0x27.
        if (!load_extended<std::int8_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x21:
        if (!load_extended<std::int16_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x22:  // LWL
        if (!load_unaligned<std::uint32_t>(EA, g[RT].lo, merge_left<std::uint32_t>)) return finish(count, error_);
        break;
      case 0x23:
        if (!load_extended<std::int32_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x24:
        if (!load_extended<std::uint8_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x25:
        if (!load_extended<std::uint16_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x26:  // LWR
        if (!load_unaligned<std::uint32_t>(EA, g[RT].lo, merge_right<std::uint32_t>)) return finish(count, error_);
        break;
      case 0x27:
        if (!load_extended<std::uint32_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x28:
        if (!store(EA, static_cast<std::uint8_t>(VT))) return finish(count, error_);
        break;
      case 0x29:
        if (!store(EA, static_cast<std::uint16_t>(VT))) return finish(count, error_);
        break;
      case 0x2A: {  // SWL
        std::uint32_t m;
        // A partial store reads the aligned word, merges and writes it back. If that read fails
        // the error is reported as a write, because the program was storing.
        if (!load(EA & ~3u, m)) return finish(count, EeError::write(EA & ~3u, 4));
        if (!store(EA & ~3u, store_left<std::uint32_t>(m, static_cast<std::uint32_t>(VT), EA & 3)))
          return finish(count, error_);
        break;
      }
      case 0x2B:
        if (!store(EA, static_cast<std::uint32_t>(VT))) return finish(count, error_);
        break;
      case 0x2C: {  // SDL
        std::uint64_t m;
        if (!load(EA & ~7u, m)) return finish(count, EeError::write(EA & ~7u, 8));
        // With EA = 0x1001 the doubleword at 0x1000 is rewritten: its two lowest bytes take the
        // register's top two and the other six stay.
        if (!store(EA & ~7u, store_left<std::uint64_t>(m, VT, EA & 7))) return finish(count, error_);
        break;
      }
      case 0x2D: {  // SDR
        std::uint64_t m;
        if (!load(EA & ~7u, m)) return finish(count, EeError::write(EA & ~7u, 8));
        if (!store(EA & ~7u, store_right<std::uint64_t>(m, VT, EA & 7))) return finish(count, error_);
        break;
      }
      case 0x2E: {  // SWR
        std::uint32_t m;
        if (!load(EA & ~3u, m)) return finish(count, EeError::write(EA & ~3u, 4));
        if (!store(EA & ~3u, store_right<std::uint32_t>(m, static_cast<std::uint32_t>(VT), EA & 3)))
          return finish(count, error_);
        break;
      }
      case 0x2F: break;  // CACHE: there is no cache
      case 0x31: {       // LWC1
        std::uint32_t v;
        if (!load(EA, v)) return finish(count, error_);
        s_.fpr[RT] = v;
        break;
      }
      case 0x33: break;  // PREF
      case 0x36:         // LQC2
        if (!load_quad(EA, s_.vf[RT])) return finish(count, error_);
        // VF0 is constant: x, y and z are 0 and w is 1.0, whose bits 0x3F800000 fill the top word.
        // The load is still made first, so a bad address fails as usual.
        if (RT == 0) s_.vf[0] = Quad{0, 0x3F80000000000000ull};
        break;
      case 0x37:
        if (!load_extended<std::uint64_t>(EA, g[RT].lo)) return finish(count, error_);
        break;
      case 0x39:
        if (!store(EA, s_.fpr[RT])) return finish(count, error_);
        break;
      case 0x3E:
        if (!store_quad(EA, s_.vf[RT])) return finish(count, error_);
        break;
      case 0x3F:
        if (!store(EA, VT)) return finish(count, error_);
        break;
      default: return finish(count, EeError::bad(cur, w));
    }
    // Register 0 must read as zero, so one store here undoes a write by whichever instruction just
    // ran, sparing each case its own test.
    g[0].lo = 0;
  }
}

#undef RS
#undef RT
#undef VS
#undef VT
#undef IMM
#undef UIMM
#undef EA
#undef BRANCH

}  // namespace tovel::eemu
