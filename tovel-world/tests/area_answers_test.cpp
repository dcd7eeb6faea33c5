// The demonstration's answers as the areas take them: the running speed and motion record
// into the combat set-up, which the fight's state and its enlisted characters start from,
// and a town's descriptor that builds the town; without answers every place stays as a
// real disc leaves it.
#include "tovel/world/area_answers.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/hit.h"
#include "tovel/world/town/area.h"

namespace tovel::world {
namespace {

// Answers are kept as the bit patterns of 32-bit floats, so the tests turn each expected value
// into bits and compare exactly: 30.0f becomes 0x41F00000.
std::uint32_t answer_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

constexpr std::string_view kAreaAnswersText =
    "run_speed 30.0\n"
    "member_motion 180.0 2.0 0 0 24576 -24576\n"
    "town 0 twn00 600.0 700.0 5.0 1.5 1500.0 9000.0 0 70 48 64 96 7\n"
    "town 2 - 0 0 0 0 0 0 0 0 1 2 3 -\n";

// A text that does not parse is recorded as a test failure and gives empty answers, so the calling
// test runs on without reading the value of a failed result.
AreaAnswers area_answers_of(std::string_view text) {
  auto read = answers::Answers::read(text);
  if (!read) ADD_FAILURE() << read.error();
  return read ? AreaAnswers::of(*read) : AreaAnswers{};
}

TEST(AreaAnswers, TakesEachAnswerIntoTheValueItStandsFor) {
  const AreaAnswers a = area_answers_of("run_speed 30.0\nmember_motion 180.0 2.0 0 0 24576 -24576\n"
                                 "town 0 twn00 600.0 700.0 5.0 1.5 1500.0 9000.0 0 70 48 64 96 7\n"
                                 "town 2 b 0 0 0 0 0 0 0 0 1 2 3 -\n"
                                 "foe_body 19 e1f1body\nfoe_body 18 e1x1body\n");
  EXPECT_EQ(a.run_speed, answer_bits(30.0f));
  // The bodies keep the order of the text, 19 before 18, and are not sorted by number.
  EXPECT_EQ(a.foe_bodies, (std::vector<std::pair<std::int32_t, std::string>>{{19, "e1f1body"}, {18, "e1x1body"}}));
  EXPECT_EQ(a.fill(std::make_shared<const combat::CombatSetup>())->foe_bodies, a.foe_bodies);
  ASSERT_TRUE(a.member_motion);
  EXPECT_EQ(a.member_motion->follow_distance, answer_bits(180.0f));
  EXPECT_EQ(a.member_motion->step_factor, answer_bits(2.0f));
  EXPECT_EQ(a.member_motion->formation, (std::array<std::int16_t, 4>{0, 0, 24576, -24576}));
  const town::TownDescriptor* t = a.town(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->model, "twn00");
  // The text gives three coordinates for the start, 600, 700 and 5; the fourth component is filled
  // in as one.
  EXPECT_EQ(t->start, (ps2f::Vec4{answer_bits(600.0f), answer_bits(700.0f), answer_bits(5.0f), ps2f::kOne}));
  EXPECT_EQ(t->facing, answer_bits(1.5f));
  // The fog values are plain floats, unlike the start and facing, which are held as bits.
  EXPECT_EQ(t->fog.near, 1500.0f);
  EXPECT_EQ(t->fog.far, 9000.0f);
  EXPECT_EQ(t->fog.far_percentage, 70.0f);
  EXPECT_EQ(t->fog.colour, (std::array<std::uint8_t, 3>{48, 64, 96}));
  EXPECT_EQ(t->seed, 7u);
  ASSERT_NE(a.town(2), nullptr);
  EXPECT_FALSE(a.town(2)->seed) << "a seed of - leaves the town without a generator";
  for (const std::int32_t none : {-1, 1, 3, 5, 6}) EXPECT_EQ(a.town(none), nullptr) << none;
}

TEST(AreaAnswers, NoAnswersLeaveTheSetUpAndTheTownsAsARealDiscDoes) {
  const AreaAnswers none = area_answers_of("");
  auto setup = std::make_shared<const combat::CombatSetup>();
  // This compares the two shared pointers, so an equal copy would fail: with nothing to fill in,
  // the very set-up passed in must come back.
  EXPECT_EQ(none.fill(setup), setup) << "nothing to put in: the same set-up";
  EXPECT_EQ(none.town(0), nullptr);
  // A null descriptor must make the build fail with an error that names the town, rather than
  // build an empty one.
  const auto town = town::build_town_area({0, {}, nullptr, 0, false}, none.town(0));
  ASSERT_FALSE(town);
  EXPECT_EQ(town.error(), "town 0: the town's descriptor is not ported yet");
  const CombatState state = CombatState::make(setup, 1);
  EXPECT_EQ(state.member_motion.follow_distance, 0u);
}

TEST(AreaAnswers, TheFightStartsFromTheAnswersAndItsCharactersRunAtTheirSpeed) {
  const AreaAnswers a = area_answers_of("run_speed 30.0\nmember_motion 180.0 2.0 0 0 24576 -24576\n");
  // The order matters: the answers go into the set-up first, then the state is made from it, and
  // the character enlists last, so its speed has to come through both.
  auto filled = a.fill(std::make_shared<const combat::CombatSetup>());
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->run_speed, answer_bits(30.0f));
  CombatState state = CombatState::make(filled, 1);
  EXPECT_EQ(state.member_motion.follow_distance, answer_bits(180.0f));
  EXPECT_EQ(state.member_motion.formation[2], 24576);

  const ArchiveRef assets = test::archive_of({{"c01.qrs", test::member_body_file("c01")}});
  auto prop = chara::load_prop(*assets, "c01", "CMP_trall");
  ASSERT_TRUE(prop) << prop.error();
  hit::HitSet hits = hit::HitSet::make(0, {});
  Enlistment e;
  e.position = {answer_bits(100.0f), 0, 0, ps2f::kOne};
  e.body = std::make_shared<const chara::Prop>(std::move(*prop));
  e.bounds = {0, 0, answer_bits(60000.0f), answer_bits(60000.0f)};
  e.hits = &hits;
  e.player = true;
  const SaveData save = SaveData::zeroed();
  const auto [slot, id] = enlist_member(state, save, e);
  (void)id;
  // The slot returned by enlistment picks the character's own entry in the party's follow state,
  // where the answered 30.0 must have arrived.
  EXPECT_EQ(battle::FollowAi::entry(state.party_ai, slot).run_speed, answer_bits(30.0f));
}

TEST(AreaAnswers, ATownBuildsFromItsAnsweredDescriptor) {
  const AreaAnswers a = area_answers_of(kAreaAnswersText);
  // Town 2 has zeros for its place and fog, no model name and no seed, yet having a descriptor at
  // all is enough for the build to succeed.
  auto built = town::build_town_area({2, {}, nullptr, 0, false}, a.town(2));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ((*built)->type_id(), AreaType::Town);
}

}  // namespace
}  // namespace tovel::world
