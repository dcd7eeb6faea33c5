// Any bytes as an effect file, through the index reader, the sprite definitions and
// their textures: no crash, no hang, and no member keeps more cells than the bytes hold
// (8 bytes each) nor more members than the file has chunks. Members may read cells
// that lie in the same bytes (a chunk's cells may run on into the chunks after it), so
// the bound holds member by member, not for all of them together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/data/qrs.h"
#include "tovel/effect/eff_member.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = tovel::qrs::QrsIndex::read(std::vector<std::uint8_t>(data, data + size));
  if (!index) return 0;
  const auto members = tovel::effect::read_eff_members(*index);
  for (const auto& m : members)
    if (m.frames.size() * 8 > size) std::abort();
  if (members.size() > tovel::qrs::scan_chunks(*index).chunks.size()) std::abort();
  const auto textures = tovel::effect::member_textures(*index, members);
  if (textures.size() != members.size()) std::abort();
  return 0;
}
