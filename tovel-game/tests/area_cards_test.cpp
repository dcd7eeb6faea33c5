/*
 * Checks the character cards handed to the field UI, using a small town with four battle slots. A
 * card is built from a slot directly or from a character reference, which may lead to a slot, the
 * ride or someone the cast knows; fill_cards and fill_area_groups then gather such cards into a
 * HostInput. Tests change the shared world in place before asking for a card, so the order of
 * set-up and call matters. The top byte of a card's reference tells its source: 1 for a named
 * slot, 2 for an unnamed one, 3 for the ride and 5 for an NPC.
 */
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "combat_fakes.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/game/area_cards.h"
#include "tovel/world/cast.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using fieldui::Bytes;

// World positions hold floats as raw 32-bit words. The bit cast turns 1.0f into 0x3F800000, where
// an ordinary conversion would give the integer 1.
std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A scene slot with its record's flags, id and own name.
battle::Chara slot_of(std::uint32_t flags, std::uint32_t id, std::optional<std::string> name, std::int16_t hp = 0) {
  battle::CharaHead head;
  // Slots made here all carry character word 6, so a card whose member is 0 shows that the word
  // was left out by the naming rule and not that the slot lacked it.
  head.flags = flags, head.id = id, head.char_id = 6;
  if (name) head.name = bytes(*name);
  battle::Chara c = battle::Chara::new_inline(std::move(head), {});
  c.hp = hp, c.max_hp = 90, c.sp = 4, c.max_sp = 8;
  c.pos = {f(12.5f), f(-3.0f), f(40.0f), f(1.0f)};
  c.state = 2;
  return c;
}

class AreaCardsTest : public testing::AreaTest {
 protected:
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::assembled_town();
    world::WorldState& w = *scene->world;
    // A named record's id is an index into this list, so id 2 reads "Ansel". Id 0 never shows its
    // empty text, because the save's character name takes its place.
    w.texts = {"", "", "Ansel"};
    // All eight bytes of the name are cleared first, so that the four letters written next are
    // followed by zeros and nothing of an earlier name is left behind them.
    for (std::size_t i = 0; i < 8; ++i) w.save_record.save.set_u8(SaveData::kCharacterName + i, 0);
    const std::string hero = "Rook";
    for (std::size_t i = 0; i < hero.size(); ++i)
      w.save_record.save.set_u8(SaveData::kCharacterName + i, static_cast<std::uint8_t>(hero[i]));
    w.combat.scene.slots = {slot_of(1, 0, std::nullopt, 50), slot_of(2, 2, std::nullopt), slot_of(0x20, 7, "Wolf"),
                            slot_of(0x20, 9, std::nullopt)};
    // These pairs lead from a party id to a slot. Id 8 points at slot 9 although the scene has
    // four slots, which gives the party test a link that ends nowhere.
    w.combat.pairs = {{.id = 0, .slot = 0}, {.id = 4, .slot = 1}, {.id = 8, .slot = 9}};
  }
  std::unique_ptr<AreaScene> scene;
};

TEST_F(AreaCardsTest, ASlotsCardTakesItsNameByItsRule) {
  struct Case {
    const char* name;
    std::uint64_t slot;
    Bytes want_name;
    // The low part of the reference depends on the source. A named slot gives its record's id, so
    // slot 1 with id 2 becomes 0x01000002; an unnamed slot gives its place in the list, so slot 2
    // with id 7 becomes 0x02000002.
    std::int32_t reference;
  } kCases[] = {
      {"name id 0 is the save's character name", 0, bytes("Rook"), 0x01000000},
      {"a named record's id names a text", 1, bytes("Ansel"), 0x01000002},
      {"an unnamed record keeps its own name", 2, bytes("Wolf"), 0x02000002},
      {"no name text and no name flags", 3, {}, 0x02000003},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto card = build_slot_card(*scene->world, c.slot);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, c.want_name);
    EXPECT_EQ(card->reference, c.reference);
    EXPECT_EQ(card->member, c.reference >> 24 == 1 ? 6 : 0) << "the character word only for named records";
  }
  const auto hero = build_slot_card(*scene->world, 0);
  EXPECT_EQ(hero->hp, 50);
  EXPECT_EQ(hero->max_hp, 90);
  EXPECT_EQ(hero->sp, 4);
  EXPECT_EQ(hero->max_sp, 8);
  EXPECT_EQ(hero->kind_mask, 1);
  EXPECT_EQ(hero->position, (std::array<float, 3>{12.5f, -3.0f, 40.0f})) << "where the slot stands";
  EXPECT_EQ(hero->conditions[0], 2) << "the slot's state: not able to act";
  // The two 16-bit conditions are also read as one word, the first in the low half and the second
  // in the high half: 2 and 0 make 2.
  EXPECT_EQ(hero->condition, 2u);
  EXPECT_EQ(hero->conditions[1], 0);
  EXPECT_EQ(hero->screen, 0) << "a slot's card is not projected";
  EXPECT_FALSE(build_slot_card(*scene->world, 4)) << "a slot past the list gives no card";
  EXPECT_EQ(card_name(*scene->world, scene->world->save_record.save, 40), Bytes{}) << "past the text list";
}

