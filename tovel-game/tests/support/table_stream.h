#pragma once
// A table stream for the game's opens: the volume's stream group names stream `number`,
// whose one scene "str0100" (a box moving for its frames, a music change on frame 2) lies
// in STREAM/STR1.BIN of a first-volume disc, with the stream's music asked at its start;
// the game's archive with the extra files of every kind; and the volume's other groups a
// stream open reads (the Kanji group and empty Effect and Battle groups).
//
//   const auto d = test::table_stream_disc(test::scratch_dir("x"), 12, 20);
//   desktop::testing::StoreFiles store(d.groups);
//   set_known_gcmn_for_tests({&d.row, 1});
//   auto s = open_desktop_stream(d.iso, *d.archive, 12, save, 1, requests);
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/tables.h"

namespace tovel::test {

struct TableStreamDisc {
  std::filesystem::path iso;  // empty when xorriso could not write it
  GcmnRow row;                // the disc's known-disc row
  std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> groups;
  ArchiveRef archive;  // "str8000e", "str8001e" and "str8800e"
};
TableStreamDisc table_stream_disc(const std::filesystem::path& dir, std::uint64_t number, std::uint32_t frames);

}  // namespace tovel::test
