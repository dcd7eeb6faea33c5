// The build fuzz target's seed is the case volume's seven group files in the target's
// framing. The test reads the committed seed back through the checked store and expects
// the fixture's codex, so the seed follows the record layouts; TOVEL_WRITE_CODEX_SEED=1
// writes it anew.
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "record_writer.h"
#include "codex_fixture.h"
#include "field_blob.h"
#include "tovel/codex/codex.h"

namespace tovel::codex {
namespace {

constexpr std::array<store::Group, 7> kSeedGroups = {store::Group::Battle, store::Group::FieldUi,
                                                     store::Group::NewGame, store::Group::LoadDisp,
                                                     store::Group::World, store::Group::Area,
                                                     store::Group::Dungeon};

std::vector<std::uint8_t> framed(const test::FixtureGroups& f) {
  const std::array<std::vector<std::uint8_t>, 7> files = {
      tovel::test::record_bytes(f.battle), tovel::test::record_bytes(f.fieldui), tovel::test::record_bytes(f.newgame),
      tovel::test::record_bytes(f.loaddisp), tovel::test::record_bytes(f.world),
      test::area_bytes(f.area), f.dungeon_bytes};
  std::vector<std::uint8_t> out;
  for (const auto& file : files)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(file.size() >> (8 * b)));
  for (const auto& file : files) out.insert(out.end(), file.begin(), file.end());
  return out;
}

TEST(FuzzSeed, TheBuildSeedIsTheCaseVolume) {
  const auto path = std::filesystem::path(TOVEL_SOURCE_ROOT) / "tovel-codex/fuzz/corpus/build_fuzz/case_volume";
  const test::FixtureGroups groups = test::case_volume();
  if (std::getenv("TOVEL_WRITE_CODEX_SEED")) {
    const auto bytes = framed(groups);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<std::uint8_t> seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(seed, framed(groups));
  std::array<std::vector<std::uint8_t>, 7> files;
  std::size_t at = 28;
  for (std::size_t g = 0; g < files.size(); ++g) {
    std::size_t length = 0;
    for (int b = 0; b < 4; ++b) length |= std::size_t{seed[4 * g + b]} << (8 * b);
    files[g].assign(seed.begin() + static_cast<std::ptrdiff_t>(at), seed.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  store::Store s{std::filesystem::path{}};
  s.set_byte_source([&](Volume, store::Group group) -> store::GroupBytes {
    for (std::size_t g = 0; g < kSeedGroups.size(); ++g)
      if (kSeedGroups[g] == group) return files[g];
    return std::unexpected(std::string("no such group file"));
  });
  auto codex = Codex::build(s, Volume::from_index(0));
  ASSERT_TRUE(codex) << codex.error();
  const Codex expected = Codex::from_groups(groups.groups(), Volume::from_index(0));
  EXPECT_EQ(codex->items, expected.items);
  EXPECT_EQ(codex->enemies, expected.enemies);
  EXPECT_EQ(codex->traders, expected.traders);
}

}  // namespace
}  // namespace tovel::codex

namespace tovel::codex {
namespace {

// The area fuzz target's seed: server 1, the case volume's story words, its area group
// and the least field group the test builder writes. The seed must still decode, so the
// target starts from areas that exist.
std::vector<std::uint8_t> area_seed() {
  const test::FixtureGroups groups = test::case_volume();
  const std::vector<std::uint8_t> area = test::area_bytes(groups.area);
  const std::vector<std::uint8_t> field = tovel::test::FieldBlob{}.bytes();
  std::vector<std::uint8_t> out{1};
  for (std::uint32_t v : {1u, 2u, 4u, static_cast<std::uint32_t>(area.size())})
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  out.insert(out.end(), area.begin(), area.end());
  out.insert(out.end(), field.begin(), field.end());
  return out;
}

TEST(FuzzSeed, TheAreaSeedIsTheCaseVolumesWords) {
  const auto path = std::filesystem::path(TOVEL_SOURCE_ROOT) / "tovel-codex/fuzz/corpus/area_fuzz/case_words";
  const std::vector<std::uint8_t> want = area_seed();
  if (std::getenv("TOVEL_WRITE_CODEX_SEED")) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(want.data()),
                                                static_cast<std::streamsize>(want.size()));
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<std::uint8_t> seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(seed, want);
  // The words make an area on the seed's own tables.
  const test::FixtureGroups groups = test::case_volume();
  const AreaTables tables = area_tables({&groups.area, nullptr, nullptr, nullptr}, 1);
  EXPECT_TRUE(area_detail(tables, 1, 1, 2, 4));
}

}  // namespace
}  // namespace tovel::codex
