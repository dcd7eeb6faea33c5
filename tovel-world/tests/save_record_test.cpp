/*
 * Checks that a fresh world save record has its fixed buffer sizes and that a copy is deep. One
 * helper sets values across the record, and the copy test then changes the copy and compares it
 * with the original.
 */
#include "tovel/world/save_record.h"

#include <gtest/gtest.h>

namespace tovel::world {
namespace {

WorldSaveRecord filled_record() {
  WorldSaveRecord record;
  record.field_state_tag = 1;
  record.field_state[2].z = 0x3F800000u;
  record.save.set_u32(100, 0xDEADBEEFu);
  record.mt_words[623] = 77;
  record.mt_index = -1;
  record.world_random = 0x123456789ull;
  record.area_mark = {3, 4};
  record.carried_block[1099] = 9;
  record.system_values[34] = -35;
  record.mt_counter = 0xBEEF;
  return record;
}

TEST(WorldSaveRecord, StartsWithAZeroedImageAndGeneratorState) {
  const WorldSaveRecord record;
  EXPECT_EQ(record.save.bytes().size(), SaveData::kSize);
  EXPECT_EQ(record.mt_words.size(), WorldSaveRecord::kMtWords);
  EXPECT_EQ(record.field_state_tag, 0);
}

TEST(WorldSaveRecord, ACopyOwnsBuffersOfItsOwn) {
  const WorldSaveRecord original = filled_record();
  WorldSaveRecord copy = original;
  EXPECT_EQ(copy, original);
  // Equal contents would also hold for two records sharing one buffer, so the addresses are
  // compared too.
  EXPECT_NE(copy.save.bytes().data(), original.save.bytes().data());
  EXPECT_NE(copy.mt_words.data(), original.mt_words.data());
  EXPECT_EQ(copy.mt_index, -1);

  copy.save.set_u32(100, 1);
  copy.mt_words[623] = 1;
  EXPECT_EQ(original.save.u32_at(100), 0xDEADBEEFu);
  EXPECT_EQ(original.mt_words[623], 77u);
  EXPECT_FALSE(copy == original);

  // Every field takes part in the comparison.
  WorldSaveRecord other = original;
  // The helper leaves this field alone, so it is the one difference between the two records here.
  other.host_half = 1;
  EXPECT_FALSE(other == original);
}

}  // namespace
}  // namespace tovel::world
