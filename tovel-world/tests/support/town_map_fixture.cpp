/*
 * Makes the inputs of a town map in memory and joins them into a finished map. Small indexed
 * pictures go into an archive, the record names the town picture by file and texture, and each of
 * the five towns gets a keyed list of places; town_map hands all of these to the builder. A failed
 * build goes to fatal, so the caller has no error to handle.
 */
#include "town_map_fixture.h"

#include <fmt/format.h>

#include "archive_builder.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::map::testing {

ArchiveRef town_archive(bool picture, bool arrow) {
  test::ArchiveBuilder b;
  if (picture) {
    test::QrsBuilder town{"xtown01"};
    town.indexed8("xtown01", 8, 8, std::vector<std::uint8_t>(256 * 256, 1), {{0, 0, 0, 0}, {200, 120, 40, 128}});
    b.add("xtown01.qrs", town.build());
  }
  if (arrow) {
    test::QrsBuilder a{"xallow0"};
    a.indexed8("xallow0", 4, 4, std::vector<std::uint8_t>(16 * 16, 1), {{0, 0, 0, 0}, {40, 200, 220, 128}});
    b.add("xallow0.qrs", a.build());
  }
  return Archive::open(b.build()).value();
}

TownMapRecord town_record() {
  TownMapRecord r;
  r.picture_file = "xtown01";
  r.picture_texture = "TEX_xtown01";
  r.scale_x = r.scale_y = test::bits(1.0f);
  r.party_limit = r.party_turned_limit = 8;
  return r;
}

std::vector<TownIcons> town_icons(int short_town) {
  std::vector<TownIcons> out;
  for (int t = 0; t < 5; ++t) {
    TownIcons icons;
    // The names are built once and kept until the program ends, so they outlive the returned
    // lists.
    static const std::vector<std::string> kNames = [] {
      std::vector<std::string> n;
      for (int i = 1; i <= 5; ++i) n.push_back(fmt::format("RT{:02}ICONPOS", i));
      return n;
    }();
    icons.name = kNames[static_cast<std::size_t>(t)];
    // The default short_town of -1 matches no town, so every list then has six rows.
    for (std::int32_t i = 0; i < (t == short_town ? 5 : 6); ++i)
      icons.rows.push_back({20 + 20 * i, 60 + 30 * i, 0, 24 * i, -1, -1, 0, 0, 0});
    out.push_back(std::move(icons));
  }
  return out;
}

TownAreaMap town_map(const TownMapRecord& record, unsigned volume) {
  const ArchiveRef archive = town_archive();
  const auto icons = town_icons();
  auto made = build_town_map(archive.get(), Volume::from_index(volume), std::make_shared<TownMapRecord>(record), icons);
  if (!made) fatal(made.error());
  return std::move(*made);
}

}  // namespace tovel::map::testing
