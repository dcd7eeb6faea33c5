/*
 * Builds small table groups in memory and hands their serialised bytes to the process's store, so
 * field UI tests can run on data made in code. The groups live in function statics, and the battle
 * tables, the personal data and the store's files are all derived from those same objects, so they
 * agree with each other. A test that reads through the store or identifies a disc calls
 * use_field_store first; one that needs just a state can take small_state. The remaining helpers
 * make archives, discs and host input to feed a UI, and hash, filter or compare what comes out of
 * it.
 */
#include "fieldui_fixture.h"

#include "book_fixture.h"

#include <map>
#include <mutex>

#include "archive_builder.h"
#include "battle_group_kit.h"
#include "container_builder.h"
#include "iso_builder.h"
#include "glyph_font.h"
#include "kanji_fixture.h"
#include "manifest_disc.h"
#include "qrs_builder.h"
#include "record_writer.h"
#include "table_files.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/title_tables.h"
#include "tovel/event/load.h"

namespace tovel::fieldui::testing {

namespace {

using Texts = fieldui::Texts;

// What member 2's records of the six party line tables say.
constexpr std::array<std::string_view, 6> kMemberLineNames{"join", "join later", "came", "came later", "bye",
                                                           "bye later"};

// Members not assigned here keep their defaults. The lists are uneven on purpose of their readers:
// some entries are nullopt or shorter than their neighbours, so code that walks them meets both
// present and absent names, titles and data.
FieldUi make_fieldui() {
  FieldUi f;
  f.elements = {
      {.name = "Top", .title = "Menu", .data = FieldMenuData{.disp = 4, .width = 10, .items = {3, 4}}},
      {.name = "Items", .title = std::nullopt, .data = FieldMenuData{.disp = 5, .width = 8, .items = {}}},
      {.name = std::nullopt, .title = std::nullopt, .data = std::nullopt},
      {.name = "Talk", .title = "Who", .data = FieldMenuData{.disp = 6, .width = 12, .items = {0}}},
  };
  f.personal_help = {{"one"}, {"two", "lines"}};
  f.option_help = {{"a", "b", "c"}};
  f.help = {"Help", std::nullopt};
  f.dead_info = "down";
  f.new_mail = "mail";
  f.zenthra_status = {"p0", "p1"};
  f.cheat_hp = "99999";
  f.panel_flash = {1, 2, 3, 4, 5};
  f.faces = {{.file = "xface01", .texture = "TEX_xface01"}, {.file = std::nullopt, .texture = std::nullopt}};
  f.target_info = {"aim"};
  f.virus_col = {fieldui::VirusColours{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  f.gt_new_colours = {7, 8};  // not three: zeros
  f.party_in_info = {{"in", "party"}, {"full"}};
  // The party menus' texts: each warning's lines say which entry they are; member 2's
  // records say which table they come from.
  f.party_help = {{"ph0"}, {"ph1"}, {"ph2"}};
  f.party_warn = {{"pw0a", "pw0b"}, {"pw1a", "pw1b", "pw1c"}, {"pw2a", "pw2b", "pw2c"}, {"pw3a", "pw3b", "pw3c"},
                  {"pw4a", "pw4b", "pw4c"}};
  f.party_out_info = {{"Send ", " away?"}, {"Everyone away?"}};
  // The order of these pointers must match kMemberLineNames, because one index t picks both the
  // table and its text. Each table gets four records with just index 2 filled, so t = 3 makes
  // spc_msg3[2] say "came later" while members 0, 1 and 3 have no line there.
  const std::array tables{&f.spc_msg0, &f.spc_msg1, &f.spc_msg2, &f.spc_msg3, &f.spc_msg4, &f.spc_msg5};
  for (std::size_t t = 0; t < tables.size(); ++t) {
    MsgRecords* table = tables[t];
    table->assign(4, std::nullopt);
    (*table)[2] = qrEvMsgData{.value = 0, .name = std::nullopt,
                              .str = Texts{kMemberLineNames[t], ""}};
  }
  f.get_item_str = {"Got ", "b", "c", "d", "e", "f"};  // six: no suffix
  f.status_up = {"increased by ", "decreased by ", "STR"};
  f.install_warn = {"w1", "w2"};
  f.epitaph_00 = {{"page one"}, {"page two", "more"}};
  f.epitaph_m0 = {{"m"}};
  f.item_box_list = {{1, 2}, {3}};
  f.breeder_str = {"b0", "b1", "b2"};
  f.breeding_help = {{"no food"}, {"feed", "how", "many", "extra"}};
  f.race_str.rankings = {"Rankings"};
  f.race_ranks = {fieldui::RaceRanks{RaceRank{"Ann", 100, 1}, RaceRank{"Bo", 200, 2}, RaceRank{"Cy", 300, 3}}};
  f.category_order.assign(15, fieldui::CategoryRows{10, 40});
  // The town menus' texts: each help entry's lines say which entry they are.
  f.tpc_talk = {"I offer ", " for"};
  f.voice_groups = {7, 8, 9};
  f.buy_help = {{"bc0", "bc1", "bc2"}, {"Buy ", " for ", "GP?"}, {"money0", "money1"}, {"room0", "room1", "room2"},
                {"full0", "full1", "full2"}};
  f.sell_help = {{"sc0", "sc1", "sc2"}, {"Sell ", " for ", "GP?"}};
  f.deposit_help = {{"dc0", "dc1", "dc2"}, {"Deposit "}, {"droom0", "droom1", "droom2"}, {"dfull0", "dfull1", "dfull2"}};
  f.draw_help = {{"wc0", "wc1", "wc2"}, {"Withdraw "}, {"wroom0", "wroom1", "wroom2"}, {"wfull0", "wfull1", "wfull2"}};
  // Five labels in one string, each padded with spaces to 16 characters, 80 in all. Label n
  // therefore starts at 16 n, "Deposit" at 32 for instance, and changing a label without adjusting
  // its padding shifts all that follow.
  f.shop_str = "Money           Held            Deposit         Withdraw        Stored          ";
  f.item_shop = {{0x0A0000, 0x0A0001}, {0x0A0002}};
  f.equip_shop = {{0x000001, 0x060002}};
  f.magic_shop = {{0x0C0000}};
  f.pl_item_pages = {-1, -2, 11, 12, 15};
  f.murk_info = {"murk"};
  f.murk_bar = "bar";
  f.drain_warn = {"dw"};
  f.drain_evolution = {{"e0", "e1"}};
  f.gate_refusal = GateRefusal{.status = 7, .areas = {3, 4}, .msg = {.value = 9, .name = "Gate", .str = Texts{"no"}}};
  return f;
}

// Starts from the smallest battle group and overrides a few lists. The resize comes before the
// name is set because npcs[0] must exist; npcs[1] keeps whatever the resize gives it.
Battle make_battle() {
  Battle b = test::smallest_battle_group();
  b.npcs.resize(2);
  b.npcs[0].e0 = "Townsman";
  b.item_icons.assign(16, 3);
  b.item_pages = {1, 2, 3};  // not five: zeros
  return b;
}

NewGame make_newgame() {
  NewGame n;
  n.chars.resize(2);
  n.chars[0].field1 = "Coryl";
  n.chars[1].field1 = "Wren";
  // The braces zero the whole table, so the entries set at [0][0] and [2][0] are the ones that
  // differ from zero. The second has a negative e0 and a zero e2, unlike the first.
  TownTrades t{};
  t[0][0] = {.e0 = 5, .e1 = 10, .e2 = 1};
  t[2][0] = {.e0 = -1, .e1 = 0x80, .e2 = 0};
  n.tpc_trade = {t};
  return n;
}

DtMenu make_dtmenu() {
  DtMenu d;
  d.dialog = {"Yes", "No"};
  return d;
}

// Built on the first call from the small battle and new game groups and shared from then on, so
// states made by different tests point at the same tables. They are const for that reason: a test
// that needs other numbers has to put its own tables in its state.
std::shared_ptr<const battle::Tables> small_tables() {
  static const auto tables = std::make_shared<const battle::Tables>(
      battle::Tables::build(battle::sources_from_store(small_battle(), small_newgame()), kSmallVolume));
  return tables;
}

// A file of plain 8 x 8 pictures, one for each stem. The two sizes passed on are powers of two, so
// 3 and 3 need 64 index bytes; all of them are 1, which selects the second palette entry, the same
// colour as kWindowColour.
std::vector<std::uint8_t> picture(const std::string& file, std::initializer_list<const char*> stems) {
  tovel::test::QrsBuilder q(file);
  for (const char* stem : stems)
    q.indexed8(stem, 3, 3, std::vector<std::uint8_t>(64, 1), {{0, 0, 0, 0}, {200, 180, 40, 0x80}});
  return q.build();
}

// The window sheet is the body's colour but for the cells the highlight bar and the scroll
// bar sample, each in a colour of its own, so a picture shows where each of them went.
std::vector<std::uint8_t> window_file() {
  tovel::test::QrsBuilder q("xwindow");
  constexpr std::uint32_t kSide = 256;
  std::vector<std::uint8_t> sheet(kSide * kSide, 1);
  // Fills the half-open rectangle from (u0, v0) up to but not including (u1, v1). The row is
  // flipped on the way: v = 96 is written to row 255 - 96 = 159 and v = 115 to row 140, so the
  // highlight's cells occupy rows 140 to 159 of the stored sheet.
  const auto paint = [&](std::uint32_t u0, std::uint32_t v0, std::uint32_t u1, std::uint32_t v1, std::uint8_t index) {
    // Sheet rows count from the texture's far end, as the sprites sample them.
    for (std::uint32_t v = v0; v < v1; ++v)
      for (std::uint32_t u = u0; u < u1; ++u) sheet[(kSide - 1 - v) * kSide + u] = index;
  };
  paint(96, 96, 144, 116, 2);  // the highlight's three 16 x 20 cells
  paint(210, 0, 234, 32, 3);   // the scroll bar's knob and track, 8 x 16 cells three a row
  // Here w, h and b are the three bytes of the body colour, not sizes.
  const auto& [w, h, b] = kWindowColour;
  const auto& [hr, hg, hb] = kHighlightColour;
  const auto& [sr, sg, sb] = kScrollBarColour;
  // The palette order is tied to the indices painted above: 1 is the body, 2 the highlight, 3 the
  // scroll bar. The sheet is moved away in this call, so all painting has to be done before it.
  q.indexed8("xwindo00", 8, 8, std::move(sheet),
             {{0, 0, 0, 0}, {w, h, b, 0x80}, {hr, hg, hb, 0x80}, {sr, sg, sb, 0x80}});
  for (const char* stem : {"xicon00", "xwindo01"})
    q.indexed8(stem, 3, 3, std::vector<std::uint8_t>(64, 1), {{0, 0, 0, 0}, {w, h, b, 0x80}});
  return q.build();
}

using Files = std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>>;

// Serialises the groups under the key (volume index, group), the form in which the store's byte
// source looks them up. Groups that a test doesn't look into are still stored as default records,
// since a key that isn't in the map is answered with an error.
Files small_files() {
  Files files;
  files[{kSmallVolume, store::Group::FieldUi}] = test::record_bytes(small_fieldui());
  files[{kSmallVolume, store::Group::DtMenu}] = test::record_bytes(small_dtmenu());
  files[{kSmallVolume, store::Group::Battle}] = test::record_bytes(small_battle());
  files[{kSmallVolume, store::Group::NewGame}] = test::record_bytes(small_newgame());
  files[{kSmallVolume, store::Group::PartyChat}] = test::record_bytes(PartyChat{});  // the battle tables read it
  files[{kSmallVolume, store::Group::Talk}] = test::record_bytes(Talk{});  // no talk pages
  files[{kSmallVolume, store::Group::Title}] = test::record_bytes(small_title());
  files[{kSmallVolume, store::Group::Book}] = test::record_bytes(small_book());
  files[{kSmallVolume, store::Group::World}] = test::record_bytes(small_world());
  files[{kSmallVolume, store::Group::Race}] = test::record_bytes(Race{});  // the breeder's race line
  for (auto& [key, bytes] : desktop::testing::font_groups()) {
    files[key] = bytes;
    // This second copy is what lets a read of volume index 1 find the font groups; without it they
    // would be filed under index 0 alone.
    if (key.first == 0) files[{kSmallVolume, key.second}] = bytes;
  }
  return files;
}

}  // namespace

// Made on the first call and kept until the process ends, so callers can hold the reference. The
// other group accessors work the same way.
const FieldUi& small_fieldui() {
  static const FieldUi f = make_fieldui();
  return f;
}
// The save system's messages of codes 5 (no card in slot 1) and 28 (saved); the rest none.
const Title& small_title() {
  static const Title t = [] {
    Title title;
    // 64 entries make the codes 0 to 63 valid indices; those not assigned below stay empty.
    title.save_sys_msg.resize(64);
    title.save_sys_msg[5] = std::vector<std::string_view>{"No memory card", "in slot 1."};
    title.save_sys_msg[28] = std::vector<std::string_view>{"Saved.", "", "", "", "fifth piece"};
    return title;
  }();
  return t;
}
const DtMenu& small_dtmenu() {
  static const DtMenu d = make_dtmenu();
  return d;
}
const Battle& small_battle() {
  static const Battle b = make_battle();
  return b;
}
const NewGame& small_newgame() {
  static const NewGame n = make_newgame();
  return n;
}

// Gathers the shared groups for personal_set_up. The title is passed by address, the other groups
// as they are, and small_tables is built here if nobody has asked for it yet.
PersonalSources small_sources() {
  return {small_fieldui(), small_dtmenu(), small_battle(), small_newgame(), small_tables(), &small_title()};
}

// The sources are the same for whichever index is given; the volume affects just what
// personal_set_up makes of them.
PersonalData small_personal(std::int32_t volume) { return personal_set_up(small_sources(), volume); }

// Needs neither the store nor an archive: the personal data comes straight from the small groups,
// the texture set is empty and the font is the glyph font made in code. The index is narrowed to a
// byte for the state.
std::unique_ptr<FieldUiState> small_state(std::int32_t volume) {
  return FieldUiState::construct(small_personal(volume), TextureSet{}, desktop::testing::glyph_font(),
                                 static_cast<std::uint8_t>(volume));
}

// Without the font option "xasc00" is left out entirely, while "xwin_bg" is present either way and
// figure_cells changes just its picture. A test that counts on a file being absent can therefore
// switch off the font and the murk screen, but not the others.
ArchiveRef field_archive(ArchiveOptions options) {
  tovel::test::ArchiveBuilder b;
  if (options.font) {
    tovel::test::QrsBuilder q("xasc00");
    q.indexed8("xasc00", 8, 8, desktop::testing::ascii_sheet(), {{0, 0, 0, 0}, {255, 255, 255, 0x80}});
    b.add("xasc00", q.build());
  }
  b.add("xwindow", window_file());
  if (options.figure_cells) {
    tovel::test::QrsBuilder q("xwin_bg");
    q.indexed8("xwin_bg0", 8, 8, desktop::testing::ascii_sheet(8, 12, 16, 16), {{0, 0, 0, 0}, {255, 255, 255, 0x80}});
    b.add("xwin_bg", q.build());
  } else {
    b.add("xwin_bg", picture("xwin_bg", {"xwin_bg0"}));
  }
  b.add("xwin_vir", picture("xwin_vir", {"xwin_vir"}));
  b.add("str8800e", picture("str8800e", {"x800bac1"}));
  b.add("xface01", picture("xface01", {"xface01"}));
  // broken_murk is tested first and wins over murk, whose default is true, so setting it alone is
  // enough. The file then exists but holds plain text, a different case from murk = false, where
  // the archive has no such entry.
  if (options.broken_murk) {
    b.add("xdhmurk", std::string_view("not a scene file"));
  } else if (options.murk) {
    b.add("xdhmurk", picture("xdhmurk", {"xdhroma1"}));
  }
  return *Archive::open(b.build());
}

// Number 3 gives the label "help3", message 1 with "Guide" and the line "event 3", and parody
// message 2 with no name and the line "twin 3". The differing lines show which of the two records
// was used. Order and duplicates of the numbers are kept.
std::vector<event::ScriptEvent> help_events(std::initializer_list<std::uint16_t> numbers) {
  std::vector<event::ScriptEvent> events;
  for (std::uint16_t n : numbers) {
    event::ScriptEvent e;
    e.number = n;
    e.label = "help" + std::to_string(n);
    e.messages = {event::make_message(1, std::string("Guide"), std::vector<std::string>{"event " + std::to_string(n)})};
    e.parody = {event::make_message(2, std::nullopt, std::vector<std::string>{"twin " + std::to_string(n)})};
    events.push_back(std::move(e));
  }
  return events;
}

void use_field_store() {
  static std::once_flag once;
  // The maps and flags are static because the byte source is called long after this function has
  // returned. The lambdas can then name them without capturing anything.
  std::call_once(once, [] {
    static const Files files = small_files();
    static Files first;
    static std::once_flag first_once;
    store::instance().set_byte_source([](Volume v, store::Group g) -> store::GroupBytes {
      // The first volume's files are made on its first read, under their own once flag, so tests
      // that stay on the second volume don't pay for them and simultaneous first reads build them
      // once. The map must be filled before the lookup below.
      if (v.index() == 0)
        std::call_once(first_once, [] {
          tovel::test::install_manifest_finders();
          // File names that don't belong to a store group are passed over.
          for (auto& [name, bytes] : test::synthetic_table_files(Volume::from_index(0)))
            if (auto group = store::group_by_name(name)) first[{0, *group}] = std::move(bytes);
        });
      const Files& from = v.index() == 0 ? first : files;
      auto it = from.find({static_cast<int>(v.index()), g});
      // A group that isn't in the map is reported as an error instead of being served as empty
      // bytes.
      if (it == from.end()) return std::unexpected(std::string("not in this test"));
      return it->second;
    });
    store::instance().set_disc(Volume::from_index(kSmallVolume), "/nonexistent/volume2.iso");
    // The rows are computed from these bytes and handed on as a pointer and a count, so both
    // arrays are static, and the bytes have to be declared first.
    static std::vector<std::uint8_t> gcmn[2] = {tovel::test::synthetic_gcmn(Volume::from_index(0)),
                                                tovel::test::synthetic_gcmn(Volume::from_index(1))};
    static GcmnRow rows[2] = {tovel::test::gcmn_row_for(Volume::from_index(0), gcmn[0]),
                              tovel::test::gcmn_row_for(Volume::from_index(1), gcmn[1])};
    set_known_gcmn_for_tests({rows, 2});
  });
}

// The program file comes from the same synthetic_gcmn that use_field_store takes its known rows
// from, which is how the container is recognised as the given volume. Rows exist for indices 0 and
// 1. The events are printed to text first, then stored as the bytes of the scripts file.
std::filesystem::path field_disc(const std::filesystem::path& folder, Volume volume,
                                 std::span<const event::ScriptEvent> events) {
  const std::string printed = event::print_scripts_file(volume, events);
  tovel::test::ContainerFiles files = {
      {"DATA/GCMN.PRG", tovel::test::synthetic_gcmn(volume)},
      {std::string(event::kScriptsFile), std::vector<std::uint8_t>(printed.begin(), printed.end())}};
  return tovel::test::write_container(folder, volume, files);
}

std::unique_ptr<RecordBook> marking_book() {
  struct MarkingBook final : RecordBook {
    DrawList step(FieldUiState& state, FieldUiFrame&) override {
      // Replaces whatever the queue held and draws nothing. The change shows in controller_hash,
      // which mixes in the index of the queue's current alternative.
      state.ctrl.queue = ItemUseMarker{};
      return {};
    }
  };
  return std::make_unique<MarkingBook>();
}

HostInput town_input() {
  HostInput in;
  // This engages the optional party[0], so it has to come before the health is set through the
  // arrow below.
  in.party[0] = CharaView{.name = {'C', 'o', 'r', 'y', 'l'}, .reference = 0x1000000, .kind_mask = 1, .shown = 1};
  // In good health: a member below a fifth of its HP pulses and rings every 28 frames.
  in.party[0]->hp = in.party[0]->max_hp = 100;
  // Row 0 shows party[0]; -1 marks the other two rows as empty.
  in.party_rows = {0, -1, -1};
  in.place_kind = 0;
  in.town_number = 1;
  in.town_index = 1;
  return in;
}

std::uint64_t controller_hash(const FieldUiState& state) {
  std::uint64_t h = 1469598103934665603ull;
  // Takes a value as eight bytes, lowest first, with an exclusive or and a multiplication for
  // each. Shifts instead of a memory copy keep the result independent of the machine's byte order.
  // Since the steps chain, adding, removing or reordering a mixed value changes every hash from
  // there on.
  const auto mix = [&h](std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<std::uint8_t>(v >> (8 * i));
      h *= 1099511628211ull;
    }
  };
  const MenuController& c = state.ctrl;
  // All words are widened to 64 bits before mixing. The page state is packed into one value, index
  // 2 with phase 3 giving 2 * 16 + 3 = 35, and -1 stands for no pages.
  for (std::int64_t v : {std::int64_t{c.current}, std::int64_t{c.requested}, std::int64_t{c.window_state},
                         std::int64_t{c.allow_state}, std::int64_t{c.cover_state}, std::int64_t{c.dim_state},
                         std::int64_t{c.open_request}, std::int64_t{c.open_request_arg}, std::int64_t{c.hold},
                         std::int64_t{c.phase}, std::int64_t{c.sub_phase}, std::int64_t{c.step},
                         std::int64_t{c.host_open}, std::int64_t{c.lock_on}, std::int64_t{c.menu_ban},
                         std::int64_t{c.target_ban}, std::int64_t{c.noise}, std::int64_t{c.occupied_pens},
                         std::int64_t{c.talk_kind}, std::int64_t{c.talk_tagged}, c.drain_count,
                         std::int64_t(c.queue.index()), std::int64_t{c.end_mode}, std::int64_t{c.started},
                         std::int64_t{c.control_state}, std::int64_t{c.control_wait}, std::int64_t{c.top_disabled},
                         c.pages ? std::int64_t(c.pages->index * 16 + c.pages->phase) : -1})
    mix(v);
  for (std::int32_t r : c.party_rows) mix(r);
  for (std::int32_t d : c.drain_results) mix(d);
  for (const MenuList& l : c.lists) mix(l.parent), mix(l.cursor_row), mix(l.first_row);
  mix(c.pending ? std::int64_t(c.pending->word()) ^ c.pending->payload[0] : -1);
  // Counter 3 with style 2 mixes 302; no banner mixes -1.
  mix(state.banner ? state.banner->counter * 100 + state.banner->style_a : -1);
  for (const demo::FadeLayer& f : c.fade.layers) mix(f.flags), mix(f.counter);
  // Just a plain number state is mixed. When the controller holds another kind of generator, such
  // as a scripted one, nothing is added for it.
  if (const auto* plain = std::get_if<std::uint64_t>(&c.random)) mix(static_cast<std::int64_t>(*plain));
  mix(static_cast<std::int64_t>(state.events.size()));
  // Whether a save is present counts, not its contents; likewise the events above count by their
  // number alone.
  mix(state.saved.has_value());
  return h;
}

// Width, height, cell and page are set once and stay in the layer's pen afterwards, so a caller
// drawing something else on it must set them again. The position is written before each push, so a
// row's place doesn't depend on what the previous push left in the pen.
void push_strips(SprList& layer, float x, std::initializer_list<std::pair<float, std::uint8_t>> rows) {
  SprPen& p = layer.pen;
  p.width = 128, p.height = 16, p.cell_w = 128, p.cell_h = 16, p.page = 1;
  for (const auto& [y, strip] : rows) {
    p.x = x, p.y = y;
    layer.push_sprite(strip);
  }
}

std::vector<std::uint64_t> kinds_but_dim(const std::vector<FieldUiEvent>& events) {
  std::vector<std::uint64_t> kinds;
  for (const FieldUiEvent& e : events)
    if (e.kind != event_kind::kDim) kinds.push_back(e.kind);
  return kinds;
}

// The number is the event's field a. Repeated sounds stay repeated, so a test can tell a sound
// played twice from one played once.
std::vector<std::int32_t> sounds_of(const std::vector<FieldUiEvent>& events) {
  std::vector<std::int32_t> sounds;
  for (const FieldUiEvent& e : events)
    if (e.kind == event_kind::kSound) sounds.push_back(e.a);
  return sounds;
}

// Both directions are checked: with the region (10, 4), a change at byte 13 is allowed, one at
// byte 14 gives "byte 14 changed", and no change in 10 to 13 gives "region 10 unchanged". One
// differing byte is enough for a region to count as changed. Images of unequal size end the
// comparison at once, since offsets couldn't be matched.
std::vector<std::string> save_diff_faults(const SaveData& before, const SaveData& after,
                                          const std::vector<std::pair<std::size_t, std::size_t>>& regions) {
  const auto a = before.bytes(), b = after.bytes();
  std::vector<std::string> faults;
  if (a.size() != b.size()) return {"the images differ in size"};
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    bool inside = false;
    // Regions are half-open and may overlap; a byte is accepted if at least one of them holds it.
    for (auto [at, n] : regions) inside |= i >= at && i < at + n;
    if (!inside) faults.push_back("byte " + std::to_string(i) + " changed");
  }
  for (auto [at, n] : regions) {
    bool changed = false;
    // The second bound keeps the read inside the image. A region of length zero, or one wholly
    // past the end, has no byte to compare and is reported as unchanged.
    for (std::size_t i = at; i < at + n && i < a.size(); ++i) changed |= a[i] != b[i];
    if (!changed) faults.push_back("region " + std::to_string(at) + " unchanged");
  }
  return faults;
}

}  // namespace tovel::fieldui::testing
