// The story start's tables, its party, the keys a start event asks for, the grants of the
// events passed on the way, and the desktop pass's bounded waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tovel/data/area.h"
#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/event/host.h"
#include "tovel/event/script.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/step.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vocab.h"
#include "tovel/game/desktop_pass.h"
#include "tovel/game/special_areas.h"
#include "tovel/game/story_start.h"

namespace tovel {
namespace {

constexpr char kSalPoints[] =
    "start points are [3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31]";

TEST(StoryTables, StartPointsKindsAndTowns) {
  // 5 falls in the gap between 4 and 10, and 32 is one past the end of the list. The refusal
  // repeats the number asked for but always lists the volume's own points.
  for (const std::uint32_t n : {1u, 2u, 101u, 5u, 32u}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(is_story_start(0, n));
    EXPECT_EQ(start_points_text(n, Volume::from_index(0)), fmt::format("story:{}: Sal's {}", n, kSalPoints));
  }
  EXPECT_EQ(start_points_text(1, Volume::from_index(3)),
            "story:1: Bra's start points are [301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314]");
  struct Case {
    std::uint32_t n;
    std::optional<StoryStart> kind;
    // An empty town differs from town 0: 11 is a town start that names no town, while 312 names
    // town 0.
    std::optional<std::int32_t> town;
  } kCases[] = {{3, StoryStart::Field3, {}},   {4, StoryStart::Field4, {}},  {10, StoryStart::Desktop, {}},
                {11, StoryStart::Town, {}},    {14, StoryStart::TopPage, {}}, {115, StoryStart::Town, 2},
                {210, StoryStart::Town, 3},    {304, StoryStart::Town, 3},    {313, StoryStart::Town, 4},
                {312, StoryStart::Town, 0},    {1, {}, {}},                   {2, {}, {}},
                {217, StoryStart::TopPage, {}}, {314, StoryStart::Desktop, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(story_start_kind(c.n), c.kind);
    EXPECT_EQ(story_town(c.n), c.town);
  }
  // The first volume has 26 events but only 24 start points, since 1 and 2 are events without a
  // start kind. The last volume's 14 events match its 14 points.
  EXPECT_EQ(story_events(0).size(), 26u);
  EXPECT_EQ(story_events(1).size(), 16u);
  EXPECT_EQ(story_events(2).size(), 19u);
  EXPECT_EQ(story_events(3).size(), 14u);
  // The volume decides as well as the number: 115 has a kind, yet it is a start only in volume 1.
  EXPECT_TRUE(is_story_start(1, 115));
  EXPECT_FALSE(is_story_start(0, 115));
}

TEST(StoryTables, AFieldStartHasMemberTwoReadyBesideThePlayer) {
  for (const std::uint32_t n : {3u, 4u}) {
    SCOPED_TRACE(n);
    const world::PartyBlock p = story_party(n);
    EXPECT_EQ(p.cast_entries.entries[0], (world::CastEntry{0, 1, 0, 0}));
    // The third value is the one part of the party that differs between the two starts: 6 for
    // start 3 and 4 for start 4.
    EXPECT_EQ(p.cast_entries.entries[1], (world::CastEntry{2, 5, n == 3 ? 6 : 4, 1}));
    EXPECT_EQ(p.cast_entries.count, 2u);
    // -1 marks the unused third slot, in step with the member count of 2.
    EXPECT_EQ(p.party_ids, (std::array<std::int32_t, 3>{0, 2, -1}));
    EXPECT_EQ(p.places[1], (world::PartyPlace{1, 2}));
    EXPECT_EQ(p.member_count, 2u);
  }
}

event::ScriptInstruction instruction(std::uint16_t type, std::vector<std::uint16_t> words) {
  event::ScriptInstruction in;
  in.type = type;
  // Words beyond the record's fixed array are dropped, and those not given keep their default.
  for (std::size_t i = 0; i < words.size() && i < in.words.size(); ++i) in.words[i] = words[i];
  return in;
}

TEST(StoryKeys, TheStartEventsOperandsSortedOnce) {
  EXPECT_TRUE(story_keys(nullptr).empty());
  event::ScriptEvent script;
  event::ScriptBlock a, b;
  // The key's position depends on the type: types 6 and 7 hold it in word 1, type 4 in word 2.
  // Type 4 counts here with a first word of 1 or 2 but not 3, so 99 stays out, as does type 5's
  // 77.
  a.instructions = {instruction(6, {0, 40, 0, 0}), instruction(7, {0, 19, 0, 0}), instruction(4, {1, 0, 23, 0}),
                    instruction(4, {3, 0, 99, 0}), instruction(5, {0, 77, 0, 0})};
  event::ScriptCondition c;
  c.kind = 11;
  // The same key as the type 7 instruction's, so 19 has to come out once although two places name
  // it.
  c.words[0] = 19;
  b.conditions = {c};
  b.instructions = {instruction(4, {2, 0, 5, 0})};
  script.blocks = {a, b};
  std::vector<std::uint16_t> want = {5, 19, 23, 40};
  // A kind whose record carries too few words names no key.
  if (event::instruction_word_count(4).value_or(0) < 3) want = {19, 40};
  // Runs after the replacement above because both lists hold 40; type 6 needs two words to reach
  // its key.
  if (event::instruction_word_count(6).value_or(0) < 2) std::erase(want, 40);
  EXPECT_EQ(story_keys(&script), want);
}

// A volume's area table whose event rows key key-item pairs by mark: 19 lists key item 40
// twice and 41 once, 23 lists 13, 27 lists nothing.
SpecialAreaIndex key_rows() {
  AreaTable table;
  // The fields form two pairs of item id and count, 8 with 9 and 11 with 12; a pair of zeros lists
  // nothing.
  auto row = [](std::uint32_t code, std::int32_t id0, std::int32_t n0, std::int32_t id1, std::int32_t n1) {
    EventArea r;
    r.code = code;
    r.value_8 = id0;
    r.value_9 = n0;
    r.value_11 = id1;
    r.value_12 = n1;
    return r;
  };
  // Row 5 asks for three of item 42 and serves the top-up case, where the save already holds four.
  table.event_areas = {row(19, 40, 2, 41, 1), row(23, 13, 1, 0, 0), row(27, 0, 0, 0, 0), row(5, 42, 3, 0, 0)};
  return SpecialAreaIndex::build(table);
}

// Key items are counted in one byte per id.
std::uint8_t key(const SaveData& s, std::uint16_t id) { return s.u8_at(event::state::kKeyItems + id); }
// Marks are packed 32 to a word from 0x65C8: mark 19 is bit 19 of the first word, and mark 40
// would be bit 8 of the word at 0x65CC.
bool marked(const SaveData& s, std::uint32_t m) { return (s.u32_at(0x65C8 + 4 * (m / 32)) >> (m % 32)) & 1u; }

TEST(StoryGrants, PassedEventsGiveKeyItemsAndMarks) {
  const SpecialAreaIndex rows = key_rows();
  {
    SaveData s = SaveData::zeroed();
    grant_passed_events(s, story_events(0), 17, rows);
    EXPECT_EQ(key(s, 12), 0);  // 17 is not passed on the way to 17
  }
  {
    SaveData s = SaveData::zeroed();
    grant_passed_events(s, story_events(0), 18, rows);
    // Grants cover only the events before the start, so 18's needs come from this second call. It
    // finds row 19 even with an empty key list and gives two of item 40 and one of item 41.
    give_needed_key_items(s, 18, {}, rows);
    EXPECT_EQ(key(s, 12), 1);
    EXPECT_FALSE(marked(s, 19));  // 18's own mark is not set, its items are given
    EXPECT_EQ(key(s, 40), 2);
    EXPECT_EQ(key(s, 41), 1);
  }
  {
    SaveData s = SaveData::zeroed();
    // Five are held beforehand so that the deduction shows. Passing an event sets its mark and
    // takes the row's items, whereas starting at it gives them.
    s.set_u8(event::state::kKeyItems + 40, 5);
    grant_passed_events(s, story_events(0), 26, rows);
    for (const std::uint16_t id : {12, 13, 15, 16}) EXPECT_EQ(key(s, id), id == 13 ? 0 : 1) << id;  // 25's mark takes 13
    EXPECT_TRUE(marked(s, 19));
    EXPECT_TRUE(marked(s, 23));
    EXPECT_FALSE(marked(s, 27));
    EXPECT_EQ(key(s, 40), 3);  // 19's row took two of the five
  }
  {
    SaveData s = SaveData::zeroed();
    s.set_u8(event::state::kKeyItems + 42, 4);
    // Key 5 is listed twice, and a repeated key must not raise the count.
    const std::vector<std::uint16_t> keys = {5, 5, 19};
    give_needed_key_items(s, 11, keys, rows);
    EXPECT_EQ(key(s, 42), 4);  // held above the need: nothing given
    EXPECT_EQ(key(s, 40), 2);
    // One held against a need of two ends at two, not three: the call tops up to the need, so
    // repeating it adds nothing more.
    s.set_u8(event::state::kKeyItems + 40, 1);
    give_needed_key_items(s, 11, keys, rows);
    EXPECT_EQ(key(s, 40), 2);  // only the difference
  }
}

// A machine whose phase follows a script of its own: after `at` steps it reaches `to`.
struct ScriptedMachine {
  struct Reach {
    std::uint32_t at;
    std::int32_t to;
  };
  event::EventState state;
  std::vector<Reach> reaches;
  std::uint32_t steps = 0, restarts = 0;
  template <class Host>
  void restart(Host&) {
    ++restarts;
  }
  template <class Host>
  void step(Host&) {
    // Counted before the comparison, so an `at` of 5 takes effect during the fifth step. The phase
    // then stays put until another entry or the pass itself changes it.
    ++steps;
    for (const Reach& r : reaches)
      if (r.at == steps) state.phase = r.to;
  }
};

TEST(DesktopPass, WaitsAreBoundedAndANegativePhaseEndsThem) {
  struct Case {
    const char* name;
    std::vector<ScriptedMachine::Reach> reaches;
    const char* error;
    // Each wait gives up after 10001 steps: in the second case phase 1 comes at step 5, and 5 +
    // 10001 is 10006. When both waits end, three more steps follow, giving 8 + 3 = 11 and, for the
    // negative phases, 2 + 3 = 5.
    std::uint32_t steps;
  } kCases[] = {
      {"never phase 1", {}, "events: the pass at phase 0 does not end", 10001},
      {"phase 1, never 3", {{5, 1}}, "events: the pass at phase 2 does not end", 10006},
      {"both reached", {{5, 1}, {8, 3}}, nullptr, 11},
      {"negative phases end both waits", {{1, -1}, {2, -5}}, nullptr, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedMachine m;
    m.reaches = c.reaches;
    // The scripted machine never touches its host, so a plain int is enough.
    int host = 0;
    const auto r = run_desktop_pass(m, host);
    EXPECT_EQ(r.has_value(), c.error == nullptr);
    if (!r) {
      EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_EQ(m.steps, c.steps);
    EXPECT_EQ(m.restarts, 1u);
    if (r) {
      // No script entry sets 4, so the pass must have written this phase itself.
      EXPECT_EQ(m.state.phase, 4);
    }
  }
}

// The real machine's start-over is the pass's first step: the gate's murk cleared once and
// every ended story event marked done, other words untouched.
TEST(DesktopPass, TheStartOverMarksEndedEventsDone) {
  SaveData save = SaveData::zeroed();
  // Bit 63 is the ended flag and bit 62 the done mark that the pass adds; the low 7 is there to
  // show that the remaining bits survive.
  event::state::set_event_word(save, 3, std::uint64_t{1} << 63 | 7);
  event::state::set_event_word(save, 449, std::uint64_t{1} << 63);
  // 449 is the last word that gets the mark here; 450 is ended too but lies past the story events
  // and must keep bit 63 alone.
  event::state::set_event_word(save, 450, std::uint64_t{1} << 63);
  event::state::set_event_word(save, 4, 9);
  // The save is moved into the host, so the checks below read host.save and not the local
  // variable.
  event::RecordingHost host(std::move(save));
  event::EventVm vm(std::make_shared<event::ScriptSet>());
  // The script set is empty and the outcome of the waits is not checked; only what the start-over
  // left in the host matters.
  const auto r = run_desktop_pass(vm, host);
  EXPECT_EQ(event::state::event_word(host.save, 3), (std::uint64_t{3} << 62) | 7);
  EXPECT_EQ(event::state::event_word(host.save, 449), std::uint64_t{3} << 62);
  EXPECT_EQ(event::state::event_word(host.save, 450), std::uint64_t{1} << 63);
  EXPECT_EQ(event::state::event_word(host.save, 4), 9u);
  EXPECT_EQ(std::ranges::count(host.lines, std::string("clear_gate_murk")), 1);
  (void)r;
}

}  // namespace
}  // namespace tovel
