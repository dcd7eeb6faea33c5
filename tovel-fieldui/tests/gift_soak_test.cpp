// Seeded random save images with party slots of any member number through the giving, the
// present, target, key item and discard menus, driven by random pads: nothing reads past
// the image or a list (the sanitizers watch), no changed stack holds more than 99, no
// changed friendship leaves 0 to its cap and no changed gift total passes 9999999.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "gift_rig.h"
#include "item_rig.h"
#include "tovel/battle/param.h"
#include "tovel/fieldui/menus/keyitem.h"
#include "tovel/fieldui/menus/target.h"

namespace tovel::fieldui {
namespace gift_soak_test {

// Builds a random world from each seed, gives items directly, then runs one menu's update and draw
// for 90 frames while the test stands in for the host. A copy of the save taken before the first
// gift is compared with the result by broken_caps, which looks at values that changed, since a
// random image may start outside the limits. Seeds take the four menus in turn, 250 seeds for
// each.
constexpr MenuId kMenus[] = {50, 65, 6, 7};

// Friendship is a 16-bit value 218 bytes into the member's battle record.
std::size_t friendship_at(std::int32_t m) { return battle::Param::save_offset(std::size_t(m)) + 218; }
// Gift totals lie in two runs of 4-byte values split at member 18. Both are indexed by the full
// member number, so member 17 is at 29756 and member 18 at 35288.
std::size_t total_at(std::int32_t m) { return m < 18 ? 29688 + 4 * std::size_t(m) : 35216 + 4 * std::size_t(m); }

std::vector<std::string> broken_caps(const SaveData& before, const SaveData& after, std::int32_t cap) {
  std::vector<std::string> out;
  // The bags are rewritten in their order, so stacks move: a stack above 99 afterwards
  // must be one the image held already.
  for (std::int32_t m = 0; m <= 30; ++m) {
    // A multiset, because the same excessive count may occur more than once in a bag.
    std::multiset<std::uint8_t> held;
    for (std::size_t j = 0; j < kInventorySlots; ++j)
      if (const std::uint8_t n = before.u8_at(inventory_offset(m) + 4 * j + 3); n > 99) held.insert(n);
    for (std::size_t j = 0; j < kInventorySlots; ++j) {
      const std::uint8_t n = after.u8_at(inventory_offset(m) + 4 * j + 3);
      if (n <= 99) continue;
      // One old entry is used up per match: if the bag held a single 150 before and two
      // afterwards, the second is reported.
      if (const auto it = held.find(n); it != held.end()) held.erase(it);
      else out.push_back("stack of member " + std::to_string(m));
    }
  }
  for (std::int32_t m = 0; m <= kLastRecordMember; ++m) {
    const std::size_t f = friendship_at(m), g = total_at(m);
    // The change is found on the raw bits but the range is tested as signed, so a value that went
    // from 0 to 0xFFFF counts as -1 and is reported.
    if (after.u16_at(f) != before.u16_at(f) && (after.i16_at(f) < 0 || after.i16_at(f) > cap))
      out.push_back("friendship of member " + std::to_string(m));
    if (after.u32_at(g) != before.u32_at(g) && after.u32_at(g) > 9999999u) out.push_back("total of member " + std::to_string(m));
  }
  return out;
}

CharaView random_view(std::mt19937& rng, std::int32_t reference) {
  CharaView v;
  v.name = testing::text_bytes("v");
  v.reference = reference;
  v.condition = rng() % 4 == 0 ? rng() % 6 : 0;
  // All 32 bits are random, so the mask can name several kinds at once or be negative.
  v.kind_mask = std::int32_t(rng());
  v.distance = float(rng() % 2000);
  v.radius = float(rng() % 50);
  v.drain_ready = std::int16_t(rng() % 3);
  v.shown = std::uint8_t(rng() % 3);
  v.position = {float(rng() % 500), float(rng() % 500), 0};
  v.gauge = std::int16_t(rng());
  return v;
}

TEST(GiftSoak, RandomImagesAndMembersKeepEveryCapAndStayInsideTheImage) {
  std::vector<std::uint8_t> bytes(SaveData::kSize);
  for (std::uint32_t seed = 0; seed < 1000; ++seed) {
    std::mt19937 rng(seed);
    const MenuId id = kMenus[seed % std::size(kMenus)];
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " menu " << id);
    testing::GiftRig g(id, std::int32_t(rng() % 2));
    // The image must exist before it is copied into the rig; a failed build ends the test here.
    std::optional<SaveData> image = testing::random_save_image(rng, bytes);
    ASSERT_TRUE(image);
    *g.rig.context.save = *image;
    PersonalData& p = g.rig.state->personal;
    for (std::int32_t k = 0; k < 16; ++k)
      for (std::int32_t i = 0; i < 12; ++i) g.price(k, i, std::int32_t(rng() % 4 == 0 ? rng() : rng() % 5000));
    // The entry for volume v is v + 1. The rig's volume is 0 or 1, so the cap in force is 250 or
    // 500, the same figure the final check works out.
    p.gifts.friendship_caps = {0, 250, 500, 750, 1000};
    p.gifts.bands = {{std::int32_t(rng()), 10, 100, 1000}, {1, 2, 3, 4}};
    // Between 0 and 29 entries, so the table may be empty or shorter than a member number drawn
    // below.
    p.gifts.gift_rates.assign(rng() % 30, TradeRates{});
    for (auto& r : p.gifts.gift_rates)
      for (auto& t : r) t = std::int16_t(rng());
    p.gifts.trade_rates = p.gifts.gift_rates;
    HostInput& in = g.rig.input;
    // Party slots of any member number, as a damaged card could name.
    const std::int32_t numbers[] = {0, 3, 17, 18, 21, 22, 30, 31, 255, -1};
    for (std::size_t s = 0; s < 3; ++s) {
      in.party_rows[s] = numbers[rng() % std::size(numbers)];
      in.party[s] = rng() % 4 == 0 ? std::nullopt : std::optional(random_view(rng, 0x01000000 + std::int32_t(s)));
    }
    for (std::int32_t n = std::int32_t(rng() % 24); n > 0; --n) in.characters.push_back(random_view(rng, 0x02000000 + n));
    // The numbering restarts in each group, so views in different groups can share a reference.
    for (auto& group : in.area_groups)
      for (std::int32_t n = std::int32_t(rng() % 20); n > 0; --n) group.push_back(random_view(rng, 0x03000000 + n));
    for (auto& slot : in.creature_slots) slot = {std::uint8_t(rng() % 2), std::int32_t(rng() % 20) - 4};
    in.in_battle = std::int32_t(rng() % 4 == 0);
    in.area_kind = std::int32_t(rng() % 3);
    g.partner(std::int16_t(numbers[rng() % std::size(numbers)]));
    MenuList& list = g.rig.list();
    list.parent = std::int16_t(rng() % 2 ? 4 : 5), list.rows_shown = 8, list.width = 10;
    // Runs from -1 to 5, so the menu also starts with a column before the first.
    list.cursor_column = std::int16_t(std::int32_t(rng() % 7) - 1);
    // Rows go up to 44 although a bag has 40 slots, so the parent's cursor may point past its end.
    g.rig.ctrl().lists[4].cursor_row = g.rig.ctrl().lists[5].cursor_row = std::int16_t(rng() % 45);
    // Taken after the whole setup and before the first gift, so that only the changes made by
    // giving and by the menu are judged.
    const SaveData before = g.save();
    // Giving itself, to party slots' members.
    for (int n = 0; n < 3; ++n) {
      const std::int32_t m = in.party_rows[rng() % 3];
      const GiveRecord r = give_item(*g.rig.state, g.frame(), 7, m, std::int32_t(rng() % 17),
                                     std::int32_t(rng() % 14) - 1, std::int32_t(rng() % 256), rng() % 2 == 0);
      // A pending record means the piece that was replaced is still to be handed back; this
      // completes it with a count of one.
      if (r.pending) receive_item(g.frame(), r.member, r.old_kind, r.old_id, 1);
    }
    // The menu, with the host's steps and the windows' fades played as the host would.
    const UpdateHandler update = g.rig.state->handlers.slot(id).update;
    const DrawHandler draw = g.rig.state->handlers.slot(id).draw;
    ASSERT_NE(update, nullptr);
    for (int f = 0; f < 90; ++f) {
      const std::uint32_t pads[] = {0, 0x20, 0x40, 0x10, 0x20};
      const std::uint32_t dirs[] = {0, 0x1000, 0x4000, 0x8000, 0x2000};
      // Confirm (0x20) stands twice among the five pads, so it comes up more often than the
      // others.
      std::optional<MenuStep> step = g.rig.step(update, pads[rng() % 5], dirs[rng() % 5]);
      if (draw) draw(*g.rig.state, g.rig.frame);
      // Follows a chain of host steps for at most 12 rounds, so one that keeps asking cannot hang
      // the soak. Tag 2 goes to the talk continuation and kFirstTag + 3 to the target one; another
      // tag ends the chain.
      for (int k = 0; k < 12 && step; ++k) {
        g.rig.next();
        const auto& cont = g.rig.state->handlers.at(step->payload[0] == 2 ? Continuation::Talk : Continuation::Target);
        step = step->payload[0] == 2 || step->payload[0] == MenuStep::kFirstTag + 3 ? cont(*g.rig.state, g.rig.frame, *step)
                                                                                   : std::nullopt;
      }
      MenuController& c = g.rig.ctrl();
      // No window is animated here, so a closing one (3) is set to closed and an opening one (1)
      // to open; otherwise the menu would wait for the fade.
      if (c.window_state == 3) c.window_state = 0;
      else if (c.window_state == 1) c.window_state = 2;
      // When the menu has asked for another or closed, it is sent back to its first step, so the
      // remaining frames still exercise it.
      if (c.requested != id) c.requested = id, c.step = 0;
      if (rng() % 8 == 0) c.box.close();
      c.queue = NoSequence{};
    }
    EXPECT_EQ(broken_caps(before, g.save(), 250 * (p.volume + 1)), std::vector<std::string>{});
  }
}

}  // namespace gift_soak_test
}  // namespace tovel::fieldui
