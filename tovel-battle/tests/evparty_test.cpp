/*
 * Runs the orders an event script gives the party (walk, turn, put, command, place) against a
 * small hand-built battle and checks the state they leave. A case builds a fresh EventParty, takes
 * a context from cx(), hands it to an order and then reads the fixture's scene, AI records and
 * event list, which the order has changed through the context. Positions and radians are stored as
 * float bit patterns, so f32 and from_bits stand around the arithmetic. Script distances become
 * world units times ten.
 */
#include "tovel/battle/evparty/party_event.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai.h"

namespace tovel::battle {
namespace {

using testkit::f32;

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
// A 16-bit angle as it comes back from radians: the console truncates, so some lose one.
std::int16_t kept(std::int32_t angle) { return static_cast<std::int16_t>(radians_to_angle(angle_to_radians(angle))); }

// A world around a player standing at (1000, 2000): wrapping is a shift by the player's
// place, and every volume registration is kept.
class PlayerWorld final : public BattleWorld {
 public:
  // Neither coordinate is zero and the two differ, so a missed conversion or swapped axes would
  // shift an expected point.
  ps2f::Vec4 player{f32(1000.0f), f32(2000.0f), 0, ps2f::kOne};
  // Keeps the calls in order, so a test can tell a volume that was not touched from one set to the
  // value it already had.
  std::vector<std::pair<Slot, bool>> volumes;

  // Takes a world place to one relative to the player: (1000, 1500) becomes (0, -500). Height and
  // w pass through.
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override {
    return {f32(from_bits(p.x) - from_bits(player.x)), f32(from_bits(p.y) - from_bits(player.y)), p.z, p.w};
  }
  // Undoes near_point: (0, -200) comes back as (1000, 1800), the place the bit-15 marker put
  // expects.
  ps2f::Vec4 wrap_point(const ps2f::Vec4& o) const override {
    return {f32(from_bits(o.x) + from_bits(player.x)), f32(from_bits(o.y) + from_bits(player.y)), o.z, o.w};
  }
  // Writes the flag as well as the log, because the tests also read registered from the follow
  // record.
  void set_volume(Slot slot, HitVolume& volume, bool on) override {
    volumes.emplace_back(slot, on);
    volume.registered = on ? 1 : 0;
  }
};

// Starts from a sample keyed by the id, then overwrites the two fields the lookups compare. Sides
// are bits, so 0x02 means side 1.
Param member(std::int16_t id, std::uint32_t sides) {
  Param p = testkit::sample_param(static_cast<std::uint32_t>(id));
  p.head.char_id = id;
  p.head.flags = sides;
  return p;
}

// The player (character 0, slot 0, no AI record), members 2 and 3 in slots 1 and 2 with
// AI records, the character 7 resolved but not fighting (slot 3), and a foe of id 40 on
// side 5 in slot 4 at the head of chain 0. Markers 4 (absolute) and 5 (relative) in the
// table, marker 9 in the world's own list, a person of code 12 at (-500, 0).
struct EventParty {
  Scene scene;
  PartyAi party_ai;
  PartySlots slots;
  EntryChains chains;
  PlayerWorld world;
  std::vector<Marker> markers;
  std::vector<EntryEvent> events;
  // 0 sends a marker lookup to marker_source, while 1 and 2 search the markers table.
  std::int32_t mode = 1;

