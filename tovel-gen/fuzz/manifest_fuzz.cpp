// Random bytes over the tables of the synthetic manifest program (pointers, texts, fonts)
// through the locator and the table writer of the title, fonts and loaddisp groups: a
// table file or a message, never a crash.
#include <cstddef>
#include <cstdint>

#include "manifest_programs.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const Volume v = Volume::from_index(0);
  test::insert_manifest_programs(v, ByteView(data, size));
  locate::forget_read_groups();
  auto groups = manifest::groups();
  if (!groups) fatal(groups.error());
  for (const Group& g : **groups)
    if (g.built) (void)layout::write_group(g, v);
  return 0;
}
