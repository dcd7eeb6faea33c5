// The title's seams: the in-memory card, the texts, the system menu behind the title's
// interface and the request list's names.
#include <gtest/gtest.h>

#include <functional>

#include "menu_fixture.h"
#include "title_kit.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::demo {
namespace {


// Every case gets a card of its own, so what one case writes cannot reach the next, and its check
// returns true when the card answered as the name says. The states compared here are 0 for a ready
// card, 1 for a port with no card and 5 for a card without a save folder.
TEST(RamCard, AnswersAsAnInMemoryCardOnPortZeroOnly) {
  using Card = RamCard;
  struct Case {
    const char* name;
    bool formatted;
    std::function<bool(Card&)> check;
  } cases[] = {
      {"a fresh card has no save folder", false, [](Card& c) { return c.card_state(0) == 5; }},
      {"port 1 has no card", true, [](Card& c) { return c.card_state(1) == 1 && !c.check_card(1); }},
      {"port 0 is always there", false, [](Card& c) { return c.check_card(0); }},
      {"a formatted card is ready", true, [](Card& c) { return c.card_state(0) == 0; }},
      {"formatting makes zero slots and a zero directory", false,
       [](Card& c) {
         // Both bytes are made non-zero first, and both lie inside the ranges read back below
         // (byte 5 of 336, byte 0 of 100). The zeros found afterwards therefore show that
         // create_save_folder cleared the card, not just that it set the formatted flag.
         c.header[5] = 9;
         c.slots[3][0] = 1;
         if (!c.create_save_folder(0) || c.card_state(0) != 0) return false;
         return c.read_slot(0, 3, 1, 100) == std::vector<std::uint8_t>(100, 0) &&
                c.read_directory(0, 1) == std::vector<std::uint8_t>(336, 0);
       }},
      {"port 1 cannot be formatted", false, [](Card& c) { return !c.create_save_folder(1) && !c.formatted; }},
      {"slot 12 is refused and nothing changes", true,
       [](Card& c) {
         // The slots are copied whole, so a refused write that still landed in some slot would
         // show. The last slot is 11, which makes 12 the first number out of range.
         const auto before = c.slots;
         return !c.write_slot(0, 12, std::vector<std::uint8_t>(4, 7)) && c.slots == before;
       }},
      {"a slot takes bytes of any length", true,
       [](Card& c) {
         return c.write_slot(0, 2, std::vector<std::uint8_t>{1, 2, 3}) &&
                c.read_slot(0, 2, 1, 3) == std::vector<std::uint8_t>{1, 2, 3};
       }},
      {"reading more than a slot holds gives none", true,
       [](Card& c) { return !c.read_slot(0, 0, 1, Card::kDefaultSlotSize + 1) && c.read_slot(0, 0, 1, 1); }},
      {"a slot past the last reads none", true, [](Card& c) { return !c.read_slot(0, 12, 1, 1); }},
      {"an unformatted card refuses slots and the directory", false,
       [](Card& c) {
         // A formatted card accepts a one-byte read of slot 0 and a 336-byte directory in other
         // cases, so the refusals here come from the missing format and not from the sizes.
         return !c.read_slot(0, 0, 1, 1) && !c.write_slot(0, 0, std::vector<std::uint8_t>{1}) &&
                !c.read_directory(0, 1) && !c.write_directory(0, std::vector<std::uint8_t>(336, 1));
       }},
      {"port 1 refuses slots and the directory", true,
       [](Card& c) {
         // The card is formatted in this case, which leaves the port number as the reason for each
         // refusal.
         return !c.read_slot(1, 0, 1, 1) && !c.write_slot(1, 0, std::vector<std::uint8_t>{1}) &&
                !c.read_directory(1, 1) && !c.write_directory(1, std::vector<std::uint8_t>(336, 1));
       }},
      {"one directory answers every volume", true,
       [](Card& c) {
         // Byte 0 is set so that the directory differs from the all-zero one that formatting
         // leaves, and the same bytes must come back for volume 1 and for volume 4.
         std::vector<std::uint8_t> d(336, 0);
         d[0] = 1;
         return c.write_directory(0, d) && c.read_directory(0, 1) == d && c.read_directory(0, 4) == d;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Card card;
    // The flag is set directly and create_save_folder is not called, so the slots and header keep
    // what a new card holds.
    card.formatted = c.formatted ? 1 : 0;
    EXPECT_TRUE(c.check(card));
  }
}

// A row that is absent and a row that is present but empty are different inputs and must stay
// different: nullopt gives nullopt, an empty list gives an empty list. In the Shift-JIS case two
// kana become the four bytes 82 CD 82 A2.
TEST(TitleTexts, EncodesTheMessagesRowsUpToFiveTextsAndTheFirstEmptyOne) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string_view>> row;
    std::optional<std::vector<Bytes>> want;
  } cases[] = {
      {"seven texts give five", std::vector<std::string_view>{"a", "b", "c", "d", "e", "f", "g"},
       std::vector<Bytes>{testing::bytes("a"), testing::bytes("b"), testing::bytes("c"), testing::bytes("d"), testing::bytes("e")}},
      {"an empty second text ends the row", std::vector<std::string_view>{"a", "", "c"}, std::vector<Bytes>{testing::bytes("a")}},
      {"a row without texts", std::nullopt, std::nullopt},
      {"a row of no texts", std::vector<std::string_view>{}, std::vector<Bytes>{}},
      {"Shift-JIS", std::vector<std::string_view>{"はい"}, std::vector<Bytes>{{0x82, 0xCD, 0x82, 0xA2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function takes a whole table of rows, so each case passes a table of one row and the
    // wanted value is wrapped in the same way.
    EXPECT_EQ(encode_messages({c.row}), (std::vector<std::optional<std::vector<Bytes>>>{c.want}));
  }
}

TEST(TitleTexts, FindsTheCursorPictureOrNamesWhatIsMissing) {
  const TitleTexts t = testing::title_texts();
  const auto pictures = testing::title_pictures();
  // The wanted indices are looked up by name in the picture file itself, so the test holds even if
  // the kit adds its objects in another order.
  EXPECT_EQ(t.cursor_texture, *pictures.file->object_index("TEX_xgtcur00"));
  EXPECT_EQ(t.cursor_palette, *pictures.file->object_index("CLT_xgtcur00"));
  EXPECT_EQ(t.palette_page_bit, 1u);
  EXPECT_EQ(t.cursor_height, 16);
  EXPECT_EQ(t.file, "xgtcur00");
  EXPECT_EQ(t.yes, testing::bytes("YES"));
  EXPECT_EQ(t.vol, testing::bytes("VOL."));
  EXPECT_EQ(t.messages.size(), 64u);
  struct Case {
    const char* name;
    bool texture, palette;
    std::string want;
  } cases[] = {
      {"no cursor texture", false, true, "not found: TEX_xgtcur00"},
      {"no cursor palette", true, false, "not found: CLT_xgtcur00"},
  };
  // Each case leaves out one of the two objects and keeps the other, so the error must name
  // exactly the one that is absent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = TitleTexts::make(testing::title_record(), *testing::title_pictures(c.texture, c.palette).file,
                                       desktop::testing::blank_font());
    // The assertion ends the test here if make succeeded, because the next line reads an error
    // that a successful result does not hold.
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), c.want);
  }
}