  // Slots follow the order of the builder calls: the four members take 0 to 3 and the foe takes 4.
  // The slot numbers written below depend on that order.
  EventParty() {
    testkit::SceneBuilder b;
    b.member(member(0, 0x01)).member(member(2, 0x02)).member(member(3, 0x02)).member(member(7, 0x02));
    b.foe(testkit::sample_foe(0x20));
    b.last().head().char_id = 40;
    scene = b.build();
    // Slot s stands at x = 100 * s with y = 0, so the foe in slot 4 is at 400.
    for (Slot s = 0; s < scene.slot_count(); ++s) scene.at(s).pos = {f32(100.0f * static_cast<float>(s)), 0, 0, ps2f::kOne};
    // Slots 0 and 3 get no AI record; the case of a member without one relies on that for slot 0.
    for (Slot s = 1; s <= 2; ++s) {
      MemberAi ai;
      ai.slot = s;
      ai.follow_key = s;
      party_ai.member_ais.emplace(s, ai);
      // The facings differ, 0x1000 for slot 1 and 0x2000 for slot 2, so a turn written to the
      // wrong member shows.
      FollowAi::entry(party_ai, s).rot.z = angle_to_radians(0x1000 * static_cast<std::int32_t>(s));
    }
    // ids and slots are parallel: the -1 in the fifth place goes with an empty slot.
    slots.ids = {0, 2, 3, 7, -1};
    slots.slots = {Slot{0}, Slot{1}, Slot{2}, Slot{3}, std::nullopt};
    // The party proper holds three of the four resolved characters. The 3 at the end is also what
    // resolve reads for id -3.
    slots.party = Party{{Slot{0}, Slot{1}, Slot{2}}, {0, 2, 3}, 3};
    chains.cover(4);
    chains.link(EntryChains::kFoes, 4);
    Marker absolute;
    // w is 2 rather than 1, which lets a put show that it copies the marker's whole vector.
    absolute.position = {f32(50.0f), f32(60.0f), f32(70.0f), f32(2.0f)};
    absolute.id = 4;
    absolute.heading = angle_to_radians(0x2000);
    Marker relative;
    relative.position = {f32(5.0f), f32(6.0f), 0, ps2f::kOne};
    relative.id = 5;
    // With both fields at 9999 the position counts as an offset: (5, 6) from the origin (1000,
    // 1000) gives (1005, 1006).
    relative.relative_x = relative.relative_y = 9999;
    markers = {absolute, relative};
  }

