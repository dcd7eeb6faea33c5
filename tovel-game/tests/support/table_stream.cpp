// The table stream's disc, its stream group and the game's archive, from the stream and
// archive builders.
#include "table_stream.h"

#include <string>

#include "archive_builder.h"
#include "iso_builder.h"
#include "kanji_fixture.h"
#include "loose_archive.h"
#include "manifest_disc.h"
#include "record_writer.h"
#include "stream_builders.h"
#include "tovel/data/fatal.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/stream_tables.h"
#include "tovel/stream/scene.h"

namespace tovel::test {
namespace {

constexpr std::uint16_t kArchiveOne = 1;  // STREAM/STR1.BIN
constexpr std::uint32_t kMusicAtStart = 1;

}  // namespace

TableStreamDisc table_stream_disc(const std::filesystem::path& dir, std::uint64_t number, std::uint32_t frames) {
  TableStreamDisc d;
  const Volume v = Volume::from_index(0);
  d.row = manifest_disc_row(v);
  StreamArchiveBuilder strs;
  const StreamBytes member = stream_member("str0100.tmp", loose_scene("str0100", frames, 2));
  // The position goes into the "str0100" row below with the member's byte size, so the row finds
  // the member in the archive built from the same strs.
  const auto at = strs.add(member);
  tovel::Stream group;
  // Lists are indexed by stream number, so number 12 needs 13 of them, and the first twelve stay
  // empty.
  group.lists.resize(number + 1);
  group.lists[number] = std::vector<tovel::StreamFile>{
      tovel::StreamFile{"s_table", 0, kMusicAtStart, kArchiveOne, 0, 0},
      tovel::StreamFile{"str0100", at, std::uint32_t(member.size()), 0, 0, 0}};
  // Copied once the list is filled; an earlier copy would leave this stream empty in lists_e.
  group.lists_e = group.lists;
  group.bgm.resize(number + 1);
  group.bgm[number].strbgm = std::vector<StreamBgmRow>{StreamBgmRow{3, 1, 2, 3, 4, 0}};
  group.subtitles.resize(number + 1);  // a row each, none for this stream
  group.subtitles_parody.resize(number + 1);
  d.groups[{0, store::Group::Stream}] = record_bytes(group);
  d.groups[{0, store::Group::Kanji}] = desktop::testing::kanji_file(
      std::vector<std::int16_t>(128, 1), {2, 2, 2}, std::vector<std::int16_t>(128, 3), {4, 4, 4},
      std::vector<Rgba>(24, Rgba{1, 2, 3, 4}));
  // Default records still serialise to readable groups, so an open gets past them and finds no
  // entries.
  d.groups[{0, store::Group::Effect}] = record_bytes(tovel::Effect{});
  d.groups[{0, store::Group::Battle}] = record_bytes(tovel::Battle{});
  IsoTree tree = manifest_series_disc(v);
  tree.file("STREAM/STR1.BIN", strs.bytes());
  d.iso = dir / "table.iso";
  // A failed write shows as an empty path and the rest is still built, so a caller has to check
  // iso before opening it.
  if (!tree.write(d.iso)) d.iso.clear();
  ArchiveBuilder game;
  for (const char* name : {"str8000e", "str8001e", "str8800e"})
    game.add(std::string(name) + ".qrs", loose_scene(name, 4));
  auto archive = Archive::open(game.build());
  // The archive is built in memory from known parts, so a failure here stops the run instead of
  // being passed on as the disc's is.
  if (!archive) fatal("the table stream's archive does not open");
  d.archive = *archive;
  return d;
}

}  // namespace tovel::test
