// A save image from outside (a card import brings any bytes) through a field UI's reset
// and its frames with the menu words its bytes pick, drawn into layers: at least thirty,
// and one a pad word (edges low, repeat high) of the bytes after the image, zero-padded.
// A PC card of the member its byte 8 names is read from it each frame. Byte 9 picks the
// area and the player's fitness the top menus test; when its low bit is set, every item
// use a menu starts is answered with a control sequence of the steps bytes 10 to 25 name
// (tag and a payload byte each), as the world would hand them back, and those steps also
// run from frame 1 as a sequence of the end mode byte 26 names. Bytes 27 to 39 give the
// chests' and leaves' frame values and the list window object's codes, byte 40 its number
// (a food's) and bytes 41 to 44 the time the time idol ranks. The image's bytes also
// make the host's record (focus, party, characters, encounter) and the HUD's words, so
// every frame draws the field HUD, and each frame reads the save's lists. Every read goes
// through the image's checked accessors, and every frame returns. Bytes 44 to 46 name the
// talk menus' partner and words; money a shop changes never ends above the cap. Last, the
// wearing rules run over the image's members: a preview, a page, the refusal and a swap;
// and the giving over the members bytes 47 and 48 name (any number, past the records
// too) with the kind, id and count of bytes 49 to 52, which must leave no stack above 99,
// no friendship outside 0 and its cap and no gift total above the cap. The Item List's
// registration over the image touches no byte but the registry's flags, and a second
// visit finds nothing new.
#include <algorithm>
#include <array>
#include <utility>
#include <variant>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "tovel/battle/tables.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/book/mod.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/keyitem.h"
#include "tovel/fieldui/menus/present.h"
#include "tovel/fieldui/menus/registry.h"
#include "tovel/fieldui/menus/target.h"
#include "tovel/fieldui/menus/objects.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/pc_card.h"
#include "tovel/fieldui/state.h"
#include "save_views.h"

