/*
 * Hands out the Title, Fonts and LoadDisp tables from the shared store, by volume or in their
 * current form. On top of these it builds the texts for a new save and looks up single LoadDisp
 * entries. Those helpers read the current tables, so none of them takes a volume for its table
 * lookup.
 */
#include "tovel/data/title_tables.h"

#include <span>

#include "tovel/data/sjis.h"
#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel {

namespace store {

const Title& title(Volume volume) { return instance().group<Title>(volume, Group::Title, &Title::read); }
std::expected<const Title*, std::string> title_checked(Volume volume) {
  return instance().group_checked<Title>(volume, Group::Title, &Title::read);
}
const Title& title_current() { return instance().current<Title>(Group::Title, &Title::read); }
const Fonts& fonts(Volume volume) { return instance().group<Fonts>(volume, Group::Fonts, &Fonts::read); }
const Fonts& fonts_current() { return instance().current<Fonts>(Group::Fonts, &Fonts::read); }
const LoadDisp& loaddisp(Volume volume) { return instance().group<LoadDisp>(volume, Group::LoadDisp, &LoadDisp::read); }
const LoadDisp& loaddisp_current() { return instance().current<LoadDisp>(Group::LoadDisp, &LoadDisp::read); }

// Fails only with the error of source.volume(), and does so before any table is touched. The
// disc's volume is recorded in the result but plays no part in choosing the rank texts.
DataResult<NewSaveTexts> new_save_texts(const DiscSource& source) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error());
  // The board shows the current volume's ranks, whatever disc the save is made for.
  NewSaveTexts out{*volume, {}};
  // The table's texts are encoded to Shift-JIS one by one, keeping the table's order, so positions
  // in rank_texts match those in time_idol_rank.
  for (std::string_view text : title_current().time_idol_rank) out.rank_texts.push_back(sjis::encode(text));
  return out;
}

template Fonts read_group_record<Fonts>(TableReader&);
template LoadDisp read_group_record<LoadDisp>(TableReader&);
template Title read_group_record<Title>(TableReader&);

}  // namespace store

namespace tables::loaddisp {

TownCard town_card(std::uint8_t index) {
  return store::element(std::span<const TownCard>(store::loaddisp_current().card), index);
}

std::string_view server_symbol(std::uint8_t index) {
  return store::element(std::span<const std::string_view>(store::loaddisp_current().symbol), index);
}

}  // namespace tables::loaddisp
}  // namespace tovel