  evparty::PartyEventCx cx() {
    return evparty::PartyEventCx{
        .scene = scene,
        .party_ai = party_ai,
        .slots = slots,
        .chains = chains,
        .world = world,
        .markers = markers,
        .marker_mode = mode,
        .origin = {f32(1000.0f), f32(1000.0f), 0, ps2f::kOne},
        .marker_source = [](std::int32_t m) -> std::optional<MarkerPlace> {
          // Marker 9 is not in the table, and markers 4 and 5 are not known here, so a case can
          // tell which source was asked.
          if (m != 9) return std::nullopt;
          return MarkerPlace{{f32(-90.0f), f32(-90.0f), 0, ps2f::kOne}, angle_to_radians(-0x4000)};
        },
        .character_source = [](std::int32_t kind, std::int32_t code) -> std::optional<ps2f::Vec4> {
          if (kind != 3 || code != 12) return std::nullopt;
          return ps2f::Vec4{f32(-500.0f), 0, 0, ps2f::kOne};
        },
        .events = events,
    };
  }
  MemberAi& ai(Slot s) { return party_ai.member_ais.at(s); }
  float facing(Slot s) { return from_bits(party_ai.follow_ais.at(s).rot.z); }
};

// One order of the script, as the tables of cases call it.
using Order = std::function<bool(evparty::PartyEventCx&)>;

// Allows a small error, because directions run through radians and float arithmetic.
void expect_point(const ps2f::Vec4& p, float x, float y, float z, float w = 1.0f) {
  EXPECT_NEAR(from_bits(p.x), x, 1e-3f);
  EXPECT_NEAR(from_bits(p.y), y, 1e-3f);
  EXPECT_NEAR(from_bits(p.z), z, 1e-3f);
  EXPECT_NEAR(from_bits(p.w), w, 1e-6f);
}

// A walk fills in the whole movement order at once: control, mode, pending flag, target point and
// turn rate. The walk to a marker that does not exist does so too, and its false answer is the one
// sign of the failure.
TEST(EventParty, WalksAimTheMembersAiAtTheirPointAndMarkTheMovePending) {
  struct Case {
    const char* name;
    Order order;
    bool answer;
    Slot slot;
    // 1 for a walk and 2 for a run, which the last argument of walk_pos chooses.
    std::int16_t move_mode;
    // World units: the script's 12 and -3 become 120 and -30. A direction walk adds to the
    // member's own place, so 5 at a quarter turn from x 200 gives 250.
    float x, y, z;
  } kCases[] = {
      {"run to a point", [](auto& cx) { return evparty::walk_pos(cx, 2, 12, -3, 0, 1); }, true, 1, 2, 120, -30, 0},
      {"walk to a point, the third member", [](auto& cx) { return evparty::walk_pos(cx, -2, 1, 2, 3, 0); }, true, 2, 1,
       10, 20, 30},
      {"along -y from the member", [](auto& cx) { return evparty::walk_dir(cx, 2, 0, 5); }, true, 1, 1, 100, -50, 0},
      {"a quarter turn goes along +x", [](auto& cx) { return evparty::walk_dir(cx, 3, 0x4000, 5); }, true, 2, 1, 250, 0,
       0},
      {"to a table marker", [](auto& cx) { return evparty::walk_marker(cx, 2, 4); }, true, 1, 1, 50, 60, 70},
      {"to a relative marker", [](auto& cx) { return evparty::walk_marker(cx, 2, 5); }, true, 1, 1, 1005, 1006, 0},
      {"without its marker, to the origin", [](auto& cx) { return evparty::walk_marker(cx, 2, 8); }, false, 1, 1, 0, 0,
       0},
      {"beside another member", [](auto& cx) { return evparty::walk_char(cx, 2, 2, 3, 0, 3); }, true, 1, 1, 200, -30,
       0},
      {"to the second member by -1", [](auto& cx) { return evparty::walk_char(cx, 3, 2, -1, 0, 0); }, true, 2, 1, 100,
       0, 0},
      {"to a person of the world", [](auto& cx) { return evparty::walk_char(cx, 2, 3, 12, 0, 0); }, true, 1, 1, -500, 0,
       0},
      {"to a foe of chain 0", [](auto& cx) { return evparty::walk_char(cx, 2, 5, 40, 0, 0); }, true, 1, 1, 400, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventParty p;
    auto cx = p.cx();
    EXPECT_EQ(c.order(cx), c.answer);
    const MemberAi& ai = p.ai(c.slot);
    EXPECT_EQ(ai.event_control, 1);
    EXPECT_EQ(ai.move_mode, c.move_mode);
    EXPECT_EQ(ai.move_pending, 1);
    // The record starts at 0, so -1 shows that the walk itself cleared the slot target.
    EXPECT_EQ(ai.target_slot, -1);
    EXPECT_EQ(ai.turn_rate, 64);
    expect_point(ai.target_point, c.x, c.y, c.z);
  }
}

// There are two depths of failure. A walker who cannot be resolved changes nothing, while a walker
// who is found but has nobody to walk to is already under control, with a walk pending, when the
// search fails. A missing table marker differs again: it does write a target point.
TEST(EventParty, WalksOfNobodyOrToNobodyLeaveTheTargetAlone) {
  struct Case {
    const char* name;
    Order order;
    // The member that was taken under control all the same, if any.
    std::optional<Slot> controlled;
  } kCases[] = {
      {"an id nobody has", [](auto& cx) { return evparty::walk_pos(cx, 5, 1, 1, 1, 0); }, std::nullopt},
      {"-3 is no companion", [](auto& cx) { return evparty::walk_pos(cx, -3, 1, 1, 1, 0); }, std::nullopt},
      {"a marker walk takes no companion", [](auto& cx) { return evparty::walk_marker(cx, -2, 4); }, std::nullopt},
      {"a direction walk takes no companion", [](auto& cx) { return evparty::walk_dir(cx, -1, 0, 4); }, std::nullopt},
      {"an unknown person", [](auto& cx) { return evparty::walk_char(cx, 2, 4, 12, 0, 0); }, Slot{1}},
      {"a foe of another id", [](auto& cx) { return evparty::walk_char(cx, 2, 6, 40, 0, 0); }, Slot{1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventParty p;
    auto cx = p.cx();
    EXPECT_FALSE(c.order(cx));
    // Looks at both members, so an order that reached the wrong one would fail too.
    for (Slot s = 1; s <= 2; ++s) {
      const MemberAi& ai = p.ai(s);
      // An empty optional equals no slot, so with nullopt both members are expected untouched.
      const bool controlled = c.controlled == s;
      EXPECT_EQ(ai.event_control, controlled ? 1 : 0);
      // The walk is set going, but toward no new point.
      EXPECT_EQ(ai.move_mode, controlled ? 1 : 0);
      EXPECT_EQ(ai.move_pending, controlled ? 1 : 0);
      EXPECT_EQ(ai.target_slot, 0);
      EXPECT_EQ(ai.target_point, ps2f::Vec4{});
    }
  }
}

// Id 0 resolves to the player in slot 0, which has no AI record. The answer tells that the id
// resolved, not that somebody moves.
TEST(EventParty, AMemberWithoutAnAiRecordWalksNowhereButTheOrderStillAnswers) {
  EventParty p;
  // A full copy, so the comparison also catches a record newly created for slot 0.
  const PartyAi before = p.party_ai;
  auto cx = p.cx();
  EXPECT_TRUE(evparty::walk_pos(cx, 0, 1, 2, 3, 1));
  EXPECT_TRUE(evparty::turn(cx, 0, 0x100, 0));
  EXPECT_EQ(p.party_ai.member_ais, before.member_ais);
}

// Control brings back a member in state 2 if somebody in the party still stands. The event fields
// are set either way; the revival alone depends on the others.
TEST(EventParty, TakingControlBringsAFallenMemberBackWhileThePartyStands) {
  for (const bool party_down : {false, true}) {
    SCOPED_TRACE(party_down ? "the whole party down" : "the party standing");
    EventParty p;
    Chara& c = p.scene.at(2);
    c.state = 2;
    c.motion = 10;
    c.motion_sub = 7;
    // Two bits are set, so the check can tell clearing 0x40 from wiping the word: 0x41 becomes
    // 0x01.
    c.motion_flags = 0x41;
    c.down_level = 0;
    c.up = 0;
    p.party_ai.follow_ais.at(2).lit = 1;
    // Slot 2 is at state 2 already, so state 4 on slots 0 and 1 leaves nobody in the party
    // standing.
    if (party_down) p.scene.at(0).state = p.scene.at(1).state = 4;
    auto cx = p.cx();
    evparty::take_control(cx, 2);

    const FollowAi& f = p.party_ai.follow_ais.at(2);
    EXPECT_EQ(c.state, party_down ? 2 : 0);
    EXPECT_EQ(c.down_level, party_down ? 0u : ps2f::kOne);
    EXPECT_EQ(c.motion_flags, party_down ? 0x41u : 0x01u);
    EXPECT_EQ(c.motion, party_down ? 10 : 2);
    EXPECT_EQ(c.motion_sub, party_down ? 7 : -1);
    EXPECT_EQ(c.up, party_down ? 0 : 1);
    EXPECT_EQ(f.lit, party_down ? 1 : 0);
    EXPECT_EQ(f.mode, party_down ? 0 : 2);
    EXPECT_EQ(f.volume.registered, party_down ? 0 : 1);
    // Counts the calls, since a second registration would not show in the flag.
    EXPECT_EQ(p.world.volumes.size(), party_down ? 0u : 1u);
    // Under event control either way, facing where it faced.
    const MemberAi& ai = p.ai(2);
    EXPECT_EQ(ai.event_control, 1);
    EXPECT_EQ(ai.event_heading, kept(0x2000));
    EXPECT_EQ(ai.turn_rate, 64);
    EXPECT_EQ(ai.move_mode, 0);
  }
}

// Two parts of taking control are separate: the volume is registered for a member who is brought
// back, while a down motion such as 11 gives way to 2 even when the member stands.
TEST(EventParty, AStandingMemberIsNotReRegisteredButADownActStillEnds) {
  EventParty p;
  Chara& c = p.scene.at(1);
  c.motion = 11;
  auto cx = p.cx();
  evparty::take_control(cx, 1);
  EXPECT_TRUE(p.world.volumes.empty());
  EXPECT_EQ(c.motion, 2);
  EXPECT_EQ(c.motion_sub, -1);
  EXPECT_EQ(p.party_ai.follow_ais.at(1).mode, 2);
}

// The chg argument has three meanings: 0 writes the facing at once and leaves the rate alone, 1
// stands for the usual rate of 64, and another value is the rate itself. With a rate the facing
// stays for now and the heading alone is set.
TEST(EventParty, TurnsAimAtOnceOrOverTheNextFrames) {
  struct Case {
    const char* name;
    Order order;
    bool answer;
    Slot slot;
    // turn stores the script's angle as given, while face works it out from positions: slot 1 at x
    // 100 looking at slot 2 at x 200 gives a quarter turn, 0x4000, before truncation.
    std::int16_t heading;
    std::int16_t rate;
    // The facing in 16-bit units afterwards.
    std::int32_t facing;
  } kCases[] = {
      {"chg 1 turns at the usual rate", [](auto& cx) { return evparty::turn(cx, 2, 0x3000, 1); }, true, 1, 0x3000, 64,
       0x1000},
      {"another chg is the rate", [](auto& cx) { return evparty::turn(cx, -2, 0x3000, 9); }, true, 2, 0x3000, 9,
       0x2000},
      {"chg 0 faces at once", [](auto& cx) { return evparty::turn(cx, -1, -0x4000, 0); }, true, 1, -0x4000, 5, -0x4000},
      {"face a member straight ahead along +x", [](auto& cx) { return evparty::face(cx, 2, 2, 3, 0); }, true, 1, kept(0x4000),
       5, kept(0x4000)},
      {"face a person at -x", [](auto& cx) { return evparty::face(cx, 3, 3, 12, 2); }, true, 2, -0x4000, 2, 0x2000},
      {"face nobody", [](auto& cx) { return evparty::face(cx, 2, 2, 9, 0); }, false, 1, 0, 5, 0x1000},
      {"turn nobody", [](auto& cx) { return evparty::turn(cx, 4, 0x100, 0); }, false, 1, 0, 5, 0x1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventParty p;
    // 5 differs from the usual 64 and from the chg values 9 and 2, so a rate that was not written
    // can be recognised.
    for (Slot s = 1; s <= 2; ++s) p.ai(s).turn_rate = 5;
    auto cx = p.cx();
    EXPECT_EQ(c.order(cx), c.answer);
    const MemberAi& ai = p.ai(c.slot);
    EXPECT_EQ(ai.event_heading, c.heading);
    EXPECT_EQ(ai.turn_rate, c.rate);
    EXPECT_EQ(p.party_ai.follow_ais.at(c.slot).rot.z, angle_to_radians(c.facing));
    // Turning takes no control.
    EXPECT_EQ(ai.event_control, 0);
  }
}

// Plain puts scale the script's numbers by ten and leave the heading; marker puts copy the
// marker's vector and take over its heading. A party put naming the second member moves the third,
// and otherwise it moves the second. The bit-15 put has the member at (1000, 1500) and the player
// at (1000, 2000): 200 from the player toward the member is (1000, 1800).
TEST(EventParty, PutsSetPositionsAndMarkerPutsTheHeadingToo) {
  struct Case {
    const char* name;
    std::int32_t mode;
    Order order;
    bool answer;
    Slot slot;
    float x, y, z, w;
    // The member's heading afterwards, none when unchanged.
    std::optional<std::int16_t> heading;
  } kCases[] = {
      {"put the third member by -2", 1, [](auto& cx) { return evparty::set_position(cx, -2, 1, -2, 3); }, true, 2, 10,
       -20, 30, 1, std::nullopt},
      {"a party put naming the second member moves the third", 1,
       [](auto& cx) { return evparty::party_put(cx, 2, 4, 5, 6); }, true, 2, 40, 50, 60, 1, std::nullopt},
      {"a party put naming another moves the second", 1, [](auto& cx) { return evparty::party_put(cx, 0, 4, 5, 6); },
       true, 1, 40, 50, 60, 1, std::nullopt},
      {"at a table marker", 2, [](auto& cx) { return evparty::put_marker(cx, 3, 4); }, true, 2, 50, 60, 70, 2, kept(0x2000)},
      {"at a relative table marker", 1, [](auto& cx) { return evparty::put_marker(cx, -1, 5); }, true, 1, 1005, 1006, 0,
       1, 0},
      {"at the world's marker", 0, [](auto& cx) { return evparty::put_marker(cx, 2, 9); }, true, 1, -90, -90, 0, 1,
       -0x4000},
      {"a party marker put naming the second member", 1,
       [](auto& cx) { return evparty::party_put_marker(cx, 2, 4); }, true, 2, 50, 60, 70, 2, kept(0x2000)},
      {"beside the player, on its line through the member", 1,
       [](auto& cx) { return evparty::put_marker(cx, 2, static_cast<std::int16_t>(0x8000)); }, true, 1, 1000, 1800, 0,
       1, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventParty p;
    p.mode = c.mode;
    // The second member stands straight above the player.
    p.scene.at(1).pos = {f32(1000.0f), f32(1500.0f), 0, ps2f::kOne};
    // Seeds a heading that no marker gives, so a put that leaves it alone is told from one that
    // writes 0, as the relative marker does.
    const std::int16_t before = p.ai(c.slot).event_heading = 0x0123;
    auto cx = p.cx();
    EXPECT_EQ(c.order(cx), c.answer);
    expect_point(p.scene.at(c.slot).pos, c.x, c.y, c.z, c.w);
    EXPECT_EQ(p.ai(c.slot).event_heading, c.heading.value_or(before));
    // The facing is checked where the put brings a heading, and it then has to agree with
    // event_heading.
    if (c.heading) {
      EXPECT_EQ(p.party_ai.follow_ais.at(c.slot).rot.z, angle_to_radians(*c.heading));
    }
  }
}

// A missing marker stops a put, though it sends a walk to the origin. Marker 4 exists in the
// table, but mode 0 looks in the world's list. Bit 15 needs a table mode and a single member, so
// the party form refuses it.
TEST(EventParty, PutsOfNobodyOrToNoMarkerMoveNobody) {
  struct Case {
    const char* name;
    std::int32_t mode;
    Order order;
  } kCases[] = {
      {"a table marker that is not there", 1, [](auto& cx) { return evparty::put_marker(cx, 2, 8); }},
      {"a world marker that is not there", 0, [](auto& cx) { return evparty::put_marker(cx, 2, 4); }},
      {"no bit-15 put from the world's markers", 0,
       [](auto& cx) { return evparty::put_marker(cx, 2, static_cast<std::int16_t>(0x8000)); }},
      {"no bit-15 put for the party", 1,
       [](auto& cx) { return evparty::party_put_marker(cx, 2, static_cast<std::int16_t>(0x8000)); }},
      {"put nobody", 1, [](auto& cx) { return evparty::set_position(cx, -3, 1, 1, 1); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventParty p;
    p.mode = c.mode;
    // Copies the whole scene, so a put that moved some other fighter would be caught as well.
    const Scene before = p.scene;
    auto cx = p.cx();
    EXPECT_FALSE(c.order(cx));
    for (Slot s = 0; s < p.scene.slot_count(); ++s) EXPECT_EQ(p.scene.at(s).pos, before.at(s).pos);
  }
}

// Naming the second member asks for the third, and that place is empty.
TEST(EventParty, APartyPutWithoutTheOtherMemberMovesNobody) {
  EventParty p;
  p.slots.party.members[2] = std::nullopt;
  auto cx = p.cx();
  EXPECT_FALSE(evparty::party_put(cx, 2, 1, 1, 1));
  // Now 3 is the second member's id too, so naming 3 leads to the empty third place instead of
  // moving slot 1.
  p.slots.party.ids = {0, 3, 3};
  EXPECT_FALSE(evparty::party_put(cx, 3, 1, 1, 1));
}

// Taking members out reports one event of kind 6 for each who was still listed. Putting one back
// appends it to scene.party and reports nothing.
TEST(EventParty, CommandTakesMembersOutOfTheSceneAndBackIn) {
  EventParty p;
  // The third member is out already: only the two listed ones are reported.
  p.scene.delist(2);
  auto cx = p.cx();
  EXPECT_TRUE(evparty::command(cx, -3, 0));
  // Stops the test on a wrong count before the entries are indexed.
  ASSERT_EQ(p.events.size(), 2u);
  EXPECT_EQ(p.events[0].slot, 0u);
  EXPECT_EQ(p.events[1].slot, 1u);
  for (const EntryEvent& e : p.events) EXPECT_EQ(e.kind, 6);
  // The resolved character who does not fight stays.
  EXPECT_EQ(p.scene.party, (std::vector<Slot>{3}));

  EXPECT_TRUE(evparty::command(cx, -2, 1));
  // Character 7 is still listed, so this answers true without a second entry. The other two are
  // appended in call order, which gives 3, 2, 1.
  EXPECT_TRUE(evparty::command(cx, 7, 1));
  EXPECT_TRUE(evparty::command(cx, 2, 1));
  EXPECT_EQ(p.scene.party, (std::vector<Slot>{3, 2, 1}));
  EXPECT_FALSE(evparty::command(cx, -4, 1));
  EXPECT_FALSE(evparty::command(cx, 5, 0));
  EXPECT_EQ(p.events.size(), 2u);
}

TEST(EventParty, ReferencesResolveToTheirSlots) {
  EventParty p;
  const auto cx = p.cx();
  struct Case {
    const char* name;
    // Kind 2 searches the five resolved ids. A side is a bit of the fighter's flags: the foe's
    // 0x20 has bit 5, so kind 5 finds it and kind 6 does not, and 40 lies outside a 32-bit word.
    std::int32_t kind;
    // Negative ids index the party's id list: -1 reads ids[1] = 2 and -2 reads ids[2] = 3. -3 runs
    // on to the 3 stored after them and so ends at slot 2.
    std::int16_t id;
    std::optional<Slot> slot;
  } kCases[] = {
      {"a party character", 2, 3, Slot{2}},
      {"the second member", 2, -1, Slot{1}},
      {"the third member", 2, -2, Slot{2}},
      {"the word after the ids, read as an id", 2, -3, Slot{2}},
      {"not among the five", 2, 9, std::nullopt},
      {"a foe of chain 0 on side 5", 5, 40, Slot{4}},
      {"not on side 6", 6, 40, std::nullopt},
      {"the world's people are the world's", 3, 0, std::nullopt},
      {"the scene's party by side 1", 1, 2, Slot{1}},
      {"the player by side 0", 0, 0, Slot{0}},
      {"no side", 40, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(evparty::resolve(cx, c.kind, c.id), c.slot);
  }
  // Here -3 means the whole party, unlike in resolve, where it leads to a single id.
  EXPECT_EQ(evparty::member_slots(cx, -3), (std::vector<Slot>{0, 1, 2}));
  EXPECT_EQ(evparty::member_slots(cx, -1), (std::vector<Slot>{1}));
  EXPECT_EQ(evparty::member_slots(cx, 7), (std::vector<Slot>{3}));
  EXPECT_TRUE(evparty::member_slots(cx, -4).empty());
  EXPECT_TRUE(evparty::member_slots(cx, 9).empty());
}

// The first matching id decides even when its slot is empty: 4 stops at index 0 and does not go on
// to Slot 1. -1 finds nothing although Slot 2 is stored beside it.
TEST(EventParty, SlotsOfIdsTakeTheFirstMatch) {
  PartySlots s;
  s.ids = {4, 4, -1, 6, 6};
  s.slots = {std::nullopt, Slot{1}, Slot{2}, Slot{3}, Slot{4}};
  EXPECT_EQ(s.slot_of(4), std::nullopt);
  EXPECT_EQ(s.slot_of(6), Slot{3});
  EXPECT_EQ(s.slot_of(-1), std::nullopt);
  EXPECT_EQ(s.slot_of(5), std::nullopt);
}

// Relative markers are added to the origin passed in, not to the context's: (5, 6) plus (10, 20)
// gives (15, 26). A marker missing from the table puts the member at zero with heading 0, while
// one missing from the world's list leaves it in place and takes its facing as the heading. Both
// still answer true.
TEST(EventParty, AMemberPlacedAfterAnEventTakesItsMarkerOrStays) {
  struct Case {
    const char* name;
    std::int32_t marker_mode;
    std::int32_t marker;
    std::int32_t mode;
    float x, y;
    std::int16_t heading;
  } kCases[] = {
      {"a table marker", 1, 4, 0, 50, 60, kept(0x2000)},
      {"a relative marker from the given origin", 2, 5, 0, 15, 26, 0},
      {"the world's marker", 0, 9, 0, -90, -90, -0x4000},
      {"no world marker: it stays as it is", 0, 4, 0, 100, 0, kept(0x1000)},
      {"a marker of 0x8000 up: the origin", 1, 0x8001, 0, 0, 0, 0},
      {"no table marker: the origin", 1, 8, 0, 0, 0, 0},
      {"mode 5 lists it again", 1, 4, 5, 50, 60, kept(0x2000)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EventParty p;
    p.mode = c.marker_mode;
    // Takes the member out first, so mode 5 has something to put back; with mode 0 it stays out.
    p.scene.delist(1);
    auto cx = p.cx();
    EXPECT_TRUE(evparty::place_member(cx, 2, c.marker, c.mode, {f32(10.0f), f32(20.0f), 0, ps2f::kOne}));
    EXPECT_NEAR(from_bits(p.scene.at(1).pos.x), c.x, 1e-3f);
    EXPECT_NEAR(from_bits(p.scene.at(1).pos.y), c.y, 1e-3f);
    EXPECT_EQ(p.ai(1).event_heading, c.heading);
    EXPECT_EQ(p.scene.contains(1), c.mode == 5);
  }
  EventParty p;
  auto cx = p.cx();
  EXPECT_FALSE(evparty::place_member(cx, 9, 4, 5, {}));
}

}  // namespace
}  // namespace tovel::battle
