// Seeded town visits through whole field UI frames, each to one of the menus that move
// items or money (buy, sell, deposit, withdraw, a trade with a party member, a present to
// one, the Flag Race's fee), with random pads leaning on confirm as a player does. Every
// frame: money that changes stays at or below its cap, no stack passes 99, a purchase
// costs the price times what the bag gained and a sale pays half the price times what it
// lost, the bag and the storage together keep every item, a deal moves what its offer
// says and the fee is a hundred. Across the seeds every kind of move happens at least
// 100 times. TOVEL_TOWN_SOAK_SEEDS="first:count" runs other seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "gift_rig.h"
#include "race_rig.h"
#include "support/town_rig.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace town_moves_soak_test {

enum Move : std::size_t { kBuy, kSell, kDeposit, kWithdraw, kTrade, kGive, kFee, kMoves };
constexpr const char* kMoveNames[kMoves] = {"buy", "sell", "deposit", "withdraw", "trade", "give", "fee"};
constexpr MenuId kMenuOf[kMoves] = {52, 51, 54, 55, 48, 50, 88};
constexpr std::size_t kBag = 48, kStorage = 2928, kStorageSlots = 99;
constexpr std::int32_t kRaceFeeAmount = 100, kPartner = 0x1000002, kTrader = 2;
constexpr std::size_t kTraderEntries = 3580 + 64 * kTrader;
constexpr std::int32_t kKinds[] = {10, 11, 12, 13, 14, 0, 6};
// A deal takes the longest road (the greeting, two lists, the question and the message),
// so a trade's visit has more frames.
constexpr int kFramesOf[kMoves] = {240, 240, 240, 240, 720, 360, 240};
constexpr int kVisit = 120;

struct Seeds {
  std::uint32_t first = 0, count = 600;
};

Seeds soak_seeds() {
  Seeds s;
  if (const char* v = std::getenv("TOVEL_TOWN_SOAK_SEEDS")) {
    const std::string text(v);
    const std::size_t colon = text.find(':');
    s.first = std::uint32_t(std::stoul(text.substr(0, colon)));
    if (colon != std::string::npos) s.count = std::uint32_t(std::stoul(text.substr(colon + 1)));
  }
  return s;
}

using Item = std::pair<std::int32_t, std::int32_t>;  // kind, id
using Totals = std::map<Item, std::int32_t>;

// The totals of a list's entries, four bytes each (id, kind, count).
Totals totals(ByteView entries) {
  Totals t;
  for (std::size_t at = 0; at + 4 <= entries.size(); at += 4) {
    const std::int16_t id = std::int16_t(entries[at] | entries[at + 1] << 8);
    const InventoryEntry e{id, entries[at + 2], entries[at + 3]};
    if (e.id >= 0 && e.kind < 0x80 && e.count > 0) t[{e.kind, e.id}] += e.count;
  }
  return t;
}

// after - before, item by item, zeros left out.
Totals change(const Totals& before, const Totals& after) {
  Totals d = after;
  for (const auto& [item, n] : before) d[item] -= n;
  std::erase_if(d, [](const auto& p) { return p.second == 0; });
  return d;
}

bool over_99(const SaveData& save, std::size_t base, std::size_t slots) {
  for (std::size_t j = 0; j < slots; ++j)
    if (save.i16_at(base + 4 * j) >= 0 && save.u8_at(base + 4 * j + 2) < 0x80 && save.u8_at(base + 4 * j + 3) > 99)
      return true;
  return false;
}

// A list of distinct items, counts 1 to 99, the rest free; full, empty or mixed.
void random_list(SaveData& save, std::mt19937& rng, std::size_t base, std::size_t slots) {
  const std::uint32_t shape = rng() % 5;  // 0 empty, 1 full, else mixed
  std::map<Item, bool> used;
  for (std::size_t j = 0; j < slots; ++j) {
    const std::size_t at = base + 4 * j;
    save.set_u16(at, 0xFFFF), save.set_u8(at + 2, 0xFF), save.set_u8(at + 3, 0);
    if (shape == 0 || (shape > 1 && rng() % 3 != 0)) continue;
    const Item item{kKinds[rng() % std::size(kKinds)], std::int32_t(rng() % 6)};
    const Item fill{11, std::int32_t(100 + j)};  // a full list runs out of the small items
    const Item put = used[item] ? fill : item;
    used[put] = true;
    const std::uint32_t pick = rng() % 6;
    save.set_u16(at, std::uint16_t(put.second)), save.set_u8(at + 2, std::uint8_t(put.first));
    save.set_u8(at + 3, std::uint8_t(pick == 0 ? 99 : pick == 1 ? 98 : 1 + rng() % 99));
  }
}

