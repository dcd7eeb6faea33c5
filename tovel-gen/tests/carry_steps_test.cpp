// The carrying's decisions that need no program: the votes of the built addresses, the
// vote of a text table and the neighbour rule.
#include "carry_steps.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

using carry::detail::Candidates;
using carry::detail::GlobalKey;

// resolve_starts settles a global from its tally in at_start and turns to inside only for a global
// that at_start does not mention. Thus table goes to 0x800 on one reference at its start against
// five for 0x700 inside, while split, torn 3 to 1 between 0x10 and 0x20, is left out of the result
// although its inside votes agree on 0x10.
TEST(CarrySteps, ResolvesAGlobalByTheReferencesAtItsStartFirst) {
  const GlobalKey table{"table", 0x100, 16}, word{"word", 0x200, 4}, split{"split", 0x300, 8}, inner{"inner", 0x400, 8};
  struct Case {
    const char* name;
    std::map<GlobalKey, Candidates> at_start, inside;
    std::map<GlobalKey, std::uint32_t> want;
  } cases[] = {
      {"one start, whatever its count", {{word, {{0x900, 1}}}}, {}, {{word, 0x900}}},
      {"references at the start outweigh those inside", {{table, {{0x800, 1}}}}, {{table, {{0x700, 5}}}},
       {{table, 0x800}}},
      {"two starts at the start: nothing, even with one inside", {{split, {{0x10, 3}, {0x20, 1}}}},
       {{split, {{0x10, 9}}}}, {}},
      {"only inside, one start", {}, {{inner, {{0x40, 2}}}}, {{inner, 0x40}}},
      {"only inside, two starts", {}, {{inner, {{0x40, 2}, {0x44, 2}}}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::detail::resolve_starts(c.at_start, c.inside), c.want);
  }
}

// The winner has to pass two separate tests: enough votes for the number of texts (3 for 6 texts,
// 5 for 15) and a clear lead over the runner-up. A result of 4 to 3 fails although 4 meets the bar
// for 6 texts; 6 to 3 passes.
TEST(CarrySteps, TakesAVotedBaseOnlyWhenEnoughAndClearly) {
  using Votes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    const char* name;
    Votes votes;
    std::size_t texts;
    std::optional<std::uint32_t> want;
  } cases[] = {
      {"no vote", {}, 9, std::nullopt},
      {"6 texts need 3 votes: 3 do", {{0xA0, 3}}, 6, 0xA0},
      {"6 texts need 3 votes: 2 do not", {{0xA0, 2}}, 6, std::nullopt},
      {"15 texts need 5 votes: 4 do not", {{0xA0, 4}}, 15, std::nullopt},
      {"15 texts need 5 votes: 5 do", {{0xB0, 1}, {0xA0, 5}}, 15, 0xA0},
      {"4 against 3 is refused", {{0xA0, 4}, {0xB0, 3}}, 6, std::nullopt},
      {"6 against 3 is taken", {{0xB0, 3}, {0xA0, 6}}, 6, 0xA0},
      {"equal tops: the first voted, refused by the runner-up", {{0xA0, 5}, {0xB0, 5}}, 9, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::detail::vote_winner(c.votes, c.texts), c.want);
  }
}

TEST(CarrySteps, KeepsTheBasesBesideTheNearestCarriedObject) {
  // An entry reads {module, start} to {length, target}. For 0x400120 the nearest object before is
  // 0x400100, 0x20 lower and carried to 0x480200, so the base 0x480220 stays; 0x480120 would fit
  // the farther object at 0x400000 and is dropped. The main module's 0x2000 lies far past the 8
  // bytes at 0x1000, so a neighbour need not touch the address.
  carry::CarryMap map = {{{0, 0x1000}, {8, 0x5000}}, {{1, 0x400000}, {16, 0x480000}}, {{1, 0x400100}, {4, 0x480200}}};
  struct Case {
    const char* name;
    std::uint32_t mi, address;
    std::vector<std::uint32_t> bases, want;
  } cases[] = {
      {"the one at the neighbour's distance", 1, 0x400120, {0x480220, 0x480120}, {0x480220}},
      {"the nearest before, not the first", 1, 0x400120, {0x480120}, {}},
      {"no carried object before it in its module", 1, 0x3FFF00, {0x480000}, {}},
      {"the main module's own neighbour", 0, 0x2000, {0x6000}, {0x6000}},
      {"none of them", 0, 0x2000, {0x6004}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::detail::beside_neighbour(map, c.mi, c.address, c.bases), c.want);
  }
}

