#include "tovel/world/combat/member_sync.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/combat_fakes.h"
#include "support/load_fakes.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace member_sync_test {

using testing::SyncLog;

constexpr std::int32_t kSync = 49, kMode = 50;

TEST(MemberSync, WorldCommandsResyncTheMemberThroughItsRecord) {
  struct Case {
    const char* name;
    std::int32_t kind;
    battle::Slot slot;
    bool has_record;
    std::vector<std::string> log;
    std::uint8_t flag_after;
  } const kCases[] = {
      {"a mode change of a member", kMode, 2, true, {"record 2 3", "write 2 3", "follow 2"}, 7},
      {"a mode change without a record holds", kMode, 2, false, {"record 2 1", "write 2 1", "follow 2"}, 0},
      {"the player's mode: no follow refresh", kMode, 0, true, {"record 0 3", "write 0 3"}, 7},
      {"a re-sync of a member", kSync, 1, true, {"record 1 3", "write 1 3", "follow 1"}, 7},
      {"a slot past the scene is left alone", kMode, 9, true, {}, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.save_record.save = SaveData::zeroed();
    world.area = std::make_unique<testing::RecordingArea>(AreaType::Dungeon, 0);
    auto ops = std::make_shared<SyncLog>();
    world.combat.ops = ops;
    for (int i = 0; i < 3; ++i) world.combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    world.combat.player_slot = 0;
    if (c.has_record) world.combat.members[c.slot].flag = 3;
    world.sync_member_now(c.kind, c.slot, 1);
    EXPECT_EQ(ops->log, c.log);
    const auto it = world.combat.members.find(c.slot);
    EXPECT_EQ(it != world.combat.members.end(), c.has_record);  // no record is made
    if (it != world.combat.members.end()) {
      EXPECT_EQ(it->second.flag, c.flag_after);
    }
  }
}

}  // namespace member_sync_test
}  // namespace tovel::world
