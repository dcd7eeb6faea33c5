#include "table_records.h"

#include "record_compare.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/stream_tables.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/title_tables.h"
#include "tovel/data/voice_tables.h"
#include "tovel/data/world_tables.h"

namespace tovel::test {

namespace {

template <class T>
std::expected<void, std::string> load(store::Store& s, Volume v, store::Group g) {
  auto got = s.group_checked<T>(v, g, &T::read);
  if (!got) return std::unexpected(got.error());
  return {};
}

template <class T>
std::optional<std::string> differs(store::Store& s, Volume v, store::Group g, const std::vector<std::uint8_t>& file) {
  auto got = s.group_checked<T>(v, g, &T::read);
  if (!got) return got.error();
  auto want = store::decode_group<T>(file, std::string(store::group_name(g)), &T::read);
  if (!want) return want.error();
  return first_difference(**got, *static_cast<const T*>(want->record));
}

template <class T, store::Group G>
constexpr TableRecord record(std::string_view name) {
  return {name, G, [](store::Store& s, Volume v) { return load<T>(s, v, G); },
          [](store::Store& s, Volume v, const std::vector<std::uint8_t>& f) { return differs<T>(s, v, G, f); }};
}

using G = store::Group;
const TableRecord kRecords[] = {
    record<Title, G::Title>("title"),          record<Fonts, G::Fonts>("fonts"),
    record<LoadDisp, G::LoadDisp>("loaddisp"), record<NewGame, G::NewGame>("newgame"),
    record<DtMenu, G::DtMenu>("dtmenu"),       record<Desktop, G::Desktop>("desktop"),
    record<Mail, G::Mail>("mail"),             record<Kanji, G::Kanji>("kanji"),
    record<StaffRoll, G::StaffRoll>("staffroll"), record<NameEntry, G::NameEntry>("nameentry"),
    record<TopPage, G::TopPage>("toppage"),    record<Game, G::Game>("game"),
    record<FieldUi, G::FieldUi>("fieldui"),    record<Battle, G::Battle>("battle"),
    record<Combat, G::Combat>("combat"),       record<Stream, G::Stream>("stream"),
    record<Effect, G::Effect>("effect"),
    record<World, G::World>("world"),          record<PartyChat, G::PartyChat>("party_chat"),
    record<Talk, G::Talk>("talk"),             record<Voice, G::Voice>("voice"),
    record<Book, G::Book>("book"),             record<Race, G::Race>("race"),
};

}  // namespace

std::span<const TableRecord> table_records() { return kRecords; }

const TableRecord* table_record(std::string_view name) {
  for (const TableRecord& r : kRecords)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace tovel::test
