// A town visit through the whole update driver: the player talks to a merchant (its
// greeting with its voice, the counter raised), chooses the shop, buys two items, sells
// one, deposits one and leaves. The save changes only in money, bag, storage and counter,
// and two runs give the same events.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/town_rig.h"
#include "tovel/battle/items.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace town_visit_test {

using testing::TownRig;
namespace it = battle::items;

constexpr std::int32_t kMerchant = 0x01000009;
constexpr std::int16_t kCharacter = 40;
constexpr std::size_t kCounter = 26717 + 40;

struct Visit {
  Talk talk;
  FieldUi fieldui;
  testing::UiRunner run;
  std::vector<FieldUiEvent> events;
  Visit() {
    FieldUiState& s = *run.ui;
    MenuController& c = s.ctrl;
    if (c.lists.size() < 92) c.lists.resize(92);
    // The talk menu leads to the service menu, which lists the shop and the storage.
    c.lists[21].items = {47, 24};
    c.lists[21].rows_shown = 2;
    c.lists[24].items = {47, 52, 51, 54};
    c.lists[24].rows_shown = 4;
    c.lists[52].rows_shown = 8;
    c.lists[51].rows_shown = 8;
    c.lists[54].rows_shown = 8;
    testing::install_town_pages(s, talk, fieldui);
    s.personal.menu_texts.trade.people = {PcCard{.name = testing::text_bytes("Merchant"), .a = 0x18, .c = TownRig::kWords,
                                                 .d = std::uint16_t(kCharacter)}};
    c.talk_partner = PcSource{0, 0, kMerchant};
    s.personal.menu_texts.shop.item_stock = {{0x0A0000u, 0x0A0001u, 0x0A0002u}};
    s.personal.text_set.item_pages = {10, -2, 11, 12, 13};
    for (std::int32_t id = 0; id < 3; ++id) testing::town_item(s, 10, id, 100 * (id + 1));
    run.input.subject = CharaView{.name = testing::text_bytes("Merchant"), .reference = kMerchant, .shown = 1};
    SaveData& save = *run.context.save;
    testing::empty_bag_and_storage(save);
    save.set_u32(kMoneyAt, 1000);
    save.set_u8(kCounter, 0xFF);
  }
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    run.pad.pressed = pressed, run.pad.repeat = repeat;
    run.ui->run(run.pad, run.input, run.context, run.value, run.counter++);
    for (const FieldUiEvent& e : run.ui->events)
      if (e.kind != event_kind::kDim) events.push_back(e);
    run.ui->events.clear();
  }
  bool until(auto done, std::uint32_t pressed = 0, int limit = 240) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frame(i % 2 ? pressed : 0);
    }
    return done();
  }
  const MenuController& ctrl() const { return run.ui->ctrl; }
  std::uint32_t confirm() const { return desktop::confirm_mask(run.context); }
  std::uint32_t cancel() const { return desktop::cancel_mask(run.context); }
  bool at(MenuId id, std::int16_t step) const {
    return ctrl().current == id && ctrl().step == step && ctrl().window_state != 3;
  }
  // Down the current list's rows.
  void down(int rows) {
    for (int i = 0; i < rows; ++i) frame(0, 0x4000), frame();
  }
  // From a list phase: the count window, `ups` more, the question and yes; back at phase `back`.
  void trade(int ups, std::int16_t back) {
    frame(confirm());
    for (int i = 0; i < ups; ++i) frame(0, 0x1000), frame();
    frame(confirm());
    ASSERT_TRUE(until([&] { return ctrl().step == 4; }));
    frame(confirm());
    ASSERT_TRUE(until([&] { return at(ctrl().current, back); }));
  }
};

std::uint64_t events_hash(const std::vector<FieldUiEvent>& events) {
  std::uint64_t h = 1469598103934665603ull;
  for (const FieldUiEvent& e : events)
    for (std::uint64_t v : {e.kind, std::uint64_t(std::uint32_t(e.a)), std::uint64_t(std::uint32_t(e.b))})
      h = (h ^ v) * 1099511628211ull;
  return h;
}

struct Outcome {
  std::vector<std::uint8_t> save;
  std::vector<FieldUiEvent> events;
};

