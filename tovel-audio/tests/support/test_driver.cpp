/*
 * Builds fixture, table, banks and driver in that order, each from the one before, and returns
 * them together so that what the driver points into lives as long as it does.
 */
#include "test_driver.h"

#include <gtest/gtest.h>

namespace tovel::test {

MadeDriver make_driver(const AudioFixtureDesc& desc, unsigned volume, const std::function<void(SoundTable&)>& edit,
                       std::shared_ptr<const audio::VoiceTables> voice) {
  MadeDriver m;
  m.fixture = audio_fixture(desc);
  m.table = std::make_unique<SoundTable>(m.fixture.table);
  // Edits come before the banks are built from the table.
  if (edit) edit(*m.table);
  auto banks = SoundBanks::build(m.fixture.snddata, Volume::from_index(volume), *m.table);
  EXPECT_TRUE(banks) << banks.error().display();
  auto driver = audio::SoundDriver::create(std::move(*banks), std::move(voice));
  EXPECT_TRUE(driver) << driver.error();
  m.driver.emplace(std::move(*driver));
  return m;
}

}  // namespace tovel::test
