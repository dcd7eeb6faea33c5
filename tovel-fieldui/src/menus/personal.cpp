/*
 * Builds the PersonalData that the field menus read, turning the loaded tables' strings into
 * encoded bytes once, up front. Small helpers convert single texts, rows and pages, larger ones
 * fill a group such as the breeder's or the item records, and personal_set_up puts the groups
 * together. Its short form loads the tables of one volume, calls the long form and then adds the
 * gate's keywords. The menus look things up by position, so the list helpers keep an empty entry
 * where a text is missing. personal_event_lines is a separate step that fills in help lines from
 * scripts.
 */
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/menus/party_menus.h"

#include <fmt/format.h>

#include "tovel/data/area.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/title_tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/dtmenu.h"

namespace tovel::fieldui {

// The special members are defaulted here and not in the class body, so the types of the members
// have to be complete only at this point, after the includes.
PersonalData::PersonalData() = default;
PersonalData::PersonalData(const PersonalData&) = default;
PersonalData::PersonalData(PersonalData&&) noexcept = default;
PersonalData& PersonalData::operator=(const PersonalData&) = default;
PersonalData& PersonalData::operator=(PersonalData&&) noexcept = default;
PersonalData::~PersonalData() = default;

namespace {

constexpr log::Target kPersonalLog{"tovel_fieldui::personal"};

using fieldui::Pages;
using fieldui::Texts;

Bytes enc(std::string_view text) { return sjis::encode(text); }
// A missing text and an empty one both end up as empty bytes, so readers cannot tell them apart.
Bytes enc_opt(const std::optional<std::string_view>& text) { return text ? sjis::encode(*text) : Bytes{}; }

// An index past the end gives empty bytes instead of an invalid read, so short rows need no check
// at the call.
Bytes entry(const Texts& list, std::size_t i) { return i < list.size() ? enc(list[i]) : Bytes{}; }

TextList texts(const Texts& list) {
  TextList out;
  out.reserve(list.size());
  for (std::string_view t : list) out.push_back(enc(t));
  return out;
}

// A missing text becomes an empty entry rather than being skipped, so index i still means source
// row i.
TextList texts(const std::vector<std::optional<std::string_view>>& list) {
  TextList out;
  out.reserve(list.size());
  for (const auto& t : list) out.push_back(enc_opt(t));
  return out;
}

MessageList messages(const Pages& pages) {
  MessageList out;
  out.reserve(pages.size());
  for (const Texts& row : pages) out.push_back(text_pieces(row));
  return out;
}

// A missing page becomes a blank message in its own place, which keeps the later indexes right.
MessageList messages(const std::vector<std::optional<Texts>>& pages) {
  MessageList out;
  out.reserve(pages.size());
  for (const auto& row : pages) out.push_back(row ? text_pieces(*row) : Message{});
  return out;
}

// Keeps the first two texts of a row. A row with one text has an empty second line, and further
// texts are dropped.
TwoLines two(const Texts& row) { return {entry(row, 0), entry(row, 1)}; }

TwoLineList two_lines(const Pages& pages) {
  TwoLineList out;
  out.reserve(pages.size());
  for (const Texts& row : pages) out.push_back(two(row));
  return out;
}

// As with the messages, a missing row stays in the list as two empty lines.
TwoLineList two_lines(const std::vector<std::optional<Texts>>& pages) {
  TwoLineList out;
  out.reserve(pages.size());
  for (const auto& row : pages) out.push_back(row ? two(*row) : TwoLines{});
  return out;
}

// An item word: the id in bits 0 to 15, the kind from bit 16 and the count from bit 24.
std::uint32_t item_word(const ItemEntry& e) {
  // The id passes through 16 bits first, so a negative one cannot spread its sign into the kind
  // and the count. Id 5, kind 2 and count 3 give 0x03020005. Kind and count are not masked, so the
  // layout holds for values from 0 to 255.
  return std::uint32_t(std::uint16_t(e.e0)) | std::uint32_t(e.e1) << 16 | std::uint32_t(e.e2) << 24;
}

// All or nothing: a list of exactly N values is copied with a cast, and any other length gives an
// array of zeros. A list that is one short is therefore not copied in part.
template <std::size_t N, class T, class U>
std::array<T, N> exactly(const std::vector<U>& list) {
  std::array<T, N> out{};
  if (list.size() == N)
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<T>(list[i]);
  return out;
}

// Collects the texts for the field's control messages, and the pages of the items that can be
// read.
ControlTexts control_texts(const FieldUi& f) {
  ControlTexts c;
  c.trap_discharge = enc(f.trap_discharge);
  c.show_map = enc(f.show_map);
  c.status_up = texts(f.status_up);
  c.full_stop = enc(".");
  c.install_warn = text_pieces(f.install_warn);
  c.epitaph_unknown = enc(f.epitaph_unknown);
  const auto pages = [](const Pages& p) {
    std::vector<Message> out;
    out.reserve(p.size());
    for (const Texts& row : p) out.push_back(text_pieces(row));
    return out;
  };
  // Each pair holds the two page sets of one readable item. The last four name the same set twice,
  // so both of their sets come out equal.
  const std::pair<const Pages*, const Pages*> readable[] = {
      {&f.epitaph_00, &f.epitaph_00p}, {&f.epitaph_01, &f.epitaph_01p}, {&f.epitaph_02, &f.epitaph_02p},
      {&f.epitaph_03, &f.epitaph_03p}, {&f.epitaph_04, &f.epitaph_04p}, {&f.epitaph_10, &f.epitaph_10p},
      {&f.epitaph_11, &f.epitaph_11p}, {&f.epitaph_m0, &f.epitaph_m0}, {&f.epitaph_m1, &f.epitaph_m1},
      {&f.epitaph_m2, &f.epitaph_m2}, {&f.epitaph_m3, &f.epitaph_m3}};
  // Runs in step with the pairs above, 11 entries in both: item 48 is sixth and takes epitaph_10,
  // item 287 is eighth and takes epitaph_m0. An item added to one list needs a pair at the same
  // place in the other.
  static constexpr std::int32_t kItems[] = {42, 43, 44, 45, 46, 48, 68, 287, 288, 289, 290};
  for (std::size_t i = 0; i < std::size(kItems); ++i)
    c.item_pages.push_back({kItems[i], pages(*readable[i].first), pages(*readable[i].second)});
  return c;
}

// Fills the breeder's texts and food table. The race part is added for volumes other than 0 and
// otherwise stays unset.
BreederTexts breeder_texts(const FieldUi& f, std::int32_t volume) {
  BreederTexts b;
  // One source list serves two menus: entries 0 to 2 are the first menu's rows, 3 and 4 the
  // second's.
  b.first_rows = {entry(f.breeder_str, 0), entry(f.breeder_str, 1), entry(f.breeder_str, 2)};
  b.second_rows = {entry(f.breeder_str, 3), entry(f.breeder_str, 4)};
  b.stat_rows = enc(f.breeding_str);
  const std::span<const Texts> help(f.breeding_help);
  // Entry 1 is fetched through store::element before help[0] is indexed directly further down,
  // where the span itself checks nothing.
  const Texts& question = store::element(help, 1);
  b.no_food = entry(help[0], 0);
  b.feeding_question = text_pieces(question);
  // Entries 0 and 8 are the texts on either side of the item's name here; the general announcement
  // in personal_set_up pairs entry 0 with entry 6 of the same list.
  b.item_get = {entry(f.get_item_str, 0), entry(f.get_item_str, 8)};
  b.stats_title = enc("STATUS");
  for (const FoodParam& row : f.food) b.food.push_back({row.e0, row.e1, row.e2, row.e3, row.e4, row.e5});
  b.voice_groups = f.voice_groups;
  b.teach_key = f.breed_teach_va;
  b.teach2_key = f.breed_teach2_va;
  b.growth_key = f.pg_evo_msg_va;
  b.name_open = enc(" #G");
  b.name_close = enc("#W.");
  if (volume != 0) {
    BreederTexts::Race race;
    race.title = entry(f.race_str.rankings, 0);
    // The towns' rankings are joined into one flat list in town order. The borders between towns
    // are not stored, so a reader has to know how many ranks a town has.
    for (const auto& town : f.race_ranks) race.ranks.insert(race.ranks.end(), town.begin(), town.end());
    b.race = std::move(race);
  }
  return b;
}

// Fills the texts and tables of the personal menus. The tables pointer must not be null, as it is
// dereferenced for the item tables; the result also keeps a share of it.
PersonalMenus personal_menus(const FieldUi& f, const std::shared_ptr<const battle::Tables>& tables) {
  PersonalMenus m;
  m.imp_tags = texts(f.imp_tags);
  m.moggle_warn = two(f.moggle_warn);
  // The selection texts are optional in the source, and the list stays empty without them.
  if (f.moggle_select) m.moggle_select = texts(*f.moggle_select);
  m.shop_str = enc(f.shop_str);
  m.in_battle_warn = enc(f.in_battle_warn);
  m.gateout_info = enc(f.gateout_info);
  m.logout_info = enc(f.logout_info);
  m.status_help_lines = two_lines(f.status_help);
  // The status help is kept in three shapes: pairs of lines, first lines alone, and whole messages
  // further down. A change to the source rows shows in all three.
  for (const Texts& row : f.status_help) m.status_help_texts.push_back(entry(row, 0));
  m.tables = tables;
  m.item_tables = battle::items::ItemTables::from(*tables, f);
  m.status_beff = messages(f.status_beff);
  m.status_help = messages(f.status_help);
  m.equip_warnings = messages(f.equip_warn);
  // The effect's name is the fourth text of its row; a shorter row gives an empty name but keeps
  // its index.
  for (const Texts& row : f.status_beff) m.effect_names.push_back(entry(row, 3));
  m.equip_change = texts(f.equip_change);
  // The first warning is stored a second time as a pair of lines, guarded because the list may be
  // empty.
  if (!f.equip_warn.empty()) m.equip_warn = two(f.equip_warn[0]);
  const std::span<const fieldui::CategoryRows> order(f.category_order);
  // Reaches for the last pair that is needed before the order is built from the span. The returned
  // element itself is not used.
  store::element(order, battle::items::kOrderPairs - 1);
  m.category_order = battle::items::category_order(order);
  return m;
}

// A record from a row's packed texts (name, then descriptions) and its skill and price.
ItemRecord item_record(const PackedTexts& str, std::int32_t skill, std::int32_t price) {
  ItemRecord r;
  r.skill = skill;
  r.price = price;
  // A row without texts still gives a record with its skill and price, so the row numbers of the
  // list do not shift.
  if (!str) return r;
  if (!str->empty()) r.name = enc((*str)[0]);
  // Text 0 is the name, so description i comes from entry i + 1. With five entries, 1 to 3 become
  // descriptions and the fifth is dropped.
  for (std::size_t i = 0; i < 3 && i + 1 < str->size(); ++i) r.texts[i] = enc((*str)[i + 1]);
  return r;
}

// Returns 16 lists, one per item kind: equipment at 0 to 9 and the other items at 10 to 15. Rows
// keep their table order, so kind and row together find a record.
ItemRecords item_records(const Battle& b) {
  ItemRecords out(16);
  const std::vector<qrEquipmentParam>* equipment[10] = {&b.weapon1, &b.weapon2, &b.weapon3, &b.weapon4, &b.weapon5,
                                                         &b.weapon6, &b.head,    &b.body,    &b.arm,     &b.leg};
  // Equipment rows are given skill -1 in place of a skill number.
  for (std::size_t k = 0; k < 10; ++k)
    for (const qrEquipmentParam& row : *equipment[k]) out[k].push_back(item_record(row.str, -1, row.price));
  const std::vector<qrItemParam>* items[6] = {&b.item_r, &b.item_d, &b.item_u, &b.item_x, &b.item_t, &b.item_e};
  // The second group starts at index 10, so item_t, fifth in its array, lands in list 14.
  for (std::size_t k = 0; k < 6; ++k)
    for (const qrItemParam& row : *items[k])
      out[10 + k].push_back(item_record(row.str, row.skill, static_cast<std::int32_t>(row.price)));
  return out;
}

}  // namespace

// Encodes as many pieces as a Message has room for. Pieces the row lacks stay empty, and surplus
// ones are dropped.
Message text_pieces(std::span<const std::string_view> row) {
  Message m;
  for (std::size_t i = 0; i < m.size() && i < row.size(); ++i) m[i] = enc(row[i]);
  return m;
}

// Builds everything from tables that are already loaded. s.tables has to be set, since it is
// dereferenced without a test, while s.race may be null and then leaves the flag race texts out.
// The area keywords are not filled here.
PersonalData personal_set_up(const PersonalSources& s, std::int32_t volume) {
  const FieldUi& f = s.fieldui;
  PersonalData p;
  p.menu_templates.reserve(f.elements.size());
  for (const FieldMenuElement& row : f.elements) p.menu_templates.push_back(menu_list_from_row(row));
  p.personal_help = messages(f.personal_help);
  p.option_help = messages(f.option_help);
  p.help_words = texts(f.help);
  p.dead_info = enc(f.dead_info);
  p.new_mail = enc(f.new_mail);
  p.final_boss_status = texts(f.zenthra_status);
  p.hp_digits = enc(f.cheat_hp);
  p.slash = enc("/");
  p.enemy_word = enc("ENEMY");
  // A face without a file or texture name is stored with empty strings, so face numbers still
  // match the table.
  for (const MenuFace& face : f.faces)
    p.faces.emplace_back(std::string(face.file.value_or("")), std::string(face.texture.value_or("")));
  p.announce_prefix = entry(f.get_item_str, 0);
  p.announce_suffix = entry(f.get_item_str, 6);
  for (const CharacterRow& row : s.newgame.chars) p.character_names.push_back(enc_opt(row.field1));
  // Enemy names are taken over as they stand, while the character and person names around them go
  // through the encoder.
  for (const battle::EnemyEntry& e : s.tables->enemies) p.enemy_names.push_back(e.row.name);
  for (const qrNpcTable& npc : s.battle.npcs) p.person_names.push_back(enc_opt(npc.e0));
  p.enemy_lists = battle_rules::paired_rows(s.battle.enemy_lists, s.battle.enemy_list_ends);
  // One trade becomes three item words, each made from the first entry of one of its three parts.
  for (const TownTrades& t : s.newgame.tpc_trade)
    p.tpc_offers.push_back({item_word(t[0][0]), item_word(t[1][0]), item_word(t[2][0])});
  // A table of the wrong length shows up here as zeros, not as an error.
  p.text_set.item_icons = exactly<16, std::int32_t>(s.battle.item_icons);
  p.text_set.item_pages = exactly<5, std::int32_t>(s.battle.item_pages);
  p.skill_tabs = texts(f.skill_tags);
  p.item_tabs = texts(f.item_tags);
  p.skill_help = two_lines(f.skill_help);
  p.item_help = two_lines(f.item_help);
  p.target_info = two(f.target_info);
  p.target_warning = enc(f.target_warn);
  p.drain_target_warning = two(f.target_drain_warn);
  {
    // Takes the first two dialog texts, or fewer if the table is shorter. The party menus show
    // this as their answers and read row 0 as yes, so the order matters.
    std::vector<std::string_view> answers(s.dtmenu.dialog.begin(),
                                          s.dtmenu.dialog.begin() + std::min<std::size_t>(2, s.dtmenu.dialog.size()));
    p.yes_no = desktop::names_padded16(answers);
  }
  p.gauge_colours.assign(f.virus_col.begin(), f.virus_col.end());
  p.order_tabs = texts(f.chat_tags);
  p.order_names = texts(f.chat_str);
  p.order_actions = texts(f.chat_action);
  p.order_help = messages(f.chat_help);
  p.order_refusals = two_lines(f.chat_warn);
  p.party_refusals = two_lines(f.party_warn);
  p.order_commands_field = f.bt_chat_act;
  p.order_commands_town = f.town_chat_act;
  p.murk_texts = {entry(f.murk_info, 0), entry(f.murk_info, 1), enc(f.murk_bar), 0};
  p.drain_warnings = texts(f.drain_warn);
  for (const Texts& kind : f.drain_evolution) p.drain_evolution.push_back(texts(kind));
  p.gate_help = messages(f.gate_help);
  p.town_gate_help = messages(f.gt_town_help);
  p.gate_info = messages(f.gt_new_info);
  p.gate_attributes = texts(f.gt_new_str1);
  p.gate_pieces = texts(f.gt_new_str0);
  p.gate_town_names = texts(f.gt_town_str);
  p.server_symbols = texts(f.server_str);
  p.warp_label = enc(f.gt_menu_info);
  p.town_gate_warning = enc(f.gt_town_warn);
  p.list_warning = enc(f.gt_list_warn);
  p.word_list_notes = messages(f.gate_word_list_msg);
  p.fixed_words = {enc("#B"), enc(" "), enc("WORD"), Bytes(16, ' '), enc("STATUS"), enc("Lv.")};
  p.area_info_row = enc(f.gt_area_info);
  p.full_stop = enc(".");
  p.status_labels = texts(f.status_menu);
  p.status_classes = texts(f.status_class);
  p.fixed_units = {enc("/1000"), enc("GP")};
  {
    const std::span<const Texts> party_in(f.party_in_info);
    // Entry 1 is reached for first, as both entries are indexed directly below. The first holds
    // the two halves of the call question, the second the two lines of the calling message.
    store::element(party_in, 1);
    p.party_in_info = {two(party_in[0]), two(party_in[1])};
  }
  p.item_get_lines = texts(f.get_item_str);
  p.trap_menu_lines = texts(f.trap_menu);
  p.control = control_texts(f);
  p.message_codes = {enc("#G"), enc("#W!"), enc("#W."), enc("#W?")};
  // The order of the six lists is their index for whoever reads the boxes, so a new list belongs
  // at the end.
  p.boxes = {f.item_box_list,      f.danger_item_box_list, f.area_item_list,
             f.idol_item_list,     f.suka_item_box_list,   f.idol_sub_item_list};
  p.menu_texts.breeder = breeder_texts(f, volume);
  p.menu_texts.trade = trade_text_set(f, s.newgame);
  // Adds one card per person, with a blank card where none can be made, so a person's number stays
  // the index. This has to follow the assignment of the trade texts, which would replace the
  // people already added.
  for (std::size_t i = 0; i < s.battle.npcs.size(); ++i)
    p.menu_texts.trade.people.push_back(pc_table_card(s.battle.npcs, std::int32_t(i)).value_or(PcCard{}));
  p.menu_texts.record = record_text_set(f, s.title);
  p.time_idol = time_idol_text_set(f);
  p.menu_texts.volume = volume;
  // Assigns the whole menus member, so the equipment tables and party texts have to be set after
  // it; set earlier, they would be overwritten.
  p.menus = personal_menus(f, s.tables);
  p.menus.equipment = EquipTables::from(*s.tables, s.battle);
  p.menus.party_menus = party_texts(f);
  p.menu_texts.talk = talk_texts(f, s.race_talk);
  p.menu_texts.shop = shop_texts(f);
  p.fountain = fountain_texts(f);
  // Built when there is a race table. Without a world table the texts get an empty book.
  if (s.race) p.flag_race = flag_race_texts(f, *s.race, s.world ? s.world->book : std::vector<std::string_view>{});
  p.option = build_option_texts(s.dtmenu, f);
  p.registry = registry_texts(f, s.world);
  p.gifts = gift_tables(f, s.battle, volume);
  p.item_records = item_records(s.battle);
  // The refusal is copied field by field so that its texts can be encoded. Without a name or lines
  // those parts stay empty, and without a refusal in the source p.gate_refusal is not assigned.
  if (f.gate_refusal) {
    const GateRefusal& g = *f.gate_refusal;
    GateRefusalCopy copy;
    copy.areas = g.areas;
    if (g.msg.name) copy.text = enc(*g.msg.name);
    if (g.msg.str) copy.line = text_pieces(*g.msg.str);
    copy.status = g.status;
    copy.value = g.msg.value;
    p.gate_refusal = std::move(copy);
  }
  p.panel_flash = exactly<5, std::uint32_t>(f.panel_flash);
  p.gate_colours = exactly<3, std::int32_t>(f.gt_new_colours);
  p.volume = volume;
  return p;
}

// Loads the volume's tables from the store and passes them to the long form. The battle tables are
// loaded into one shared object, which the menus go on sharing instead of copying.
PersonalData personal_set_up(std::int32_t volume) {
  const Volume v = Volume::from_index(static_cast<unsigned>(volume));
  auto tables = std::make_shared<const battle::Tables>(battle::Tables::load(std::uint8_t(volume)));
  PersonalData p = personal_set_up({store::fieldui(v), store::dtmenu(v), store::battle(v), store::newgame(v), tables,
                                     &store::title(v), store::race(v).talk_va, &store::race(v), &store::world(v)},
                                    volume);
  // Without the volume's area group the gate knows no keywords and warps nowhere.
  if (auto area = store::area_checked(v)) p.area_words = AreaWords::from_table(**area, {});
  else kPersonalLog.warn("the gate has no keywords: {}", area.error());
  return p;
}

// Copies the messages and parody lines of events 2, 3 and 4 into the two help maps, keyed by event
// number. Running it again replaces the entries instead of adding to them.
std::expected<void, std::string> personal_event_lines(PersonalData& personal, const event::ScriptSet& scripts) {
  for (std::uint16_t n : {2, 3, 4}) {
    const event::ScriptEvent* e = scripts.event(n);
    // Stops at the first missing event and names it in the error. Events handled before it stay in
    // the maps: if 3 is missing, the lines of 2 are already stored.
    if (e == nullptr) return std::unexpected(fmt::format("no event {}", n));
    personal.help_1.insert_or_assign(n, e->messages);
    personal.help_2.insert_or_assign(n, e->parody);
  }
  return {};
}

}  // namespace tovel::fieldui
