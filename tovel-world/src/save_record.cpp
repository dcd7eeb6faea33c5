/*
 * Compares two world save records field by field, with the save image taken as plain bytes.
 */
#include "tovel/world/save_record.h"

#include <algorithm>

namespace tovel::world {

bool operator==(const WorldSaveRecord& a, const WorldSaveRecord& b) {
  const auto save_a = a.save.bytes();
  const auto save_b = b.save.bytes();
  // A field added to the record has to join this chain, or two records that differ only there
  // would compare equal.
  return a.field_state_tag == b.field_state_tag && a.field_state == b.field_state &&
         a.field_value == b.field_value && std::ranges::equal(save_a, save_b) &&
         a.mt_words == b.mt_words && a.mt_index == b.mt_index && a.host_word == b.host_word &&
         a.world_random == b.world_random && a.area_mark == b.area_mark &&
         a.story_block == b.story_block && a.carried_block == b.carried_block &&
         a.system_values == b.system_values && a.host_half == b.host_half &&
         a.mt_counter == b.mt_counter && a.area_generator == b.area_generator;
}

}  // namespace tovel::world