TEST(TitleTexts, JoinsByteStrings) {
  // The empty string in the middle adds no bytes and no separator.
  EXPECT_EQ(join_bytes({testing::bytes("DATA"), testing::bytes(""), testing::bytes("04")}), testing::bytes("DATA04"));
  EXPECT_EQ(join_bytes({}), Bytes{});
}

TEST(TitleSystemMenu, OpensItsPageAndStillUpdatesWhileHidden) {
  desktop::testing::MenuTable table;
  table.table.elements[1].data = tovel::MenuData{7, 8, {2, 3, 4}};  // the title's settings list
  auto screen = desktop::DtMenuScreen::make(table.table, 0, std::nullopt, std::nullopt);
  // The screen is moved out of the result on the next line, which is valid only if make succeeded.
  ASSERT_TRUE(screen);
  TitleSystemMenu menu(std::move(*screen));
  EXPECT_EQ(menu.screen().title_mode, 1);
  EXPECT_EQ(menu.menu_state(), -1);
  const TitleTexts texts = testing::title_texts();
  auto context = desktop::SaveContext::make_default();
  DemoRequests requests;
  // Runs one update and one draw and returns the number of layers drawn. The Layers object is new
  // on each call, so 0 means that this very frame drew nothing. The buttons go into both pressed
  // and repeat, so the menu sees them whichever of the two it reads.
  const auto frame = [&](std::uint32_t pressed) {
    TitleMenuInput input{{}, {}, PadFrame{}, context, requests};
    input.pad.pressed = input.pad.repeat = pressed;
    menu.update(input);
    desktop::Layers layers;
    menu.draw(layers, texts, desktop::PlayerNames::make_default());
    return layers.layers.size();
  };
  // The menu is hidden before the mode is set, so the page has to open while nothing is shown. The
  // state is still -1 until the first update.
  menu.set_display(false);
  menu.set_mode(1);
  EXPECT_EQ(frame(0), 0u) << "a hidden menu draws nothing";
  EXPECT_EQ(menu.menu_state(), 1) << "but it opened its page";
  // Idle frames let the opening run on before any button arrives. The clear after them drops
  // whatever the opening requested, so the list then holds only what the Down press causes.
  for (int i = 0; i < 12; ++i) frame(0);
  requests.clear();
  frame(pad::kDown);
  // Without this check the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(requests.empty());
  for (const DemoRequest& r : requests) EXPECT_TRUE(std::holds_alternative<request::Se>(r)) << debug_name(r);
  menu.set_display(true);
  EXPECT_GT(frame(0), 0u) << "shown, it draws its window";
}

