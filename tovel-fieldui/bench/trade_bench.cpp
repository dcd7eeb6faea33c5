// The trade's per-frame work while the offer screen is open: the partner's offer list, the
// tradable inventory, the values and a town player character's match over a full
// 40-entry inventory and 16 offers; against a plain pass reading the same 40 entries and
// 16 words ("ratio"), and beside the trade screen's whole draw ("draw_ns"), timed in the
// same run.
#include <benchmark/benchmark.h>

#include "fieldui_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/trade.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

// Sets up one open trade and times three things on it: the four lookups of a frame, a plain read
// of the same save words, and trade_draw. The constructor fills the save, the price and rate
// tables and the trade state once, and the first two loops read the save through a const
// reference, so they leave it as it was. Items are packed with the id in the low 16 bits, the kind
// in the next 8 and the count in the top 8: word(10, 3, 1) is 0x010A0003. A larger id or kind
// would spill into the field above.
constexpr std::uint32_t word(std::uint32_t kind, std::uint32_t id, std::uint32_t count) {
  return id | kind << 16 | count << 24;
}
// 3580 + 128 is 3708; the 16 offers of 4 bytes each fill one 64-byte block exactly.
constexpr std::size_t kMember2Entries = 3580 + 64 * 2;

struct Trade {
  std::unique_ptr<FieldUiState> ui = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput input = testing::town_input();
  TradePartner member = trade_partner_of(1, kPartyMemberFlag, 2);

  Trade() {
    PersonalData& p = ui->personal;
    // The table must reach past the highest id used with kind 10, which is 40 + 15 = 55 in the
    // member's offers.
    p.menus.item_tables.prices[10].assign(64, 25);
    std::array<std::int16_t, 14> rates;
    rates.fill(12);
    p.menu_texts.trade.member_rates.assign(2, rates);
    p.menu_texts.trade.town_offers.assign(1, {{{word(10, 0, 1), word(10, 1, 2), word(10, 2, 1), 0},
                                               {word(10, 3, 1), 0, 0, 0},
                                               {word(10, 4, 1), 0, 0, 0}}});
    SaveData& s = *context.save;
    // A count of 5 in each entry covers the 2, 1 and 3 given below of ids 1 to 3.
    for (std::uint32_t i = 0; i < 40; ++i) s.set_u32(inventory_offset(0) + 4 * i, word(10, i, 5));
    for (std::uint32_t e = 0; e < 16; ++e) s.set_u32(kMember2Entries + 4 * e, word(10, 40 + e, 1));
    // Row 2 carries the same flag and number that `member` was made from.
    s.set_u32(29832 + 220 * 2 + 8, kPartyMemberFlag);
    s.set_u16(29832 + 220 * 2 + 12, 2);
    MenuController& c = ui->ctrl;
    // The max keeps the resize from ever shrinking the lists.
    c.lists.resize(std::max<std::size_t>(c.lists.size(), kMenuIds));
    c.current = c.requested = 49;
    // The partner's reference here and the subject's below must be the same value.
    c.talk_partner = {1, 2, 0x1000002};
    CharaView partner;
    partner.reference = 0x1000002;
    input.subject = partner;
    c.trade.mode = 2;
    // Kind and id are packed without a count, which is kept apart. Id 41 is the member's offer 1
    // (40 + 1), so it agrees with offer_index.
    c.trade.wanted = 10 << 16 | 41, c.trade.wanted_count = 1, c.trade.offer_index = 1;
    c.trade.given = {10 << 16 | 1, 10 << 16 | 2, 10 << 16 | 3};
    c.trade.given_counts = {2, 1, 3};
    c.levels.window = 128;
  }
  FieldUiFrame frame(std::int32_t counter) {
    FieldUiFrame f = FieldUiFrame::build(input);
    ui->fill_context(f, pad, context, counter);
    f.subject = input.subject;
    return f;
  }
};

void BM_TradeValuesAgainstAPlainPass(benchmark::State& state) {
  Trade t;
  constexpr int kFrames = 256;
  double trade_ns = 0, plain_ns = 0, draw_ns = 0;
  std::int64_t done = 0;
  std::int32_t counter = 0;
  const SaveData& save = *t.context.save;
  const PersonalData& p = t.ui->personal;
  for (auto _ : state) {
    trade_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        const OfferList offers = trade_offer_list(save, p, t.member);
        const std::vector<std::int32_t> inventory = tradable_entries(save);
        const auto values = trade_values(save, p, t.member.flags, t.member.character, t.ui->ctrl.trade);
        const auto match = tpc_offer_match(p, 0, 0, t.ui->ctrl.trade);
        // Adding a part of each result into one value keeps all four calls' results in use.
        benchmark::DoNotOptimize(offers.count + std::int32_t(inventory.size()) + values[0] + match.first);
      }
    });
    plain_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < 40; ++k) sum += save.u32_at(inventory_offset(0) + 4 * k);
        for (std::size_t e = 0; e < 16; ++e) sum += save.u32_at(kMember2Entries + 4 * e);
        benchmark::DoNotOptimize(sum);
      }
    });
    draw_ns += time_ns([&] {
      // The draw runs 16 times an iteration, not 256, so its counter divides by done / 16: after
      // one iteration that is 256 / 16 = 16 draws.
      for (int i = 0; i < kFrames / 16; ++i) {
        FieldUiFrame frame = t.frame(++counter);
        trade_draw(*t.ui, frame);
        for (SprList& l : t.ui->ctrl.layers.plain) l.records.clear();
        for (SprList& l : t.ui->ctrl.layers.faces) l.records.clear();
        t.ui->events.clear();
      }
    });
    done += kFrames;
    state.SetIterationTime(trade_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  state.counters["trade_ns"] = trade_ns / static_cast<double>(done);
  state.counters["plain_ns"] = plain_ns / static_cast<double>(done);
  state.counters["draw_ns"] = draw_ns / static_cast<double>(done / 16);
  state.counters["ratio"] = trade_ns / plain_ns;
}
BENCHMARK(BM_TradeValuesAgainstAPlainPass)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