std::uint32_t random_money(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return rng() % 300;
    case 1: return kMoneyCap - rng() % 200;
    case 2: return 0xFFFFFFFFu - rng() % 100;
    default: return rng() % 200000;
  }
}

// One town visit: the rig of its menu, the frames' checks and the moves counted.
struct Visit {
  Move move;
  std::mt19937& rng;
  std::unique_ptr<testing::TownRig> town;
  std::unique_ptr<testing::RaceRig> race;
  std::unique_ptr<testing::GiftRig> gift;
  testing::MenuRig* rig = nullptr;
  std::uint64_t value = 5;
  std::vector<std::string> faults;

  Visit(Move m, std::mt19937& r) : move(m), rng(r) {
    const MenuId id = kMenuOf[m];
    if (m == kFee) {
      race = std::make_unique<testing::RaceRig>();
      rig = race.get();
    } else if (m == kGive || m == kTrade) {
      gift = std::make_unique<testing::GiftRig>(id, std::int32_t(rng() % 2));
      rig = &gift->rig;
    } else {
      town = std::make_unique<testing::TownRig>(id, std::int32_t(rng() % 2));
      rig = &town->rig;
    }
    PersonalData& p = rig->state->personal;
    p.text_set.item_pages = {-1, -2, 11, 12, 14};
    p.menu_texts.shop.storage_pages = {-1, -2, 11, 12, 14};
    for (const std::int32_t kind : kKinds)
      for (std::int32_t i = 0; i < 6; ++i) testing::town_item(*rig->state, kind, i, std::int32_t(rng() % 4 == 0 ? rng() % 20 : rng() % 5000));
    for (std::int32_t i = 100; i < 140; ++i) testing::town_item(*rig->state, 11, i, std::int32_t(rng() % 300));
    SaveData& save = rig->save();
    random_list(save, rng, kBag, kInventorySlots);
    random_list(save, rng, kStorage, kStorageSlots);
    save.set_u32(kMoneyAt, random_money(rng));
    if (m == kBuy) buy_set_up();
    if (m == kTrade) trade_set_up();
    if (m == kGive) give_set_up();
  }

  void buy_set_up() {
    ShopTexts& s = rig->state->personal.menu_texts.shop;
    std::vector<std::uint32_t> stock;
    for (std::uint32_t n = 1 + rng() % 12; n > 0; --n)
      stock.push_back(std::uint32_t(kKinds[rng() % std::size(kKinds)]) << 16 | (1 + rng() % 5));
    s.item_stock = s.equip_stock = s.magic_stock = {stock};
    rig->list().parent = 24;
    constexpr std::uint32_t kShops[] = {0, 0x100, 0x800};
    rig->state->ctrl.lists[24].shop_flags = kShops[rng() % 3];
  }

  // Party member 2, whose sixteen offers the save holds, at the rates of the trade tests.
  void trade_set_up() {
    PersonalData& p = rig->state->personal;
    std::array<std::int16_t, 14> rates;
    rates.fill(std::int16_t(5 + rng() % 20));
    p.menu_texts.trade.member_rates = {rates, rates};
    for (int i = 0; i < 6; ++i) p.menu_texts.trade.messages.push_back({Bytes{'M', std::uint8_t('0' + i)}, {}, {}});
    auto& prices = p.menus.item_tables.prices;
    for (const std::int32_t kind : kKinds) {
      prices[std::size_t(kind)].resize(140);
      for (std::int32_t i = 0; i < 140; ++i)
        if (const ItemRecord* r = item_record_at(p, kind, i)) prices[std::size_t(kind)][std::size_t(i)] = std::uint32_t(r->price);
    }
    MenuController& c = rig->ctrl();
    c.talk_partner = {1, kTrader, kPartner};
    rig->input.subject = CharaView{.reference = kPartner};
    SaveData& s = rig->save();
    for (std::size_t e = 0; e < 16; ++e) {
      const std::uint32_t word = rng() % 3 == 0 ? 0x00FFFFFFu
                                                : std::uint32_t(kKinds[rng() % 5]) << 16 | (rng() % 6) | (1 + rng() % 3) << 24;
      s.set_u32(kTraderEntries + 4 * e, word);
    }
    s.set_u32(29832 + 220 * kTrader + 8, kPartyMemberFlag);
    s.set_u16(29832 + 220 * kTrader + 12, std::uint16_t(kTrader));
  }

