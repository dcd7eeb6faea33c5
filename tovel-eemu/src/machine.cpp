/*
 * Holds the emulated RAM and register file and offers range-checked access to the RAM from
 * outside, plus a call entry that runs a routine stored in it. Addresses are plain offsets into
 * the RAM block, and an access past its end comes back as an error value with the address and
 * size, before any byte is touched. RAM contents and hooks carry over from one call to the next,
 * while the registers start afresh each time.
 */
#include "tovel/eemu/machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interpreter.h"
#include "tovel/data/fatal.h"

namespace tovel::eemu {

// calloc hands out fresh zero pages for a block this large, so a new machine costs
// nothing until its RAM is touched.
Machine::Machine()
    : ram_(static_cast<std::uint8_t*>(std::calloc(kRamSize, 1))), state_(std::make_unique<EeState>()) {
  if (!ram_) fatal("no memory for the emulator's 32 MiB of RAM");
}
void Machine::RamRelease::operator()(std::uint8_t* p) const { std::free(p); }
Machine::Machine(Machine&&) noexcept = default;
Machine& Machine::operator=(Machine&&) noexcept = default;
Machine::~Machine() = default;

std::span<std::uint8_t> Machine::ram() { return {ram_.get(), kRamSize}; }
std::span<const std::uint8_t> Machine::ram() const { return {ram_.get(), kRamSize}; }

EeResult<std::uint32_t> Machine::read_u32(std::uint32_t addr) const {
  // Subtracting from the constant keeps the test right near the top of the address space, where
  // addr + 4 would wrap. Unlike Interpreter::load, an unaligned address is accepted.
  if (addr > kRamSize - 4) return std::unexpected(EeError::read(addr, 4));
  std::uint32_t v;
  std::memcpy(&v, ram_.get() + addr, 4);
  return v;
}

EeResult<void> Machine::write_u32(std::uint32_t addr, std::uint32_t value) {
  if (addr > kRamSize - 4) return std::unexpected(EeError::write(addr, 4));
  std::memcpy(ram_.get() + addr, &value, 4);
  return {};
}

EeResult<std::span<const std::uint8_t>> Machine::read(std::uint32_t addr, std::uint32_t n) const {
  // The first test must come first: it keeps kRamSize - addr from wrapping. An empty range at
  // exactly kRamSize passes.
  if (addr > kRamSize || n > kRamSize - addr) return std::unexpected(EeError::read(addr, n));
  return std::span<const std::uint8_t>(ram_.get() + addr, n);
}

EeResult<void> Machine::write(std::uint32_t addr, std::span<const std::uint8_t> bytes) {
  if (addr > kRamSize || bytes.size() > kRamSize - addr)
    return std::unexpected(EeError::write(addr, static_cast<std::uint32_t>(bytes.size())));
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(ram_.get() + addr, bytes.data(), bytes.size());
  return {};
}

EeResult<void> Machine::fill(std::uint32_t addr, std::uint32_t n, std::uint8_t value) {
  if (addr > kRamSize || n > kRamSize - addr) return std::unexpected(EeError::write(addr, n));
  std::memset(ram_.get() + addr, value, n);
  return {};
}

void Machine::hook(std::uint32_t address, Hle routine) {
  // An address has at most one entry, so hooking it again replaces the routine.
  auto it = std::find_if(hooks_.begin(), hooks_.end(), [&](const HookEntry& h) { return h.address == address; });
  if (it != hooks_.end()) {
    it->routine = routine;
  } else {
    hooks_.push_back({address, routine});
  }
}

EeResult<std::uint32_t> Machine::call(std::uint32_t address, std::span<const std::uint32_t> args,
                                      std::uint64_t budget) {
  if (args.size() > 8) fatal("Machine::call takes at most eight argument words");
  *state_ = EeState{};
  auto& g = state_->gpr;
  static constexpr int kArgRegs[8] = {4, 5, 6, 7, 8, 9, 10, 11};
  // Words are sign-extended as the CPU's own 32-bit results are: 0x80000000 is passed as
  // 0xFFFFFFFF80000000.
  for (std::size_t i = 0; i < args.size(); ++i) g[kArgRegs[i]].lo = sx32(args[i]);
  g[29].lo = sx32(kStackTop);
  g[31].lo = sx32(kReturnSentinel);
  if (gp_) g[28].lo = sx32(*gp_);
  // VF0 reads as (0, 0, 0, 1): 0x3F800000, the bits of 1.0f, sits in the top word, which is w.
  state_->vf[0] = Quad{0, 0x3F80000000000000ull};
  executed_ = 0;
  Interpreter cpu(*this);
  return cpu.run(address, budget);
}

}  // namespace tovel::eemu
