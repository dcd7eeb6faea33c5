#pragma once
// The field UI's own copy of what it reads from the volume's tables, converted once when
// the field UI of an area is built, so no menu touches a table group or converts a text
// during play. Every text is Shift-JIS, as the font and the message windows draw them.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/battle/items.h"
#include "tovel/battle/tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/event/script.h"
#include "tovel/fieldui/lists.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/flag_race_texts.h"
#include "tovel/fieldui/menus/murk_words.h"
#include "tovel/fieldui/menus/party_texts.h"
#include "tovel/fieldui/menus/fountain.h"
#include "tovel/fieldui/menus/option.h"
#include "tovel/fieldui/menus/present.h"
#include "tovel/fieldui/menus/registry.h"
#include "tovel/fieldui/menus/text_sets.h"
#include "tovel/fieldui/menus/town_texts.h"

namespace tovel::fieldui {

using TextList = std::vector<Bytes>;
// Up to three lines of a window, missing ones empty.
using Message = std::array<Bytes, 3>;
using MessageList = std::vector<Message>;
using TwoLines = std::array<Bytes, 2>;
using TwoLineList = std::vector<TwoLines>;
using ItemLists = std::vector<std::vector<std::int32_t>>;

// Three texts from a row of one to three pieces; missing pieces empty.
Message text_pieces(std::span<const std::string_view> row);

// The control sequence's fixed texts and the readable items' pages.
struct ControlTexts {
  struct ItemPages {
    std::int32_t item = 0;
    std::vector<Message> first, second;
    bool operator==(const ItemPages&) const = default;
  };
  Bytes trap_discharge, show_map;
  TextList status_up;  // the rise word, the fall word, then the stats' names
  Bytes full_stop;
  Message install_warn;
  Bytes epitaph_unknown;
  std::vector<ItemPages> item_pages;
  bool operator==(const ControlTexts&) const = default;
};

// An item's record as the item menus show it: its name, its three description texts, the
// skill its use starts (-1 none) and its price.
struct ItemRecord {
  Bytes name;
  std::array<Bytes, 3> texts;
  std::int32_t skill = -1;
  std::int32_t price = 0;
  bool operator==(const ItemRecord&) const = default;
};
// The records by category: 0 to 5 the jobs' weapons, 6 to 9 head, body, arm and leg, 10
// to 15 the six item tables.
using ItemRecords = std::vector<std::vector<ItemRecord>>;

// An area row the box tables' story level reads: the area's number and its level.
struct AreaLevelRow {
  std::int32_t area = 0;
  std::int32_t level = 0;
  bool operator==(const AreaLevelRow&) const = default;
};

// The six item lists of boxes, traps and idols, copied as the group holds them.
struct BoxLists {
  ItemLists item_box, danger_item_box, area_item, idol_item, suka_item_box, idol_sub_item;
  bool operator==(const BoxLists&) const = default;
};

// The record of a menu module that builds its own texts; each is filled when its module
// lands, and holds nothing until then.
using OptionSetUp = OptionTexts;
using PartyMenusSetUp = PartyTexts;

struct BreederTexts {
  std::array<Bytes, 3> first_rows;
  std::array<Bytes, 2> second_rows;
  Bytes stat_rows;
  Bytes no_food;
  Message feeding_question;
  std::array<Bytes, 2> item_get;  // the received-item words, then entry 8
  Bytes stats_title;
  struct Race {
    Bytes title;
    std::vector<RaceRank> ranks;  // three a town
  };
  std::optional<Race> race;  // later volumes only
  // The six stat changes of one unit of each food, key items 26 to 41 in order.
  std::vector<std::array<std::int16_t, 6>> food;
  // The voice group of each talk voice from 141 on, -1 for none.
  std::vector<std::int32_t> voice_groups;
  // The talk keys of the two towns' info pages and of the growth message.
  std::uint32_t teach_key = 0, teach2_key = 0, growth_key = 0;
  // " #G" and "#W." around the food's name in the question.
  Bytes name_open, name_close;
};

struct MenuTextSets {
  TalkTexts talk;
  TradeTextSet trade;
  ShopTexts shop;
  RecordTextSet record;
  BreederTexts breeder;
  std::int32_t volume = 0;
};

// The gate skill's screen: the two information lines, the bar text and a counter.
struct MurkScreenTexts {
  Bytes first, second, bar;
  std::int32_t counter = 0;
  bool operator==(const MurkScreenTexts&) const = default;
};

struct PersonalTextSet {
  std::array<std::int32_t, 16> item_icons{};  // all 0 unless the table has exactly 16
  std::array<std::int32_t, 5> item_pages{};   // all 0 unless the table has exactly 5
  bool operator==(const PersonalTextSet&) const = default;
};

struct PersonalMenus {
  TextList imp_tags;
  TwoLines moggle_warn;
  TextList moggle_select;  // none on the volumes without it
  Bytes shop_str, in_battle_warn, gateout_info;
  Bytes logout_info;
  TwoLineList status_help_lines;
  TextList status_help_texts;
  std::shared_ptr<const battle::Tables> tables;
  battle::items::ItemTables item_tables;
  MessageList status_beff;
  TextList equip_change;
  PartyMenusSetUp party_menus;
  TwoLines equip_warn;
  battle::items::CategoryOrder category_order{};
  // The equipment rows with their before-rows, as the wearing rules read them.
  EquipTables equipment;
  // Every entry of the status help and of the equipment refusals, three lines each.
  MessageList status_help, equip_warnings;
  // The names of the five added effects (each effect's fourth line).
  TextList effect_names;
};

struct GateRefusalCopy {
  std::vector<std::int32_t> areas;
  std::optional<Bytes> text;
  Message line;
  std::int32_t status = 0;
  std::uint64_t value = 0;
};

// An event's message record as the help messages read it.
using HelpMap = std::map<std::uint16_t, std::vector<event::ScriptMessage>>;

struct PersonalData {
  std::vector<MenuList> menu_templates;
  MessageList personal_help, option_help;
  TextList help_words;
  Bytes dead_info, new_mail;
  TextList final_boss_status;
  Bytes hp_digits, slash, enemy_word;
  std::vector<std::pair<std::string, std::string>> faces;  // (scene file, texture)
  Bytes announce_prefix, announce_suffix;
  TextList character_names, enemy_names, person_names;
  std::vector<std::array<std::uint32_t, 3>> tpc_offers;  // a town trader's first offered item word each
  PersonalTextSet text_set;
  TextList skill_tabs, item_tabs;
  TwoLineList skill_help, item_help;
  TwoLines target_info;
  Bytes target_warning;
  TwoLines drain_target_warning;
  Bytes yes_no;
  std::vector<std::array<std::int32_t, 12>> gauge_colours;
  TextList order_tabs, order_names, order_actions;
  MessageList order_help;
  TwoLineList order_refusals, party_refusals;
  std::vector<std::int32_t> order_commands_field, order_commands_town;
  // The gate's keywords and special areas.
  AreaWords area_words;
  MurkScreenTexts murk_texts;
  desktop::QrsFileRef murk_scene;  // none unless the archive has "xdhmurk"
  // The gate costs of the area rows; none is filled at set-up yet, so every gate is free.
  std::vector<MurkCostRow> murk_costs;
  TextList drain_warnings;
  std::vector<TextList> drain_evolution;  // each result kind's pieces
  MessageList gate_help, town_gate_help, gate_info;
  TextList gate_attributes, gate_pieces, gate_town_names, server_symbols;
  Bytes warp_label, town_gate_warning, list_warning;
  MessageList word_list_notes;
  std::array<Bytes, 6> fixed_words;  // "#B", " ", "WORD", sixteen blanks, "STATUS", "Lv."
  Bytes area_info_row, full_stop;
  TextList status_labels, status_classes;
  std::array<Bytes, 2> fixed_units;  // "/1000", "GP"
  std::array<TwoLines, 2> party_in_info;
  TextList item_get_lines, trap_menu_lines;
  ControlTexts control;
  std::array<Bytes, 4> message_codes;  // "#G", "#W!", "#W.", "#W?"
  BoxLists boxes;
  ItemRecords item_records;
  std::vector<AreaLevelRow> area_levels;
  // The volume's enemy lists, which the gate's area level walks.
  std::vector<battle_rules::EnemyList> enemy_lists;
  MenuTextSets menu_texts;
  PersonalMenus menus;
  OptionSetUp option;
  TimeIdolTexts time_idol;
  FountainTexts fountain;
  FlagRaceTexts flag_race;
  RegistryTexts registry;
  GiftTables gifts;
  std::optional<GateRefusalCopy> gate_refusal;  // none on the first volume
  HelpMap help_1, help_2;
  std::array<std::uint32_t, 5> panel_flash{};
  std::array<std::int32_t, 3> gate_colours{};
  std::int32_t volume = 0;  // 0 for the first volume; the menus test "a later volume" on it