  void give_set_up() {
    gift->partner(std::int16_t(1 + rng() % 5));
    MenuList& list = rig->list();
    list.parent = 21, list.rows_shown = 8, list.width = 10;
    rig->state->personal.gifts.friendship_caps = {0, 250, 500, 750, 1000};
    for (std::int32_t m = 1; m < 6; ++m) random_list(rig->save(), rng, inventory_offset(m), kInventorySlots);
  }

  // Back into the menu as the town's people open it again.
  void reopen() {
    MenuController& c = rig->ctrl();
    c.current = c.requested = kMenuOf[move];
    c.step = 0, c.sub_counter = 0;
    c.pending.reset();
    c.queue = NoSequence{};
    c.talk.reset();
    c.box.close();
    c.window_state = 2, c.cover_state = 0;
    c.levels.window = c.levels.cover = 128;
    if (move == kTrade) c.talk_partner = {1, kTrader, kPartner};
  }

  std::uint32_t pad() {
    const std::uint32_t r = rng() % 100;
    return r < 40 ? rig->confirm() : r < 44 ? rig->cancel() : r < 46 ? 0x10u : 0u;
  }
  std::uint32_t repeat() {
    constexpr std::uint32_t kDirs[] = {0x1000, 0x4000, 0x8000, 0x2000, 0x8004, 0x2008};
    return rng() % 4 == 0 ? kDirs[rng() % std::size(kDirs)] : 0u;
  }

  void fault(int frame, const std::string& what) { faults.push_back("frame " + std::to_string(frame) + ": " + what); }

  std::int32_t price(const Item& item) const {
    const ItemRecord* r = item_record_at(rig->state->personal, item.first, item.second);
    return r ? r->price : 0;
  }

  // What the checks read of the save before a frame: the money and the bag's and the
  // storage's bytes, in place, since a copy of the whole save every frame was a tenth of
  // the soak under the sanitizers. Their totals are counted only when the bytes changed:
  // most frames move nothing, and two maps a list a frame were a fifth of the soak.
  struct Held {
    std::uint32_t money;
    std::array<std::uint8_t, 4 * kInventorySlots> bag;
    std::array<std::uint8_t, 4 * kStorageSlots> stored;
  };
  static Held held(const SaveData& save) {
    Held h{save.u32_at(kMoneyAt), {}, {}};
    std::ranges::copy(save.bytes_at(kBag, h.bag.size()), h.bag.begin());
    std::ranges::copy(save.bytes_at(kStorage, h.stored.size()), h.stored.begin());
    return h;
  }
  // after - before over one list, empty when its bytes are the same.
  static Totals list_change(ByteView before, const SaveData& after, std::size_t base) {
    const ByteView now = after.bytes_at(base, before.size());
    if (std::ranges::equal(before, now)) return {};
    return change(totals(before), totals(now));
  }

