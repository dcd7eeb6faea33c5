// The committed fuzz seeds are writer output that the parsers accept, so each fuzzer
// starts from inputs that reach past the first check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dungeon_blob.h"
#include "tovel/data/demo_answers.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/field.h"
#include "tovel/data/memcard.h"
#include "tovel/data/pss.h"
#include "tovel/data/qrs.h"
#include "tovel/data/scei.h"
#include "tovel/data/sound.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

// Runs the seeds of each fuzz target through the matching parser. A parser returns an empty text
// when it accepts the bytes, so a failure prints the parser's own message beside the target and
// file name.
TEST(FuzzSeeds, ParseCleanly) {
  using Parser = std::function<std::string(ByteView)>;
  // Serves results whose error has display(); branches whose error is already text return it
  // themselves.
  auto error_of = [](const auto& result) { return result ? std::string() : result.error().display(); };
  const struct Target {
    const char* name;
    Parser parse;
  } targets[] = {
      {"scei_bank_fuzz", [&](ByteView b) { return error_of(SceiBank::parse(b)); }},
      {"scei_sequence_fuzz", [&](ByteView b) { return error_of(SceiSequence::parse(b)); }},
      {"pss_fuzz", [&](ByteView b) { return error_of(Pss::parse(b)); }},
      {"memcard_fuzz",
       [&](ByteView b) {
         auto card = MemCard::open(std::vector<std::uint8_t>(b.begin(), b.end()));
         // The root directory is read as well, so a seed has to get further than open.
         return card ? error_of(card->root_dir()) : card.error().display();
       }},
      // Each seed is one placement's blob: some reader takes it whole.
      {"placement_readers_fuzz",
       [&](ByteView b) {
         const std::vector<std::uint8_t> bytes(b.begin(), b.end());
         const auto sound = store::decode_group<SoundTable>(bytes, "sound", &SoundTable::read);
         const auto field = store::decode_group<FieldTable>(bytes, "field", &FieldTable::read);
         const auto statics = store::decode_group<StaticsTable>(bytes, "statics", &StaticsTable::read);
         // decode_group stops on left-over bytes, so one success means that a reader used up the
         // whole seed.
         return sound || field || statics ? std::string() : "no reader takes it";
       }},
      {"dungeon_fuzz",
       [&](ByteView b) {
         auto loaded = store::decode_group<DungeonTable>({b.begin(), b.end()}, "seed's dungeon", &DungeonTable::read);
         return loaded ? std::string() : loaded.error();
       }},
      {"demo_answers_fuzz",
       [&](ByteView b) {
         // read takes text, so the bytes are viewed as chars in place, without a copy.
         auto read = answers::Answers::read(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
         return read ? std::string() : read.error();
       }},
      {"gimmick_fuzz",
       [&](ByteView b) {
         auto index = qrs::QrsIndex::read({b.begin(), b.end()});
         if (!index) return index.error().display();
         return error_of(count_gimmicks(*index, test::kGeneratorGimmicks));
       }},
  };
  // TOVEL_SOURCE_ROOT has to be a string literal, since it is joined to the next one at compile
  // time. Each target's name is also its folder below this path.
  const std::filesystem::path root = TOVEL_SOURCE_ROOT "/tovel-data/fuzz/corpus";
  for (const auto& t : targets) {
    SCOPED_TRACE(t.name);
    int seeds = 0;
    // A missing folder throws here, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(root / t.name)) {
      SCOPED_TRACE(entry.path().filename().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(t.parse(bytes), "");
      ++seeds;
    }
    // An empty folder would otherwise pass without a single parse.
    EXPECT_GT(seeds, 0);
  }
}

}  // namespace
}  // namespace tovel
