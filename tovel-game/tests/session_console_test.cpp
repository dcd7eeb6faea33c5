/*
 * Feeds typed lines to the session console and compares its answers, then reads the save image,
 * the world or the god flag back to see that a command really acted. A line goes through say(),
 * which picks the image and the scene it runs against. Inside a test these stay alive between
 * calls, so a later line sees what an earlier one changed, and several tests depend on that order.
 * Outside an area the lines act on a zeroed image owned by the fixture; in one they act on the
 * record inside the town's world.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <algorithm>

#include "area_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/event/state.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/session_console.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// Answers line by line over a save image and, when `in_area`, the test town.
class SessionConsoleTest : public testing::AreaTest {
 protected:
  // The town is built on the first call with in_area and then kept, so a scene the test has put in
  // place beforehand is used as it stands. With with_save false the console gets a null image even
  // in an area.
  std::string say(std::string_view line, bool in_area, bool with_save = true) {
    if (in_area && !scene) scene = testing::quiet_town();
    SaveData* image = with_save ? (in_area ? &scene->world->save_record.save : &save) : nullptr;
    return session_console({image, in_area ? scene.get() : nullptr, "where it is", god}, line);
  }
  // Dereferences the scene, so it needs an earlier say(..., true) or a scene set by the test.
  SaveData& area_save() { return scene->world->save_record.save; }
  SaveData save = SaveData::zeroed();
  std::unique_ptr<AreaScene> scene;
  // The console flips this flag itself when it gets the line "god"; it belongs to neither save
  // image.
  bool god = false;
};

// The rows run in order on one save and one town. So "saltwhirl" without a number reads back the
// 100% that "saltwhirl 250" was held to the row before. They also fix which complaint wins:
// invite_party 21 outside an area gets the usage text, while invite_party 3 is told where the
// command works. An unknown word without a save hears about the save first.
TEST_F(SessionConsoleTest, EachLineGetsItsAnswer) {
  struct Case {
    const char* line;
    bool in_area, with_save;
    std::string answer;
  } kCases[] = {
      {"", false, true, ""},
      {"   \t ", false, true, ""},
      {"exp 0", true, true, "exp N (1-30000; 1000 a level)"},
      {"exp 30001", true, true, "exp N (1-30000; 1000 a level)"},
      {"exp 12", false, true, "exp works in a field or dungeon"},
      {"heal", false, true, "heal works in a field or dungeon"},
      {"kill", false, false, "kill works in a field or dungeon"},
      {"protect", false, true, "protect works in a field or dungeon"},
      {"town 5", false, true, "town N (0 Sel Varin, 1 Brae Tolland, 2 Orla Tenmire, 3 Hold Varn, 4 Sern Ivel)"},
      {"town 2", false, true, "town works in The Quarl (a town, field or dungeon)"},
      {"town 2", true, true, "to OrlaTenmire"},
      {"where", false, false, "where it is"},
      {"gate 1 2 3", false, true, "gate works in The Quarl (a town, field or dungeon)"},
      {"gate 1 2 3", true, true, "gate: no tables"},
      {"items 3 99999", false, true, "items: no tables"},
      {"invite_party 21", false, true, "invite_party ID (1-20: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)"},
      {"invite_party 3", false, false, "invite_party works in The Quarl (a town, field or dungeon)"},
      {"abc", false, false, "no save here yet"},
      {"abc", true, true, "unknown: abc (help)"},
      {"item 3", false, true, "item CAT ID [N]"},
      {"item 3 7", false, true, "item 3 7 x1 to Coryl"},
      {"core 7", false, true, "core LETTER [N]"},
      {"core", false, true, "core LETTER [N]"},
      {"gold", false, true, "gold N"},
      {"gold 10000000", false, true, "gold 9999999"},
      {"flag 512", false, true, "flag N [VALUE]"},
      {"flag -1", false, true, "flag N [VALUE]"},
      {"address 18", false, true, "address ID (1-17: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)"},
      {"address 2", false, true, "member address 2"},
      {"saltwhirl 250", false, true, "saltwhirl 100%"},
      {"saltwhirl", false, true, "saltwhirl 100% (saltwhirl N sets it)"},
      {"saltwhirl -4", false, true, "saltwhirl 0%"},
  };
  // The trace names the line alone, so "town 2", which stands in the table twice, is told apart by
  // its answer.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(say(c.line, c.in_area, c.with_save), c.answer);
  }
}

// God mode needs neither an area nor a save: the second toggle runs without an image. The sixteen
// newlines mean seventeen lines of help, because the last one, "where", ends without a newline; a
// new command has to change the count.
TEST_F(SessionConsoleTest, GodModeTogglesAndHelpListsEveryCommand) {
  EXPECT_EQ(say("god", false), "god mode on");
  EXPECT_TRUE(god);
  EXPECT_EQ(say("god", false, false), "god mode off");
  EXPECT_FALSE(god);
  const std::string help = say("help", false, false);
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 16);
  EXPECT_TRUE(help.starts_with("item CAT ID [N]   an item to Coryl (15 key items)\n"));
  EXPECT_TRUE(help.ends_with("\nwhere             where the game is"));
}

// The four lines run on one purse, whose ends are 0 and 9999999. Both 32-bit extremes have to come
// out as one of these ends and not wrap round to the other side.
TEST_F(SessionConsoleTest, GoldSaturatesAndIsHeldToItsRange) {
  // Start above zero, so that the 0 after "gold -5" is a change and not just what the zeroed image
  // held.
  event::state::set_gold(save, 0, 3);
  EXPECT_EQ(say("gold -5", false), "gold 0");
  EXPECT_EQ(event::state::gold(save, 0), 0u);
  EXPECT_EQ(say("gold 2147483647", false), "gold 9999999");
  EXPECT_EQ(say("gold -2147483648", false), "gold 0");
  EXPECT_EQ(say("gold 12", false), "gold 12");
}

// The stored time counts sixtieths of a second: 216000 / 60 = 3600 s reads 1:00:00. A begun second
// is dropped, not rounded up, so 3599 still reads 0:00:59 and 3600 is the first full minute.
TEST_F(SessionConsoleTest, PlayTimeReadsHoursMinutesAndSeconds) {
  struct Case {
    std::uint32_t frames;
    const char* answer;
  } kCases[] = {{216000, "play time 1:00:00"}, {3599, "play time 0:00:59"}, {3600, "play time 0:01:00"}, {0, "play time 0:00:00"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    save.set_u32(SaveData::kPlayTime, c.frames);
    EXPECT_EQ(say("time", false), c.answer);
  }
}

// Values are read as hex with or without the 0x, so "ff" becomes 0xff, and the top bit shows that
// all 64 bits survive. A value that cannot be read, such as xyz, leaves the word alone and the
// answer shows what it already held. Word 511 is the last one, as the table above has 512 refused.
TEST_F(SessionConsoleTest, FlagsReadAndSetTheEventWords) {
  EXPECT_EQ(say("flag 3 0x8000000000000001", false), "event 3: 0x8000000000000001");
  EXPECT_EQ(save.word64(3), 0x8000000000000001u);
  EXPECT_EQ(say("flag 3 xyz", false), "event 3: 0x8000000000000001");
  EXPECT_EQ(say("flag 511 ff", false), "event 511: 0xff");
  EXPECT_EQ(say("flag 0", false), "event 0: 0x0");
}

// The letter may be lower case and counts from a = 0, so b is id 1 in category 15. Comparing the
// whole image with one filled by add_item shows that the command writes the same bytes and touches
// nothing else.
TEST_F(SessionConsoleTest, CoresAndAddressesGoIntoTheImage) {
  EXPECT_EQ(say("core b 3", false), "Virus Core B x3");
  SaveData expected = SaveData::zeroed();
  event::state::add_item(expected, 0, 15, 1, 3);
  EXPECT_TRUE(std::ranges::equal(save.bytes(), expected.bytes()));
  say("address 2", false);
  say("address 17", false);
  // Each known address is one bit, numbered by its ID, in a single 32-bit word: 4 for ID 2 plus
  // 131072 for ID 17 gives 131076. The second command must therefore add to the word and not
  // replace it.
  EXPECT_EQ(save.u32_at(8736), (1u << 2) | (1u << 17));
}

// The answers are matched at one end only, which leaves the figures in them open. The commands
// share one town and run in this order.
TEST_F(SessionConsoleTest, TheWorldCommandsActOnTheArea) {
  EXPECT_TRUE(say("heal", true).starts_with("healed "));
  EXPECT_TRUE(say("kill", true).ends_with(" felled"));
  EXPECT_TRUE(say("protect", true).ends_with(" protects broken for 60 s"));
  EXPECT_TRUE(say("exp 30000", true).starts_with("30000 exp to "));
  EXPECT_EQ(say("invite_party 0", true), "invite_party ID (1-20: 2 Dulsen, 15 Ashvine, 1 Ysolde, 10 Tavik...)");
  // Whatever the party holds, the invited member's address becomes known.
  EXPECT_FALSE(say("invite_party 5", true).empty());
  // Bit 5, value 32, is looked for in the town's own record, since the fixture's separate image
  // takes no part in an area.
  EXPECT_EQ(area_save().u32_at(8736) & (1u << 5), 1u << 5);
}

// A refused invite must leave the party exactly as it was. The first row is refused although its
// last place, marked -1, is free, because the member is already in; the second has no -1 left.
TEST_F(SessionConsoleTest, AnInviteJoinsNowOrWithTheNextAreaOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> party;
    std::string answer;
  } kCases[] = {
      {"in the party", {0, 5, -1}, "5 is in the party already ([0, 5, -1])"},
      {"a full party", {0, 3, 4}, "no room for 5: the party is [0, 3, 4] (PERSONAL > Party to remove one)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scene = testing::quiet_town();
    // Set before the line is sent: say() finds a scene already there and works on this party.
    scene->world->party.party_ids = c.party;
    EXPECT_EQ(say("invite_party 5", true), c.answer);
    EXPECT_EQ(scene->world->party.party_ids, c.party);
  }
  // With a free place the member joins, now or with the next area, and the field UI
  // shows it in that place either way.
  scene = testing::quiet_town();
  // Slots count from 0, so slot 1 is the second place. The test relies on the quiet town starting
  // with that place free.
  const std::string answer = say("invite_party 5", true);
  EXPECT_TRUE(answer == "5 in slot 1" || answer == "5 in slot 1: with the next area") << answer;
  EXPECT_EQ(scene->world->party.party_ids[1], 5);
  EXPECT_EQ(scene->field_ui->ctrl.menu_words.party_display[1], 5);
}

}  // namespace
}  // namespace tovel
