// The talk and shop texts of a volume, converted once at set-up.
#include "tovel/fieldui/menus/town_texts.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/sjis.h"

namespace tovel::fieldui {

namespace town_texts {

Bytes enc(std::string_view s) { return sjis::encode(s); }

// An entry with too few lines leaves the rest blank, and extra lines are dropped.
HelpLines help_lines(const fieldui::Texts& entry) {
  HelpLines h;
  for (std::size_t i = 0; i < h.size() && i < entry.size(); ++i) h[i] = enc(entry[i]);
  return h;
}

// A help table the shops read by fixed entries: a shorter one is a broken table.
std::vector<HelpLines> help_table(const fieldui::Pages& pages, std::size_t needed, std::string_view field) {
  // The check comes at set-up, so a short table stops here by name and not later, when a shop
  // indexes it. A need of 0 accepts a table of any length.
  if (pages.size() < needed)
    tovel::fatal(fmt::format("FieldUi group: {} has {} entries, the shops read {}", field, pages.size(), needed));
  std::vector<HelpLines> out;
  out.reserve(pages.size());
  for (const fieldui::Texts& entry : pages) out.push_back(help_lines(entry));
  return out;
}

std::vector<std::vector<std::uint32_t>> codes(const ItemLists& lists) {
  std::vector<std::vector<std::uint32_t>> out;
  out.reserve(lists.size());
  for (const auto& list : lists) out.emplace_back(list.begin(), list.end());
  return out;
}

}  // namespace town_texts

// Unlike the shop tables, a short talk table does not stop the set-up: the pieces it lacks stay
// empty.
TalkTexts talk_texts(const FieldUi& f, std::uint32_t race_talk) {
  using town_texts::enc;
  TalkTexts t;
  for (std::size_t i = 0; i < 2 && i < f.tpc_talk.size(); ++i) t.offer_pieces[i] = enc(f.tpc_talk[i]);
  // Entry 6 is the one used, so at least seven are needed.
  if (f.trade_help.size() > 6) t.no_offer = town_texts::help_lines(f.trade_help[6]);
  t.count_mark = enc(" #G");
  t.last_joiner = enc("#W.");
  t.first_joiner = enc("#W, ");
  t.line_end_joiner = enc("#W,");
  t.voice_groups = f.voice_groups;
  t.race_talk = race_talk;
  return t;
}

// Tables with a required length end the program when short, while the storage pages are simply
// left at their initial values if their count differs.
ShopTexts shop_texts(const FieldUi& f) {
  using namespace town_texts;
  ShopTexts s;
  s.item_stock = codes(f.item_shop);
  s.equip_stock = codes(f.equip_shop);
  s.magic_stock = codes(f.magic_shop);
  s.buy_help = help_table(f.buy_help, 5, "buy_help");
  s.sell_help = help_table(f.sell_help, 2, "sell_help");
  s.deposit_help = help_table(f.deposit_help, 0, "deposit_help");
  s.draw_help = help_table(f.draw_help, 0, "draw_help");
  const std::string_view labels = f.shop_str;
  // Only the first line is kept: "A\nB" gives "A". With no line break, find returns npos and
  // substr takes the whole text.
  s.labels = enc(labels.substr(0, labels.find('\n')));
  if (f.pl_item_pages.size() == s.storage_pages.size())
    std::copy(f.pl_item_pages.begin(), f.pl_item_pages.end(), s.storage_pages.begin());
  // The row count is checked before the conversion below is given the table.
  if (f.category_order.size() < battle::items::kOrderPairs)
    tovel::fatal(fmt::format("FieldUi group: category_order has {} rows, the shops read {}", f.category_order.size(),
                             battle::items::kOrderPairs));
  s.category_order = battle::items::category_order(f.category_order);
  return s;
}

}  // namespace tovel::fieldui