TEST_F(AreaCardsTest, AReferencesCardFollowsItsSlotOrTheRide) {
  world::WorldState& w = *scene->world;
  EXPECT_EQ(build_ref_card(w, world::CharRef::scene(2))->reference, 0x02000002);
  EXPECT_FALSE(build_ref_card(w, world::CharRef::scene(7)));
  EXPECT_FALSE(build_ref_card(w, world::CharRef::none()));
  EXPECT_FALSE(build_ref_card(w, world::CharRef::ride())) << "no companion";
  // A companion is enough for the ride to have a card, even before it has a record with a
  // position.
  w.ride.companion = 1;
  const auto ride = build_ref_card(w, world::CharRef::ride());
  ASSERT_TRUE(ride);
  EXPECT_EQ(ride->reference, 0x03000000) << "code 3, id 0";
  EXPECT_EQ(ride->screen, 0) << "the camera sees nothing yet";
}

// A town's cast: NPC 31 stands present at (100, 200, 0), object 4 is known but away.
class TownsfolkCast final : public world::Cast {
 public:
  world::CastType type_id() const override { return world::CastType::Npc; }
  world::FoundChara find(const world::CastFind& query) const override {
    world::FoundChara found;
    const world::CharRef& ref = query.ref;
    // NPCs are matched by id and objects by number. Whatever is not matched returns the default
    // result, which the card builder must take as unknown. Object 4 is found with a name but with
    // present 0, so that being known and being present are tested apart.
    if (ref.tag() == world::CharTag::Npc && ref.id() == 31) {
      found = {.tag = 3, .name = "Mara", .position = {f(100.0f), f(200.0f), 0, f(1.0f)}, .reach = f(100.0f), .present = 1};
    } else if (ref.tag() == world::CharTag::Object && ref.number() == 4) {
      found = {.tag = 4, .name = "well", .present = 0};
    }
    return found;
  }
};

TEST_F(AreaCardsTest, ATownspersonsCardIsWhatTheCastKnowsOfThem) {
  world::WorldState& w = *scene->world;
  EXPECT_FALSE(build_ref_card(w, world::CharRef::npc(31))) << "no cast yet";
  w.cast.put(std::make_unique<TownsfolkCast>());
  const auto card = build_ref_card(w, world::CharRef::npc(31));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->reference, 0x0500001F) << "code 5 with the NPC's id";
  EXPECT_EQ(card->name, bytes("Mara"));
  EXPECT_EQ(card->condition, 0xFFFF0000u) << "no battle slot: the state's upper half is -1";
  EXPECT_EQ(card->hp, 0);
  EXPECT_EQ(card->dominant_element, 0);
  // The expected point comes from the same projection the card should use, at 0.45 of the
  // character's height. This test sets no camera, so the next check allows for the point being off
  // the picture, and the ride's test covers the case where it is on it.
  const systems::GsProjection middle = w.screen_point_at(world::CharRef::npc(31), f(0.45f), 0);
  EXPECT_EQ(card->screen, middle.ok && middle.window_class == 1 ? 1 : 0);
  EXPECT_EQ(card->screen_x, middle.x);
  EXPECT_FALSE(build_ref_card(w, world::CharRef::object(4))) << "known but not present";
  EXPECT_FALSE(build_ref_card(w, world::CharRef::npc(32))) << "unknown to the cast";
  // The cast must be back in its place after the lookups; a card builder that kept it would leave
  // later lookups without anyone to find.
  EXPECT_EQ(w.cast.take()->type_id(), world::CastType::Npc) << "the cast is handed back";
}

