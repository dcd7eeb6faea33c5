/*
 * Builds the race's model files in memory and either packs them into an archive or parses them
 * directly, so tests need no game data on disk. The file set decides which names and files exist,
 * which lets a test leave one out. A result that does not open or parse goes to fatal rather than
 * back to the caller as an error.
 */
#include "race_fixture.h"

#include <bit>

#include <fmt/core.h>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::world::testing {
namespace {

std::vector<std::uint8_t> race_anim_file(const std::string& name, const std::vector<std::string>& anims,
                                         const std::vector<std::string>& textures) {
  test::QrsBuilder q(name);
  q.object("ANM_none");
  for (std::size_t i = 0; i < textures.size(); ++i) {
    // The digit strip is a row of 32 x 64 cells; the flag icons are one 64 x 64 cell.
    const std::uint8_t w = i == 0 ? 9 : 6;
    // The first four characters, "TEX_", are cut off. Sizes are powers of two: w = 9 gives 1 << 15
    // = 32768 bytes, one for each texel of 512 x 64, and w = 6 gives 4096. Every texel picks
    // palette entry 1, white.
    q.indexed4(textures[i].substr(4), w, 6, std::vector<std::uint8_t>(std::size_t{1} << (w + 6), 1),
               {{0, 0, 0, 0x80}, {0xFF, 0xFF, 0xFF, 0x80}});
  }
  for (const auto& a : anims) q.anim(test::AnimBuilder(q.object(a), 2).frame(0));
  return q.build();
}

std::vector<std::uint8_t> race_flag_file() {
  test::QrsBuilder q("xp_flag");
  q.object("ANM_none");
  const std::int32_t trall = q.object("CMP_trall");
  const std::int32_t pole = q.object("OBJ_pole");
  const std::int32_t cloth = q.object("OBJ_cloth");
  q.object("MAT_clut");
  q.object("TEX_flagred");
  q.object("TEX_flagblue");
  // The chunk names its nodes by object id, so all three are declared before it.
  q.chunk(0x0900, test::words({std::uint32_t(trall), 2, std::uint32_t(pole), std::uint32_t(cloth)}));
  q.anim(test::AnimBuilder(q.object("ANM_xpflnut0"), 4).frame(0));
  return q.build();
}

}  // namespace

ArchiveRef race_archive(const RaceFileSet& file_set) {
  test::ArchiveBuilder b;
  const auto text = race_anim_file("xp_text", file_set.text_anims, file_set.textures);
  b.add("xp_text.qrs", text);
  if (file_set.cup_file) {
    const auto cup = race_anim_file("xp_cup", file_set.cup_anims, {});
    b.add("xp_cup.qrs", cup);
  }
  if (file_set.flag_file) {
    const auto flag = race_flag_file();
    b.add("xp_flag.qrs", flag);
  }
  auto archive = Archive::open(b.build());
  if (!archive) fatal("the race fixture's archive opens");
  return *archive;
}

desktop::QrsFileRef race_area_file() {
  test::QrsBuilder q("town");
  q.object("ANM_none");
  for (std::uint32_t k = 0; k < 3; ++k)
    for (std::uint32_t v = 0; v < 3; ++v) {
      const std::int32_t id = q.object(fmt::format("DMY_flag{}_{}", k, v));
      // Chunk words are integers, so coordinates go in as float bits; k = 2, v = 1 puts
      // DMY_flag2_1 at x = 2100.
      q.chunk(0x1300, test::words({std::uint32_t(id), std::bit_cast<std::uint32_t>(float(1000 * k + 100 * v)),
                                   std::bit_cast<std::uint32_t>(50.0f), std::bit_cast<std::uint32_t>(7.0f)}));
    }
  auto file = desktop::QrsFile::parse("town", q.build());
  if (!file) fatal("the race fixture's area file parses");
  return *file;
}

}  // namespace tovel::world::testing
