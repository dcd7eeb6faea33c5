/*
 * Builds fixed book and world tables, steps a record book on them one field UI frame at a time,
 * and reads the resulting texts back as plain strings. The tables are made once and shared by
 * address through the book context, so every rig sees the same data. A rig hands its book to the
 * controller and keeps a bare pointer to it; each frame borrows the book from the controller,
 * steps it, and gives it back. Usually a test constructs the rig, calls open until the content
 * exists, then presses buttons through frame and inspects the returned draw list.
 */
#include "book_fixture.h"

#include <utility>

#include "tovel/data/fatal.h"

namespace tovel::fieldui::testing {

namespace {

BookMsg msg(std::string_view name, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  BookMsg m;
  m.emode = 0;
  m.str = {name, a, b, c};
  return m;
}

// Puts each value in the first field of its own row and zero in the other two, so {5, 20, 50}
// becomes three rows.
std::vector<BOOKITEM> thresholds(std::initializer_list<std::int32_t> values) {
  std::vector<BOOKITEM> rows;
  for (std::int32_t v : values) rows.push_back({v, 0, 0});
  return rows;
}

Book make_book() {
  Book t;
  // y, width, height a book.
  t.ofs = {40, 20, 6, 40, 22, 6, 40, 19, 10, 40, 20, 12, 40, 20, 12, 40, 20, 6, 40, 20, 8, 40, 17, 10};
  // The first number of a row is the reward's kind and the second its index: {1, 3} is music 3,
  // {2, 5} wallpaper 5 and {4, 33} movie 33. Kind 7 matches none of the world's unlock words.
  t.item_list = {{1, 3}, {2, 5}, {4, 33}, {7, 1}};
  t.count_stop = {std::string_view("stops on 1"), std::string_view("stops on 2"), std::string_view("stops on 3")};
  t.stream_cluts = {"clut0", "clut1", "clut2", "clut3", "clut4", "clut5", "clut6", "clut7"};
  t.cover_stream = 118;
  t.title1 = "AREAS", t.title2 = "CIRCLES", t.title3 = "PARTNERS", t.title4 = "ENEMIES";
  t.title5 = "GIFTS", t.title6 = "BOXES", t.title7 = "FOUNTAINS", t.title8 = "CREATURE";
  t.area_msg = "Areas", t.time_msg = "Time";
  t.magic_circle_msg = "Circles", t.magic_circle_all_open_msg = "All open", t.magic_circle_all_open_msg2 = "Open twice";
  t.box_open = "Boxes", t.break_cnt = "Broken", t.idol_cnt = "Idols";
  t.fountain = "Fountains", t.mush = "Mush", t.granpa = "Elder", t.symbl = "Symbols";
  t.encount_msg = "Met ", t.encount_msg2 = " times";
  t.cnt0 = " ", t.cnt1 = "Count ", t.cnt2 = " now", t.cnt3 = "Played ";
  t.hidden_name = "???", t.movie_notice = "See the desktop", t.unknown = "unknown";
  // The middle name is absent rather than empty, so code that walks the servers meets a gap
  // between two present names.
  t.server = {std::string_view("North"), std::nullopt, std::string_view("East")};
  t.char_list = "Met", t.trade_total = "Trades", t.char_msg0 = "Met ", t.char_msg1 = " partners";
  t.char_msg2 = "Pick one", t.trade_msg0 = "Traded ", t.trade_msg1 = " times", t.trade_msg2 = "Traded ";
  t.trade_msg3 = " times with ", t.on_line = "ON", t.trade_item = "ITEMS", t.back_msg = "Back";
  t.enemy_list = "Foes", t.enemy_list_msg0 = "Met ", t.enemy_list_msg1 = " foes", t.enemy_list_msg2 = "Look";
  t.enemy_slain_msg0 = "Slain ", t.enemy_slain_msg1 = " times", t.enemy_name = "Name ", t.enemy_data = "Data";
  t.enemy_level = "Lv", t.enemy_hp = "HP", t.enemy_sp = "SP", t.enemy_skill = "Skill", t.enemy_item = "Item";
  t.nothing = "nothing", t.enemy_weak0 = "weak none", t.enemy_weak1 = "weak one", t.enemy_weak2 = "weak two";
  t.enemy_encount_msg0 = "Met at";
  t.present_total = "Gifts", t.present_total2 = "Gave ", t.present2 = "Got ", t.play_time = "Together ";
  t.time = " long", t.friendly = "Friends ", t.friendly1 = " much", t.gp = "gp";
  t.tufo_list = "Creatures", t.tufo_food_list = "Foods", t.tufo_name = "Name", t.tufo_cnt = "Found";
  t.tufo_food_total = "Fed", t.tufo_num = "x", t.tufo_food_total2 = " in all", t.tufo_food = " eaten";
  t.help30 = msg("Partners", "p a", "p b", "p c");
  t.help40 = msg("Foes", "f a", "f b", "f c");
  t.help50 = msg("Gifts", "g a", "g b", "g c");
  t.help80 = msg("Creatures", "first", "second", "third");
  t.help81 = msg("Foods", "one", "two", "three");
  t.help82 = msg("Back", "x", "y", "z");
  t.counter_stop_help = msg("Stop", "a", "b", "c");
  t.help10 = msg("Help", "areas a", "areas b", "areas c");
  t.help11 = msg("Help", "time a", "time b", "time c");
  for (BookMsg* m : {&t.help20, &t.help21, &t.help22, &t.help60, &t.help61, &t.help62, &t.help70, &t.help71,
                     &t.help72})
    *m = msg("Help", "row a", "row b", "row c");
  t.item_msg1 = msg("", "Book one", "header");
  t.item_msg2 = msg("", "Book two", "header");
  t.item_msg3 = msg("", "Book three", "header");
  t.item_msg4 = msg("", "Book four", "header");
  t.item_msg5 = msg("", "Book five", "header");
  t.item_msg6 = msg("", "Book six", "header");
  t.item_msg7 = msg("", "Book seven", "header");
  t.item_msg8 = msg("", "Book eight", "header");
  t.item_msg10 = msg("", "Visited ", " areas");
  t.item_msg11 = msg("", "Played ", " long");
  t.item_msg20 = t.item_msg21 = t.item_msg22 = msg("", "Circles ", "!");
  t.item_msg30 = t.item_msg31 = msg("", "Traded ", "!");
  t.item_msg30_comp = t.item_msg31_comp = msg("", "Every trade", "done");
  t.item_msg40 = msg("", "Slain ", "!");
  t.item_msg40_comp = msg("", "Every foe", "done");
  t.item_msg50 = msg("", "Given ", "!");
  t.item_msg60 = msg("", "Opened ", " boxes");
  t.item_msg61 = msg("", "Broke ", " things");
  t.item_msg62 = msg("", "Found ", " idols");
  t.item_msg70 = t.item_msg71 = t.item_msg72 = msg("", "Saw ", "!");
  t.item_msg80 = msg("", "Fed", "the", "creature");
  t.item_msg81 = msg("", "Fed ", "!");
  t.item_msg81_comp = msg("", "Every food", "eaten");
  // The lists differ in shape on purpose of coverage: some end in kNoFurtherLevel after one or two
  // real thresholds, some have three real ones and no end mark, and items_50 has a single row.
  // Keep that spread when changing values.
  t.items_10 = thresholds({10, 40, book::kNoFurtherLevel});
  t.items_11 = thresholds({13045, 50000, book::kNoFurtherLevel});
  t.items_20 = t.items_21 = t.items_22 = thresholds({1, 2, 3});
  t.items_30 = t.items_31 = t.items_32 = t.items_33 = thresholds({1, 2, book::kNoFurtherLevel});
  t.items_40 = t.items_41 = thresholds({1, book::kNoFurtherLevel});
  t.items_50 = thresholds({100});
  t.items_60 = thresholds({5, 20, 50});
  t.items_61 = thresholds({3, 10, 30});
  t.items_62 = thresholds({1, 2, 3});
  t.items_70 = t.items_71 = t.items_72 = thresholds({1, 5, 9});
  t.items_80 = t.items_81 = t.items_82 = thresholds({1, 2, book::kNoFurtherLevel});
  // The limits go up volume by volume. In limits_1 each volume has a pair: 30 and 103000 for the
  // first, 60 and 203000 for the second.
  t.limits_1 = {30, 103000, 60, 203000, 90, 303000};
  t.limits_2 = {5, 5, 5, 10, 10, 10, 15, 15, 15};
  t.limits_3 = {20, 20, 40, 40, 60, 60};
  t.limits_4 = {100, 200, 300};
  t.limits_5 = {100, 200, 300};
  t.limits_6 = {10, 10, 10, 40, 40, 40, 60, 60, 60};
  t.limits_7 = {5, 5, 5, 10, 10, 10, 20, 20, 20};
  t.limits_8 = {3, 6, 9};
  return t;
}

}  // namespace

// The static is built on the first call and lives until the program ends. small_book_ctx stores
// its address, so a book may keep using the context's pointer after the call that made it.
const Book& small_book() {
  static const Book t = make_book();
  return t;
}

const World& small_world() {
  static const World w = [] {
    World world;
    world.book = {"Item! ", "Wallpaper ", "Music ", "Movie "};
    return world;
  }();
  return w;
}

// The volume is counted from 1 here but indexed from 0 by callers: index 0 gives volume 1 with
// later false, index 2 gives volume 3 with later true.
book::BookCtx small_book_ctx(std::int32_t volume_index) {
  return {.book = &small_book(), .world = &small_world(), .volume = volume_index + 1, .later = volume_index >= 1};
}

BookRig::BookRig(std::uint32_t number, std::int32_t volume_index) : ui(small_state(volume_index)) {
  // The rig's button words mean confirm and cancel only because the save names them so; without
  // these two writes, pressing kConfirm or kCancel would depend on the default save's masks.
  context.save->set_u16(SaveData::kConfirmMask, std::uint16_t(kConfirm));
  context.save->set_u16(SaveData::kCancelMask, std::uint16_t(kCancel));
  auto made = book::make_book(*ui, number, small_book_ctx(volume_index));
  // The pointer has to be taken before the move, which leaves made empty. It owns nothing: the
  // controller does, except while frame holds the book.
  open_book = made.get();
  ui->ctrl.book = std::move(made);
}

DrawList BookRig::frame(std::uint32_t pressed) {
  // All three words are set alike, so a press lasts one frame and the next call without an
  // argument releases it.
  pad.pressed = pressed;
  pad.repeat = pressed;
  pad.held = pressed;
  // The controller's frame first, whose display pass steps the fade layers, then the
  // book's step on the same frame, as the field UI's run orders them.
  std::unique_ptr<RecordBook> held = std::move(ui->ctrl.book);
  // With the book taken out, run finds none in the controller and cannot step it, so the book
  // advances once a frame, by the explicit step below. Both halves see the same counter value,
  // which goes up only after fill_context has read it.
  ui->run(pad, input, context, value, counter);
  FieldUiFrame f = FieldUiFrame::build(input);
  ui->fill_context(f, pad, context, counter++);
  DrawList items = held->step(*ui, f);
  ui->ctrl.book = std::move(held);
  // Takes what both the run and the book's step queued and replaces the previous frame's list, so
  // sounds() answers for the latest frame alone.
  events = std::exchange(ui->events, {});
  return items;
}

void BookRig::open() {
  // State 4 is where the book waits for its stream, and no real stream runs here, so it is marked
  // done before the frame. After 200 frames the loop gives up without an error, content or not.
  for (int i = 0; i < 200 && !book().content; ++i) {
    if (book().step_state == 4) book().stream_done();
    frame();
  }
}

SaveData random_book_save(std::mt19937& random) {
  std::vector<std::uint8_t> bytes(SaveData::kSize);
  for (auto& b : bytes) b = std::uint8_t(random());
  auto save = SaveData::from_bytes(bytes);
  if (!save) fatal("a random save image of the block's size is refused");
  // Only a zero mask is replaced; other images keep their random one. A test that closes a book on
  // such a save must press the save's own cancel mask, not assume kCancel.
  if (save->u16_at(SaveData::kCancelMask) == 0) save->set_u16(SaveData::kCancelMask, 0x40);
  return std::move(*save);
}

std::vector<LaidText> laid_texts(const DrawList& items) {
  std::vector<LaidText> out;
  for (const DrawEntry& e : items)
    if (e.kind == DrawKind::LaidText)
      for (const SprRecord& r : e.records)
        if (r.text) out.push_back({std::string(r.text->begin(), r.text->end()), r.x, r.y, r.colour});
  return out;
}

// Answers the first match in draw order, or null. The pointer leads into the caller's vector, so
// the vector must be kept in a variable for as long as the result is used.
const LaidText* laid_text(const std::vector<LaidText>& all, std::string_view text) {
  for (const LaidText& t : all)
    if (t.text == text) return &t;
  return nullptr;
}

std::string box_text(const FieldUiState& ui, std::size_t k) {
  const auto& l = ui.ctrl.box.lines[k];
  return l ? std::string(l->begin(), l->end()) : std::string("<none>");
}

book::OpenBook& BookRig::book() const {
  if (!open_book) fatal("the test's book has been dropped");
  return *open_book;
}

}  // namespace tovel::fieldui::testing
