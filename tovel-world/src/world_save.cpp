#include "tovel/world/world.h"

namespace tovel::world {

WorldSaveRecord save_record(const WorldState& world) {
  const WorldSaveRecord& kept = world.save_record;
  // Built member by member so that each of the two blocks is copied once: the session
  // asks for a record at every area leave and stream start.
  const bool has_field = kept.field_state_tag == 1;
  WorldSaveRecord record{
      .field_state_tag = has_field ? 1 : 0,
      .field_state = has_field ? kept.field_state : std::array<ps2f::Vec4, 4>{},
      .field_value = has_field ? kept.field_value : 0,
      .save = kept.save,
      .mt_words = world.combat.mt.words(),
      .mt_index = static_cast<std::int64_t>(world.combat.mt.index()),
      .host_word = kept.host_word,
      .world_random = world.combat.world_random.state,
      .area_mark = kept.area_mark,
      .story_block = kept.story_block,
      .carried_block = kept.carried_block,
      .system_values = kept.system_values,
      .host_half = kept.host_half,
      .mt_counter = world.combat.mt_counter,
  };
  if (world.area) {
    const AreaCommon& common = world.area->base();
    if (common.mark_flag == 1) record.area_mark = common.mark;
    world.area->save(record);
  }
  return record;
}

}  // namespace tovel::world
