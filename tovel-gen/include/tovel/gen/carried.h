#pragma once
// One carried name of a stripped volume, and one row of the symbol report: what the
// transfer hands the driver and every naming pass hands the next.
#include <cstdint>
#include <string>

namespace tovel::syms {

struct CarriedSymbol {
  std::string name;     // volume 1's, mangled names unchanged
  std::string section;  // "main", "gcmn", "demo", "desktop" or "toppage"
  std::string type;     // "FUNC" or "OBJECT"
  std::string how;      // the pass that gave or last moved the name
  std::uint32_t va = 0;
  std::uint32_t size = 0;

  bool operator==(const CarriedSymbol&) const = default;
};

// What the transfer found in one program.
struct SectionCounts {
  std::string section;
  std::uint32_t src_fns = 0;  // volume-1 functions of at least 24 bytes
  std::uint32_t exact = 0;
  std::uint32_t call = 0;
  std::uint32_t order = 0;
  std::uint32_t globals = 0;

  bool operator==(const SectionCounts&) const = default;
};

}  // namespace tovel::syms
