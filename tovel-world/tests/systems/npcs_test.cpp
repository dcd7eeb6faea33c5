/*
 * Checks how a cast of non-player characters is stepped, looked up, notified and commanded. Tests
 * wrap a body of one kind in an entry, push it into a cast and then call npc_update or npc_notify.
 * Results are read in two places: the fields of the entry's character, and the cast's shared
 * outputs, which carry the id of the character they came from. A Moggle does not write outputs
 * directly; it queues requests, which are converted after a step or a notification and must be
 * gone afterwards. Updates may erase entries, so list order and references into the list matter.
 */
#include "tovel/world/systems/npcs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moggle/moggle_fixture.h"
#include "moggle_models.h"
#include "tovel/battle/camera.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/hit.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// Returns the same value on every draw, so a test can decide which table entry a random choice
// lands on.
class FixedRand final : public Rand {
 public:
  explicit FixedRand(std::uint32_t v) : value(v) {}
  std::uint32_t next_u32() override { return value; }
  std::uint32_t value;
};

// A standing NPC with one event byte, so each step shows as one output with its id.
NpcBody standing(std::int32_t id, bool gone = false, std::int32_t npc_class = 0) {
  NpcWalker w;
  w.npc_number = npc_class;
  // A hidden standing NPC is one that has left: an update steps it once more and then erases it,
  // provided the NPC is active.
  w.hidden = gone;
  w.notes = {NpcNote::ActionBegun};
  NpcBody b{.record = std::move(w)};
  b.id = id;
  return b;
}

// The kind decides how a notification is answered: kind 0 takes the code as a command of its own,
// kind 1 chooses a next action by chara_id.
NpcBody moggle_body(std::int32_t id, std::uint8_t kind, std::int32_t chara_id) {
  moggle::Moggle m;
  m.kind = kind;
  m.chara_id = chara_id;
  NpcBody b{.record = std::move(m)};
  b.id = id;
  return b;
}

std::vector<std::uint32_t> output_ids(const NpcCast& cast) {
  std::vector<std::uint32_t> ids;
  for (const NpcOutput& o : cast.parts->outputs) ids.push_back(o.id);
  return ids;
}

std::vector<std::int32_t> list_ids(const NpcCast& cast) {
  std::vector<std::int32_t> ids;
  // Reads the id from the world's record, not from the character's body.
  for (const NpcEntry& e : cast.entries) ids.push_back(e.record.id);
  return ids;
}

TEST(NpcUpdate, AnInactiveNpcMakesNoOutputsAndKeepsItsPlace) {
  NpcCast cast;
  cast.entries.push_back(make_npc_entry(standing(1)));
  // Both hidden and inactive. The inactive state wins, so the NPC is neither stepped nor erased.
  NpcBody off = standing(2, true);
  off.active = 0;
  cast.entries.push_back(make_npc_entry(std::move(off)));
  cast.entries.push_back(make_npc_entry(standing(3)));
  // An empty context is enough for standing NPCs; the tests that step a Moggle fill in a camera,
  // random sources and a save.
  NpcUpdateContext ctx;
  npc_update(cast, ctx);
  EXPECT_EQ(output_ids(cast), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(list_ids(cast), (std::vector<std::int32_t>{1, 2, 3})) << "an inactive NPC is never removed";
  ASSERT_EQ(cast.parts->outputs.size(), 2u);
  // The one ActionBegun note that standing() puts in comes out as an event of kind 7 holding the
  // byte 1.
  EXPECT_EQ(cast.parts->outputs[0].event.kind, 7);
  EXPECT_EQ(std::get<std::uint8_t>(cast.parts->outputs[0].event.data), 1);
}

TEST(NpcUpdate, ARemovedEntryStillStepsTheOneMovingIntoItsPlace) {
  struct Case {
    const char* name;
    std::vector<bool> gone;
    // The ids are 1, 2, 3 in all rows, because a leaving NPC still takes its step in the frame
    // that erases it.
    std::vector<std::uint32_t> stepped;
    std::vector<std::int32_t> left;
  } kCases[] = {
      {"none gone", {false, false, false}, {1, 2, 3}, {1, 2, 3}},
      {"the first gone", {true, false, false}, {1, 2, 3}, {2, 3}},
      {"the middle gone", {false, true, false}, {1, 2, 3}, {1, 3}},
      {"the last gone", {false, false, true}, {1, 2, 3}, {1, 2}},
      {"two in a row gone", {true, true, false}, {1, 2, 3}, {3}},
      {"all gone", {true, true, true}, {1, 2, 3}, {}},
  };
  // Erasing moves the next entry into the freed place, so the loop must visit that index again.
  // With the first two gone, 2 slides into the place of 1 and then 3 into the place of 2; moving
  // on after an erase would skip 2 and leave it in the list.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NpcCast cast;
    for (std::size_t i = 0; i < c.gone.size(); ++i)
      cast.entries.push_back(make_npc_entry(standing(static_cast<std::int32_t>(i + 1), c.gone[i])));
    NpcUpdateContext ctx;
    npc_update(cast, ctx);
    EXPECT_EQ(output_ids(cast), c.stepped);
    EXPECT_EQ(list_ids(cast), c.left);
  }
}

