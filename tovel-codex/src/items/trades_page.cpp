// A trading PC's page (where it stands, what it offers or swaps, how it rates what it
// takes) and the page of the rule by which towns add equipment to the traders' lists.
#include <array>
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {

namespace {

// Builds two pages from what the codex already holds, without changing it. trades_page looks a
// trader up by character number, says where it stands, then follows the kind of dealings it has:
// swaps finish the page with one section, while a trade list goes on to offers and rates.
// random_offers_page depends on no trader; it prints fixed rule text and then a table for each
// ladder.
constexpr std::string_view kDrawnTowns =
    "Each visit to a root town draws its walking PCs at random, so it may stand in any town";


// The index is a place in a trade list's rates, in three runs: 0-4 are tables 0-4 of group 2, 5-7
// are armour weight classes 1-3, and from 8 on the tables of group 0 counted from 0. So 6 gives
// "armour of weight class 2" and 9 gives table 1 of group 0.
std::string rate_kind_name(std::size_t index) {
  if (index < 5) return std::string(item_table_name(2, static_cast<std::uint8_t>(index)));
  if (index < 8) return fmt::format("armour of weight class {}", index - 4);
  return std::string(item_table_name(0, static_cast<std::uint8_t>(index - 8)));
}

// Tenths as the shortest decimal that reads back the same: 15 "1.5", 10 "1", 8 "0.8".
std::string tenths_text(std::int16_t tenths) {
  // The longest text a 16-bit count of tenths can make is "-3276.8", so 32 characters always hold
  // it.
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(tenths) / 10.0);
  return std::string(buffer.data(), end.ptr);
}

// The whereabouts are either a WalkingPc or a GrownMoggle; the else branch relies on there being
// no third kind, since std::get throws on a mismatch.
CodexSection where_section(const Codex& codex, const Trader& trader) {
  std::string text;
  if (const auto* walking = std::get_if<WalkingPc>(&trader.whereabouts)) {
    text = walking->joins_after_event
               ? fmt::format("{}: it joins those they are drawn from once story event {} is done", kDrawnTowns,
                             *walking->joins_after_event)
               : fmt::format("{}: it is one of the fifty they are drawn from", kDrawnTowns);
  } else {
    std::vector<std::string> towns;
    for (std::uint8_t pen : std::get<GrownMoggle>(trader.whereabouts).pens) towns.push_back(town_name(codex, pen));
    text = fmt::format("In the Moggle pens of {}, once a Moggle raised there has grown into it", or_list(towns));
  }
  return {{text_row(std::move(text))}, "Where"};
}

// A given count shows only above 1, while a wanted count always shows: two of A for one of B reads
// "A x 2 for 1 x B". The closing note covers the whole list, not a single swap.
CodexSection swaps_section(const Codex& codex, const Swaps& swaps) {
  CodexSection section{{}, "Swaps"};
  for (const Swap& swap : swaps.swaps) {
    CodexRow row{item_link(codex, swap.given)};
    if (swap.given_count > 1) row.push_back(text_span(fmt::format(" x {}", swap.given_count)));
    row.push_back(text_span(" for "));
    for (std::size_t i = 0; i < swap.wanted.size(); ++i) {
      if (i > 0) row.push_back(text_span(" and "));
      row.push_back(text_span(fmt::format("{} x ", swap.wanted[i].count)));
      row.push_back(item_link(codex, swap.wanted[i].key));
    }
    section.blocks.push_back(std::move(row));
  }
  section.blocks.push_back(text_row(swaps.swaps_from_start
                                              ? "Each swap once: offered from the start, gone once made"
                                              : "Never offered: a new game opens its swaps only when the first gives an item"));
  return section;
}

// Adds one row with the offers whose restock value equals the one asked for, in list order, and
// adds nothing when there are none, so no lead text stands alone.
void push_offer_links(const Codex& codex, const TradeList& list, std::uint8_t restock, std::string_view lead,
                      CodexSection& section) {
  std::vector<CodexSpan> links;
  for (const TradeOffer& o : list.offers)
    if (o.restock == restock) links.push_back(item_link(codex, o.key));
  if (links.empty()) return;
  CodexRow row{text_span(std::string(lead))};
  for (CodexSpan& span : and_span_list(std::move(links))) row.push_back(std::move(span));
  section.blocks.push_back(std::move(row));
}

}  // namespace

