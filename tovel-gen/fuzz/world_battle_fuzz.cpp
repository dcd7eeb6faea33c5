// Random bytes over the tables of the synthetic volume 1 and 2 programs, with the
// synthetic discs' canned finders, through the table writer of the battle and world
// groups, and the files they write (or the input itself) through the store's checked
// loaders of Battle and World: a file or a message, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "manifest_disc.h"
#include "manifest_programs.h"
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
  (void)store::decode_group<T>(std::move(bytes), "fuzz", &T::read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    test::install_manifest_finders();
    return true;
  }();
  (void)installed;
  load<Battle>({data, data + size});
  load<World>({data, data + size});
  if (size == 0) return 0;
  // The first byte picks the volume; the rest spoils the tables where they lie.
  const Volume v = Volume::from_index(data[0] % 2);
  const ByteView noise(data + 1, size - 1);
  const std::vector<std::string> groups_spoiled{"battle", "world"};
  test::insert_manifest_programs(Volume::from_index(0), v.index() == 0 ? noise : ByteView{}, groups_spoiled);
  if (v.index() != 0) test::insert_manifest_programs(v, noise, groups_spoiled);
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
