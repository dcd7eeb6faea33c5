/*
 * A two-node figure with two clips is built in memory, and member records are made from it, posed,
 * advanced and asked for their hand matrix. A record pairs a shared model with a pose made of a
 * clip index, a time and a speed, and can hold a second model and pose beside the first. Advancing
 * moves the time, replaces the list of events passed and reports whether the clip ended. The later
 * tests reach the same records through CombatState and the BattleWorld interface, where a record
 * is created from the cast entry that holds the requested object.
 */
#include "tovel/world/combat/member_record.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/cx.h"

namespace tovel::world {
namespace member_record_test {

using test::AnimBuilder;
using test::QrsBuilder;

// A figure of a hip and a right hand with two clips: "ANM_pose" standing, then
// "ANM_wave" of eight frames raising the event (7, 9) at frame 2; and the part
// "CMP_trall" of both nodes.
struct TwoClips {
  desktop::QrsFileRef file;
  std::shared_ptr<const chara::Prop> part;
  // Object id of the right hand in the file, kept so that a test can take that node out of a
  // part's node list.
  std::int32_t hand = 0;
};

// With first_named false the first clip is tied to object 0 instead of "ANM_pose", which leaves
// the fallback to the first object without a usable name.
TwoClips two_clips(bool first_named = true) {
  QrsBuilder q("c01");
  q.object("_");
  const std::int32_t pose = q.object("ANM_pose");
  const std::int32_t wave = q.object("ANM_wave");
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t hand = q.object("OBJ_t0 r hand");
  test::object_chunk(q, hip, 0, test::square_model(q, "MSH_hip"));
  // The hand hangs under the hip, so its offsets in the clips are relative to the hip and not to
  // the figure's origin.
  test::object_chunk(q, hand, hip, test::square_model(q, "MSH_hand"));
  test::clump_chunk(q, body, {hip, hand});
  AnimBuilder a(first_named ? pose : 0, 10);
  a.frame(0);
  test::at(a, hip, {100, 0, 0});
  test::at(a, hand, {0, 50, 0});
  q.anim(a);
  AnimBuilder b(wave, 8);
  b.frame(0);
  test::at(b, hip, {0, 0, 0});
  test::at(b, hand, {0, 0, 30});
  // The event's two numbers come back as eight bytes, each number filling four with the low byte
  // first: 7 and 9 read as {7, 0, 0, 0, 9, 0, 0, 0}.
  b.frame(2).event(hand, 7, 9);
  q.anim(b);
  TwoClips out;
  out.file = test::parse_qrs(q, "c01");
  out.hand = hand;
  auto prop = chara::prop_by_object_name(out.file, "CMP_trall");
  EXPECT_TRUE(prop.has_value());
  if (prop) out.part = std::make_shared<const chara::Prop>(std::move(*prop));
  return out;
}

const ps2f::Vec4 kAt{0x41200000u, 0, 0, ps2f::kOne};  // (10, 0, 0)

// Makes a record of kind 2 and id 5 at kAt. If that fails the test is marked failed and an empty
// record is returned, so callers that read the pose check for it first.
MemberRecord record_of(const TwoClips& c, std::string_view object = "ANM_pose") {
  std::optional<MemberRecord> r = MemberRecord::make(c.part, object, 2, 5, kAt, {}, {1, 2});
  EXPECT_TRUE(r.has_value());
  return r ? *r : MemberRecord{};
}

TEST(MemberRecord, MakeStandsOnTheNamedClipReadyToPlay) {
  const TwoClips c = two_clips();
  const MemberRecord r = record_of(c, "ANM_wave");
  ASSERT_TRUE(r.pose.has_value());
  // The clip is an index into the model's clips in file order, not an object id: "ANM_pose" is 0
  // and "ANM_wave" is 1.
  EXPECT_EQ(r.pose->clip, 1u);
  EXPECT_EQ(r.pose->time, 0u);
  // Time and speed count 256 to a frame, so a new pose plays one frame for each step of 256.
  EXPECT_EQ(r.pose->speed, 256u);
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.kind, 2u);
  EXPECT_EQ(r.sub_id, 5u);
  EXPECT_EQ(r.position, kAt);
  EXPECT_EQ(r.approach, (std::array<std::uint32_t, 2>{1, 2}));
  EXPECT_EQ(r.draw_factors, (std::array<std::uint32_t, 2>{ps2f::kOne, ps2f::kOne}));
  EXPECT_FALSE(r.second_pose || r.second_model || r.tint || r.arms || r.hand_matrix || r.look);
  // The record shares the caller's model; this compares the pointers, not the contents.
  EXPECT_EQ(r.model, c.part);
}

// The member records' edge cases, each run on a fresh figure.
struct Fixture {
  TwoClips clips = two_clips();
  CombatState state = CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
};

TEST(MemberRecord, EdgeCases) {
  struct Case {
    const char* name;
    // The cases are lambdas without captures, so that they convert to plain function pointers;
    // whatever they need comes in through the Fixture.
    void (*run)(Fixture&);
  } kCases[] = {
      {"a missing name falls back to a valid first object",
       [](Fixture& f) {
         const MemberRecord r = record_of(f.clips, "ANM_missing");
         ASSERT_TRUE(r.pose);
         EXPECT_EQ(r.pose->clip, 0u);
         // A first object that names nothing gives no record.
         EXPECT_FALSE(MemberRecord::make(two_clips(false).part, "ANM_missing", 2, 5, kAt, {}, {}));
       }},
      {"a second body without a second model is absent",
       [](Fixture& f) {
         MemberRecord r = record_of(f.clips);
         // A pose is planted first to show that setting an object on a body without a model
         // removes it, and does not just decline to create one.
         r.second_pose.emplace();
         set_body_object(r, true, "ANM_pose");
         EXPECT_FALSE(r.second_pose);
         r.second_model = f.clips.part;
         set_body_object(r, true, "ANM_wave");
         ASSERT_TRUE(r.second_pose);
         EXPECT_EQ(r.second_pose->clip, 1u);
         // Unlike MemberRecord::make, the second body does not fall back to the first object: an
         // unknown name drops its pose.
         set_body_object(r, true, "ANM_missing");
         EXPECT_FALSE(r.second_pose);
       }},
      {"a second body made anew plays at 256, one kept keeps its speed",
       [](Fixture& f) {
         MemberRecord r = record_of(f.clips);
         r.second_model = f.clips.part;
         set_body_object(r, true, "ANM_wave");
         ASSERT_TRUE(r.second_pose);
         EXPECT_EQ(r.second_pose->speed, 256u);
         // Advancing stores the step as the pose's speed. The next change of object then keeps
         // that 100 but starts the new clip from time 0.
         advance_member_pose(r, true, 100);
         set_body_object(r, true, "ANM_pose");
         ASSERT_TRUE(r.second_pose);
         EXPECT_EQ(r.second_pose->speed, 100u);
         EXPECT_EQ(r.second_pose->time, 0u);
       }},
      {"an absent second body advances to 0 and keeps its events",
       [](Fixture& f) {
         MemberRecord r = record_of(f.clips);
         r.second_events = {MemberEvent{1}};
         EXPECT_EQ(advance_member_pose(r, true, 256), 0);
         EXPECT_EQ(r.second_events, (std::vector<MemberEvent>{MemberEvent{1}}));
         EXPECT_EQ(member_frame(r, true), 0);
       }},
      {"a clip past the model's list is never read",
       [](Fixture& f) {
         MemberRecord r = record_of(f.clips);
         // The figure has clips 0 and 1, so 2 is the first index past the end. The step must leave
         // time, speed and events as they were, and no hand matrix can be worked out.
         r.pose->clip = 2;
         r.pose->time = 512;
         r.events = {MemberEvent{3}};
         EXPECT_EQ(advance_member_pose(r, false, 256), 0);
         EXPECT_EQ(r.pose->time, 512u);
         EXPECT_EQ(r.pose->speed, 256u);
         EXPECT_EQ(r.events, (std::vector<MemberEvent>{MemberEvent{3}}));
         EXPECT_FALSE(right_hand_matrix(r));
       }},
      {"the right hand missing from the node list gives no matrix",
       [](Fixture& f) {
         MemberRecord r = record_of(f.clips);
         ASSERT_TRUE(right_hand_matrix(r));
         // The file still names the hand; only the part's node list lacks it.
         auto handless = std::make_shared<chara::Prop>(*f.clips.part);
         std::erase(handless->nodes, f.clips.hand);
         // The node is erased from a copy, because the original part is shared and const; the
         // record is then pointed at the copy.
         r.model = handless;
         EXPECT_FALSE(right_hand_matrix(r));
       }},
      {"a prop record below state 7 builds on the first object",
       [](Fixture& f) {
         // The cast entry supplies the kind, id, model and two words, and those words become the
         // record's approach values {3, 4}.
         f.state.cast_entries.push_back({2, 5, f.clips.part, {3, 4}});
         // This prop record has id 5 and state 6. Its object name "ANM_wave" is ignored until the
         // state reaches 7, so the first rebuild gives clip 0 and the second gives clip 1.
         f.state.prop_records.push_back({5, 6, "ANM_wave", f.clips.part});
         rebuild_member_record(f.state, 1, 5);
         ASSERT_TRUE(f.state.members.contains(1));
         EXPECT_EQ(f.state.members.at(1).pose->clip, 0u);
         EXPECT_EQ(f.state.members.at(1).second_model, f.clips.part);
         EXPECT_EQ(f.state.members.at(1).approach, (std::array<std::uint32_t, 2>{3, 4}));
         f.state.prop_records[0].state = 7;
         rebuild_member_record(f.state, 1, 5);
         EXPECT_EQ(f.state.members.at(1).pose->clip, 1u);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new figure and state, since the cases change both records and state.
    Fixture f;
    c.run(f);
  }
}

TEST(MemberRecord, AdvanceCarriesTheClipEventsItPassed) {
  const TwoClips c = two_clips();
  MemberRecord r = record_of(c, "ANM_wave");
  // The first step reaches frame 1, short of the event at frame 2. The next adds 512, which makes
  // 768 or frame 3, and so passes it. The last adds 1024 and lands on 1792, exactly frame 7, where
  // the answer turns to 1 and the old event is gone from the list.
  EXPECT_EQ(advance_member_pose(r, false, 256), 0);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(advance_member_pose(r, false, 512), 0);
  EXPECT_EQ(member_frame(r, false), 3);
  EXPECT_EQ(r.events, (std::vector<MemberEvent>{MemberEvent{7, 0, 0, 0, 9, 0, 0, 0}}));
  // The clip ends at its last frame, 7.
  EXPECT_EQ(advance_member_pose(r, false, 1024), 1);
  EXPECT_TRUE(r.events.empty());
}

TEST(MemberRecord, RightHandFollowsThePoseAndThePlace) {
  const TwoClips c = two_clips();
  MemberRecord r = record_of(c);
  const auto hand = right_hand_matrix(r);
  ASSERT_TRUE(hand);
  // The hand hangs 50 above the hip at 100, which stands at the record's 10.
  EXPECT_EQ(hand->rows[3].x, 0x42DC0000u);  // 110
  EXPECT_EQ(hand->rows[3].y, 0x42480000u);  // 50
}

TEST(MemberRecord, BattleWorldReachesTheRecordsThroughTheContext) {
  Fixture f;
  f.state.cast_entries.push_back({4, 20, f.clips.part, {7, 8}});
  // The context works on the fixture's state itself, so records made through the interface show up
  // in f.state.members and changes made there are seen by the interface.
  CombatCx cx = CombatCx::make(f.state, WorldView{}, false);
  battle::BattleWorld& world = cx;
  const std::string_view wave = "ANM_wave";
  // The interface takes names as raw bytes with a length, so no terminating zero is passed.
  const std::span<const std::uint8_t> name(reinterpret_cast<const std::uint8_t*>(wave.data()), wave.size());
  // Without a record every answer is empty.
  EXPECT_EQ(world.advance_member_pose(3, false, 256), 0);
  EXPECT_FALSE(world.member_matrix(3));
  // Member 3 has no record yet, so this call creates one, taking kind 4 and id 20 from the cast
  // entry whose model holds the clip's object.
  world.set_member_object(3, false, name);
  ASSERT_TRUE(f.state.members.contains(3));
  EXPECT_EQ(f.state.members.at(3).kind, 4u);
  EXPECT_EQ(f.state.members.at(3).sub_id, 20u);
  EXPECT_EQ(world.advance_member_pose(3, false, 768), 0);
  EXPECT_EQ(world.body_state(3, false), 3);
  // body_list appends: the entry already in the list must stay in front of the clip's own event.
  std::vector<battle::BodyEvent> events{battle::BodyEvent{1}};
  world.body_list(3, false, events);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (battle::BodyEvent{7, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_TRUE(world.member_matrix(3));
  const ps2f::Mat4 cached = ps2f::Mat4::identity();
  // A hand matrix stored in the record takes precedence and is handed back as it is, without being
  // worked out from the pose.
  f.state.members.at(3).hand_matrix = cached;
  EXPECT_EQ(world.member_matrix(3), cached);
  // A name no cast model holds makes no record.
  const std::string_view none = "ANM_none";
  world.set_member_object(4, false, {reinterpret_cast<const std::uint8_t*>(none.data()), none.size()});
  EXPECT_FALSE(f.state.members.contains(4));
}

TEST(MemberRecord, CastObjectPrefersTheModelThatDrawsItsNodes) {
  const TwoClips c = two_clips();
  auto bare = std::make_shared<chara::Prop>(*c.part);
  // Without nodes this copy still names its objects but has nothing to draw, so it should lose to
  // the second entry even though it comes first.
  bare->nodes.clear();
  const std::vector<combat::CastEntry> entries{{2, 1, bare, {}}, {2, 2, c.part, {}}};
  EXPECT_EQ(combat::find_cast_object(entries, "ANM_wave")->id, 2);
  // Only the first entry is offered here, which shows that a model without nodes is still accepted
  // when no better one holds the name.
  EXPECT_EQ(combat::find_cast_object({entries.data(), 1}, "ANM_wave")->id, 1);
  EXPECT_FALSE(combat::find_cast_object(entries, "ANM_none"));
}

}  // namespace member_record_test
}  // namespace tovel::world