CodexPage trades_page(const Codex& codex, std::int16_t id) {
  CodexPage page;
  // The sign is tested before the cast, because -1 would otherwise become 65535 and be looked up
  // as a character number.
  const Trader* trader = id >= 0 ? codex.trader(static_cast<std::uint16_t>(id)) : nullptr;
  // An unknown id gives a page without sections, not an error.
  if (!trader) return page;
  page.sections.push_back(where_section(codex, *trader));
  if (const auto* swaps = std::get_if<Swaps>(&trader->dealings)) {
    page.sections.push_back(swaps_section(codex, *swaps));
    return page;
  }
  // Swaps have returned by now, so the dealings must be a TradeList here.
  const TradeList& list = std::get<TradeList>(trader->dealings);
  CodexSection offers{{}, "Offers"};
  // The two calls split the list by its restock values 1 and 0, so an offer appears in one row or
  // the other.
  push_offer_links(codex, list, 1, "Back on each arrival in a town once traded: ", offers);
  push_offer_links(codex, list, 0, "Once: ", offers);
  for (const TradeOffer& o : list.offers)
    if (o.count > 1) offers.blocks.push_back(CodexRow{item_link(codex, o.key), text_span(fmt::format(" comes {} at a time", o.count))});
  offers.blocks.push_back(text_row("A town may add one piece of equipment to its list on arrival: see Random offers"));
  page.sections.push_back(std::move(offers));
  CodexSection takes{{}, "Takes in trade"};
  takes.blocks.push_back(text_row(
      "It trades when what you offer is worth as much as what you take: each item's price times its count times its "
      "rate for the item's kind"));
  std::vector<std::string> rates;
  // A rate and its name are paired by place alone, so the order of rates must stay in step with
  // rate_kind_name. A stored 15 prints as "x1.5".
  for (std::size_t i = 0; i < list.rates.size(); ++i)
    rates.push_back(fmt::format("{} x{}", rate_kind_name(i), tenths_text(list.rates[i])));
  takes.blocks.push_back(text_row(fmt::format("{}", fmt::join(rates, ", "))));
  takes.blocks.push_back(text_row("Anything else is rated x1"));
  page.sections.push_back(std::move(takes));
  return page;
}

CodexPage random_offers_page(const Codex& codex) {
  CodexPage page;
  CodexSection rule{{}, "Random offers"};
  for (std::string_view line : {
           "On each arrival in a root town, and on leaving one for a field or dungeon, each list a PC trades from (a "
           "walking PC's or a grown Moggle's) has a 1 in 2 chance of a piece of equipment in its last slot, unless its "
           "list already has that piece; it stays until traded or replaced",
           "The kind is 1 in 10: the six weapons, head, body, hands or legs",
           "The piece is found from Coryl's own: the place of his weapon (for any weapon) or of his armour of that kind "
           "in the kind's ladder below, moved one down to two up, 1 in 4 each, and held at the server's last row; none "
           "when his own is not among the rows before that one",
           "The server is the one of the town or the field being entered",
           "Each ladder below runs in the game's order; a mark is a row the server can give"})
    rule.blocks.push_back(text_row(std::string(line)));
  page.sections.push_back(std::move(rule));
  CodexSection ladders{{}, "Ladders"};
  for (const Ladder& ladder : codex.ladders) {
    CodexTable table;
    table.title = std::string(item_table_name(ladder.group, ladder.table));
    // Five columns, one a server, in the same order as last_row, which gives the marks below.
    for (std::uint8_t s = 0; s < 5; ++s) table.columns.push_back(server_label(codex, s));
    for (std::size_t r = 0; r < ladder.items.size(); ++r) {
      CodexTableRow row{{item_link(codex, ladder.items[r])}, {}};
      // The last row is inclusive: a last row of 2 marks rows 0, 1 and 2, and a last row of 0
      // still marks row 0.
      for (std::uint32_t last : ladder.last_row) row.marks.push_back(r <= last ? 1 : 0);
      table.rows.push_back(std::move(row));
    }
    ladders.blocks.push_back(std::move(table));
  }
  page.sections.push_back(std::move(ladders));
  return page;
}

}  // namespace tovel::codex