  // The frame's checks; true when one of the visit's moves happened.
  bool check(int f, const Held& before, const TradeOffer& offer) {
    const SaveData& after = rig->save();
    const std::uint32_t m0 = before.money, m1 = after.u32_at(kMoneyAt);
    if (m1 != m0 && m1 > kMoneyCap) fault(f, "money " + std::to_string(m1) + " past the cap");
    if (over_99(after, kBag, kInventorySlots) || over_99(after, kStorage, kStorageSlots)) fault(f, "a stack past 99");
    const Totals bag = list_change(before.bag, after, kBag);
    const Totals stored = list_change(before.stored, after, kStorage);
    const auto only = [&](const Totals& d) { return d.size() == 1 ? std::optional(*d.begin()) : std::nullopt; };
    switch (move) {
      case kBuy:
      case kSell: {
        if (bag.empty() && m1 == m0) return false;
        const auto one = only(bag);
        if (!one || (move == kBuy) != (one->second > 0) || !stored.empty()) {
          fault(f, std::string(kMoveNames[move]) + " moved other items");
          return false;
        }
        const std::int64_t each = move == kBuy ? -std::int64_t(price(one->first)) : price(one->first) / 2;
        const std::uint32_t want = money_after(m0, each * std::abs(one->second));
        if (m1 != want) fault(f, std::string(kMoveNames[move]) + " left " + std::to_string(m1) + ", not " + std::to_string(want));
        return true;
      }
      case kDeposit:
      case kWithdraw: {
        if (m1 != m0) fault(f, "the storage moved money");
        Totals sum = bag;
        for (const auto& [item, n] : stored) sum[item] += n;
        std::erase_if(sum, [](const auto& p) { return p.second == 0; });
        if (!sum.empty()) fault(f, "the bag and the storage lost or made items");
        if (bag.empty()) return false;
        const auto one = only(bag);
        if (!one || (move == kWithdraw) != (one->second > 0)) fault(f, std::string(kMoveNames[move]) + " the wrong way");
        return true;
      }
      case kTrade: {
        if (m1 != m0) fault(f, "a trade moved money");
        if (bag.empty()) return false;
        Totals want;
        want[{offer.wanted >> 16, offer.wanted & 0xFFFF}] += offer.wanted_count;
        for (std::size_t j = 0; j < 3; ++j)
          if (offer.given[j] >= 0) want[{offer.given[j] >> 16, offer.given[j] & 0xFFFF}] -= offer.given_counts[j];
        std::erase_if(want, [](const auto& p) { return p.second == 0; });
        if (bag != want) fault(f, "a deal moved other items than its offer");
        return true;
      }
      case kGive: {
        for (std::int32_t m = 1; m < 6; ++m)
          if (over_99(after, inventory_offset(m), kInventorySlots)) fault(f, "a member's stack past 99");
        if (bag.empty()) return false;
        const auto one = only(bag);
        if (!one || one->second > 0) fault(f, "a present moved other items");
        return true;
      }
      case kFee:
        if (m1 == m0) return false;
        if (m0 < std::uint32_t(kRaceFeeAmount) || m1 != std::min(m0 - std::uint32_t(kRaceFeeAmount), kMoneyCap))
          fault(f, "the fee took " + std::to_string(m0) + " to " + std::to_string(m1));
        return true;
      default: return false;
    }
  }

  std::size_t run() {
    std::size_t moves = 0;
    int away = 0;
    for (int f = 0; f < kFramesOf[move]; ++f) {
      if (f % kVisit == 0 || away > 20) reopen(), away = 0;
      const Held before = held(rig->save());
      const TradeOffer offer = rig->ctrl().trade;
      rig->pad.pressed = pad(), rig->pad.repeat = repeat();
      rig->state->run(rig->pad, rig->input, rig->context, value, ++rig->counter);
      rig->state->events.clear();
      moves += check(f, before, offer);
      const MenuId now = rig->ctrl().current;
      const bool inside = now == kMenuOf[move] || (move == kTrade && now == 49);
      away = inside ? 0 : away + 1;
    }
    return moves;
  }
};

TEST(TownSoak, EveryMoveOfMoneyOrItemsKeepsItsAccountAcrossRandomVisits) {
  const Seeds seeds = soak_seeds();
  std::array<std::size_t, kMoves> moves{};
  std::size_t faults = 0;
  for (std::uint32_t seed = seeds.first; seed - seeds.first < seeds.count; ++seed) {
    std::mt19937 rng(seed);
    const Move move = Move(seed % kMoves);
    Visit visit(move, rng);
    moves[move] += visit.run();
    faults += visit.faults.size();
    for (std::size_t i = 0; i < visit.faults.size() && i < 3; ++i)
      ADD_FAILURE() << "seed " << seed << " (" << kMoveNames[move] << ") " << visit.faults[i];
  }
  std::string counted;
  for (std::size_t m = 0; m < kMoves; ++m) counted += std::string(" ") + kMoveNames[m] + " " + std::to_string(moves[m]);
  std::printf("seeds %u to %u: %zu faults;%s\n", seeds.first, seeds.first + seeds.count - 1, faults, counted.c_str());
  EXPECT_EQ(faults, 0u);
  for (std::size_t m = 0; m < kMoves; ++m) EXPECT_GE(moves[m], 100u) << kMoveNames[m];
}

}  // namespace town_moves_soak_test
}  // namespace tovel::fieldui
