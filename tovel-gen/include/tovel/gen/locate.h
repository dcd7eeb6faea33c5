#pragma once
// Carrying a volume-1 address to another volume: the identity on volume 1, the volume's
// address map and then the symbol of the same name on volumes 2 to 4. The recovery
// installs the address maps' producers; until it does, nothing is carried.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/group.h"

namespace tovel {

// The `length` bytes at volume-1 address `start` of module `module` (0 main, 1 gcmn,
// 2 demo, 3 desktop, 4 toppage) lie at `target` in the volume.
struct AddressRange {
  std::uint32_t module = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t target = 0;

  auto operator<=>(const AddressRange&) const = default;
};

// In ascending (module, start) order.
using AddressMap = std::vector<AddressRange>;

namespace locate {

using AddressMapFn = std::function<std::expected<AddressMap, std::string>(std::uint8_t)>;
// `carried` makes the map of a volume whose disc is registered (kept per thread);
// `developer` reads the developer file when none is. Installed by the recovery.
void set_address_maps(AddressMapFn carried, AddressMapFn developer);

// A copy of the volume's map (index 1 to 3); empty when no producer is installed.
std::expected<AddressMap, std::string> address_map(std::uint8_t volume);

// The address a range of the map carries (module, volume-1 address) to, or none.
std::optional<std::uint32_t> map_address(const AddressMap& map, std::uint32_t module,
                                         std::uint32_t address);

// The volume's address of a volume-1 address of a module: itself on volume 1; else
// through the map, then through the symbol of the same name; none when neither carries
// it. Callers turn none into "{VOL}: find (Saltwhirl 0x{:08x}) not found: give it a finder".
// A module other than the four overlays is a broken invariant and stops the process.
std::expected<std::optional<std::uint32_t>, std::string> translate(
    std::uint8_t volume, std::optional<std::string_view> module, std::uint32_t address);

// A code finder: (volume index, module, volume-1 address) → the addresses of the same
// table that the code referring to it on volume 1 leads to on the volume.
using CodeFinder = std::function<std::expected<std::vector<std::uint32_t>, std::string>(
    std::uint8_t, std::optional<std::string_view>, std::uint32_t)>;
// Installs the locator's two code finders; none restores the default, which finds
// nothing (a carried address still reads).
void set_code_finders(CodeFinder first, CodeFinder second);

// The group's values on the volume, one per field in declaration order, cached on this
// thread by (group name, volume). Each field takes its fixed value for the volume, or is
// read at its anchor's located address plus its offset, or at its volume-1 address
// carried to the volume (with the code finders' candidates, the one most like volume 1's
// value chosen), or by its Custom reader. Errors: "{VOL}: {group}.{field} at
// 0x{address:08x}: {error}" for a read at a known address, "{VOL}: {group}.{field}
// (Saltwhirl 0x{address:08x}): {reason}" when no candidate reads.
std::expected<layout::GroupValues, std::string> read_group(const ProgramHandle& handle, const Group& group,
                                                           std::uint8_t volume);
// The same on the volume's main program.
std::expected<layout::GroupValues, std::string> read_group(const Group& group, Volume volume);
// Forgets this thread's read groups (tests that change a volume's programs).
void forget_read_groups();

}  // namespace locate
}  // namespace tovel