TEST(NpcCastLookups, DuplicateIdsResolveToTheFirst) {
  NpcCast cast;
  NpcBody first = standing(7, false, 10);
  first.name = "first";
  NpcBody second = standing(7, false, 10);
  second.name = "second";
  cast.entries.push_back(make_npc_entry(std::move(first)));
  cast.entries.push_back(make_npc_entry(std::move(second)));

  const FoundChara found = cast.find({nullptr, CharRef::npc(7)});
  EXPECT_EQ(found.name, "first");
  EXPECT_EQ(found.tag, 3);
  EXPECT_FALSE(cast.find({nullptr, CharRef::npc(8)}).found());
  // Compares addresses, since the two entries have the same id and class and a comparison by value
  // could not show which was found.
  EXPECT_EQ(npc_by_id(cast.entries, 7), &cast.entries[0]);

  FixedRand rand(0);
  // Class 10 starts its talk on code 14, and the change reaches the first of the two entries
  // alone.
  npc_notify(cast, 7, 14, 0, rand, nullptr);
  EXPECT_EQ(cast.entries[0].body.get()->talk_state, 1);
  EXPECT_EQ(cast.entries[1].body.get()->talk_state, 0);

  // Listing does not merge duplicates: id 7 appears twice here, and both characters become talk
  // targets.
  EXPECT_EQ(cast.npc_ids({}, {}).ids, (std::vector<std::int32_t>{7, 7}));
  TalkTargets targets;
  cast.talk_targets(targets);
  ASSERT_EQ(targets.list.size(), 2u);
  EXPECT_EQ(targets.list[0].kind, 3);
  EXPECT_EQ(targets.list[0].radius, 0x42700000u);
}

// Only a non-player reference finds an entry: a member's or a scene slot's of the same
// id answers absent.
TEST(NpcCastLookups, OtherReferenceKindsOfTheSameIdAreAbsent) {
  NpcCast cast;
  cast.entries.push_back(make_npc_entry(standing(7, false, 10)));
  ASSERT_TRUE(cast.find({nullptr, CharRef::npc(7)}).found());
  // The number 7 is the same in the last three references, so a lookup that compared numbers
  // without the tag would wrongly find the NPC.
  for (const CharRef ref : {CharRef::none(), CharRef::member(7), CharRef::scene(7), CharRef::object(7)}) {
    SCOPED_TRACE(static_cast<int>(ref.tag()));
    EXPECT_FALSE(cast.find({nullptr, ref}).found());
  }
}