// The rows must stand in the order of the variant's alternatives, since the row number is compared
// with index(): SqFade is row 3 and must have tag 3. An alternative inserted in the middle needs
// its row at the same place, and the fixed 12 below must follow the Menu row.
TEST(DemoRequest, CarriesItsDebugNameAndItsFields) {
  const desktop::MenuCode code{.code = 8, .flag = 1, .a = 2, .b = 3, .c = 4};
  struct Case {
    DemoRequest request;
    std::string_view name;
    std::string_view text;  // as the session's log prints it
  } cases[] = {
      {request::Se{4}, "Se", "Se(4)"},
      {request::SqPlay{0}, "SqPlay", "SqPlay(0)"},
      {request::SqStop{2}, "SqStop", "SqStop(2)"},
      {request::SqFade{0, -5, 8, 3}, "SqFade", "SqFade { seq: 0, volume: -5, time: 8, mode: 3 }"},
      {request::MainVolume{-1}, "MainVolume", "MainVolume(-1)"},
      {request::Movie{"PSS/LOGO_B.PSS", true}, "Movie", R"(Movie { path: "PSS/LOGO_B.PSS", audio: true })"},
      {request::Stream{21, 450}, "Stream", "Stream { num: 21, frames: 450 }"},
      {request::MenuDisplay{true}, "MenuDisplay", "MenuDisplay(true)"},
      {request::NewGame{false}, "NewGame", "NewGame { parody: false }"},
      {request::LoadGame{}, "LoadGame", "LoadGame"},
      {request::ConvGame{}, "ConvGame", "ConvGame"},
      {request::ChangeMode{3, 7}, "ChangeMode", "ChangeMode { num: 3, sf: 7 }"},
      {request::Menu{code}, "Menu", "Menu(MenuCode { code: 8, flag: 1, a: 2, b: 3, c: 4 })"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(cases[i].request.index(), i) << "the tag";
    EXPECT_EQ(debug_name(cases[i].request), cases[i].name);
    EXPECT_EQ(debug_text(cases[i].request), cases[i].text);
  }
  // A negative volume must still be negative after widening.
  EXPECT_EQ(request::MainVolume{-1}.widened(), -1);
  // std::get throws if row 12 holds any alternative other than Menu.
  EXPECT_EQ(std::get<request::Menu>(cases[12].request).code, code) << "carried unchanged";
}

}  // namespace
}  // namespace tovel::demo
