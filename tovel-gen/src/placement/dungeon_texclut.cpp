/*
 * Gets the clut and texture types by running the game's own SetDungeonTexClut in an emulated
 * machine, once for each of 5 by 12 input pairs. tex_clut first points the globals at scratch
 * objects, then for each pair clears the WORLD_MAN, sets the inputs, calls the routine and reads
 * back two fields. One machine serves all the runs, so the global pointers are set just once.
 */
#include "tovel/gen/placement/dungeon_texclut.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace tovel::dungeon {

namespace {

// Scratch objects in RAM no program of the console uses: the WORLD_MAN the routine is
// handed, and the game object the global points at.
constexpr std::uint32_t kWorldMan = 0x01200000, kWorldManSize = 1248, kGame = 0x01202000;
// The inputs are fields of the two scratch objects, and the results below are fields of the
// WORLD_MAN.
constexpr std::uint32_t kWorldInput = kWorldMan + 0x10, kGameInput = kGame + 0x1C;
constexpr std::uint32_t kClutType = kWorldMan + 0x140, kTexType = kWorldMan + 0x144;
constexpr std::uint64_t kBudget = 5'000'000;

}  // namespace

Result<TexCluts> tex_clut(const Program& main) {
  auto machine = sinit::machine(main, 0);
  if (!machine) return std::unexpected(machine.error());
  const auto poke = [&](std::uint32_t address, std::uint32_t value) -> Result<void> {
    if (auto w = machine->write_u32(address, value); !w) return std::unexpected(w.error().text());
    return {};
  };
  std::uint32_t routine = 0;
  // A value of 0 marks the entry that is a routine to call and not a pointer to fill in.
  for (auto [name, value] : {std::pair{"worldman", kWorldMan}, {"game", kGame}, {"SetDungeonTexClut__9WORLD_MANFv", 0u}}) {
    const Symbol* s = main.symbol(name);
    if (!s) return std::unexpected(fmt::format("no symbol {}", name));
    if (value == 0)
      routine = s->value;
    else if (auto w = poke(s->value, value); !w)
      return std::unexpected(w.error());
  }
  TexCluts out;
  for (std::uint32_t g = 0; g < 5; ++g)
    for (std::uint32_t w = 0; w < 12; ++w) {
      // Clearing comes first because the world input lies inside the cleared range and would be
      // wiped otherwise. It also keeps one run's results from showing up in the next.
      std::ranges::fill(machine->ram().subspan(kWorldMan, kWorldManSize), 0);
      if (auto p = poke(kWorldInput, w); !p) return std::unexpected(p.error());
      if (auto p = poke(kGameInput, g); !p) return std::unexpected(p.error());
      if (auto run = machine->call(routine, {kWorldMan}, kBudget); !run)
        return std::unexpected(fmt::format("SetDungeonTexClut: {}", run.error().text()));
      auto clut = machine->read_u32(kClutType);
      auto tex = machine->read_u32(kTexType);
      if (!clut || !tex) return std::unexpected((clut ? tex.error() : clut.error()).text());
      out[g][w] = {*clut, *tex};
    }
  return out;
}

Result<TexCluts> tex_clut(std::uint8_t volume) {
  auto handle = volume::program(volume);
  // The dereference below relies on volume::unloaded not returning.
  if (!handle) volume::unloaded(handle.error());
  return tex_clut(**handle);
}

// Writes one byte each for clut and tex, the second index running fastest, with no count in front.
void push_tex_cluts(const TexCluts& cluts, placement::Blob& blob) {
  for (const auto& row : cluts)
    for (const auto& [clut, tex] : row) {
      blob.push_back(static_cast<std::uint8_t>(clut));
      blob.push_back(static_cast<std::uint8_t>(tex));
    }
}

}  // namespace tovel::dungeon
