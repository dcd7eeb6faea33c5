/*
 * Checks what an event host does for operations it does not implement: the default answers as if
 * nothing were there and logs one warning per operation name and thread. Because that memory
 * belongs to the thread, on_fresh_thread gives each body a new thread and hands back the warnings
 * it logged. The filter test works on a child's stderr instead, since it installs log filters and
 * reads the printed text. The last test covers party_slot, which needs no host.
 */
#include "tovel/event/host.h"


#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "host_kit.h"
#include "tovel/data/log.h"

namespace tovel::event {
namespace {

using testkit::capture_warnings;
using testkit::stderr_of_child;

// A host that implements nothing, and one that answers one query itself.
struct BareHost : EventHost {};
struct PartyHost : EventHost {
  PartyAnswer party() { return {{3, 1, -1}, 2}; }
};

std::string not_ported(std::string_view name) {
  return fmt::format("WARN: event host: `{}` is not ported by this host (the default ran)", name);
}


// Runs body on a thread of its own, so it starts with no name reported, and answers the
// warnings it logged.
std::vector<std::string> on_fresh_thread(const std::function<void()>& body) {
  // Capturing starts before the thread does and the lines are taken after the join, so none is
  // missed or still being written.
  capture_warnings();
  std::thread(body).join();
  return log::ConsoleLog::take();
}


TEST(HostDefaults, EachOperationIsReportedOncePerThread) {
  // The memory goes by operation, not by argument: TintOff and Act both pass through pc and give
  // one line.
  struct Case {
    const char* name;
    std::function<void()> body;
    std::vector<std::string> lines;
  } kCases[] = {
      {"the same command twice",
       [] {
         BareHost h;
         h.pc(PcCommand{PcCommand::TintOff{0}});
         h.pc(PcCommand{PcCommand::Act{1, 2}});
       },
       {not_ported("pc")}},
      {"two operations, in the order they ran",
       [] {
         BareHost h;
         h.map_on();
         (void)h.game_over();
         h.map_on();
       },
       {not_ported("map_on"), not_ported("game_over")}},
      {"a second host on the same thread does not report again",
       [] {
         BareHost a;
         PartyHost b;
         a.sound_effect(74);
         b.sound_effect(97);
       },
       {not_ported("sound_effect")}},
      {"an overriding host reports nothing", [] {
         PartyHost h;
         (void)h.party();
       }, {}},
      {"the calls that are no loss report nothing",
       [] {
         BareHost h;
         (void)h.time_held();
         int work = 0;
         h.reload_file_list(work);
         h.set_positions(work);
         h.pause_block(true);
       },
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(on_fresh_thread(c.body), c.lines);
  }
  // Another thread reports again what one before it did.
  const auto once = [] {
    BareHost h;
    h.prev_room();
  };
  EXPECT_EQ(on_fresh_thread(once), std::vector{not_ported("prev_room")});
  EXPECT_EQ(on_fresh_thread(once), std::vector{not_ported("prev_room")});
}

TEST(HostDefaults, AFilteredReportStillCountsItsName) {
  const std::string text = stderr_of_child("filtered.txt", [] {
    setenv("NO_COLOR", "1", 1);
    // This filter passes errors only, so noise's warning is dropped while its name is still
    // counted.
    log::install(*log::Filter::parse("tovel_event::host=error"));
    BareHost h;
    h.noise(3);
    // The filter opened later does not bring the first line back.
    log::install(*log::Filter::parse("warn"));
    h.noise(3);
    // stream was not called under the first filter, so its line shows that the second one lets
    // warnings through, and that noise is missing because it was already counted.
    h.stream(2);
  });
  EXPECT_EQ(text.find("`noise`"), std::string::npos) << text;
  EXPECT_NE(text.find(" WARN tovel_event::host: event host: `stream` is not ported by this host (the default ran)\n"),
            std::string::npos)
      << text;
}

TEST(HostDefaults, QueriesAnswerAsIfNothingWereThere) {
  const auto lines = on_fresh_thread([] {
    BareHost h;
    EXPECT_FALSE(h.hodrin_colour(1));
    EXPECT_EQ(h.area(3), 0u);
    EXPECT_FALSE(h.entry_present(0, 1, 2));
    EXPECT_FALSE(h.boss(4));
    EXPECT_TRUE(h.no_active_object());
    EXPECT_TRUE(h.no_entries());
    EXPECT_EQ(h.field_menu(), std::nullopt);
    EXPECT_FALSE(h.pad_pushed(0xFFFF));
    EXPECT_EQ(h.marker(2), std::nullopt);
    // The distance is given as float bits, and 0x7F7FFFFF is the largest finite float, so nothing
    // reads as near the player.
    EXPECT_EQ(h.player_distance({0, 0, 0}), 0x7F7FFFFFu);
    EXPECT_FALSE(h.add_spc_item(1, 2, 3, 4));
    EXPECT_FALSE(h.busy(HostTask::Stream));
    EXPECT_TRUE(h.show_map());
    EXPECT_TRUE(h.name_entry_step());
    EXPECT_EQ(h.camera_type(), 0);
    EXPECT_EQ(h.teach_input(), (TeachInput{1, 1, 1}));
    EXPECT_EQ(h.message_check(), 1);
    EXPECT_FALSE(h.desktop_menu());
    EXPECT_EQ(h.frame_rate(), 0);
    EXPECT_FALSE(h.game_over());
    EXPECT_EQ(h.story_area(5), std::nullopt);
    EXPECT_FALSE(h.spc_present(5));
    EXPECT_TRUE(h.target_alive(1, 2, 3));
    EXPECT_FALSE(h.enemy_pp(1, 2));
    const PartyAnswer party = h.party();
    EXPECT_EQ(party.slots, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(party.count, 0);
    // time_held is the one call in this body that logs nothing, so its 35 calls leave 34 lines.
    EXPECT_FALSE(h.time_held());
    h.remove_trap();
    h.remove_trap_done();
    h.player_skill_step();
    h.moggle_mail();
    h.desktop_menu_open();
    h.staff_roll_sleep();
    h.staff_roll_done();
    h.bgm_control();
    h.item_get_menu_end();
  });
  // The 32 queries and operations of the game's hosts, and the two commands with answers.
  EXPECT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines.front(), not_ported("hodrin_colour"));
  EXPECT_EQ(lines.back(), not_ported("item_get_menu_end"));
}

TEST(HostDefaults, PartySlotFindsTheFirstSlotHoldingTheCharacter) {
  // The lowest matching slot wins, so {0, 7, 7} gives 1 for character 7. An empty slot holds -1,
  // which is 0xFFFF in 16 bits; the last row makes sure that looking for character 0xFFFF does not
  // match such a slot and still answers -1.
  struct Case {
    const char* name;
    PartyAnswer party;
    std::uint16_t character;
    std::int32_t slot;
  } kCases[] = {
      {"in slots 1 and 2", {{0, 7, 7}, 3}, 7, 1},
      {"in slot 0", {{7, 1, 2}, 3}, 7, 0},
      {"held nowhere", {{0, 1, 2}, 3}, 7, -1},
      {"an empty party", {}, 0, -1},
      {"an id that reads as an empty slot", {}, 0xFFFF, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(party_slot(c.party, c.character), c.slot);
  }
}

}  // namespace
}  // namespace tovel::event
