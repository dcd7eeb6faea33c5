#pragma once
// The area placement: the keyword lists that the three-word area addresses are made of,
// the dungeon table, the special event areas (the listed ones and the ones the console's
// qrGetEventAreaInfo__Fi hands out from its own code) and the volume's number, all read
// from the main executable by symbol name.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/placement/placement.h"
#include "tovel/gen/program.h"

namespace tovel::area {

struct SymbolAddress {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

// The symbol's address and size, or "no symbol {name}".
std::expected<SymbolAddress, std::string> symbol_address(const Program& program, std::string_view name);
// None for the address 0, else the name there (at most 64 bytes, cut at its NUL).
std::expected<std::optional<std::string>, std::string> read_name(const Program& program, std::uint32_t address);
// The 84-byte event-area row at the address as one record: word 0, three optional names,
// words 4 to 20.
std::expected<void, std::string> push_event_area(const Program& program, std::uint32_t address,
                                                 placement::Blob& blob);
// The row addresses qrGetEventAreaInfo__Fi forms, in code order.
std::expected<std::vector<std::uint32_t>, std::string> event_area_targets(const Program& program);

// The table's blob for the volume index, read from its main executable.
placement::GeneratorResult generate(std::uint8_t volume);

}  // namespace tovel::area
