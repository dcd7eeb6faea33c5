// The dispatch of world combat's notices that name a posted command's note, a boss body's
// command or a boss part's note: one row per kind and sub byte against recording owners.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "effect_fixture.h"
#include "hit_scene.h"
#include "tovel/battle/boss/command.h"
#include "tovel/battle/note.h"
#include "tovel/effect/kinds.h"
#include "tovel/game/fx.h"

namespace tovel {
namespace {

// These names are the keys of the recording table below. A start left out of this list gets no
// recording entry, so a row that expects its call cannot match until the name is added here.
constexpr std::string_view kRecordedOwners[] = {
    "drain::start",   "heal::start",     "heal::start_2",       "heal::start_3", "hit::start",
    "hit::start_2",   "hit::start_3",    "hit::start_4",        "hit::near_view", "gimmick::start",
    "gimmick::start_2", "arrival::start", "arrival::start_2",   "levelup::start", "shield::start",
    "shield::start_on", "pfx::start",     "skillstart::start",  "skillstart::start_2"};

// Every owner answers (false, 0) and writes what it was handed as "owner(fixed|args)".
struct OwnerRecorder {
  std::vector<std::string> calls;
  effect::KindStarts table;
  // The entries capture this, so the recorder has to stay at one address while its table is in
  // use; a copy's entries would still write to the first recorder's calls.
  OwnerRecorder() {
    for (std::string_view o : kRecordedOwners)
      table[o] = [this](effect::Elements*, effect::EffectCx&, const effect::KindCall& c) {
        // The bar keeps fixed numbers and arguments apart even when one side is empty: fixed
        // 3,151,59,0 without arguments reads "hit::start_3(3,151,59,0|)", while arguments 2,1
        // alone read "shield::start(|2,1)".
        calls.push_back(fmt::format("{}({}|{})", c.owner, fmt::join(c.fixed, ","), fmt::join(c.args, ",")));
        return effect::StartResult{};
      };
  }
};

// What a notice started: the owners' calls, then each element the world started itself,
// each particle generator and each request the host is handed.
std::vector<std::string> dispatched_starts(const world::CombatEvent& notice) {
  effect::Effects fx = test::fixture_world();
  OwnerRecorder rec;
  // The world borrows the table by pointer, so rec must still be alive when notice_effects runs.
  fx.tasks.kinds = &rec.table;
  test::BattleHost host;
  // The host places the part at (5, 6, 7), while part_notice carries the point (30, -40, 7). The
  // differing points let a row tell which of the two a start was given.
  host.at[0x5000007u] = test::point(5, 6, 7);
  fx::notice_effects(fx, host, notice);
  // Output is grouped by sort and not by time: a wanted list names owner calls first, then
  // elements, generators and requests, whichever of them started earlier.
  std::vector<std::string> out = rec.calls;
  for (const auto& e : fx.elements.slots)
    if (e.live) out.push_back(fmt::format("element {} on {}", e.effect_id, e.marked_chara));
  // A generator leaves just its count here, so a row proves that a burst was added but not where.
  for (std::size_t i = 0; i < fx.particles.added.size(); ++i) out.push_back("generator");
  for (const effect::HostRequest& r : fx.requests) out.push_back(fmt::format("request {}({})", r.words[0], r.words[1]));
  return out;
}

using battle::BattleCommand;
namespace cmd = battle::cmd;

world::CombatEvent boss_notice(BattleCommand c) { return {.tag = 20, .slot = 2, .boss_command = std::move(c)}; }

// A boss part's note of type 2 and up by its variant word; the part is 0x5000007.
world::CombatEvent part_notice(std::uint32_t variant, std::uint8_t flag = 0, std::int32_t type = 2) {
  // The selector's low bits name the part and its top byte is not kept: 0xAB000007 comes out as
  // 0x05000007, which the rows print as 83886087. The flag travels in state.
  world::CombatEvent e{.tag = 21, .state = flag, .note_type = type, .selector = 0xAB000007u, .variant = variant};
  e.points[0] = test::point(30, -40, 7);
  return e;
}

TEST(GameFxDispatch, PostedCommandsBossCommandsAndPartNotesStartTheirRows) {
  // Arguments carry coordinates as float bit patterns, so the wanted text is built from bits too.
  // Zero's pattern is 0, which is why origin can spell it plainly.
  const std::string at = fmt::format("{},{},{},{}", test::bits(30), test::bits(-40), test::bits(7), test::bits(1));
  // The host stands character 3 at (-200, 900, 0).
  const std::string origin = fmt::format("{},{},0,{}", test::bits(-200), test::bits(900), test::bits(1));
  const std::string there = fmt::format("{},{},{},{}", test::bits(5), test::bits(6), test::bits(7), test::bits(1));
  battle::PostedCommand with_note;
  with_note.note = battle::note::Critical{battle::Who::me()};
  // The copy keeps the note and changes just the kind, so the empty result of its row comes from
  // kind 11 and not from a lacking note.
  battle::PostedCommand sound = with_note;
  sound.head.kind = 11;
  world::CombatEvent part_burst = part_notice(0, 0, 0);
  // This copy has to be taken before the selector changes below: part_quiet keeps 0xAB000007 while
  // part_burst moves to selector 2, the one that bursts.
  world::CombatEvent part_quiet = part_burst;
  part_burst.selector = 0xAB000002u;
  struct Case {
    const char* name;
    world::CombatEvent notice;
    std::vector<std::string> want;
  } kCases[] = {
      {"4/0: the command's note with the acting slot as requester", {.tag = 4, .slot = 3, .command = with_note},
       {"hit::start_3(3,151,59,0|)", fmt::format("hit::near_view({}|)", origin)}},
      {"4/11: a hit sound's command starts nothing", {.tag = 4, .slot = 3, .command = sound}, {}},
      {"4 without its command", {.tag = 4, .slot = 3}, {}},
      {"20/23 with its byte: the shield on the body", boss_notice(cmd::Kind23{1, 1}), {"shield::start(|2,1)"}},
      {"20/23 without: the shield sized by the host",
       boss_notice(cmd::Kind23{0, 0}),
       {fmt::format("shield::start_on(|2,0,{})", 0xFFFFFFFFu)}},
      {"20/27: the skill's start on the named slot", boss_notice(cmd::Kind27{5, 1}),
       {"skillstart::start_2(5,157,0,0,1,0|)"}},
      {"20/47: the seventh request", boss_notice(cmd::Kind47{20}), {"request 7(20)"}},
      {"20/4: a cue starts nothing", boss_notice(cmd::Cue{7}), {}},
      {"20 without its command", {.tag = 20, .slot = 2}, {}},
      {"21 type 0, selector 2: a burst at the place", part_burst, {"generator"}},
      {"21 type 0, another selector: nothing", part_quiet, {}},
      {"21 type 1: nothing", part_notice(3, 0, 1), {}},
      {"21/3: the part's arrival", part_notice(3), {"arrival::start(|83886087)"}},
      {"21/5 without its flag: a burst", part_notice(5), {"generator"}},
      {"21/5 with its flag: a burst and the puff", part_notice(5, 1), {fmt::format("gimmick::start_2(|{})", at), "generator"}},
      {"21/6: drain, puff and flash",
       part_notice(6),
       {fmt::format("gimmick::start_2(|{})", at), fmt::format("heal::start(|{},103,121)", at),
        "element 12 on 83886087"}},
      {"21/7 byte 0: the part's arrival", part_notice(7, 0), {"arrival::start(|83886087)"}},
      {"21/7 byte 1: two skill starts and the pfx where the part stands",
       part_notice(7, 1),
       {"skillstart::start(83,30,4294967295,83|83886087,4,1)", "skillstart::start(84,30,4294967295,84|83886087,4,1)",
        fmt::format("pfx::start(4294967295|{},4,3)", there)}},
      {"21/7 byte 2: nothing", part_notice(7, 2), {}},
      {"21/0: nothing", part_notice(0), {}},
      {"21/4: nothing", part_notice(4), {}},
      {"21/11: nothing", part_notice(11), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Whole lists are compared, so an extra start or a changed order fails a row just as a missing
    // start does. Each row runs in a fresh world.
    EXPECT_EQ(dispatched_starts(c.notice), c.want);
  }
}

}  // namespace
}  // namespace tovel
