// A scripted visit through the whole update driver: the player gives party member 2 the
// sword it wants (better than the one it wears, so it is put on), then heals the second
// party slot with an item aimed through the target menu. The save's change, the journal
// and the events are exact, and two runs give the same.
#include <gtest/gtest.h>

#include <cstring>

#include "gift_rig.h"
#include "town_rig.h"
#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/menus/target.h"

namespace tovel::fieldui {
namespace gift_visit_test {

constexpr std::int32_t kMember = 2, kMemberRef = 0x01000002, kPlayerRef = 0x01000000;
constexpr std::uint32_t kOk = 0x20;

struct Quiet final : events::JournalSink {
  void record(std::uint64_t, const events::Event&, const events::EventContext&) override {}
  void write(std::uint64_t) override {}
};

struct Outcome {
  std::vector<std::string> diff;
  std::vector<events::Event> journal;
  std::vector<std::array<std::int64_t, 5>> events;
  EquipBlock worn{};
  std::int16_t friendship = 0;
  std::uint32_t total = 0;
  std::int32_t old_swords = 0, healing_left = 0;
  bool closed_after_gift = false, closed_after_use = false;
};

Outcome visit() {
  testing::GiftRig g(50, 1);
  FieldUiState& s = *g.rig.state;
  PersonalData& p = s.personal;
  for (std::int32_t i = 0; i < 10; ++i) g.price(2, i, 100 * i);
  g.price(10, 3, 20);
  p.text_set.item_pages = {10, -2, 12, 14, 15};
  p.gifts.bands = {{1, 2, 3, 4}, {100, 200, 300, 400}};
  p.gifts.friendship_caps = {0, 250, 500};
  p.menus.item_tables.gift_wants.assign(3, {});
  p.menus.item_tables.gift_wants[kMember - 1][0] = ItemEntry{8, 2, 1};
  // The healing item works through skill 40, which reaches the party.
  auto tables = std::make_shared<battle::Tables>(*p.menus.tables);
  tables->skills.resize(64);
  const std::uint32_t mask = 0x3;
  const float reach = 100;
  std::memcpy(tables->skills[40].block.data(), &mask, 4);
  std::memcpy(tables->skills[40].block.data() + 4, &reach, 4);
  tables->skills[40].flags = 1;
  p.menus.tables = tables;
  p.item_records[10][3].skill = 40;
  SaveData& save = g.save();
  const std::size_t rec = battle::Param::save_offset(kMember);
  save.set_u16(rec + 12, kMember);
  g.job(kMember, 2);
  g.wear(kMember, 2, 4);
  g.bag(0, 0, 3, 10, 2);
  g.bag(0, 1, 8, 2, 1);
  HostInput& in = g.rig.input;
  in.area_kind = 1;
  in.party_rows = {0, kMember, -1};
  in.party[0] = CharaView{.name = testing::text_bytes("Me"), .reference = kPlayerRef, .kind_mask = 1};
  in.party[1] = CharaView{.name = testing::text_bytes("Pal"), .reference = kMemberRef, .kind_mask = 2};
  in.previous_subject = in.party[1];
  s.ctrl.talk_partner = PcSource{1, kMember, kMemberRef};
  MenuController& c = s.ctrl;
  c.lists[50].parent = 21, c.lists[50].cursor_column = 1, c.lists[50].rows_shown = 8, c.lists[50].width = 10;
  c.lists[5].parent = 1, c.lists[5].rows_shown = 8, c.lists[5].width = 10;
  c.lists[65].parent = 5, c.lists[65].width = 10;
  c.levels.menu_shown = 1;

  Outcome o;
  const SaveData before = save;
  events::JournalSinks sinks;
  sinks.push_back(std::make_unique<Quiet>());
  std::uint64_t value = 5;
  std::int32_t counter = 0;
  PadFrame pad;
  const auto frame = [&](std::uint32_t pressed, std::uint32_t repeat = 0) {
    pad.pressed = pressed, pad.repeat = repeat;
    auto guard = events::begin_collection(sinks);
    s.run(pad, in, g.rig.context, value, ++counter);
    for (events::Event& e : events::finish_collection(std::move(guard))) o.journal.push_back(std::move(e));
    for (const FieldUiEvent& e : s.events) o.events.push_back({std::int64_t(e.kind), e.a, e.b, e.c, e.d});
    s.events.clear();
  };
  // The gift: confirm the sword, a count of one, yes, then through the talk and thanks.
  for (int n = 0; n < 600 && !(c.current == kNoMenu && c.window_state == 0 && n > 10); ++n) frame(n % 2 ? kOk : 0);
  o.closed_after_gift = c.current == kNoMenu;
  // The heal: the item menu, the target menu, down to the second slot, confirm.
  s.open_menu(5);
  for (int n = 0; n < 120 && !(c.current == 5 && c.window_state == 2 && c.step == 1); ++n) frame(0);
  frame(kOk);
  for (int n = 0; n < 120 && !(c.current == 65 && c.step == 1 && c.window_state != 3); ++n) frame(0);
  frame(0, 0x4000);
  frame(kOk);
  if (s.saved) s.resume_item_use({}, pad, g.rig.context, value, ++counter, nullptr);
  for (const FieldUiEvent& e : s.events) o.events.push_back({std::int64_t(e.kind), e.a, e.b, e.c, e.d});
  s.events.clear();
  for (int n = 0; n < 60; ++n) frame(0);
  o.closed_after_use = c.current == kNoMenu;
  o.diff = testing::save_diff_faults(before, save,
                                     {testing::GiftRig::bag_region(0), testing::GiftRig::bag_region(kMember),
                                      {rec + 208, 2}, {rec + 218, 2}, {29688 + 4 * kMember, 4}});
  o.worn = worn_block(save, kMember);
  o.friendship = save.i16_at(rec + 218);
  o.total = gift_total(save, kMember);
  o.old_swords = battle::items::count(save, kMember, 2, 4);
  o.healing_left = battle::items::count(save, 0, 10, 3);
  return o;
}

TEST(GiftVisit, AWantedSwordIsPutOnAndTheSecondSlotIsHealedThroughTheTargetMenu) {
  const Outcome o = visit();
  EXPECT_TRUE(o.closed_after_gift);
  EXPECT_TRUE(o.closed_after_use);
  EXPECT_EQ(o.diff, std::vector<std::string>{});
  EXPECT_EQ(o.worn[kWeaponSlot], 8);
  EXPECT_EQ(o.old_swords, 1);
  EXPECT_EQ(o.friendship, 100);
  EXPECT_EQ(o.total, 800u);
  EXPECT_EQ(o.healing_left, 1);
  EXPECT_EQ(o.journal, (std::vector<events::Event>{events::Gave{kMember, {2, 8}}}));
  // The member stands on no side (its flags word is 0), so its battle record is not
  // rebuilt. The events the host acts on, in order: the thanks voice, the piece put on and shown,
  // the partner turned back and released, and the heal on the second slot.
  std::vector<std::array<std::int64_t, 5>> acts;
  for (const auto& e : o.events)
    if (e[0] == 10 || e[0] == 62 || e[0] == 63 || e[0] == 21 || e[0] == 58 || e[0] == 15) acts.push_back(e);
  const std::vector<std::array<std::int64_t, 5>> want = {
      {10, -32, 4 + 5 * kMember, 0, 0},
      {10, -32, 5 + 5 * kMember, 0, 0},  // the talk's second page, its line counted on
      {62, kMemberRef, 0, 0, 0},
      {63, kMemberRef, 2, 8, 0},
      {21, kMemberRef, 0, 0, 0},
      {58, 3, kMemberRef, 0, 0},
      {15, kMemberRef, 10 << 16 | 3, 0, 0},
  };
  EXPECT_EQ(acts, want);
  // A second run is the same, event for event.
  const Outcome again = visit();
  EXPECT_EQ(again.events, o.events);
  EXPECT_EQ(again.journal, o.journal);
}

}  // namespace gift_visit_test
}  // namespace tovel::fieldui
