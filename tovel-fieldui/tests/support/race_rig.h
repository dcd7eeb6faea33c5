#pragma once
// The Flag Race's menu over small texts: a greeting and nine result talks, two towns of
// Moggles, prizes and gone prizes for four towns, five wallpapers and the book's words.
// The menu is driven a phase at a time through its update handler.
#include <string>

#include "menu_rig.h"
#include "tovel/data/savedata.h"
#include "tovel/data/talk_tables.h"
#include "tovel/fieldui/menus/flag_race.h"

namespace tovel::fieldui::testing {

inline constexpr std::size_t kRaceMoney = 29852;
inline constexpr std::uint32_t kTalks = 0x1000, kResults = 0x40;

// The talk record of result talk k, and the greeting's before them.
constexpr std::uint32_t result_record(std::uint32_t k) { return kTalks + 12 * (k + 1); }

// The greeting and the nine result talks, the result table naming them in order.
struct RaceTalks {
  Talk talk;
  FieldUi fieldui;
  RaceTalks() {
    tovel::MsgRecords records;
    records.va = kTalks;
    for (int i = 0; i < 10; ++i) {
      qrEvMsgData r;
      r.str = std::vector<std::string_view>{i == 0 ? "greet" : "result"};
      records.records.push_back(r);
      records.addresses.push_back({});
    }
    tovel::MsgPointers table;
    table.va = kResults;
    for (std::uint32_t k = 0; k < 9; ++k) table.words.push_back(result_record(k));
    talk.records = {records};
    talk.pointers = {table};
    fieldui.error_data_va = 0x9000;
  }
};

inline RacePrizeItem item(std::int16_t id, std::uint8_t category) { return {id, category}; }

struct RaceRig : MenuRig {
  RaceTalks talks;
  explicit RaceRig(std::int16_t step = 0) : MenuRig(88) {
    ctrl().step = step;
    list().parent = 27;
    input.subject = CharaView{.name = text_bytes("Breeder"), .reference = 0x01000020, .shown = 1};
    input.previous_subject = CharaView{.name = text_bytes("Moggle"), .reference = 0x05000003, .shown = 1};
    input.town_index = 2;
    state->talk_pages = TalkPages::of(talks.talk, talks.fieldui);
    FlagRaceTexts& t = state->personal.flag_race;
    t.cost = {text_bytes("fee?")}, t.retry = {text_bytes("again")}, t.no_money = {text_bytes("poor"), text_bytes("sorry")};
    t.select = {text_bytes("pick")}, t.start = {text_bytes("go?")};
    t.paused = {text_bytes("paused")}, t.quit = {text_bytes("quit?")};
    t.record = {text_bytes("time"), text_bytes("m"), text_bytes("s")};  // no piece after the hundredths
    t.specs = {text_bytes("heads")}, t.stars = {text_bytes("0123")};
    t.pause_rows = text_bytes("Continue        Quit            ");
    t.moggles = {{{{145, {0, 1, 2}}, {146, {3, 0, 1}}, {147, {2, 3, 0}}}},
                 {{{150, {3, 3, 3}}, {151, {1, 1, 1}}, {152, {0, 2, 0}}}}};
    t.greet = result_record(0) - 12;
    t.results = kResults;
    for (std::int16_t town = 0; town < 4; ++town) {
      t.prizes.push_back({item(town, 1), item(10 + town, 1), item(20 + town, 2), item(30 + town, 3), item(40, 4)});
      t.prizes_gone.push_back({item(-1, 0), item(50 + town, 5), item(60, 5), item(70, 5), item(-1, 0)});
    }
    t.wallpapers = {40, 41, 42, 43, 44};
    t.book = {text_bytes("got"), text_bytes("wall ")};
  }
  std::optional<MenuStep> step(std::uint32_t pressed = 0) { return MenuRig::step(&flag_race_update, pressed); }
  void wins(std::int32_t town, std::int32_t place, std::uint8_t n) {
    save().set_u8(kRaceWins + std::size_t(3 * town + place), n);
  }
  std::uint8_t wins(std::int32_t town, std::int32_t place) {
    return save().u8_at(kRaceWins + std::size_t(3 * town + place));
  }
  std::string line(std::size_t n) const {
    const auto& l = state->ctrl.box.lines[n];
    return l ? std::string(l->begin(), l->end()) : std::string();
  }
  std::uint32_t talk_address() const { return state->ctrl.talk ? state->ctrl.talk->address : 0; }
  // Frames until the phase leaves `from`, confirm pressed every other frame.
  bool answer(std::int32_t budget = 200) {
    const std::int16_t from = ctrl().step;
    for (std::int32_t i = 0; i < budget; ++i) {
      step(i % 2 == 0 ? confirm() : 0);
      if (ctrl().step != from) return true;
    }
    return false;
  }
  // The window closed by the display pass, which the rig does not run.
  void closed() { ctrl().window_state = 0; }
};

}  // namespace tovel::fieldui::testing
