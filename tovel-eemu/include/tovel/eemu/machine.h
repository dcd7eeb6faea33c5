#pragma once
// The console's main CPU, interpreted: 32 MiB of RAM from address 0 and the R5900's
// registers. The build runs a few console routines on it (static initialisers and some
// generator routines) and reads back what they wrote. Everything the emulated code does
// stays inside the RAM: an access outside it is an error, never a host access.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/eemu/error.h"

namespace tovel::eemu {

// A 128-bit register as two 64-bit halves.
struct Quad {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  bool operator==(const Quad&) const = default;
};

// The C library routines the emulator serves itself instead of running their code.
enum class Hle : std::uint8_t { Strcmp, Strncmp, Strlen, Strcpy, Strcat, Memcpy, Memmove, Memset, Memcmp };

// The console's name of a hooked routine ("strcmp" ...).
std::string_view hle_name(Hle routine);
inline constexpr std::array<Hle, 9> kAllHle = {Hle::Strcmp, Hle::Strncmp, Hle::Strlen,
                                               Hle::Strcpy, Hle::Strcat,  Hle::Memcpy,
                                               Hle::Memmove, Hle::Memset, Hle::Memcmp};

// The registers after (or during) a run.
struct EeState {
  std::array<Quad, 32> gpr{};  // gpr[i].lo is the 64-bit register, .hi its upper half
  Quad hi{};                   // .lo is HI, .hi is HI1
  Quad lo{};                   // .lo is LO, .hi is LO1
  std::uint32_t sa = 0;        // shift amount of QFSRV
  std::array<std::uint32_t, 32> fpr{};  // COP1 registers as bit patterns
  std::uint32_t acc = 0;       // COP1 accumulator
  bool fcc = false;            // COP1 condition
  std::uint32_t fcr31 = 0;     // COP1 control and status word
  std::array<Quad, 32> vf{};   // VU0 float registers: x y in lo, z w in hi
  std::array<std::uint32_t, 32> vi{};  // VU0 integer and control registers
  Quad vacc{};                 // VU0 accumulator
  std::array<std::uint32_t, 32> cop0{};
};

class Machine {
 public:
  static constexpr std::uint32_t kRamSize = 0x2000000;
  static constexpr std::uint32_t kStackTop = 0x01FFF000;
  static constexpr std::uint32_t kReturnSentinel = 0xFFFFFFF0;

  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  Machine(Machine&&) noexcept;
  Machine& operator=(Machine&&) noexcept;
  ~Machine();

  // The RAM itself, for direct reads and writes between calls.
  std::span<std::uint8_t> ram();
  std::span<const std::uint8_t> ram() const;

  // Bounds-checked access for callers that hold outside addresses.
  EeResult<std::uint32_t> read_u32(std::uint32_t addr) const;
  EeResult<void> write_u32(std::uint32_t addr, std::uint32_t value);
  EeResult<std::span<const std::uint8_t>> read(std::uint32_t addr, std::uint32_t n) const;
  EeResult<void> write(std::uint32_t addr, std::span<const std::uint8_t> bytes);
  EeResult<void> fill(std::uint32_t addr, std::uint32_t n, std::uint8_t value);

  // The value put into r28 at each call; none leaves r28 cleared.
  void set_gp(std::optional<std::uint32_t> gp) { gp_ = gp; }
  std::optional<std::uint32_t> gp() const { return gp_; }

  // Serve `routine` whenever the code jumps to `address` (j, jal, jr, jalr, after their
  // delay slot) or a call starts there; it returns to ra and counts as one instruction.
  void hook(std::uint32_t address, Hle routine);

  // Runs the routine at `address` with up to eight argument words (a0-a3, t0-t3) from
  // cleared registers, sp at kStackTop and ra at kReturnSentinel, until it returns to
  // the sentinel; gives v0's low word. `budget` bounds the instructions run.
  EeResult<std::uint32_t> call(std::uint32_t address, std::span<const std::uint32_t> args,
                               std::uint64_t budget);
  EeResult<std::uint32_t> call(std::uint32_t address, std::initializer_list<std::uint32_t> args,
                               std::uint64_t budget) {
    return call(address, std::span<const std::uint32_t>(args.begin(), args.size()), budget);
  }

  // The registers as the last call left them, and the instructions it ran.
  const EeState& state() const { return *state_; }
  std::uint64_t executed() const { return executed_; }

 private:
  struct HookEntry {
    std::uint32_t address;
    Hle routine;
  };
  struct RamRelease {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t[], RamRelease> ram_;
  std::unique_ptr<EeState> state_;
  std::vector<HookEntry> hooks_;
  std::optional<std::uint32_t> gp_;
  std::uint64_t executed_ = 0;

  friend class Interpreter;
};

}  // namespace tovel::eemu
