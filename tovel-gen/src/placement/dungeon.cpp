/*
 * Packs a volume's dungeon data into one blob, in three steps run by `generate`: the head, the
 * tail, then the texture colour tables. Most sections pair a function that reads and checks
 * something in the program with one that appends the result. The sections carry no labels, so the
 * order of the calls is the format and a reader has to follow it. The first error ends the run,
 * and the blob is then not returned.
 */
#include "tovel/gen/placement/dungeon.h"

#include <fmt/format.h>

#include "tovel/gen/placement/dungeon_clut.h"
#include "tovel/gen/placement/dungeon_doors.h"
#include "tovel/gen/placement/dungeon_edit.h"
#include "tovel/gen/placement/dungeon_floors.h"
#include "tovel/gen/placement/dungeon_fog.h"
#include "tovel/gen/placement/dungeon_gimmicks.h"
#include "tovel/gen/placement/dungeon_rooms.h"
#include "tovel/gen/placement/dungeon_texclut.h"
#include "tovel/gen/placement/dungeon_types.h"
#include "tovel/gen/volume.h"

namespace tovel::dungeon {

namespace {

constexpr std::uint32_t kDungeonData = 88;

// Takes the whole result of a read, so a failed read is passed on here and callers can nest the
// two calls. No count is written: the reader has to know the length, which is ten names for each
// table in `push_head`.
Result<void> push_names(placement::Blob& blob, const Result<std::vector<std::string>>& names) {
  if (!names) return std::unexpected(names.error());
  for (const std::string& n : *names) placement::push_bytes(blob, n);
  return {};
}

}  // namespace

Result<void> push_head(const Program& program, placement::Blob& blob) {
  const Symbol* number = program.symbol("volumeNum");
  if (!number) return std::unexpected("no symbol volumeNum");
  auto volume = program.read_u32(number->value);
  if (!volume) return std::unexpected(volume.error());
  placement::push_u32(blob, *volume);

  auto rooms = floor_rooms(program);
  if (!rooms) return std::unexpected(rooms.error());
  if (auto pushed = push_rooms(*rooms, blob); !pushed) return pushed;

  // The address of the room names is not looked up by symbol but comes from `room_initialiser`,
  // and serves as the base of a table of ten pointers.
  auto initialiser = room_initialiser(program);
  if (!initialiser) return std::unexpected(initialiser.error());
  if (auto pushed = push_names(blob, read_name_table(program, *initialiser, 0, 10)); !pushed) return pushed;

  for (const char* table : {"DungeonName", "DungeonName2"})
    if (auto pushed = push_names(blob, dungeon_names(program, table)); !pushed) return pushed;

  // `push_gimmicks` is not given the program. `set_all_gim` looks at it first, and an error there
  // stops the run before any gimmick is written.
  if (auto checked = set_all_gim(program); !checked) return checked;
  push_gimmicks(blob);

  const Symbol* data = program.symbol("dungeonData");
  if (!data) return std::unexpected("no symbol dungeonData");
  // The size has to match exactly, since the 22 words below are written without a count.
  if (data->size != kDungeonData)
    return std::unexpected(fmt::format("dungeonData is {} bytes, the port's type 88", data->size));
  for (std::uint32_t offset = 0; offset < kDungeonData; offset += 4) {
    auto word = program.read_u32(data->value + offset);
    if (!word) return std::unexpected(word.error());
    placement::push_u32(blob, *word);
  }
  return {};
}

Result<void> push_tail(const Program& program, placement::Blob& blob) {
  auto flag = save_flag(program);
  if (!flag) return std::unexpected(flag.error());
  push_dungeon_types(*flag, blob);

  auto edits = edit_dungeons(program);
  if (!edits) return std::unexpected(edits.error());
  // This push takes the program as well and can fail, unlike the plain ones for floors, doors and
  // colour lists; `push_fog` below is the same.
  if (auto pushed = push_edit_dungeons(program, *edits, blob); !pushed) return pushed;

  auto floors = floor_count(program);
  if (!floors) return std::unexpected(floors.error());
  push_floor_count(*floors, blob);

  auto doors = set_door(program);
  if (!doors) return std::unexpected(doors.error());
  push_doors(*doors, blob);

  auto cluts = set_clut_list(program);
  if (!cluts) return std::unexpected(cluts.error());
  push_clut_lists(*cluts, blob);

  auto fog = fog_blocks(program);
  if (!fog) return std::unexpected(fog.error());
  return push_fog(program, *fog, blob);
}

placement::GeneratorResult generate(std::uint8_t volume) {
  auto handle = volume::program(volume, "gcmn");
  if (!handle) volume::unloaded(handle.error());
  const Program& program = **handle;
  placement::Blob blob;
  if (auto head = push_head(program, blob); !head) return std::unexpected(head.error());
  if (auto tail = push_tail(program, blob); !tail) return std::unexpected(tail.error());
  // Works from the volume's number rather than the program opened above, which is why it stands
  // here and not in `push_tail`.
  auto colours = tex_clut(volume);
  if (!colours) return std::unexpected(colours.error());
  push_tex_cluts(*colours, blob);
  return blob;
}

}  // namespace tovel::dungeon
