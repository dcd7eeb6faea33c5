// The comparison of `comp` fields and the desktop's mail change to the first volume.
#include "tovel/event/script_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovel::event {
namespace {

// Kind 0 holds on equality, 1 when current is at least wanted, 2 when it is at most wanted; the
// other kinds tried hold for nothing, not even equal values. The pairs of kLow and kHigh need a
// direct comparison, since their difference does not fit in 32 bits.
TEST(ScriptUtils, ComparisonsHoldByTheirKind) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min(), kHigh = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::uint16_t kind;
    std::int32_t current, wanted;
    bool holds;
  } cases[] = {
      {0, 5, 5, true},       {0, 5, 6, false},       {0, kLow, kLow, true},
      {1, 6, 5, true},       {1, 5, 5, true},        {1, 4, 5, false},   {1, kHigh, kLow, true},
      {2, 4, 5, true},       {2, 5, 5, true},        {2, 6, 5, false},   {2, kLow, kHigh, true},
      {3, 5, 5, false},      {3, 4, 5, false},       {3, 6, 5, false},   {3, kLow, kHigh, false},
      {7, 0, 0, false},      {65535, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.current << " " << c.wanted);
    EXPECT_EQ(comp_holds(c.kind, c.current, c.wanted), c.holds);
  }
}

// The keyword has to exist in the table, because the result of the lookup is dereferenced at once.
ScriptInstruction instruction(std::string_view keyword, std::uint16_t value) {
  ScriptInstruction i{*instruction_type_by_keyword(keyword), {}};
  i.words[0] = value;
  return i;
}

// Event 0 and the second block of the main event each hold a mail 5 as well. A patch that reached
// beyond the first block of the wanted event would change one of them and fail the comparison.
std::vector<ScriptEvent> volume(std::vector<ScriptInstruction> first_block, std::uint16_t number = 1) {
  ScriptEvent other;
  other.number = 0;
  other.blocks.resize(1);
  other.blocks[0].instructions = {instruction("mail", 5)};
  ScriptEvent e;
  e.number = number;
  e.blocks.resize(2);
  e.blocks[0].instructions = std::move(first_block);
  e.blocks[1].instructions = {instruction("mail", 5)};
  return {other, e};
}

// Mail 511 goes in just before the first mail 5 of event 1's first block, and only for volume byte
// 0: {3, 5, wait} becomes {3, 511, 5, wait}. A 511 already in the list stops the insertion, which
// is what makes a second pass harmless.
TEST(ScriptUtils, DesktopMailGoesBeforeTheFirstMailFive) {
  const auto mail = [](std::uint16_t n) { return instruction("mail", n); };
  const auto wait = instruction("wait", 10);
  struct Case {
    const char* name;
    std::vector<ScriptEvent> events;
    std::uint8_t volume;
    std::vector<ScriptEvent> want;
  } cases[] = {
      {"volume 1", volume({mail(3), mail(5), wait}), 0, volume({mail(3), mail(511), mail(5), wait})},
      {"only the first mail 5", volume({mail(5), mail(5)}), 0, volume({mail(511), mail(5), mail(5)})},
      {"already there", volume({mail(511), mail(5)}), 0, volume({mail(511), mail(5)})},
      {"no mail 5", volume({mail(3), wait}), 0, volume({mail(3), wait})},
      {"mail 5 of another instruction", volume({instruction("mail_vol", 5)}), 0,
       volume({instruction("mail_vol", 5)})},
      {"no event 1", volume({mail(5)}, 2), 0, volume({mail(5)}, 2)},
      {"volume 2", volume({mail(3), mail(5), wait}), 1, volume({mail(3), mail(5), wait})},
      {"volume 4", volume({mail(5)}), 3, volume({mail(5)})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    patch_desktop_mail(c.events, c.volume);
    EXPECT_EQ(c.events, c.want);
    // A second pass changes nothing.
    patch_desktop_mail(c.events, c.volume);
    EXPECT_EQ(c.events, c.want);
  }

  std::vector<ScriptEvent> none;
  patch_desktop_mail(none, 0);
  EXPECT_TRUE(none.empty());
  // Event 1 is present but has no first block, so the patch must check for one before looking into
  // it.
  std::vector<ScriptEvent> blockless(1);
  blockless[0].number = 1;
  patch_desktop_mail(blockless, 0);
  EXPECT_TRUE(blockless[0].blocks.empty());
}

}  // namespace
}  // namespace tovel::event
