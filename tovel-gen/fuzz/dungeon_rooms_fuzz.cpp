// Random MakeFloor, MakeRoom, SetAllGim, SetClutList and the other dungeon routines' words, symbol sizes and data (the jump tables and
// ROOM_INFO arrays the code points at): the room decoders follow whatever the code forms
// and must fail with a message, never crash, hang or read past the routine's words.
//
// Input: u32 MakeFloor size, u32 MakeRoom offset, u32 code length, the code, then data,
// whose words 1 to 4 are where saveData, eventAreaInfo, EditDungeon and GetBG lie.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dungeon_fixture.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/placement/dungeon_clut.h"
#include "tovel/gen/placement/dungeon_doors.h"
#include "tovel/gen/placement/dungeon_edit.h"
#include "tovel/gen/placement/dungeon_floors.h"
#include "tovel/gen/placement/dungeon_fog.h"
#include "tovel/gen/placement/dungeon_gimmicks.h"
#include "tovel/gen/placement/dungeon_rooms.h"
#include "tovel/gen/placement/dungeon_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  tovel::test::FloorImage image;
  image.floor_size = tovel::le::u32(data);
  image.make_room = tovel::le::u32(data + 4);
  const std::size_t code = std::min<std::size_t>(tovel::le::u32(data + 8), size - 12);
  image.code.assign(data + 12, data + 12 + code);
  image.data.assign(data + 12 + code, data + size);
  // The same words as the other routines, for the walks over the names and tables they
  // build, and the globals they look for at the start of the data.
  for (const char* name : {"SetAllGim__7DUNGEONFi", "SetClutList__7DUNGEONFPc", "SetDungeonTypeFromField__9WORLD_MANFv",
                           "__ct__7DUNGEONFi", "Generate__7DUNGEONFv", "SetDoor__7DUNGEONFii"})
    image.globals.push_back({name, tovel::test::FloorFixture::kCode, image.floor_size, true});
  // The globals they look for lie where the data's first words say, so that a seed can put
  // them where its code builds them.
  std::uint32_t k = 0;
  for (const char* name : {"saveData", "eventAreaInfo", "EditDungeon", "GetBG__9WORLD_MANFv"}) {
    const std::uint32_t at = 4 * ++k;
    const bool function = k == 4;
    image.globals.push_back({name,
                             image.data.size() >= at + 4 ? tovel::le::u32(image.data.data() + at)
                                                         : tovel::test::FloorFixture::kData + at,
                             function ? 8u : 4u, function});
  }
  auto program = tovel::Program::load(tovel::test::floor_executable(std::move(image)));
  if (!program) return 0;
  if (auto rooms = tovel::dungeon::floor_rooms(*program)) {
    tovel::placement::Blob blob;
    auto pushed = tovel::dungeon::push_rooms(*rooms, blob);
    if (!pushed && pushed.error().empty()) std::abort();
  } else if (rooms.error().empty()) {
    std::abort();
  }
  if (auto init = tovel::dungeon::room_initialiser(*program); !init && init.error().empty()) std::abort();
  if (auto gim = tovel::dungeon::set_all_gim(*program); !gim && gim.error().empty()) std::abort();
  if (auto clut = tovel::dungeon::set_clut_list(*program); !clut && clut.error().empty()) std::abort();
  if (auto flag = tovel::dungeon::save_flag(*program); !flag && flag.error().empty()) std::abort();
  tovel::placement::Blob blob;
  if (auto edits = tovel::dungeon::edit_dungeons(*program)) {
    auto pushed = tovel::dungeon::push_edit_dungeons(*program, *edits, blob);
    if (!pushed && pushed.error().empty()) std::abort();
  } else if (edits.error().empty()) {
    std::abort();
  }
  if (auto floors = tovel::dungeon::floor_count(*program); !floors && floors.error().empty()) std::abort();
  if (auto doors = tovel::dungeon::set_door(*program); !doors && doors.error().empty()) std::abort();
  if (auto fog = tovel::dungeon::fog_blocks(*program)) {
    auto pushed = tovel::dungeon::push_fog(*program, *fog, blob);
    if (!pushed && pushed.error().empty()) std::abort();
  } else if (fog.error().empty()) {
    std::abort();
  }
  (void)tovel::dungeon::is_identifier(std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64)));
  return 0;
}