TEST(CarrySteps, VotesInReferenceOrderOnlyBesideAnAgreeingGlobal) {
  // Volume 1's globals: a carried one, two not carried, an at-sign one carried elsewhere.
  const std::vector<Symbol> globals = {
      {"carried", 0x1000, 8, 2, 1, ""}, {"table", 0x2000, 16, 2, 1, ""},  {"word", 0x3000, 4, 2, 1, ""},
      {"@local", 0x4000, 4, 2, 1, ""},  {"code", 0x5000, 64, 2, 2, ""},  {"aligned", 0x60000, 4, 2, 1, ""},
  };
  const carry::CarryMap map = {{{0, 0x1000}, {8, 0x9000}}, {{0, 0x4000}, {4, 0xC000}}};
  // Finds the global whose bytes cover the address; a is compared with g.value first so that the
  // unsigned subtraction cannot wrap.
  const carry::detail::GlobalAt at = [&](std::uint32_t a) -> std::optional<SymbolHit> {
    for (const Symbol& g : globals)
      if (a >= g.value && a - g.value < g.size) return SymbolHit{&g, a - g.value};
    return std::nullopt;
  };
  // Refuses word when it is asked about as carried. The first row expects a vote for word, which
  // is not in the map, so the question must be put with false.
  const carry::detail::SameGlobal same = [](const Symbol& g, std::uint32_t, bool carried) {
    return g.name != "word" || !carried;
  };
  using Refs = std::vector<std::uint32_t>;
  using Out = std::optional<std::vector<carry::detail::OrderCandidate>>;
  struct Case {
    const char* name;
    Refs a, b;
    // nullopt means that the pair of lists is dropped, an empty vector that the lists agree but
    // propose nothing. Lists are matched by position: in the first row 0x1004 goes to 0x9004 as
    // the map says, so 0x2008, 8 bytes into table, votes for 0xA008 - 8 = 0xA000.
    Out want;
  } cases[] = {
      {"the carried global agrees: the others are voted for, inside ones at their start", {0x1004, 0x2008, 0x3000},
       {0x9004, 0xA008, 0xB000}, Out{{{{0, 0x2000, 16}, 0xA000}, {{0, 0x3000, 4}, 0xB000}}}},
      {"unequal lengths", {0x1004, 0x2008}, {0x9004, 0xA008, 0xB000}, std::nullopt},
      {"no carried global agrees", {0x2008, 0x3000}, {0xA008, 0xB000}, std::nullopt},
      {"a carried global out of place drops the pair", {0x1004, 0x2008}, {0x9008, 0xA008}, std::nullopt},
      {"an at-sign global out of place is voted for instead", {0x1000, 0x4000}, {0x9000, 0xD000},
       Out{{{{0, 0x4000, 4}, 0xD000}}}},
      {"an at-sign global in place counts for nothing", {0x4000, 0x2000}, {0xC000, 0xA000}, std::nullopt},
      {"code and unknown addresses are passed over", {0x1000, 0x5000, 0x7000}, {0x9000, 0x1, 0x2},
       Out{std::vector<carry::detail::OrderCandidate>{}}},
      {"both addresses multiples of 0x10000 are skipped", {0x1000, 0x60000}, {0x9000, 0x70000},
       Out{std::vector<carry::detail::OrderCandidate>{}}},
      {"one multiple of 0x10000 is not", {0x1000, 0x60000}, {0x9000, 0x70004}, Out{{{{0, 0x60000, 4}, 0x70004}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carry::detail::order_candidates(c.a, c.b, 0, map, at, same), c.want);
  }
}

}  // namespace
}  // namespace tovel