namespace {

using namespace tovel;

// The smallest groups the personal set-up accepts.
std::unique_ptr<fieldui::FieldUiState> small_state() {
  static const FieldUi f = [] {
    FieldUi g;
    g.party_in_info = {{"in"}, {"full"}};
    g.party_out_info = {{"out"}, {"all"}};
    g.breeding_help = {{"none"}, {"feed"}};
    g.category_order.assign(15, fieldui::CategoryRows{10, 40});
    // The shops' help entries and a stock per server of items, equipment and magic.
    g.buy_help.assign(5, {"a", "b", "c"});
    g.sell_help.assign(2, {"a", "b", "c"});
    g.deposit_help.assign(4, {"a", "b", "c"});
    g.draw_help.assign(4, {"a", "b", "c"});
    g.item_shop = {{0x0A0000, 0x0A0001, 0x0B0002}, {0, -1, 3}, {}, {0x0F0001}, {0x7F7FFF}};
    g.equip_shop = {{0x000001, 0x090002, -5}};
    g.magic_shop = {{0x0C0000}, {0x0C0001}};
    g.pl_item_pages = {-1, -2, 11, 12, 15};
    g.shop_str = "Money           Held            ";
    g.elements.resize(4);
    g.virus_col.assign(6, fieldui::VirusColours{200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90});
    // Every entry the chests' index reaches, entry e holding e codes: short entries give
    // the -1 code of a draw past the end.
    auto boxes = [](std::size_t entries) {
      fieldui::ItemLists out(entries);
      for (std::size_t e = 0; e < entries; ++e)
        for (std::size_t t = 0; t < e; ++t) out[e].push_back(std::int32_t((t % 16) << 16 | (e + t)));
      return out;
    };
    g.item_box_list = g.danger_item_box_list = g.area_item_list = g.idol_item_list = boxes(30);
    g.suka_item_box_list = g.idol_sub_item_list = boxes(5);
    g.get_item_str = {"got ", "full ", "q2", "q3", "gave up ", "threw ", "", "", "key", "got ", "give up?", "throw ",
                      "for "};
    return g;
  }();
  static const DtMenu d;
  static const Battle b;
  static const NewGame n;
  static const auto tables =
      std::make_shared<const battle::Tables>(battle::Tables::build(battle::TableSources::blank(), 1));
  // A font whose colour table has the table's 24 entries: the cover and banner read it.
  static const std::vector<Rgba> colours(24, Rgba{64, 96, 128, 128});
  desktop::KanjiFont font;
  font.colours = colours;
  return fieldui::FieldUiState::construct(fieldui::personal_set_up({f, d, b, n, tables}, 1), {}, font, 1);
}

// A book group with every window, a short reward list for each counter, three volumes'
// limits and the four unlock rows, and the world's unlock words.
const Book& small_book() {
  static const Book t = [] {
    Book b;
    for (int i = 0; i < 8; ++i) b.ofs.insert(b.ofs.end(), {40, 20, 6});
    b.item_list = {{1, 3}, {2, 40}, {4, 70}, {9, 1}};
    b.cover_stream = 118;
    b.count_stop = {std::string_view("stop")};
    b.server = {std::string_view("north"), std::nullopt};
    for (auto* list : {&b.items_10, &b.items_11, &b.items_20, &b.items_21, &b.items_22, &b.items_60, &b.items_61,
                       &b.items_62, &b.items_70, &b.items_71, &b.items_72, &b.items_30, &b.items_31, &b.items_32,
                       &b.items_33, &b.items_40, &b.items_41, &b.items_50, &b.items_80, &b.items_81, &b.items_82})
      *list = {{1, 0, 0}, {100, 0, 0}, {fieldui::book::kNoFurtherLevel, 0, 0}};
    for (auto* limits : {&b.limits_1, &b.limits_2, &b.limits_6, &b.limits_7}) *limits = {5, 5, 5, 50, 50, 50, 500, 500, 500};
    for (auto* limits : {&b.limits_3}) *limits = {5, 5, 50, 50, 500, 500};
    for (auto* limits : {&b.limits_4, &b.limits_5, &b.limits_8}) *limits = {5, 50, 500};
    return b;
  }();
  return t;
}
const World& small_world() {
  static const World w = [] {
    World world;
    world.book = {"item", "wall", "music", "movie"};
    return world;
  }();
  return w;
}

// The enemy book's facts of a few enemies (one a final foe with five-digit hit points)
// and two place words.
std::span<const fieldui::book::EnemyFacts> small_enemy_facts() {
  static const std::vector<fieldui::book::EnemyFacts> facts{
      {.kind = 1, .level = 3, .hp = 40, .sp = 2, .skills = {1, 0}, .items = {0x000A0001, 0, 0}, .weakness = {-1, 0, 0}},
      {.kind = 204, .level = 60, .hp = 23456, .sp = 90, .skills = {2, 400}, .items = {-1, 0x00FF0003, 7},
       .weakness = {1, 2, 3}}};
  return facts;
}
std::span<const fieldui::AreaKeywordRow> small_keywords() {
  static const std::vector<fieldui::AreaKeywordRow> rows{{.name = {'H', 'i', 'l', 'l'}, .id = 4},
                                                         {.name = {'C', 'a', 'v', 'e'}, .id = -1}};
  return rows;
}

// One book over the image: opened (its stream counted as played), 150 frames of the
// input's pads, then cancel, which must close it within a bounded number of frames.
void run_book(std::uint32_t number, const SaveData& image, std::span<const std::uint8_t> pads) {
  auto state = small_state();
  auto context = desktop::SaveContext::from_data(std::make_unique<SaveData>(image));
  const fieldui::book::BookCtx ctx{.book = &small_book(), .world = &small_world(), .volume = 2, .later = true,
                                   .enemy_facts = small_enemy_facts(), .keywords = small_keywords()};
  auto open = fieldui::book::make_book(*state, number, ctx);
  PadFrame pad;
  for (std::int32_t frame = 0; frame < 1500 && open->step_state != 6; ++frame) {
    const std::size_t at = 2 * std::size_t(frame);
    const std::uint32_t word = frame >= 150 ? (frame % 2 ? 0xFFFFu : 0u)
                               : at + 1 < pads.size() ? std::uint32_t(pads[at] | pads[at + 1] << 8) : 0u;
    pad.pressed = pad.repeat = pad.held = word;
    fieldui::FieldUiFrame f = fieldui::FieldUiFrame::build({});
    state->fill_context(f, pad, context, frame);
    if (open->step_state == 4) open->stream_done();
    (void)open->step(*state, f);
    (void)state->ctrl.fade.step();
    state->events.clear();
  }
}

// The step of a tag with every field at its default.
battle::item::ItemStep default_step(std::size_t tag) {
  using Kind = battle::item::ItemStep::Kind;
  static constexpr auto kMakers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Kind (*)(), sizeof...(I)>{+[]() { return Kind(std::in_place_index<I>); }...};
  }(std::make_index_sequence<std::variant_size_v<Kind>>{});
  return {kMakers[tag % kMakers.size()]()};
}

