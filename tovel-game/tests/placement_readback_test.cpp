// The synthetic volume 1's setbl placement read by the audio engine's reader on the
// store's cell: the generator and that reader meet first in this library, which has both.
#include <gtest/gtest.h>

#include <thread>

#include "manifest_programs.h"
#include "sound_fixture.h"
#include "tovel/audio/setbl.h"
#include "tovel/data/store.h"
#include "tovel/gen/placement/sound.h"

namespace tovel {
namespace {

TEST(PlacementReadback, TheSyntheticVolumeOnesSetblReadsBackWhole) {
  // The program cache is per thread: a thread of its own keeps it from the other tests.
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    const auto made = sound::generate_setbl(0);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(*made);
    auto loaded = store::decode_group<SetblTable>(**made, "Saltwhirl's setbl", &SetblTable::read);
    ASSERT_TRUE(loaded) << loaded.error();
    const SetblTable& table = *static_cast<const SetblTable*>(loaded->record);
    const test::SetblGlobals fixture = test::setbl_fixture();
    std::size_t rows = 0;
    for (const auto& [name, part] : fixture.parts) rows += part.size();
    EXPECT_EQ(table.entries.size(), rows);
    // A pointer table reaches the next address the data knows, so the zero words that pad
    // it on the disc read as absent entries after its own.
    for (auto [bases, targets] : {std::pair{&table.first_bases, &fixture.spc}, {&table.second_bases, &fixture.enemy}}) {
      ASSERT_GE(bases->size(), targets->size());
      for (std::size_t i = 0; i < bases->size(); ++i)
        EXPECT_EQ((*bases)[i].has_value(), i < targets->size() && !(*targets)[i].empty()) << i;
    }
  }).join();
}

}  // namespace
}  // namespace tovel