TEST(NpcNotify, StandingNpcsAnswerByTheirClass) {
  struct Case {
    const char* name;
    // The class picks the rule and the code the step within it. Classes 174 and 180 are blocked,
    // and 175 to 179 between them may talk, so the rows sit on both edges of that range.
    std::int32_t npc_class, code;
    // State 1 is a started talk, 2 an ended one and 0 an untouched one. The next word is set when
    // a class from 175 to 179 gets code 14, but not for code 15.
    std::int32_t state, next;
    std::uint8_t blocked;
  } kCases[] = {
      {"a merchant's talk starts", 10, 14, 1, 0, 0},
      {"a merchant's talk starts the other way", 158, 15, 1, 0, 0},
      {"a merchant's talk ends", 29, 0, 2, 0, 0},
      {"a merchant ignores other codes", 16, 3, 0, 0, 0},
      {"an ordinary NPC is blocked", 174, 14, 0, 0, 1},
      {"an NPC from 180 is blocked", 180, 0, 0, 0, 1},
      {"175 to 179 end a talk", 175, 0, 2, 0, 0},
      {"175 to 179 start with the next word", 179, 14, 1, 1, 0},
      {"175 to 179 start plainly", 177, 15, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NpcCast cast;
    cast.entries.push_back(make_npc_entry(standing(5, false, c.npc_class)));
    FixedRand rand(0);
    EXPECT_EQ(npc_notify(cast, 5, c.code, 0, rand, nullptr).moved, 0);
    const NpcBody& b = *cast.entries[0].body.get();
    EXPECT_EQ(b.talk_state, c.state);
    EXPECT_EQ(b.talk_next, c.next);
    EXPECT_EQ(b.talk_blocked, c.blocked);
    // The code is noted in all rows, also when the NPC is blocked or ignores it, as a merchant
    // does with code 3.
    EXPECT_EQ(b.talk_code, c.code);
  }
}

TEST(NpcNotify, WalkingPcsAndDogs) {
  struct Case {
    const char* name;
    // The town data gives the cast the record on which a holding PC marks that the others must
    // wait. Without that data a PC keeps its state.
    bool dog, town_data, hold;
    std::int32_t code;
    // The same code leads to different states by kind: on 0 a plain PC goes to 3, a holding PC to
    // 5 with next 1, and a dog to 4.
    std::int32_t state, next;
    std::uint8_t talk_hold;
  } kCases[] = {
      {"a PC without town data stays", false, false, false, 15, 0, 0, 0},
      {"a PC's talk starts", false, true, false, 15, 2, 0, 0},
      {"a holding PC's talk holds the others", false, true, true, 14, 2, 0, 1},
      {"a holding PC's talk ends", false, true, true, 0, 5, 1, 0},
      {"a PC's talk ends", false, true, false, 0, 3, 0, 0},
      {"a dog's talk ends", true, false, false, 0, 4, 0, 0},
      {"a dog's talk starts", true, false, false, 14, 1, 0, 0},
      {"a dog's talk starts the other way", true, false, false, 15, 2, 0, 0},
      {"a dog keeps its state on other codes", true, false, false, 6, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NpcCast cast;
    if (c.town_data) cast.walking_pcs = std::make_unique<TownWalkingPcs>(town::TownNpcData{});
    NpcBody b{.record = c.dog ? NpcKindRecord{chara::MoggleWalker{}} : NpcKindRecord{TownNpc{}}};
    b.id = 9;
    b.hold = c.hold ? 1 : 0;
    // Ending a held talk must clear the shared hold, so the row starts with it set; otherwise the
    // expected 0 would prove nothing.
    if (c.code == 0 && c.hold) town_walking_pcs(cast)->talk_hold = 1;
    cast.entries.push_back(make_npc_entry(std::move(b)));
    FixedRand rand(0);
    npc_notify(cast, 9, c.code, 0, rand, nullptr);
    const NpcBody& after = *cast.entries[0].body.get();
    EXPECT_EQ(after.talk_state, c.state);
    EXPECT_EQ(after.talk_next, c.next);
    // A cast without town data has no walking-PC record to read.
    if (c.town_data) {
      EXPECT_EQ(town_walking_pcs(cast)->talk_hold, c.talk_hold);
    }
  }
}

TEST(NpcNotify, RaceCreaturesTakeTheNextActionTable) {
  struct Case {
    const char* name;
    std::int32_t chara_id;
    // The entry taken is the random value modulo 4: 5 gives entry 1, while 7 and 0xFF both give
    // entry 3.
    std::uint32_t random;
    std::int32_t code;
    std::uint8_t talk_wait;
    // The expected next action and wait word. An id outside 145 to 153 gets action 7 whatever the
    // random value; code 14 sets the wait to 1 if talk_wait asks for it, and code 0 then turns it
    // to 2.
    std::int32_t next, wait;
  } kCases[] = {
      {"145 entry 3", 145, 3, 15, 0, 12, 0},
      {"146 entry 1", 146, 5, 15, 0, 8, 0},
      {"147 entry 2", 147, 2, 15, 0, 10, 0},
      {"150 entry 3", 150, 0xFF, 15, 0, 10, 0},
      {"153 entry 3", 153, 7, 15, 0, 14, 0},
      {"an id outside 145 to 153", 160, 3, 15, 0, 7, 0},
      {"14 waits when asked to", 146, 0, 14, 1, 7, 1},
      {"14 without the wait", 146, 0, 14, 0, 7, 0},
      {"0 ends the wait", 146, 0, 0, 1, 0, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NpcCast cast;
    NpcBody b = moggle_body(20, 1, c.chara_id);
    b.talk_wait = c.talk_wait;
    cast.entries.push_back(make_npc_entry(std::move(b)));
    FixedRand rand(c.random);
    npc_notify(cast, 20, c.code, 0, rand, nullptr);
    const NpcBody& after = *cast.entries[0].body.get();
    EXPECT_EQ(after.next_action, c.next);
    EXPECT_EQ(after.wait_word, c.wait);
    EXPECT_EQ(after.talk_code, c.code);
    EXPECT_EQ(cast.entries.size(), 1u) << "a notified Moggle stays in the list";
  }
}

TEST(MoggleRequests, TagsSevenNineAndTenBecomeTheirOutputs) {
  NpcCast cast;
  auto shared = std::make_shared<SharedMoggle>();
  // The first word of a tag 7 request is an index into this list. With two texts, 1 gives "one"
  // and 2 is past the end, which gives an empty text instead of an error.
  shared->bubbles = {"zero", "one"};
  cast.parts->moggles = shared;
  std::vector<moggle::MoggleRequest> requests;
  requests.push_back({.tag = 7, .words = {1, 0, 0}});
  requests.push_back({.tag = 7, .words = {2, 0, 0}});
  requests.push_back({.tag = 9, .words = {0x44728000, 0, 0}, .point = {1, 2, 3, 4}, .direction = {5, 6, 7, 8}});
  requests.push_back({.tag = 10, .words = {0x1234, 0, 0}, .point = {9, 9, 9, 9}});
  requests.push_back({.tag = 6, .words = {3, 4, 5}});

  // The 4 is the id that the outputs will carry. The call empties the request list, so a request
  // cannot be converted a second time.
  const NpcMove move = convert_moggle_requests(cast, 4, requests, {});
  EXPECT_TRUE(requests.empty());
  // The tag 10 request comes back as the returned move, with its point and its first word as the
  // heading.
  EXPECT_EQ(move.moved, 1);
  EXPECT_EQ(move.point, (ps2f::Vec4{9, 9, 9, 9}));
  EXPECT_EQ(move.heading, 0x1234u);

  const auto& out = cast.parts->outputs;
  // Five requests go in and four outputs come out in the same order, the tag 10 one left out. The
  // tag 6 request is passed on whole inside an event of kind 10.
  ASSERT_EQ(out.size(), 4u) << "a mounting request makes no output";
  EXPECT_EQ(out[0].event.kind, 11);
  EXPECT_EQ(std::get<std::string>(out[0].event.data), "one");
  EXPECT_EQ(out[1].event.kind, 11);
  EXPECT_EQ(std::get<std::string>(out[1].event.data), "") << "a bubble past the list is empty";
  EXPECT_EQ(out[2].event.kind, 12);
  EXPECT_EQ(std::get<NpcCameraEvent>(out[2].event.data),
            (NpcCameraEvent{{1, 2, 3, 4}, {5, 6, 7, 8}, 0x44728000}));
  EXPECT_EQ(out[3].event.kind, 10);
  EXPECT_EQ(std::get<moggle::MoggleRequest>(out[3].event.data).tag, 6);
  for (const NpcOutput& o : out) EXPECT_EQ(o.id, 4u);

  // Without a shared record every bubble is empty.
  NpcCast bare;
  std::vector<moggle::MoggleRequest> one{{.tag = 7, .words = {0, 0, 0}}};
  convert_moggle_requests(bare, 1, one, {});
  ASSERT_EQ(bare.parts->outputs.size(), 1u);
  EXPECT_EQ(std::get<std::string>(bare.parts->outputs[0].event.data), "");
}

TEST(NpcNotify, AnOwnMoggleTakesTheCommandAndItsRequestsAreConverted) {
  NpcCast cast;
  cast.entries.push_back(make_npc_entry(moggle_body(30, 0, 0)));
  battle::Camera camera;
  FixedRand rand(0);
  // A Moggle of kind 0 is notified with a camera, where the other kinds in these tests get null.
  const NpcMove move = npc_notify(cast, 30, 0, 0, rand, &camera);
  // No move is reported, as none of the requests made by this command asks for one.
  EXPECT_EQ(move.moved, 0);
  const auto& m = std::get<moggle::Moggle>(cast.entries[0].body.get()->record);
  EXPECT_EQ(m.last_command, 0);
  EXPECT_TRUE(m.requests.empty()) << "the requests were converted";
  ASSERT_FALSE(cast.parts->outputs.empty());
  EXPECT_EQ(cast.parts->outputs[0].event.kind, 10);
  EXPECT_EQ(cast.parts->outputs[0].id, 30u);
}

TEST(NpcCastLookups, TheWorldsRecordFollowsTheCharacter) {
  NpcWalker w;
  w.position = {1, 2, 3, 4};
  w.heading = 77;
  w.npc_number = 158;
  NpcBody b{.record = std::move(w)};
  b.id = 12;
  // Making the entry copies id, number, position and heading from the character into the world's
  // record, so lookups need not know the kind.
  const NpcEntry e = make_npc_entry(std::move(b));
  EXPECT_EQ(e.kind, 0);
  EXPECT_EQ(e.record.id, 12);
  EXPECT_EQ(e.record.number, 158);
  EXPECT_EQ(e.record.position, (ps2f::Vec4{1, 2, 3, 4}));
  EXPECT_EQ(e.record.facing, 77u);
  // Copying an entry copies its character too, so changes to the copy do not reach the first
  // entry.
  const NpcEntry copy = e;
  EXPECT_NE(copy.body.get(), e.body.get()) << "a copied entry owns its own character";
  EXPECT_EQ(copy.body.get()->id, 12);
}

}  // namespace
}  // namespace tovel::world

namespace tovel::world {
namespace {

TEST(NpcActorCommands, TheCharacterTakesItsOwnCommand) {
  WorldState world;
  HostCommandServices services;
  NpcEntry walker = make_npc_entry(NpcBody{.record = NpcWalker{}});
  // True means that the character took the command itself. For command 7 a standing NPC stores the
  // second word, 9, as its turn rate.
  EXPECT_TRUE(services.npc_actor_command(world, walker, {7, {16384, 9, 0, 0}}, std::nullopt, std::nullopt));
  EXPECT_EQ(std::get<NpcWalker>(walker.body.get()->record).view.turn_rate, 9u);
  NpcEntry dog = make_npc_entry(NpcBody{.record = chara::MoggleWalker{}});
  // False hands the command back to the caller; the dog does not take this one, though it has a
  // body.
  EXPECT_FALSE(services.npc_actor_command(world, dog, {7, {16384, 9, 0, 0}}, std::nullopt, std::nullopt));
  NpcEntry bare;
  EXPECT_FALSE(services.npc_actor_command(world, bare, {7, {16384, 9, 0, 0}}, std::nullopt, std::nullopt))
      << "a record without a character is the world's own";
}

}  // namespace
}  // namespace tovel::world

namespace tovel::world {
namespace {

TEST(NpcUpdate, AMoggleIsSteppedAndNeverRemoved) {
  NpcCast cast;
  moggle::Moggle m;
  m.kind = 0;
  NpcBody b{.record = std::move(m)};
  b.id = 40;
  cast.entries.push_back(make_npc_entry(std::move(b)));
  // Hidden, so it leaves on the first update. It stands behind the Moggle, which keeps the first
  // place in the list.
  cast.entries.push_back(make_npc_entry(NpcBody{.record = NpcWalker{.hidden = true}}));
  battle::Camera camera;
  Lcg64 random(5);
  SaveData save = SaveData::zeroed();
  NpcUpdateContext ctx{.camera = &camera, .world_random = &random, .random = &random, .save = &save};
  // Three frames, so requests left over from an earlier one would still be in the Moggle's list at
  // the end.
  for (int frame = 0; frame < 3; ++frame) npc_update(cast, ctx);
  ASSERT_EQ(cast.entries.size(), 1u) << "the standing NPC that left is gone, the Moggle stays";
  EXPECT_EQ(cast.entries[0].kind, 3);
  EXPECT_EQ(cast.entries[0].record.id, 40);
  EXPECT_TRUE(std::get<moggle::Moggle>(cast.entries[0].body.get()->record).requests.empty())
      << "every request was converted";
}

}  // namespace
}  // namespace tovel::world

namespace tovel::world {
namespace {

std::uint64_t npc_drawn_batches(NpcCast& cast) {
  // New layers for each call, so the count covers a single draw and does not add up over the
  // frames.
  desktop::Layers layers;
  const ps2f::Mat4 view = ps2f::Mat4::identity();
  CastDraw d{nullptr, &view, nullptr, &layers};
  cast.draw(d);
  std::uint64_t n = 0;
  // Sums the batches over all layers, so the result does not depend on which layer a model is put
  // in.
  for (const auto& entry : layers.batch_counts()) n += entry.second;
  return n;
}

TEST(NpcUpdate, AMoggleDrawsOnlyTheFramesOwnDraws) {
  const ArchiveRef files = test::moggle_town_archive();
  auto model = [&](std::string_view name) {
    auto prop = chara::load_prop(*files, name, "CMP_trall");
    EXPECT_TRUE(prop) << name;
    return std::make_shared<const chara::Prop>(prop ? std::move(*prop) : chara::Prop{});
  };
  hit::HitSet hits = hit::HitSet::make(0, {});
  SaveData save = SaveData::zeroed();
  // An adult that has grown: its model joins the draw list on every step.
  moggle::testing::MapMarkers markers;
  moggle::MoggleInputs in =
      moggle::testing::grown_adult_inputs(save, markers, hits, files, model("cdogbodb"), model("cdogboda"));
  auto m = moggle::Moggle::make(in);
  ASSERT_TRUE(m);
  NpcCast cast;
  cast.parts->hits = &hits;
  NpcBody b{.record = std::move(*m)};
  b.id = 41;
  cast.entries.push_back(make_npc_entry(std::move(b)));

  battle::Camera camera;
  Lcg64 random(5);
  Mt19937 rand;
  NpcUpdateContext ctx{.camera = &camera, .hits = &hits, .world_random = &random, .random = &rand, .save = &save};
  npc_update(cast, ctx);
  // A reference to the character inside the entry, so later updates show through it. It relies on
  // the cast keeping this entry, and an update does not erase a Moggle.
  const auto& stepped = std::get<moggle::Moggle>(cast.entries[0].body.get()->record);
  const std::size_t first_draws = stepped.draws.size();
  const std::uint64_t first_batches = npc_drawn_batches(cast);
  // Both counts must be above zero, or the comparisons below would also hold for a Moggle that
  // draws nothing.
  ASSERT_GT(first_draws, 0u);
  ASSERT_GT(first_batches, 0u);
  // Nine more steps. If a step added to the draw list without clearing it, the second step would
  // already show twice the first count.
  for (int frame = 1; frame < 10; ++frame) {
    npc_update(cast, ctx);
    SCOPED_TRACE(frame);
    EXPECT_EQ(stepped.draws.size(), first_draws) << "the last frames' draws are gone";
    EXPECT_EQ(npc_drawn_batches(cast), first_batches);
  }
}

}  // namespace
}  // namespace tovel::world
