/*
 * Checks character references and a 64-bit generator against fixed values. References are built by
 * kind, compared in pairs, and read from 32-bit event codes whose top byte picks the kind and
 * whose lower bits carry the payload, then turned back into codes. The generator is stepped from
 * known states so that its wrap and its dropped top bit show.
 */
#include "tovel/world/records.h"

#include <gtest/gtest.h>

namespace tovel::world {
namespace {

TEST(CharRef, SameTargetByTagAndPayload) {
  struct Case {
    const char* name;
    CharRef a, b;
    bool same;
  } kCases[] = {
      {"members with one id", CharRef::member(4), CharRef::member(4), true},
      {"members with two ids", CharRef::member(4), CharRef::member(5), false},
      {"NPCs with one id", CharRef::npc(300), CharRef::npc(300), true},
      {"NPCs with two ids", CharRef::npc(300), CharRef::npc(301), false},
      {"scene slots alike", CharRef::scene(7), CharRef::scene(7), true},
      {"scene slots apart", CharRef::scene(7), CharRef::scene(1ull << 40 | 7), false},
      {"objects alike", CharRef::object(16), CharRef::object(16), true},
      {"objects apart", CharRef::object(16), CharRef::object(-16), false},
      {"every ride is the ride", CharRef::ride(), CharRef::ride(), true},
      {"a member is no NPC of its id", CharRef::member(4), CharRef::npc(4), false},
      {"a scene slot is no member of its number", CharRef::scene(4), CharRef::member(4), false},
      {"nothing names no target", CharRef::none(), CharRef::none(), false},
      {"nothing is not the ride", CharRef::none(), CharRef::ride(), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Equal tags are not enough: two references from none() compare as different, so this check
    // cannot stand in for plain equality.
    EXPECT_EQ(CharRef::same_target(c.a, c.b), c.same);
    // The swapped call shows that the order of the two references makes no difference.
    EXPECT_EQ(CharRef::same_target(c.b, c.a), c.same);
  }
}

TEST(CharRef, EventCodesOfEveryKind) {
  struct Case {
    std::uint32_t code;
    std::optional<CharTag> tag;
    std::int64_t payload;  // id, slot or number by tag
    std::uint32_t back;    // the code the reference gives again
  } kCases[] = {
      {0x00000005u, std::nullopt, 0, 0},
      {0x01AB0003u, CharTag::Member, 3, 0x01000003u},  // only 16 bits name a member
      {0x02123456u, CharTag::Scene, 0x123456, 0x02123456u},
      {0x03FFFFFFu, CharTag::Ride, 0, 0x03000000u},
      {0x0400FFF0u, CharTag::Object, -16, 0x0400FFF0u},
      {0x05ABCDEFu, CharTag::Npc, 0xABCDEF, 0x05ABCDEFu},
      {0x06000001u, std::nullopt, 0, 0},
      {0xFF000001u, std::nullopt, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    const auto ref = CharRef::from_event_code(c.code);
    ASSERT_EQ(ref.has_value(), c.tag.has_value());
    // Codes with a top byte of 0, 6 or 0xFF give no reference, so there is nothing more to read
    // from them.
    if (!ref) continue;
    EXPECT_EQ(ref->tag(), *c.tag);
    // The accessor depends on the tag. An object's number is the low 16 bits taken as signed, so
    // 0xFFF0 reads as -16; the ride has no payload and falls to the default.
    switch (*c.tag) {
      case CharTag::Scene: EXPECT_EQ(static_cast<std::int64_t>(ref->slot()), c.payload); break;
      case CharTag::Object: EXPECT_EQ(ref->number(), c.payload); break;
      case CharTag::Member:
      case CharTag::Npc: EXPECT_EQ(ref->id(), c.payload); break;
      default: break;
    }
    // The way back drops bits the tag does not use: 0x01AB0003 returns as 0x01000003 and
    // 0x03FFFFFF as 0x03000000.
    EXPECT_EQ(ref->event_code(), c.back);
  }
  EXPECT_EQ(CharRef::none().event_code(), std::nullopt);
}

TEST(Lcg64, DrawsBitsThirtyTwoToSixtyTwoOfTheNextState) {
  Lcg64 random{0};
  // State 1 after the first step: bits 32 up are 0.
  EXPECT_EQ(random.next(), 0u);
  EXPECT_EQ(random.state, 1u);
  // 6364136223846793005 + 1 = 0x5851F42D4C957F2E: bits 32 to 62 are 0x5851F42D.
  EXPECT_EQ(random.next(), 0x5851F42Du);
  random.state = 0xFFFFFFFFFFFFFFFFull;
  // -6364136223846793005 + 1 wraps to 0xA7AE0BD2B36A80D4; bit 63 is dropped.
  EXPECT_EQ(random.next(), 0x27AE0BD2u);
}

}  // namespace
}  // namespace tovel::world