  // Made once in personal.cpp: inline, every unit that builds or copies the record compiled
  // its hundred members again.
  PersonalData();
  PersonalData(const PersonalData&);
  PersonalData(PersonalData&&) noexcept;
  PersonalData& operator=(const PersonalData&);
  PersonalData& operator=(PersonalData&&) noexcept;
  ~PersonalData();
};

// The table groups the set-up reads, for one volume.
struct PersonalSources {
  const FieldUi& fieldui;
  const DtMenu& dtmenu;
  const Battle& battle;
  const NewGame& newgame;
  std::shared_ptr<const battle::Tables> tables;
  // The title group's save-system messages; none leaves the record menu without them.
  const Title* title = nullptr;
  // The race group's address of the breeder's race line; 0 leaves the line unset.
  std::uint32_t race_talk = 0;
  // The race group the Flag Race reads; none leaves the race without its talks, prizes and
  // wallpapers.
  const Race* race = nullptr;
  // The world group, whose `book` pieces announce a desktop item (the Flag Race's prizes
  // and the Item List's rewards); none leaves them empty.
  const World* world = nullptr;
};

// The record of a volume from its groups. A party-in list or breeding help of fewer
// than two entries, or a category order of fewer than 15, stops the process through the
// store's index stop: the generated tables always hold them.
PersonalData personal_set_up(const PersonalSources& sources, std::int32_t volume);
// The same from the process's table store.
PersonalData personal_set_up(std::int32_t volume);

// Help maps 1 and 2 of events 2, 3 and 4 from their two message lists; "no event N" for
// the first that is missing (the maps may then hold the events before it).
std::expected<void, std::string> personal_event_lines(PersonalData& personal, const event::ScriptSet& scripts);

}  // namespace tovel::fieldui
