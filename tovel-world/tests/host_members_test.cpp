/*
 * Checks redressing a character, listing the party's models, finding a slot's display record and
 * storing event fields, over one fixed cast of five slots. members_world builds that cast and
 * hands the world a DressingChara, which logs its calls in order and can refuse one weapon file.
 * The fixture shares the model records with the world, so comparing pointers shows whether an
 * operation replaced a model or left it alone.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "npc_fixtures.h"
#include "support/frame_fakes.h"
#include "support/world_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The characters' side of a redress, recorded: member 5's weapon is "wpsw05" of class 3,
// the player's "wpsw00" of class 0, member 7 has none; a weapon file named in `failing`
// does not load.
class DressingChara final : public CharaServices {
 public:
  // One line a call, in call order, so a test can check the sequence as well as the result.
  std::vector<std::string> log;
  std::string failing;

  // nullopt stands for a character without a weapon model, and a redress ends there without trying
  // to attach anything.
  std::optional<std::pair<std::string, std::uint32_t>> member_model_name(const WorldState&, std::int32_t id) override {
    log.push_back(fmt::format("model name {}", id));
    if (id == 5) return std::pair<std::string, std::uint32_t>{"wpsw05", 3};
    if (id == 0) return std::pair<std::string, std::uint32_t>{"wpsw00", 0};
    return std::nullopt;
  }
  bool attach_hands(chara::Prop& model, const ArchiveRef&, const std::string& file,
                    std::uint32_t weapon_class) override {
    // Logged before the refusal below, so a failed load still shows up as an attempt.
    log.push_back(fmt::format("attach hands {} {} {}", model.file->name, file, weapon_class));
    if (file == failing) return false;
    // Changes the prop it is given, so the caller has to pass a copy that nobody else draws from.
    testing::hang_fake_hands(model, file, weapon_class);
    return true;
  }
  void rebuild_player_props(WorldState&) override { log.push_back("player props"); }
  void attach_arms(WorldState&, std::uint64_t slot) override { log.push_back(fmt::format("attach arms {}", slot)); }
};

struct MembersWorld {
  WorldState world;
  DressingChara* chara = nullptr;
  // Held here as well as in the member record, so the old model outlives a redress and can be
  // inspected afterwards.
  std::shared_ptr<const chara::Prop> player_model = testing::fake_prop("c00");
  std::shared_ptr<const chara::Prop> member_model = testing::fake_prop("c05");
};

// The player at slot 1 (posed), member 5 at slot 2 (posed, in the second party place),
// member 7 at slot 3 (no model record of its own), member 9 listed without a member
// record.
MembersWorld members_world() {
  TownParts parts{.volume = 1, .town = std::make_unique<testing::BareArea>()};
  MembersWorld w{WorldState::make(std::move(parts))};
  auto chara = std::make_unique<DressingChara>();
  // Taken before the move, which leaves the unique_ptr null; the world owns the object from then
  // on.
  w.chara = chara.get();
  w.world.chara = std::move(chara);
  CombatState& c = w.world.combat;
  c.scene.slots.resize(5);
  c.slot_status.assign(5, 0);
  c.scene.party = {1, 2, 3, 4};
  c.pairs = {{0, 1}, {5, 2}, {7, 3}, {9, 4}};
  const std::int16_t ids[] = {0, 0, 5, 7, 9};
  for (std::size_t i = 0; i < 5; ++i) c.scene.slots[i].head().char_id = ids[i];
  c.player_slot = 1;
  c.members[1].model = w.player_model;
  c.members[1].posed = true;
  c.members[2].model = w.member_model;
  c.members[2].posed = true;
  // Makes a record with no model for slot 3. Slot 4 gets no record at all, and the tests treat the
  // two differently.
  c.members[3] = {};
  // Holds the slot of each party place, with ids running parallel to it. The third place is empty
  // in both.
  c.party.members = {1, 2, std::nullopt};
  c.party.ids = {0, 5, battle::Party::kNoId};
  return w;
}

TEST(HostMembers, ARedressPutsTheWeaponOnACopyOfTheMembersModel) {
  struct Case {
    const char* name;
    std::int32_t id, slot;
    bool posed;
    std::string failing;
    std::vector<std::string> log;
    std::optional<std::pair<std::string, std::uint32_t>> hands;
  } kCases[] = {
      {"a posed member", 5, 0, true, "", {"model name 5", "attach hands c05 wpsw05 3", "attach arms 2"},
       std::pair<std::string, std::uint32_t>{"wpsw05", 3}},
      {"a member without a pose", 5, 5, false, "", {"model name 5", "attach hands c05 wpsw05 3"},
       std::pair<std::string, std::uint32_t>{"wpsw05", 3}},
      {"a weapon file that does not load keeps the model", 5, 1, true, "wpsw05",
       {"model name 5", "attach hands c05 wpsw05 3"}, std::nullopt},
      {"a member without a weapon model", 7, 1, true, "", {"model name 7"}, std::nullopt},
      {"a member without a model record", 9, 1, true, "", {"model name 9"}, std::nullopt},
      {"a character not in the list", 11, 1, true, "", {"model name 11"}, std::nullopt},
      {"a slot past 5 does nothing", 5, 6, true, "", {}, std::nullopt},
      {"a negative slot does nothing", 5, -1, true, "", {}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MembersWorld w = members_world();
    // Without a pose the new weapon is still attached, but the attach arms call is left out.
    w.world.combat.members[2].posed = c.posed;
    w.chara->failing = c.failing;
    w.world.redress_member(c.id, c.slot);
    EXPECT_EQ(w.chara->log, c.log);
    const MemberRecord& member = w.world.combat.members[2];
    ASSERT_TRUE(member.model);
    EXPECT_EQ(testing::fake_hands(*member.model), c.hands);
    EXPECT_EQ(member.model->file->name, "c05");
    // Whoever shared the old record still draws it as it was.
    EXPECT_FALSE(testing::fake_hands(*w.member_model));
    // The pointer must change exactly when hands were attached. After a failed load the world
    // still holds the original record, not an unfinished copy.
    EXPECT_EQ(member.model == w.member_model, !testing::fake_hands(*member.model));
  }
}

TEST(HostMembers, ThePlayersPropsAreMadeAgainFirst) {
  MembersWorld w = members_world();
  // Id 0 is the player, listed at slot 1. The props are rebuilt between the name lookup and the
  // attaching of the weapon, a step that member 5 does not get.
  w.world.redress_member(0, 2);
  EXPECT_EQ(w.chara->log, (std::vector<std::string>{"model name 0", "player props", "attach hands c00 wpsw00 0",
                                                    "attach arms 1"}));
  EXPECT_EQ(testing::fake_hands(*w.world.combat.members[1].model), (std::pair<std::string, std::uint32_t>{"wpsw00", 0}));
  EXPECT_FALSE(testing::fake_hands(*w.player_model));
}

TEST(HostMembers, ThePartysModelsWithTheFirstPlaceOnlyByTheFlag) {
  MembersWorld w = members_world();
  const auto ids_of = [](const std::vector<MemberModel>& models) {
    std::vector<std::int32_t> ids;
    for (const MemberModel& m : models) ids.push_back(m.chara_id);
    return ids;
  };
  const std::vector<MemberModel> without = w.world.member_models(0);
  EXPECT_EQ(ids_of(without), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(without[0].model, w.member_model);
  // The argument acts as a flag: 3 here and 1 further down both bring in the first place, while 0
  // leaves it out.
  const std::vector<MemberModel> with = w.world.member_models(3);
  EXPECT_EQ(ids_of(with), (std::vector<std::int32_t>{0, 5}));
  EXPECT_EQ(with[0].model, w.player_model);

  // A present place whose member has no model record of its own is left out.
  w.world.combat.party.members[2] = 3;
  w.world.combat.party.ids[2] = 7;
  EXPECT_EQ(ids_of(w.world.member_models(1)), (std::vector<std::int32_t>{0, 5}));
  // ids[1] still holds 5, so an empty entry in members is enough to drop the place.
  w.world.combat.party.members[1].reset();
  EXPECT_EQ(ids_of(w.world.member_models(1)), (std::vector<std::int32_t>{0}));
}

TEST(HostMembers, TheDisplayRecordOfASlotsCharacterPlaysItsSeventhClip) {
  MembersWorld w = members_world();
  MemberDisplay display{.chara_id = 5, .values = {3, 4}};
  display.body.main = testing::clip_model({"ANM_a", "ANM_cwm1run0"});
  // The seventh name, at index 6, is looked up in the model's own clip list. It is the second clip
  // there, so the player below must hold clip 1.
  display.body.clips = {"1", "2", "3", "4", "5", "6", "ANM_cwm1run0"};
  // Records are found by character id and not by position: slot 2 holds character 5, whose record
  // comes second.
  w.world.member_displays = {MemberDisplay{.chara_id = 7}, display};
  w.world.combat.party_ai.member_ais[2] = {};
  w.world.combat.party_ai.member_ais[3] = {};
  w.world.combat.party_ai.member_ais[4] = {};
  // Gives slot 9 a party-AI record, so that the slot count of 5 is what turns it away below.
  w.world.combat.party_ai.member_ais[9] = {};

  const auto record = w.world.member_record(2);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->chara_id, 5);
  EXPECT_EQ(record->values, (std::array<std::uint32_t, 2>{3, 4}));
  ASSERT_TRUE(record->body.players[0]);
  EXPECT_EQ(record->body.players[0]->clip, 1u);
  // The world's own record stays without the player.
  EXPECT_FALSE(w.world.member_displays[1].body.players[0]);

  struct Case {
    const char* name;
    std::uint64_t slot;
  } kNone[] = {{"no party-AI record", 1}, {"an id without a display record", 4}, {"past the slot count", 9}};
  for (const auto& c : kNone) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(w.world.member_record(c.slot));
  }
  // Character 7's display record names no clips, and it is still returned.
  EXPECT_TRUE(w.world.member_record(3));
}

TEST(HostMembers, TheEventHostsFieldsGoIntoTheMembersRecord) {
  MembersWorld w = members_world();
  // The first two values fit 16 bits and are stored as such; 70000 does not, so it needs the wider
  // host_value.
  w.world.set_member_fields(5, -2, 300, 70000);
  EXPECT_EQ(w.world.combat.members[2].host_fields, (std::array<std::int16_t, 2>{-2, 300}));
  EXPECT_EQ(w.world.combat.members[2].host_value, 70000);
  // Without a member record, or outside the list, nothing is written or made.
  w.world.set_member_fields(9, 1, 1, 1);
  w.world.set_member_fields(11, 1, 1, 1);
  // Character 9 is listed at slot 4 without a member record. Looking it up must not insert one, so
  // the map stays at slots 1, 2 and 3.
  EXPECT_FALSE(w.world.combat.members.contains(4));
  EXPECT_EQ(w.world.combat.members.size(), 3u);
}

}  // namespace
}  // namespace tovel::world
