
/*
 * Runs a table of commands on a recording host and compares the text each leaves with the expected
 * line, then checks two queries that fall back on defaults and the optional echo to stderr. The
 * first two tests share a pattern: they start the warning capture, drive a host on a thread of its
 * own, join that thread, and only then take the console log, so the log is read after the host's
 * calls are over. The echo test needs the real stderr text instead, so it drives its host in a
 * child whose stderr comes back as a string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "host_kit.h"
#include "tovel/data/log.h"
#include "tovel/event/host.h"

namespace tovel::event {
namespace {

using testkit::capture_warnings;
using testkit::stderr_of_child;

using Call = std::function<void(RecordingHost&)>;

// The expected text is a view, not a copy. That holds here because the table's entries are string
// literals, which live for the whole program; a view of a temporary std::string would dangle.
struct Line {
  Call call;
  std::string_view line;
};

// Three entries, and the table expects `info_lines 3`: the recorded line carries the number of
// lines, not their text.
const std::string kInfo[] = {"one", "two", "three"};

// One line per command, in the interface's order.
const Line kLines[] = {
    {[](RecordingHost& h) { h.info_lines(kInfo); }, "info_lines 3"},
    {[](RecordingHost& h) { h.change_area(0, -1); }, "change_area 0 -1"},
    {[](RecordingHost& h) { h.battle_ready(); }, "battle_ready"},
    {[](RecordingHost& h) { h.change_scene(2, 1, 0, 3, 4, -1); }, "change_scene 2 1 0 3 4 -1"},
    {[](RecordingHost& h) { h.load_overlay(OverlayId::Toppage); }, "load_overlay Toppage"},
    {[](RecordingHost& h) { h.message_open({nullptr, MessageKind::teach(3), 12, 4, MessagePlace::Field}); },
     "message_open event=12 msg=4 Teach(3) Field"},
    {[](RecordingHost& h) { h.message_open({nullptr, MessageKind::speech(), 0, -1, MessagePlace::Setup}); },
     "message_open event=0 msg=-1 Speech Setup"},
    {[](RecordingHost& h) { h.party_remove(5); }, "party_remove 5"},
    {[](RecordingHost& h) { EXPECT_FALSE(h.hodrin_colour(2)); }, "hodrin_colour 2"},
    {[](RecordingHost& h) { h.sound_effect(228); }, "sound_effect 228"},
    {[](RecordingHost& h) { h.item_get_menu(0, 10, 3, 1); }, "item_get_menu 0 10 3 1"},
    {[](RecordingHost& h) { h.message_close(); }, "message_close"},
    {[](RecordingHost& h) { h.target_forbid(true); }, "target_forbid true"},
    {[](RecordingHost& h) { h.change_request(5, 7); }, "change_request 5 7"},
    {[](RecordingHost& h) { h.name_entry_end(); }, "name_entry_end"},
    {[](RecordingHost& h) { h.play_pass_done(); }, "play_pass_done"},
    {[](RecordingHost& h) { h.set_frame_rate(2); }, "set_frame_rate 2"},
    {[](RecordingHost& h) { h.clear_gate_murk(); }, "clear_gate_murk"},
    {[](RecordingHost& h) { h.condition_effect(false); }, "condition_effect false"},
    {[](RecordingHost& h) { h.name_entry_start(); }, "name_entry_start"},
    {[](RecordingHost& h) { h.desktop_message_done(); }, "desktop_message_done"},
    {[](RecordingHost& h) { h.pc({PcCommand::WalkPos{1, 10, 0, -5, true}}); },
     "pc WalkPos { pc: 1, x: 10, y: 0, z: -5, run: true }"},
    {[](RecordingHost& h) { h.end(HostTask::EndingKanji); }, "end EndingKanji"},
    {[](RecordingHost& h) { h.npc({NpcCommand::Turn{4, 90, 1}}); }, "npc Turn { npc: 4, dirc: 90, chg: 1 }"},
    {[](RecordingHost& h) { EXPECT_EQ(h.area(12), 0u); }, "area 12"},
    {[](RecordingHost& h) { h.fade(3, 4, true, true); }, "fade 3 4 more=true"},
    {[](RecordingHost& h) { h.fade(0, 128, false, false); }, "fade 0 128 more=false"},
    {[](RecordingHost& h) { h.hold(std::nullopt); }, "hold None"},
    {[](RecordingHost& h) { h.hold(std::pair<i16, i16>{1, 2}); }, "hold Some((1, 2))"},
    {[](RecordingHost& h) { h.room(3, 17); }, "room 3 17"},
    {[](RecordingHost& h) { h.begin(HostTask::GateMurkAnim); }, "begin GateMurkAnim"},
    {[](RecordingHost& h) { h.noise(5); }, "noise 5"},
    {[](RecordingHost& h) { h.sound(1, 2, 3, -4); }, "sound 1 2 3 -4"},
    {[](RecordingHost& h) { h.trans(3, 8, true); }, "trans 3 8 true"},
    {[](RecordingHost& h) { h.affect(1, 2, 3, false); }, "affect 1 2 3 false"},
    {[](RecordingHost& h) { h.camera({CameraCommand::ZSet{{1, 2, 3}, {4, 5, 6}}}); },
     "camera ZSet { v: [1, 2, 3], c: [4, 5, 6] }"},
    {[](RecordingHost& h) { h.map_on(); }, "map_on"},
    {[](RecordingHost& h) { h.remove(3, 9); }, "remove 3 9"},
    {[](RecordingHost& h) { h.stream(40); }, "stream 40"},
    {[](RecordingHost& h) { h.gimmick({GimmickCommand::DeleteAll19{}}); }, "gimmick DeleteAll19"},
    {[](RecordingHost& h) { h.announce({DesktopTarget::GateAddress{5}}); }, "announce GateAddress { area: 5 }"},
    {[](RecordingHost& h) { h.menu_ban(true); }, "menu_ban true"},
    {[](RecordingHost& h) { h.enemy_put(7, std::nullopt); }, "enemy_put 7 None"},
    {[](RecordingHost& h) { h.enemy_put(7, std::array<std::uint32_t, 4>{0x3F800000, 0, 0xC1200000, 0x3F800000}); },
     "enemy_put 7 Some([1.0, 0.0, -10.0, 1.0])"},
    {[](RecordingHost& h) { h.open_menu(62); }, "open_menu 62"},
    {[](RecordingHost& h) { h.party_add(2); }, "party_add 2"},
    {[](RecordingHost& h) { h.prev_room(); }, "prev_room"},
};

RecordingHost fresh_host() { return RecordingHost(SaveData::zeroed()); }


// All commands go to one host, so the expected list grows by one line per step and is compared
// whole. A command that records nothing, records twice or disturbs an earlier line therefore fails
// at its own entry, which the trace names.
TEST(RecordingHost, EveryCommandRecordsOneLine) {
  capture_warnings();
  std::thread([] {
    RecordingHost host = fresh_host();
    EXPECT_TRUE(host.lines.empty());
    EXPECT_FALSE(host.echo);
    EXPECT_EQ(host.phase, 0u);
    std::vector<std::string> want;
    for (const auto& l : kLines) {
      SCOPED_TRACE(l.line);
      l.call(host);
      want.emplace_back(l.line);
      // A failed ASSERT returns from the lambda only: the remaining commands are skipped, but the
      // thread is still joined and the log check below still runs.
      ASSERT_EQ(host.lines, want);
    }
  }).join();
  // A command the host records is no default: nothing is reported.
  EXPECT_TRUE(log::ConsoleLog::take().empty());
}

// A query answers without adding to `lines`; what shows that it ran is the warning of its default.
// The expected warnings stand in the order of the calls, one for each call.
TEST(RecordingHost, QueriesRunTheirDefaults) {
  capture_warnings();
  std::thread([] {
    RecordingHost host = fresh_host();
    EXPECT_EQ(host.party(), PartyAnswer{});
    EXPECT_EQ(host.message_check(), 1);
    EXPECT_TRUE(host.lines.empty());
  }).join();
  EXPECT_EQ(log::ConsoleLog::take(),
            (std::vector<std::string>{
                "WARN: event host: `party` is not ported by this host (the default ran)",
                "WARN: event host: `message_check` is not ported by this host (the default ran)"}));
}


TEST(RecordingHost, EchoPrintsEachLineAsItIsRecorded) {
  struct Case {
    const char* name;
    bool echo;
    std::string_view printed;
  } kCases[] = {
      {"echo off", false, ""},
      {"echo on", true, "map_on\nhold None\nfade 3 4 more=true\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = stderr_of_child(c.echo ? "on.txt" : "off.txt", [&] {
      RecordingHost host = fresh_host();
      host.echo = c.echo;
      host.map_on();
      host.hold(std::nullopt);
      // The fourth argument leaves no mark in the line: the table passes true there and this call
      // passes false, and both expect `fade 3 4 more=true`.
      host.fade(3, 4, true, false);
    });
    // The match is exact, so with echo off the child has to leave stderr empty, and with echo on
    // each line ends in a newline and nothing else may appear.
    EXPECT_EQ(text, c.printed);
  }
}

}  // namespace
}  // namespace tovel::event