TEST_F(AreaCardsTest, TheRidesCardShowsWhereItsMiddleIsOnThePicture) {
  world::WorldState& w = *scene->world;
  w.ride.companion = 1;
  w.ride.ride_record = std::make_unique<world::MountRecord>();
  w.ride.ride_record->position = {f(1800.0f), f(1900.0f), f(10.0f), f(1.0f)};
  // A camera looking level along +y, so the depth is the height.
  ps2f::Mat4 level = ps2f::Mat4::identity();
  // The third row adds half the height to x and takes the whole of it from y, so points at
  // different heights land at different places on the picture. The last check of this test relies
  // on that.
  level[2] = {f(0.5f), f(-1.0f), f(1.0f), 0};
  w.camera.view_projection = level;
  const auto card = build_ref_card(w, world::CharRef::ride());
  ASSERT_TRUE(card);
  // The ride is 120 tall, so its middle is 54 up.
  const systems::GsProjection middle = w.screen_point_at(world::CharRef::ride(), f(0.45f), 0);
  // Both conditions must hold before the card can be expected to say it is on the picture, so the
  // test stops here if the camera set up above does not show the ride.
  ASSERT_TRUE(middle.ok);
  ASSERT_EQ(middle.window_class, 1);
  EXPECT_EQ(card->screen, 1);
  EXPECT_EQ(card->screen_x, middle.x);
  EXPECT_EQ(card->screen_y, middle.y);
  // At 0.9 of the height the label's point is 108 up, twice as high as the middle.
  EXPECT_NE(middle, w.screen_point_at(world::CharRef::ride(), f(0.9f), 0)) << "not the label's point";
}

// Each slot carries out action 20 + its index, slot 1 none.
class ActionsBySlot : public world::testing::RecordingCombatOps {
 public:
  std::uint32_t current_action(const world::WorldState&, battle::Slot slot) const override {
    // Each slot with an action has its own number, so a card that asked for the wrong slot would
    // show it: slot 2 must give 22.
    return slot == 1 ? 0 : 20 + static_cast<std::uint32_t>(slot);
  }
};

TEST_F(AreaCardsTest, ASlotsCardCarriesItsElementAndItsRunningAction) {
  world::WorldState& w = *scene->world;
  const auto member = [](std::uint32_t flags, std::array<std::int16_t, 6> elements) {
    battle::Param p;
    p.head.flags = flags;
    // The six elements sit side by side from word 8 of the base values, in the member's parameters
    // as in the foe's row below.
    for (std::size_t i = 0; i < 6; ++i) p.base[8 + i] = elements[i];
    return battle::Chara::new_member(p);
  };
  const auto foe = [](std::uint32_t flags, std::array<std::int16_t, 6> elements) {
    battle::FoeRow row;
    row.head.flags = flags;
    for (std::size_t i = 0; i < 6; ++i) row.base[8 + i] = elements[i];
    return battle::Chara::new_foe(row);
  };
  struct Case {
    const char* name;
    battle::Chara slot;
    // A leading element is numbered by its place plus 2: the first of the six gives 2 and the last
    // gives 7. A slot gives -1 when two share the highest value, when bit 4 of a foe's flags is
    // set, when its kind byte is below 32 or when it has no foe record.
    std::int32_t element;
    std::int32_t action;
  } kCases[] = {
      {"a member's kind byte is below 32, whatever leads", member(0x05, {1, 2, 9, 3, 4, 5}), -1, 20},
      {"a foe's leading element", foe(0x20, {0, 0, 0, 0, 0, 7}), 7, 0},
      {"element 2 leads", foe(0x80, {8, 0, 0, 0, 0, 7}), 2, 22},
      {"a tie leads nothing", foe(0x20, {7, 0, 0, 0, 0, 7}), -1, 23},
      {"a foe whose elements do not count", foe(0x24, {0, 0, 0, 0, 0, 7}), -1, 24},
      {"a kind-32 slot without a foe record", slot_of(0x20, 7, "Wolf"), -1, 25},
  };
  // The cases replace the town's slots, so a case's place in the table is also its slot number in
  // the loop below.
  w.combat.scene.slots.clear();
  for (const Case& c : kCases) w.combat.scene.slots.push_back(c.slot);
  w.combat.ops = std::make_shared<ActionsBySlot>();
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    const auto card = build_slot_card(w, i);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->dominant_element, c.element);
    EXPECT_EQ(card->running_action, c.action) << "the slot's own action, not the player's";
  }
  // The fixture pairs id 4 with slot 1; here it must lead to slot 2, the foe whose element 2
  // leads.
  w.combat.pairs = {{.id = 4, .slot = 2}};
  w.party.party_ids = {4, -1, -1};
  w.ride.companion = 1;
  fieldui::HostInput in;
  w.talk.current = world::CharRef::ride();
  fill_cards(w, in);
  ASSERT_TRUE(in.party[0]);
  EXPECT_EQ(in.party[0]->dominant_element, 2) << "the party card is the slot's card";
  EXPECT_EQ(in.party[0]->running_action, 22);
  ASSERT_TRUE(in.subject);
  // Clear words differ from a slot without a leader: 0 means the card has no slot behind it, -1
  // that its slot has no leading element.
  EXPECT_EQ(in.subject->dominant_element, 0) << "the ride's card is no slot's: its words stay clear";
  EXPECT_EQ(in.subject->running_action, 0);
}

