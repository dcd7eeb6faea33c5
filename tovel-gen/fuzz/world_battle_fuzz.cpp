// Random bytes over the tables of the synthetic volume 1 and 2 programs, with the
// synthetic discs' canned finders, through the table writer of the battle and world
// groups, and the files they write (or the input itself) through the store's checked
// loaders of Battle and World: a file or a message, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "manifest_disc.h"
#include "spoiled_programs.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/store.h"
#include "tovel/data/world_tables.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace {

using namespace tovel;

template <class T>
void load(std::vector<std::uint8_t> bytes) {
  (void)store::decode_group<T>(std::move(bytes), "fuzz", &store::read_group_record<T>);
}

// Made before the first input, whose time limit they would eat; volume 1 first, as the
// manifest's groups load from its types.
const fuzz::SpoiledPrograms* volumes[2] = {};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  test::install_manifest_finders();
  for (std::uint8_t i = 0; i < 2; ++i) volumes[i] = new fuzz::SpoiledPrograms(Volume::from_index(i));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  load<Battle>({data, data + size});
  load<World>({data, data + size});
  if (size == 0) return 0;
  // The first byte picks the volume; the rest spoils the tables where they lie.
  const Volume v = Volume::from_index(data[0] % 2);
  const ByteView noise(data + 1, size - 1);
  const std::vector<std::string> groups_spoiled{"battle", "world"};
  volumes[0]->insert(v.index() == 0 ? noise : ByteView{}, groups_spoiled);
  if (v.index() != 0) volumes[1]->insert(noise, groups_spoiled);
  locate::forget_read_groups();
  auto groups = manifest::groups();
  if (!groups) fatal(groups.error());
  for (const char* name : {"battle", "world"}) {
    auto bytes = layout::write_group(*manifest::find_group(**groups, name), v);
    if (!bytes) continue;
    if (name[0] == 'b') load<Battle>(*bytes);
    else load<World>(*bytes);
  }
  return 0;
}
