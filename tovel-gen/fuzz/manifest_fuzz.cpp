// Random bytes over the tables of the synthetic manifest program (pointers, texts, fonts)
// through the locator and the table writer of one built group, which the first byte
// picks: a table file or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spoiled_programs.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace {

using namespace tovel;

const Volume kVolume = Volume::from_index(0);
// Made before the first input, whose time limit they would eat.
const fuzz::SpoiledPrograms* programs = nullptr;
std::vector<const Group*> built;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  programs = new fuzz::SpoiledPrograms(kVolume);
  auto groups = manifest::groups();
  if (!groups) fatal(groups.error());
  for (const Group& g : **groups)
    if (g.built) built.push_back(&g);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The rest spoils the picked group's tables where they lie, then the item icons' code.
  const Group& g = *built[data[0] % built.size()];
  programs->insert(ByteView(data + 1, size - 1), {g.name});
  locate::forget_read_groups();
  (void)layout::write_group(g, kVolume);
  return 0;
}