TEST_F(AreaCardsTest, ThePlayersRunningActionGoesBesideTheCards) {
  world::WorldState& w = *scene->world;
  auto ops = std::make_shared<world::testing::RecordingCombatOps>();
  ops->action = 7;
  w.combat.ops = ops;
  struct Case {
    const char* name;
    std::optional<battle::Slot> player;
    std::int32_t action;
  } kCases[] = {
      {"the player's slot carries out action 7", 0, 7},
      {"no player slot", std::nullopt, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    w.combat.player_slot = c.player;
    fieldui::HostInput in;
    // The word starts at a value no case expects, so the 0 without a player proves that fill_cards
    // writes it and does not just leave it alone.
    in.battle_action = -5;
    fill_cards(w, in);
    EXPECT_EQ(in.battle_action, c.action);
  }
}

TEST_F(AreaCardsTest, ThePartyFocusAndTalkerCardsFillTheFieldUisInput) {
  world::WorldState& w = *scene->world;
  w.party.party_ids = {0, -1, 8};
  w.talk.current = world::CharRef::scene(2);
  w.talk.previous = world::CharRef::none();
  fieldui::HostInput in;
  // A card left over from before must be cleared when its party word is negative, not merely
  // passed over.
  in.party[1] = fieldui::CharaView{};
  fill_cards(w, in);
  ASSERT_TRUE(in.party[0]);
  EXPECT_EQ(in.party[0]->name, bytes("Rook"));
  EXPECT_FALSE(in.party[1]) << "a negative party word";
  EXPECT_FALSE(in.party[2]) << "a party word whose slot is past the list";
  ASSERT_TRUE(in.subject);
  EXPECT_EQ(in.subject->name, bytes("Wolf"));
  EXPECT_FALSE(in.previous_subject);
}

// The area's target records the target menu reads: every listed character but the player,
// each with its planar distance from him and its body's radius, in the lists' order.
TEST_F(AreaCardsTest, TheTargetRecordsAreTheListedCharactersButThePlayerWithTheirDistance) {
  world::WorldState& w = *scene->world;
  battle::Scene& s = w.combat.scene;
  const auto at = [&](std::size_t slot, float x, float y, float radius) {
    // Everyone stands at the same height, so the distances come from x and y alone.
    s.slots[slot].pos = {f(x), f(y), f(7.0f), f(1.0f)};
    s.slots[slot].head().body_radius = f(radius);
  };
  // From the player at (100, 100), slot 2 is 300 along and 400 across, a distance of 500; from
  // slot 1 it is 300 both ways, about 424.26. Slot 3 is the nearest at 30, but it is in neither
  // list and must not appear.
  at(0, 100.0f, 100.0f, 40.0f);
  at(1, 100.0f, 200.0f, 50.0f);
  at(2, 400.0f, 500.0f, 90.0f);
  at(3, 100.0f, 130.0f, 60.0f);
  s.party = std::vector<battle::Slot>{0, 1};
  s.foes = std::vector<battle::Slot>{2};
  struct Case {
    const char* name;
    std::optional<battle::Slot> player;
    std::vector<std::pair<std::string, float>> records;  // the name and the distance
  } kCases[] = {
      {"the player is left out; an unlisted slot is no record", 0, {{"Ansel", 100.0f}, {"Wolf", 500.0f}}},
      {"the member as the player", 1, {{"Rook", 100.0f}, {"Wolf", 424.26407f}}},
      {"without a player there is nothing to measure from", std::nullopt, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    w.combat.player_slot = c.player;
    fieldui::HostInput in;
    // Five old entries are put in so that the size check also shows they are replaced, down to an
    // empty list when there is no player.
    in.characters.resize(5);
    fill_area_groups(w, in);
    ASSERT_EQ(in.characters.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const fieldui::CharaView& v = in.characters[i];
      EXPECT_EQ(v.name, bytes(c.records[i].first));
      EXPECT_FLOAT_EQ(v.distance, c.records[i].second);
      EXPECT_EQ(v.shown, 1);
    }
    if (c.player == 0) {
      // The party comes before the foes, so with slot 0 as the player the second record is the foe
      // with radius 90.
      EXPECT_FLOAT_EQ(in.characters[1].radius, 90.0f);
    }
    // Two party slots and one foe make three in every case, also when the player is unset and the
    // record list is empty.
    EXPECT_EQ(in.area_groups[0].size() + in.area_groups[1].size() + in.area_groups[2].size(), 3u)
        << "the area groups keep the player";
  }
}

}  // namespace
}  // namespace tovel