// A step with its payload from a byte: waits of up to 63 frames, any information text,
// the readable items and a few ids past them, menu changes to any id below 100.
battle::item::ItemStep command_of(std::uint8_t tag, std::uint8_t arg) {
  namespace step = battle::item::step;
  battle::item::ItemStep s = default_step(tag);
  if (auto* f = std::get_if<step::Frames>(&s.kind)) f->count = arg % 64;
  if (auto* e = std::get_if<step::Epitaph>(&s.kind)) *e = {40 + arg % 10, (arg & 0x80) != 0};
  if (auto* m = std::get_if<step::ChangeMenu>(&s.kind)) m->menu = arg % 100;
  if (auto* i = std::get_if<step::OpenInfo>(&s.kind)) {
    if (arg % 5 == 0) i->info = battle::item::StatusUp{std::int8_t(arg) >> 2, std::int8_t(arg) * 1000};
    else if (arg % 5 == 1) i->info = battle::item::InstallWarn{};
    else i->info = battle::item::ShowMap{};
  }
  if (auto* p = std::get_if<step::PanelStatus>(&s.kind)) p->value = arg % 5;
  if (auto* b = std::get_if<step::BgStatus>(&s.kind)) b->value = arg % 5;
  return s;
}

std::uint8_t byte_at(const std::uint8_t* data, std::size_t size, std::size_t i) { return i < size ? data[i] : 0; }

// The bytes giving may change and what they must hold afterwards.
void give_to_members(fieldui::FieldUiState& state, desktop::SaveContext& context, const fieldui::HostInput& input,
                     std::span<const std::uint8_t> bytes) {
  using namespace tovel::fieldui;
  auto byte = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : std::uint8_t{0}; };
  const SaveData before = *context.save;
  std::vector<FieldUiEvent> events;
  FieldUiFrame frame = FieldUiFrame::build(input);
  PadFrame pad;
  state.fill_context(frame, pad, context, 0);
  frame.events = &events;
  const std::int32_t kind = byte(49) % 17, id = std::int16_t(byte(50) | byte(51) << 8), count = byte(52);
  for (const std::int32_t m : {std::int32_t(byte(47)), std::int32_t(std::int8_t(byte(48)))}) {
    const GiveRecord r = give_item(state, frame, 0x1000000, m, kind, id, count, (byte(52) & 1) != 0);
    if (r.pending) {
      receive_item(frame, r.member, r.kind, r.id, r.count - 1);
      receive_item(frame, r.member, r.old_kind, r.old_id, 1);
    }
    add_gift_total(*context.save, m, std::int64_t{count} * gift_price(state.personal, kind, id));
    const GiftWorth w = state.personal.volume == 0 ? trade_worth(state.personal, m, kind, id)
                                                   : gift_worth(state.personal, *context.save, m, kind, id);
    raise_friendship(state.personal, *context.save, m, gift_reaction_code(w));
  }
  MarkedTargets marks;
  marked_targets(frame, marks);
  for (std::int32_t page = -1; page < 5; ++page) (void)build_key_list(*context.save, page);
  const SaveData& after = *context.save;
  for (std::int32_t m = 0; m <= 30; ++m)
    for (std::size_t j = 0; j < kInventorySlots; ++j) {
      const std::size_t at = inventory_offset(m) + 4 * j + 3;
      if (after.u8_at(at) != before.u8_at(at) && after.u8_at(at) > 99) __builtin_trap();
    }
  const auto& caps = state.personal.gifts.friendship_caps;
  const std::size_t entry = std::size_t(state.personal.volume + 1);
  const std::int32_t cap = entry < caps.size() ? std::max(caps[entry], 0) : 0;
  for (std::int32_t m = 0; m <= kLastRecordMember; ++m) {
    const std::size_t f = (m < 18 ? 29832 : 31340) + 220 * std::size_t(m) + 218;
    if (after.u16_at(f) != before.u16_at(f) && (after.i16_at(f) < 0 || after.i16_at(f) > cap)) __builtin_trap();
    const std::size_t g = m < 18 ? 29688 + 4 * std::size_t(m) : 35216 + 4 * std::size_t(m);
    if (after.u32_at(g) != before.u32_at(g) && after.u32_at(g) > 9999999u) __builtin_trap();
  }
}

