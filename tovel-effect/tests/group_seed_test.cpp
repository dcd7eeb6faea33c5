// The effect group fuzzer's corpus holds the fixture's group written back to its file, so
// the fuzzer starts from a group that reaches every table, not only from zeros.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "effect_fixture.h"
#include "record_writer.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/store.h"
#include "tovel/effect/particle/tables.h"

namespace tovel {
namespace {

const std::filesystem::path kSeed =
    TOVEL_SOURCE_ROOT "/tovel-effect/fuzz/corpus/effect_group_tables_fuzz/fixture_group";

TEST(EffectGroupSeed, TheCorpusHoldsTheFixturesGroupAndItReadsBackWhole) {
  const std::vector<std::uint8_t> written = test::record_bytes(test::effect_group().group);
  // TOVEL_WRITE_SEEDS=1 writes the seed anew after the fixture's group changed.
  if (std::getenv("TOVEL_WRITE_SEEDS") != nullptr) {
    std::ofstream out(kSeed, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
  }
  std::ifstream in(kSeed, std::ios::binary);
  ASSERT_TRUE(in) << kSeed;
  const std::vector<std::uint8_t> seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(seed, written) << "the fixture's group changed: run again with TOVEL_WRITE_SEEDS=1";
  const auto loaded = store::decode_group<Effect>(seed, "seed's effect", &store::read_group_record<Effect>);
  ASSERT_TRUE(loaded) << loaded.error();
  const Effect& group = *static_cast<const Effect*>(loaded->record);
  EXPECT_EQ(test::record_bytes(group), written);
  EXPECT_FALSE(group.generators.empty());
  (void)effect::particle::system_tables(group);
}

}  // namespace
}  // namespace tovel
