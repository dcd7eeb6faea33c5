// Whole races through the update driver, the host playing the world's race: a scripted
// race entered with 150 money and won in first place, whose prize and wallpaper land in
// the save with the exact events and the same hash twice; then seeded random race records
// and pads, where every race menu ends in the frame budget and money stays under the cap.
#include <gtest/gtest.h>

#include <functional>

#include "race_rig.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui::testing {
namespace {

// The host's side of one race: kind 31 starts it, and it is over `length` frames later
// with the place and time given; kind 32 ends it at once.
struct RaceHost {
  RaceRig rig;
  std::vector<FieldUiEvent> events;  // every frame's, in order
  std::int32_t length = 40, started_at = -1, frames = 0;
  std::uint8_t place = 1;
  std::uint16_t time = 1800 + 30 * 12 + 9;

  RaceHost() : rig(0) {
    MenuController& c = rig.ctrl();
    c.current = c.requested = kNoMenu;
    c.window_state = 0;
    c.levels = {};
    c.race_flag = 1;
  }
  void frame(std::uint32_t pressed = 0) {
    FieldUiFrame& f = rig.next(pressed);
    update_driver(*rig.state, f);
    events.insert(events.end(), rig.state->events.begin(), rig.state->events.end());
    ++frames;
    HostInput& in = rig.input;
    for (const FieldUiEvent& e : rig.state->events) {
      if (e.kind == 31) in.race_mode = 1, in.race_phase = 1, started_at = frames;
      if (e.kind == 32) in.race_phase = 3;
      if (e.kind == 33) in.race_mode = 2, in.race_phase = 0;
    }
    if (started_at >= 0 && in.race_phase == 1 && frames - started_at >= length)
      in.race_phase = 2, in.race_placing = place, in.race_time = time;
    // A race that did not start (a town without Moggles) reports itself over.
    if (started_at < 0 && rig.ctrl().current == 88 && rig.ctrl().step == 21) in.race_phase = 3;
  }
  bool until(const std::function<bool()>& done, std::uint32_t pressed = 0, std::int32_t budget = 400) {
    for (std::int32_t i = 0; i < budget; ++i) {
      if (done()) return true;
      frame(pressed);
    }
    return done();
  }
  // Confirm every other frame until the phase leaves where it is.
  bool answer() {
    const std::int16_t from = rig.ctrl().step;
    for (std::int32_t i = 0; i < 400; ++i) {
      frame(i % 2 == 0 ? rig.confirm() : 0);
      if (rig.ctrl().step != from) return true;
    }
    return false;
  }
  bool at(std::int16_t step) {
    return until([&] { return rig.ctrl().current == 88 && rig.ctrl().step == step; });
  }
  bool closed() {
    return until([&] { return rig.ctrl().current == kNoMenu && !rig.ctrl().pending; });
  }
};

struct RaceOutcome {
  std::vector<std::string> faults;
  std::vector<FieldUiEvent> host;  // kinds 31 to 33
  std::uint32_t money = 0;
  std::uint8_t wins = 0;
  std::uint32_t wallpapers = 0;
  InventoryEntry prize;
  std::uint64_t hash = 0;
};

RaceOutcome run_race() {
  RaceHost h;
  h.rig.save().set_u32(kRaceMoney, 150);
  const SaveData before = h.rig.save();
  h.rig.state->open_menu(88);
  EXPECT_TRUE(h.at(1)) << "the greeting: menu " << h.rig.ctrl().current << " phase " << h.rig.ctrl().step;
  EXPECT_TRUE(h.answer());
  EXPECT_TRUE(h.at(3)) << "the fee's question";
  h.frame(h.rig.confirm());
  EXPECT_TRUE(h.at(11)) << "the Moggle list";
  h.frame();
  h.rig.ctrl().lists[88].cursor_row = 2;
  h.frame(h.rig.confirm());
  EXPECT_TRUE(h.at(13)) << "the start's question";
  h.frame(h.rig.confirm());
  EXPECT_TRUE(h.at(21)) << "the race";
  EXPECT_TRUE(h.at(31)) << "the time";
  EXPECT_TRUE(h.answer());
  EXPECT_TRUE(h.at(32)) << "the rankings";
  h.frame(h.rig.confirm());
  EXPECT_TRUE(h.at(41)) << "the first first place's talk";
  EXPECT_EQ(h.rig.state->ctrl.talk ? h.rig.state->ctrl.talk->address : 0, result_record(8));
  EXPECT_TRUE(h.answer());
  EXPECT_TRUE(h.at(51)) << "the town's wallpaper";
  EXPECT_TRUE(h.answer());
  EXPECT_TRUE(h.at(43)) << "the talk before the prize";
  EXPECT_TRUE(h.answer());
  EXPECT_TRUE(h.until([&] { return h.rig.ctrl().current == 29; })) << "the get-item menu";
  for (int i = 0; i < 300 && h.rig.ctrl().current != kNoMenu; ++i) h.frame(i % 2 == 0 ? h.rig.confirm() : 0);
  EXPECT_TRUE(h.closed());
  RaceOutcome r;
  const std::size_t wins = kRaceWins + 3 * 2 + 1, paper = kWallpaperBits + 4 * ((42 - 1) / 32);
  const std::size_t bag = inventory_offset(0);
  r.faults = save_diff_faults(before, h.rig.save(), {{kRaceMoney, 1}, {wins, 1}, {paper, 4}, {bag, 4 * kInventorySlots}});
  for (const FieldUiEvent& e : h.events)
    if (e.kind >= 31 && e.kind <= 33) r.host.push_back(e);
  r.money = h.rig.save().u32_at(kRaceMoney);
  r.wins = h.rig.save().u8_at(wins);
  r.wallpapers = h.rig.save().u32_at(paper);
  // The bag's one changed entry.
  for (std::size_t j = 0; j < kInventorySlots; ++j)
    if (const std::size_t at = bag + 4 * j; h.rig.save().u32_at(at) != before.u32_at(at))
      r.prize = {h.rig.save().i16_at(at), h.rig.save().u8_at(at + 2), h.rig.save().u8_at(at + 3)};
  r.hash = controller_hash(*h.rig.state);
  return r;
}

TEST(FlagRaceSession, AFirstPlaceWinsThePrizeAndTheTownsWallpaper) {
  const RaceOutcome a = run_race();
  EXPECT_TRUE(a.faults.empty()) << ::testing::PrintToString(a.faults);
  EXPECT_EQ(a.money, 50u);
  EXPECT_EQ(a.wins, 1);
  EXPECT_EQ(a.wallpapers, 1u << ((42 - 1) % 32));
  // Town 2's first place: entry 1 of its prize row.
  EXPECT_EQ(a.prize.kind, 1);
  EXPECT_EQ(a.prize.id, 11);
  EXPECT_EQ(a.prize.count, 1);
  ASSERT_EQ(a.host.size(), 2u);
  EXPECT_EQ(a.host[0].kind, 31u);
  EXPECT_EQ(a.host[0].a, 152 - 145);  // the third Moggle of town 2
  EXPECT_EQ(a.host[1].kind, 33u);
  const RaceOutcome b = run_race();
  EXPECT_EQ(a.hash, b.hash);
}

TEST(FlagRaceSoak, RandomRacesAndPadsReturnToTheFieldInTheBudget) {
  std::uint64_t seed = 29;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return std::uint32_t(seed >> 33);
  };
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE(run);
    RaceHost h;
    constexpr std::uint32_t kMoneys[] = {0, 99, 100, 150, 9999999, 10000099, 0xFFFFFFFFu};
    h.rig.save().set_u32(kRaceMoney, next() % 2 ? kMoneys[next() % std::size(kMoneys)] : next());
    const std::uint32_t money = h.rig.save().u32_at(kRaceMoney);
    for (std::int32_t t = 1; t <= 4; ++t)
      for (std::int32_t p = 1; p <= 3; ++p) h.rig.wins(t, p, std::uint8_t(next() % 6 == 0 ? next() : next() % 4));
    h.rig.input.town_index = std::int32_t(next() % 7) - 1;
    h.place = std::uint8_t(next() % 9);
    h.time = std::uint16_t(next());
    h.length = std::int32_t(next() % 60);
    h.rig.state->open_menu(88);
    bool back = false;
    for (int i = 0; i < 6000 && !back; ++i) {
      const std::uint32_t r = next();
      std::uint32_t pad = 0;
      if (r % 3 == 0) pad = h.rig.confirm();
      else if (r % 11 == 1) pad = h.rig.cancel();
      else if (r % 7 == 2) pad = 0x4000;
      if (r % 97 == 3) h.rig.input.race_mode = std::uint8_t(next() % 4);
      h.frame(pad);
      back = h.rig.ctrl().current == kNoMenu && h.rig.ctrl().requested == kNoMenu && !h.rig.ctrl().pending;
    }
    EXPECT_TRUE(back) << "the race menus never returned to the field";
    const std::uint32_t after = h.rig.save().u32_at(kRaceMoney);
    if (after != money) {
      EXPECT_LE(after, 9999999u);
    }
  }
}

}  // namespace
}  // namespace tovel::fieldui::testing