// The gate's keywords: nine a position (ids 1 to 9, 101 to 109 and 201 to 209, rank and
// one attribute from bytes 62 to 88), three story areas named by the id triples of bytes
// 89 to 97 and a fourth without names, their numbers and servers from bytes 98 to 105,
// the sixteen restriction pairs of bytes 106 to 137, the server of byte 138 (any, past 4
// too) and the town of byte 139. The image's own known-word set, lists and history pick
// from them.
void gate_words(fieldui::FieldUiState& state, fieldui::HostInput& input, std::span<const std::uint8_t> bytes) {
  using namespace tovel::fieldui;
  auto byte = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : std::uint8_t{0}; };
  auto name = [](std::int32_t id) { return Bytes{std::uint8_t("abc"[(id / 100) % 3]), std::uint8_t('0' + id % 10)}; };
  AreaWords& w = state.personal.area_words;
  w.keywords.clear();
  for (std::int32_t p = 0; p < 3; ++p)
    for (std::int32_t n = 1; n <= 9; ++n) {
      const std::uint8_t b = byte(62 + std::size_t(9 * p + n - 1));
      AreaKeywordRow row{name(100 * p + n), p, 100 * p + n, b % 6, {}};
      row.attributes.fill(kUnsetAttribute);
      row.attributes[std::size_t(b >> 4) % 9] = b & 0x8F;
      w.keywords.push_back(row);
    }
  w.specials.clear();
  for (std::size_t a = 0; a < 4; ++a) {
    SpecialAreaRow row;
    row.present = 0;
    if (a < 3)
      for (std::size_t p = 0; p < 3; ++p) row.names[p] = name(std::int32_t(100 * p + 1 + byte(89 + 3 * a + p) % 9));
    row.code = std::int8_t(byte(98 + 2 * a));
    row.key = std::int8_t(byte(99 + 2 * a)) % 6;
    w.specials.push_back(row);
  }
  for (std::size_t i = 0; i < input.gate_conditions.size(); ++i)
    input.gate_conditions[i] = {std::int8_t(byte(106 + 2 * i)), std::int16_t(byte(107 + 2 * i) % 3)};
  input.server = std::int8_t(byte(138));
  input.town_index = std::int8_t(byte(139)) % 7;
  state.personal.gate_colours = {std::int8_t(byte(62)), 17, 40};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t image_size = std::min(size, SaveData::kSize);
  std::vector<std::uint8_t> image(data, data + image_size);
  image.resize(SaveData::kSize, 0);
  const std::span<const std::uint8_t> pads(data + image_size, size - image_size);
  auto save = SaveData::from_bytes(image);
  if (!save) return 0;
  auto context = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(*save)));
  auto state = small_state();
  std::uint64_t value = size;
  const std::int32_t rows[3] = {0, size > 0 ? data[0] % 20 : -1, -1};
  const std::int32_t town = size > 1 ? data[1] % 6 : 0;
  state->reset(context, value, std::span<const std::int32_t, 3>(rows), true, town);
  fieldui::HostInput input = fieldui::save_views::host_input({data, size});
  fieldui::save_views::hud_words(*state, {data, size});
  input.area_number = byte_at(data, size, 9) & 0x10 ? 8 : 3;
  input.player_condition = (byte_at(data, size, 9) & 0x20) != 0;
  const bool answer_uses = (byte_at(data, size, 9) & 1) != 0;
  // The Moggle the breeder's and the creature's menus read (byte 27: present, whose,
  // special state, no gift, grown, skills allowed; byte 28: reaction and mood) and the
  // town's occupied pens.
  const std::uint8_t moggle = byte_at(data, size, 27), reaction = byte_at(data, size, 28);
  if (moggle & 1) {
    const auto& who = moggle & 2 ? input.subject : input.previous_subject;
    input.creature = fieldui::CreatureRecord{.reference = who ? who->reference : 0,
                                             .character = moggle & 0x10 ? 160 : 150,
                                             .state = std::int16_t(moggle & 4),
                                             .reaction = std::uint8_t(reaction % 7),
                                             .mood = std::int8_t(reaction >> 3),
                                             .no_gift = std::uint8_t(moggle >> 3 & 1)};
  }
  input.skill_use = (moggle & 0x80) != 0;
  state->ctrl.occupied_pens = std::int16_t(moggle >> 5 & 3);
  // The chests' and leaves' frame values from bytes 27 to 36 (sharing 27 and 28 with the
  // Moggle's record, which keeps both menus' seeds on their paths); the list window's object
  // (when byte 22 gives one) carries bytes 37 to 39 as its codes.
  input.server = std::int8_t(byte_at(data, size, 27)), input.element = std::int8_t(byte_at(data, size, 28));
  input.first_level = std::int8_t(byte_at(data, size, 29)), input.second_level = std::int8_t(byte_at(data, size, 30));
  input.level_bonus = std::int8_t(byte_at(data, size, 31)), input.area_kind = byte_at(data, size, 32) % 3;
  input.area_sub_kind = byte_at(data, size, 33) % 10, input.in_battle = byte_at(data, size, 34) & 1;
  input.busy = {byte_at(data, size, 35) & 1, byte_at(data, size, 35) & 2};
  input.return_value = std::int8_t(byte_at(data, size, 36));
  input.story_area = (byte_at(data, size, 34) & 2) != 0;
  if (input.subject) {
    input.subject->item_code = byte_at(data, size, 37) & 1 ? -1 : std::int32_t(byte_at(data, size, 38)) << 16 | byte_at(data, size, 39);
    input.subject->second_code = std::array<std::int32_t, 5>{-1, 0, 1, 156, 162}[byte_at(data, size, 37) % 5];
    input.subject->object_number = std::int8_t(byte_at(data, size, 40));
  }
  // The time idol ranks the run of bytes 41 to 44 (little-endian, any sign) against the
  // image's ranking.
  std::uint32_t run_time = 0;
  for (std::size_t i = 0; i < 4; ++i) run_time |= std::uint32_t(byte_at(data, size, 41 + i)) << (8 * i);
  input.time_out_of_town = std::int32_t(run_time);
  // The Flag Race's frame values from bytes 67 to 72: the race's mode, state, place (past
  // the prize rows too), time and the town.
  input.race_mode = byte_at(data, size, 67) % 4, input.race_phase = byte_at(data, size, 68) % 4;
  input.race_placing = byte_at(data, size, 69) % 8;
  input.race_time = std::uint16_t(byte_at(data, size, 70) | byte_at(data, size, 71) << 8);
  input.town_index = std::int32_t(byte_at(data, size, 72) % 7) - 1;
  // The party, chat and orders menus' party: slots 1 and 2 name the members of bytes 47
  // and 48 (any id, 18 and above too); the host's member list holds byte 49 % 9 records
  // from bytes 50 to 57 (the top bit the flag). The gate skill's screen leads to the area
  // of byte 58, whose cost row pairs bytes 59 to 66 (when byte 9's bit 6 gives one).
  for (std::size_t s = 1; s < 3; ++s) {
    const std::int32_t id = std::int8_t(byte_at(data, size, 46 + s));
    input.party_rows[s] = input.party[s] ? id : -1;
    if (input.party[s]) input.party[s]->member = std::int16_t(id);
  }
  input.members.clear();
  for (std::size_t i = 0; i < byte_at(data, size, 49) % 9u; ++i) {
    const std::uint8_t r = byte_at(data, size, 50 + i);
    input.members.emplace_back(r & 0x7F, r >> 7);
  }
  gate_words(*state, input, {data, size});
  {
    const std::int32_t area = std::int8_t(byte_at(data, size, 58));
    state->ctrl.murk.target = {area, {byte_at(data, size, 59), byte_at(data, size, 60), byte_at(data, size, 61)}};
    fieldui::MurkCostRow row{area, {}};
    for (std::size_t k = 0; k < 4; ++k)
      row.cost[k] = {std::int8_t(byte_at(data, size, 59 + 2 * k)), byte_at(data, size, 60 + 2 * k) % 5};
    if (byte_at(data, size, 9) & 0x40) state->personal.murk_costs = {row};
  }
  fieldui::ControlCommands commands;
  for (std::size_t i = 10; i + 1 < 26; i += 2)
    commands.push_back(command_of(byte_at(data, size, i), byte_at(data, size, i + 1)));
  PadFrame pad;
  // The menu words from the image's next bytes: any id (past the table too), the cover
  // and its colour, the noise mode and a banner.
  auto byte = [&](std::size_t i) { return i < size ? data[i] : std::uint8_t{0}; };
  fieldui::MenuController& ctrl = state->ctrl;
  ctrl.requested = byte(2) == 255 ? fieldui::kNoMenu : fieldui::MenuId(byte(2) % 100);
  ctrl.cover_state = std::int16_t(byte(3) % 5);
  ctrl.levels.cover_colour = std::int8_t(byte(4));
  ctrl.noise = std::int16_t(byte(5) % 7);
  ctrl.dim_state = std::int16_t(byte(6) % 5);
  if (byte(7) & 1) state->start_banner(byte(7) >> 1 & 3, 4, byte(7) >> 3 & 1);
  // The partner the talk, merchant and shop menus name (byte 44: a member or a table row,
  // bits 1 to 3 its index), the talk index (byte 45) and the greeting and keep-offer
  // flags (byte 46).
  if (input.subject) ctrl.talk_partner = {byte(44) & 1, std::int32_t(byte(44) >> 1 & 7), input.subject->reference};
  ctrl.talk_words.index = std::int16_t(std::int8_t(byte(45)) % 4);
  ctrl.host_open = std::int16_t(byte(46) & 1);
  ctrl.talk_words.keep_offer = (byte(46) & 2) != 0;
  const std::uint32_t money_before = context.save->u32_at(fieldui::kMoneyAt);
  const std::int32_t frames = std::max<std::int32_t>(30, std::int32_t(std::min<std::size_t>((pads.size() + 3) / 4, 600)));
  const fieldui::PcSource member{1, byte(8), 0x1000000};
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = 4 * std::size_t(frame) + k;
      if (at < pads.size()) word |= std::uint32_t{pads[at]} << (8 * k);
    }
    if (answer_uses && frame == 1) {
      ctrl.queue = std::deque<fieldui::ControlCommand>(commands.begin(), commands.end());
      ctrl.end_mode = std::uint8_t(byte_at(data, size, 26) % 6);
      ctrl.pending = fieldui::MenuStep::make(14);
    }
    pad.pressed = word & 0xFFFF;
    pad.repeat = word >> 16;
    desktop::Layers layers;
    state->run_and_render(pad, input, context, value, frame, &layers);
    state->events.clear();
    if (state->saved) {
      state->resume_item_use(answer_uses ? commands : fieldui::ControlCommands{}, pad, context, value, frame, &layers);
      state->events.clear();
    }
    fieldui::FieldUiFrame card_frame;
    card_frame.context = &context;
    (void)fieldui::pc_card(member, card_frame, 0x1000000, {});
    fieldui::FieldUiFrame list_frame = fieldui::FieldUiFrame::build(input);
    list_frame.context = &context;
    list_frame.personal = &state->personal;
    fieldui::save_views::read_lists(*state, list_frame, *context.save, {data, size});
  }
  // Money a menu changed never ends above the cap.
  if (const std::uint32_t money = context.save->u32_at(fieldui::kMoneyAt); money != money_before && money > fieldui::kMoneyCap)
    __builtin_trap();
  // The trade's reads of the image: a member's or trader's entries (those at the block's
  // end included), the values of what byte 8 names, a town player character's match, the
  // deal itself, and the object counters and the time idol's ranking.
  const SaveData& image_save = *context.save;
  for (std::uint32_t flags : {fieldui::kPartyMemberFlag, fieldui::kTraderFlags, 0x2000000u}) {
    const auto character = static_cast<std::int16_t>(byte(8) % 130);
    fieldui::TradePartner partner = fieldui::trade_partner_of(state->volume, flags, character);
    const fieldui::OfferList offers = fieldui::trade_offer_list(image_save, state->personal, partner);
    fieldui::TradeOffer offer;
    offer.wanted = std::int32_t(fieldui::offer_word(image_save, state->personal, partner, 0) & 0x7F7FFF);
    offer.wanted_count = byte(10);
    for (std::size_t j = 0; j < 3; ++j) {
      offer.given[j] = byte(11 + j) & 0x80 ? -1 : std::int32_t(byte(11 + j) % 16) << 16 | byte(14 + j);
      offer.given_counts[j] = byte(17 + j);
    }
    offer.offer_index = byte(20) % 20;
    (void)fieldui::trade_values(image_save, state->personal, flags, character, offer);
    (void)fieldui::tpc_offer_match(state->personal, byte(21) % 16, byte(22) % 4, offer);
    std::vector<fieldui::FieldUiEvent> events;
    (void)fieldui::trade_execute(*context.save, state->personal, partner, offers, offer, events);
  }
  // The wearing rules over the image's own worn indices, jobs and skill words: the
  // member byte 24 names (past 17 too), the category and index bytes 25 and 26.
  const fieldui::EquipTables& equipment = state->personal.menus.equipment;
  const std::int32_t wearer = byte(24) % 20, category = byte(25) % 12;
  const auto index = std::int16_t(std::int8_t(byte(26)));
  (void)fieldui::equip_preview(image_save, equipment, wearer, category, index);
  (void)fieldui::equip_page_list(image_save, equipment, wearer, byte(25) % 6);
  (void)fieldui::equip_refusal(image_save, wearer, category, std::int8_t(byte(27)), index);
  (void)fieldui::equip_swap(*context.save, equipment, state->personal.menus.category_order, wearer, category,
                            std::int8_t(byte(27)), index);
  fieldui::raise_object_counter(*context.save, fieldui::kBoxCounter);
  if (const auto food = fieldui::food_counter(byte(23))) fieldui::raise_object_counter(*context.save, *food);
  const std::array<std::int32_t, 5> places{1, 2, 3, 4, 5};
  (void)fieldui::time_idol_rank(*context.save, std::int32_t(value & 0xFFFFFF), std::vector<std::uint8_t>{':'}, places);
  give_to_members(*state, context, input, {data, size});
  {
    SaveData registered = image_save;
    (void)fieldui::registry_register(registered);
    constexpr std::size_t kRegistryFlags = 35972;
    const auto a = image_save.bytes(), b = registered.bytes();
    if (!std::equal(a.begin(), a.begin() + kRegistryFlags, b.begin())) __builtin_trap();
    const fieldui::RegistryCount again = fieldui::registry_register(registered);
    if (again.new_in_bag != 0 || again.new_in_storage != 0 || again.registered > again.total) __builtin_trap();
  }
  // One book an input, chosen by a byte: every book browsed per input made some seeds
  // take seconds, and the fuzzer reaches each book through that byte just as well.
  run_book(static_cast<std::uint32_t>(byte(53) % fieldui::book::kBooks), image_save, pads);
  return 0;
}