Outcome visit() {
  Visit v;
  v.frame();  // the driver sees the party
  v.run.ui->open_menu(21);
  EXPECT_TRUE(v.until([&] { return v.at(21, 1); }));
  // The greeting has been said: its page is answered before the list takes the pad.
  v.down(1);
  v.frame(v.confirm());  // row 1: the merchant's services
  EXPECT_TRUE(v.until([&] { return v.at(24, 1); }));
  v.down(1);
  v.frame(v.confirm());  // the shop
  EXPECT_TRUE(v.until([&] { return v.at(52, 1); }));
  v.trade(1, 0);  // two of item 0 at 100
  EXPECT_TRUE(v.until([&] { return v.at(52, 1); }));
  v.frame(v.cancel());
  EXPECT_TRUE(v.until([&] { return v.at(24, 1); }));
  v.down(1);
  v.frame(v.confirm());  // the sell list
  EXPECT_TRUE(v.until([&] { return v.at(51, 1); }));
  v.trade(0, 1);  // one of them back for 50
  v.frame(v.cancel());
  EXPECT_TRUE(v.until([&] { return v.at(24, 1); }));
  v.down(1);
  v.frame(v.confirm());  // the storage
  EXPECT_TRUE(v.until([&] { return v.at(54, 1); }));
  v.trade(0, 1);  // the last one into the storage
  v.frame(v.cancel());
  EXPECT_TRUE(v.until([&] { return v.at(24, 1); }));
  v.frame(v.cancel());
  EXPECT_TRUE(v.until([&] { return v.ctrl().current == kNoMenu; }));
  const ByteView after = v.run.context.save->bytes();
  return {std::vector<std::uint8_t>(after.begin(), after.end()), v.events};
}

TEST(TownVisit, TalkShopBuySellDepositAndLeave) {
  Visit fresh;
  const ByteView before_view = fresh.run.context.save->bytes();
  const std::vector<std::uint8_t> before(before_view.begin(), before_view.end());
  const Outcome first = visit();
  ASSERT_EQ(first.save.size(), before.size());
  // Money: 1000 - 200 + 50; the counter from -1 to 0; the bag empty again; the storage
  // holds the one deposited item.
  SaveData& s = *fresh.run.context.save;
  s.set_u32(kMoneyAt, 850);
  s.set_u8(kCounter, 0);
  s.set_u16(2928, 0), s.set_u8(2930, 10), s.set_u8(2931, 1);
  const ByteView expected = s.bytes();
  for (std::size_t i = 0; i < before.size(); ++i)
    if (first.save[i] != expected[i]) ADD_FAILURE() << "byte " << i << " is " << int(first.save[i]) << ", not "
                                                    << int(expected[i]);
  // The greeting: kind 21 (14) and the member-style voice (-31, 2 x 40) once, then the
  // pause of the field and its release at the end.
  std::vector<std::pair<std::int32_t, std::int32_t>> voices, turns;
  for (const FieldUiEvent& e : first.events) {
    if (e.kind == event_kind::kVoice) voices.emplace_back(e.a, e.b);
    if (e.kind == event_kind::kTurn) turns.emplace_back(e.a, e.b);
  }
  ASSERT_FALSE(voices.empty());
  EXPECT_EQ(voices.front(), (std::pair<std::int32_t, std::int32_t>{-31, 80}));
  ASSERT_FALSE(turns.empty());
  EXPECT_EQ(turns.front(), (std::pair<std::int32_t, std::int32_t>{kMerchant, 14}));
  EXPECT_EQ(turns.back(), (std::pair<std::int32_t, std::int32_t>{kMerchant, 0}));
  const auto resumes = std::count_if(first.events.begin(), first.events.end(),
                                     [](const FieldUiEvent& e) { return e.kind == event_kind::kResume; });
  EXPECT_GE(resumes, 1);
  const Outcome second = visit();
  EXPECT_EQ(second.save, first.save);
  EXPECT_EQ(events_hash(second.events), events_hash(first.events));
  EXPECT_EQ(second.events.size(), first.events.size());
}

}  // namespace town_visit_test
}  // namespace tovel::fieldui
