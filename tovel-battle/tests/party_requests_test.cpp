/*
 * Checks how party members measure the gap to another body and how they put requests on the shared
 * message board. The delay rule feeds both ways of posting: a request to another member waits that
 * addressee's delay, a request to oneself the member's own. Each posting case starts from a fresh
 * world, so its message is found in the board's first place and its due frame equals the delay.
 */
#include "tovel/battle/party_ai/requests.h"

#include <gtest/gtest.h>

#include "support/party_kit.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::PartyWorld;

// Two radii of 10 come off the distance: 300 gives 280, and 12 gives -8, so overlapping bodies
// yield a negative gap rather than 0. Results are compared as float bits, which demands the exact
// value.
TEST(PartyRequests, BodyGapIsTheCentreDistanceLessBothRadii) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::optional<Slot> other;
    bool unlisted;
    float x, radius;
    std::uint32_t gap;
  } kCases[] = {
      {"apart", 0, Slot{3}, false, 300.0f, 10.0f, f32(280.0f)},
      {"the console's root", 2, Slot{3}, false, 300.0f, 10.0f, f32(280.0f)},
      {"overlapping bodies", 0, Slot{3}, false, 12.0f, 10.0f, f32(-8.0f)},
      {"no other body", 0, std::nullopt, false, 300.0f, 10.0f, party_ai::kNoGap},
      {"a body the scene no longer lists", 0, Slot{3}, true, 300.0f, 10.0f, party_ai::kNoGap},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.at(0).center = {0, 0, 0, ps2f::kOne};
    w.at(0).head().body_radius = f32(c.radius);
    // The third coordinate of 50 must not count: with it the distance would be about 304 instead
    // of 300.
    w.at(3).center = {f32(c.x), 0, f32(50.0f), ps2f::kOne};
    w.at(3).head().body_radius = f32(c.radius);
    if (c.unlisted) w.scene.foes.clear();
    EXPECT_EQ(party_ai::body_gap(c.volume, w.scene, 0, c.other), c.gap);
  }
}

// A slot number beyond the scene stops the program, whereas a known slot that is merely no longer
// listed gives kNoGap.
TEST(PartyRequestsDeath, BodyGapPastTheSceneStops) {
  PartyWorld w = testkit::party_of_three();
  EXPECT_DEATH((void)party_ai::body_gap(0, w.scene, 0, Slot{40}), "scene slot 40 past the scene");
}

// The delay is 1 only in a later volume with urgent at 0; either the first volume or the urgent
// mark makes it 30.
TEST(PartyRequests, RequestDelayFollowsTheVolumeAndTheWishForACure) {
  struct Case {
    std::uint8_t volume, urgent;
    std::uint16_t delay;
  } kCases[] = {{0, 0, 30}, {0, 1, 30}, {1, 1, 30}, {1, 0, 1}, {3, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "volume " << int(c.volume) << " urgent " << int(c.urgent));
    PartyWorld w = testkit::party_of_three();
    w.ai(1).urgent = c.urgent;
    EXPECT_EQ(party_ai::request_delay(c.volume, w.party_ai, 1), c.delay);
  }
  PartyWorld w = testkit::party_of_three();
  // Slot 3 has no AI record. The lookup happens in the first volume too, although the delay there
  // is 30 either way.
  EXPECT_DEATH((void)party_ai::request_delay(0, w.party_ai, 3), "no entry found for key");
}

// A value of -1 selects the first family, any other value in the cases the second, and the
// target's slot is added to it: 0x80000 with slot 1 gives 0x80001. A target without an AI turns
// the whole kind into FFFFFFFF, yet the message is still posted.
TEST(PartyRequests, PostRequestPicksTheFamilyByTheValueAndWaitsTheAddresseesDelay) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::optional<Slot> to, target;
    std::int32_t value;
    std::uint8_t urgent;
    std::uint32_t kind;
    std::int16_t recipient;
    std::uint32_t due;
  } kCases[] = {
      {"no value: the first family", 1, Slot{2}, Slot{0}, -1, 0, 0x20000u, 2, 1},
      {"a value: the second family", 1, Slot{2}, Slot{1}, 151, 0, 0x80001u, 2, 1},
      {"an addressee wanting a cure waits 30", 1, Slot{2}, Slot{1}, 151, 1, 0x80001u, 2, 30},
      {"the first volume waits 30", 0, Slot{2}, Slot{1}, -1, 0, 0x20001u, 2, 30},
      {"to every member", 1, std::nullopt, Slot{1}, -1, 0, 0x20001u, -1, 1},
      {"about a body without an AI", 1, Slot{2}, Slot{3}, -1, 0, 0xFFFFFFFFu, 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.tables.volume = c.volume;
    // Set on the addressee, slot 2, not on the sender, since it is the addressee's delay that is
    // applied.
    w.ai(2).urgent = c.urgent;
    party_ai::post_request(w.tables, w.party_ai, 0, c.to, c.target, 0x20000, 0x80000, c.value);
    const BoardMessage& m = w.party_ai.board[0];
    EXPECT_EQ(m.in_use, 1);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.value, c.value);
    EXPECT_EQ(m.sender, 0);
    EXPECT_EQ(m.recipient, c.recipient);
    EXPECT_EQ(m.due, c.due);
    EXPECT_EQ(m.about, std::nullopt);
  }
}

TEST(PartyRequests, PostRequestOnAFullBoardPostsNothing) {
  PartyWorld w = testkit::party_of_three();
  for (std::size_t i = 0; i < PartyAi::kMessages; ++i) {
    party_ai::post_request(w.tables, w.party_ai, 0, Slot{1}, Slot{2}, 0x20000, 0x80000, static_cast<std::int32_t>(i));
  }
  // A copy of the full board, taken so that the extra post can be shown to overwrite nothing.
  const auto board = w.party_ai.board;
  party_ai::post_request(w.tables, w.party_ai, 0, Slot{1}, Slot{2}, 0x20000, 0x80000, 99);
  EXPECT_EQ(w.party_ai.board, board);
}

// The delay is worked out before the mark is cleared: with urgent at 1 the message waits 30, and
// the mark is 0 afterwards. It is cleared in the cases with no hurry or no target as well.
TEST(PartyRequests, RequestSelfPostsToTheMemberWithItsOwnDelayThenSpendsTheWish) {
  struct Case {
    const char* name;
    std::uint8_t volume, urgent;
    std::optional<Slot> target;
    std::uint32_t kind, due;
  } kCases[] = {
      {"a cure wanted now waits 30", 1, 1, Slot{2}, 0x30002u, 30},
      {"no hurry: the next frame", 1, 0, Slot{2}, 0x30002u, 1},
      {"no target", 1, 0, std::nullopt, 0xFFFFFFFFu, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyWorld w = testkit::party_of_three();
    w.ai(1).urgent = c.urgent;
    party_ai::request_self(c.volume, w.party_ai, 1, 0x30000, c.target, 178);
    const BoardMessage& m = w.party_ai.board[0];
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.value, 178);
    EXPECT_EQ(m.sender, 1);
    EXPECT_EQ(m.recipient, 1);
    EXPECT_EQ(m.due, c.due);
    EXPECT_EQ(w.ai(1).urgent, 0);
  }
}

}  // namespace
}  // namespace tovel::battle
