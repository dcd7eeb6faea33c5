// The state's entry points besides the build: the reset with its party rows and pens,
// slot mode, the banner's styles, the world's menu requests, the event host's methods,
// the drain results, the lists across areas and the item use resumed on the saved frame.
#include "tovel/fieldui/state.h"

#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/data/rng.h"

namespace tovel::fieldui {
namespace {

using testing::small_state;

// Calls the field UI state's entry points one by one, or whole frames through run, and checks the
// controller's words, the event list and the saved frame. Rig owns what a caller would lend the
// state: the save context with its generator, the plain random value, the pad and the host input.
// Most tests set controller words by hand, make one call and read the words back. Order matters in
// two places: a frame gets its context from fill_context before a fade step uses it, and an item
// use can be resumed only after a run that left its marker waiting.
struct Rig {
  std::unique_ptr<FieldUiState> state = small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  // State of the plain 64-bit random source. A run without draws must hand it back unchanged.
  std::uint64_t value = 77;
  PadFrame pad;
  HostInput input = testing::town_input();

  void reset(std::array<std::int32_t, 3> rows, bool in_town = false, std::int32_t town = 0) {
    state->reset(context, value, std::span<const std::int32_t, 3>(rows), in_town, town);
  }
  void run(std::int32_t frame = 0) { state->run(pad, input, context, value, frame); }
};

TEST(FieldUiReset, PartyRowsOfZeroReadAsRowEighteenUnlessTheSaveSaysOtherwise) {
  // Row 0 is stored as 18 while byte 26481 of the save is zero, so {0, 18, -1} becomes {18, 18,
  // -1, -1}; with the byte set, 0 stays 0. Other rows pass through, and the fourth entry, which no
  // argument fills, stays -1.
  struct Case {
    const char* name;
    std::uint8_t flag;
    std::array<std::int32_t, 3> rows;
    std::array<std::int32_t, 4> stored;
  } kCases[] = {
      {"row 0, flag clear", 0, {0, 18, -1}, {18, 18, -1, -1}},
      {"row 0, flag set", 1, {0, 18, -1}, {0, 18, -1, -1}},
      {"rows 3 and 5", 0, {3, -1, 5}, {3, -1, 5, -1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.context.save->set_u8(26481, c.flag);
    EXPECT_EQ(party_row_flag(*rig.context.save), c.flag != 0);
    rig.reset(c.rows);
    EXPECT_EQ(rig.state->ctrl.party_rows, c.stored);
  }
  // A row of -1 keeps what an earlier reset stored.
  Rig rig;
  EXPECT_FALSE(strong_start(*rig.context.save));
  // strong_start reads its own save byte, apart from the one that decides about row 0.
  rig.context.save->set_u8(33835, 1);
  EXPECT_TRUE(strong_start(*rig.context.save));
  rig.reset({4, 5, 6});
  // Only the middle row is given, so {4, 5, 6} becomes {4, 7, 6}. The rows therefore have to be
  // carried over when reset makes its fresh controller.
  rig.reset({-1, 7, -1});
  EXPECT_EQ(rig.state->ctrl.party_rows, (std::array<std::int32_t, 4>{4, 7, 6, -1}));
}

TEST(FieldUiReset, ATownOfALaterVolumeCountsItsOccupiedPens) {
  // The count needs a volume after the first, the town flag and a town index other than 0; if one
  // is lacking, the result is 0.
  struct Case {
    const char* name;
    std::int32_t volume;
    bool in_town;
    std::int32_t town;
    std::int16_t pens;
  } kCases[] = {
      {"later volume, town 2", 1, true, 2, 2},
      {"not in town", 1, false, 2, 0},
      {"town index 0", 1, true, 0, 0},
      {"first volume", 0, true, 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.state = small_state(c.volume);
    // Each town has 24 bytes from 8610, so town 2 starts at 8658. The two nonzero words written at
    // 8658 and 8662 count as two occupied pens.
    rig.context.save->set_u16(8610 + 24 * 2 + 0, 3);
    rig.context.save->set_u16(8610 + 24 * 2 + 4, 9);
    rig.reset({0, -1, -1}, c.in_town, c.town);
    EXPECT_EQ(rig.state->ctrl.occupied_pens, c.pens);
  }
}

TEST(FieldUiReset, AFreshControllerKeepsTheListsTheBookAndTheCardAndTakesTheWorldsValue) {
  Rig rig;
  // The list row and book words set here must survive the reset; the window state, current menu
  // and draw list set after them must not.
  rig.state->ctrl.lists[0].cursor_row = 3;
  rig.state->ctrl.book_words = {1, 2};
  rig.state->ctrl.window_state = 2;
  rig.state->ctrl.current = 5;
  rig.state->draw.push_back({});
  // The marking book leaves an item use waiting during the run, which is what makes the state keep
  // a saved frame for the reset to drop.
  rig.state->ctrl.book = testing::marking_book();
  rig.run();
  ASSERT_TRUE(rig.state->saved);
  // The address is noted so the check below proves that the same card object is handed on, not an
  // equal new one.
  desktop::CardAccess* card = rig.state->ctrl.card.get();
  // Changed after the run, so a reset that kept the earlier random value of 77 would show.
  rig.value = 4242;
  rig.reset({-1, -1, -1});
  const MenuController& c = rig.state->ctrl;
  EXPECT_EQ(c.lists[0].cursor_row, 3);
  EXPECT_EQ(c.book_words, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(c.card.get(), card);
  EXPECT_TRUE(c.book);
  EXPECT_EQ(c.window_state, 0);
  EXPECT_EQ(c.current, kNoMenu);
  EXPECT_TRUE(std::holds_alternative<NoSequence>(c.queue));
  EXPECT_TRUE(rig.state->draw.empty());
  EXPECT_FALSE(rig.state->saved);
  // The controller has the value itself and the caller's copy is unchanged: reset draws nothing
  // from it.
  EXPECT_EQ(std::get<std::uint64_t>(c.random), 4242u);
  EXPECT_EQ(rig.value, 4242u);
}

TEST(FieldUiSlotMode, TurningItOffClosesTheSlotOnlyWhenItWasOn) {
  Rig rig;
  FieldUiState& s = *rig.state;
  const std::string_view line = "hello";
  const desktop::TextBytes lines[] = {desktop::text_bytes(line)};
  // Opened while slot mode is still off, so the two calls below turn off a mode that was not on
  // and must not close the box.
  s.slot.open(1, 0, std::nullopt, lines);
  ASSERT_TRUE(s.slot.box);
  s.set_slot_mode(false);  // off twice: the slot is left alone
  s.set_slot_mode(false);
  EXPECT_TRUE(s.slot.box);
  // With the mode off the call returns false, which tells the caller that the slot handled no
  // frame.
  EXPECT_FALSE(s.event_message_frame());
  s.set_slot_mode(true);
  // The slot's result codes reach the event list before its frame: a sound, the confirm,
  // and nothing past the end code.
  s.slot.codes = {{.code = desktop::kCodeSound, .a = 17}, {.code = desktop::kCodeConfirm}, {.code = 4, .a = 1},
                  {.code = 255}, {.code = desktop::kCodeSound, .a = 3}};
  // Code 4 makes no event and 255 ends the reading, so the sound 3 after it is not reported. The
  // whole code list is cleared all the same, which keeps the codes from being reported again next
  // frame.
  EXPECT_TRUE(s.event_message_frame());
  EXPECT_EQ(s.events, (std::vector<FieldUiEvent>{{event_kind::kSound, 17}, {event_kind::kConfirm}}));
  EXPECT_TRUE(s.slot.codes.empty());
  s.set_slot_mode(false);
  EXPECT_FALSE(s.slot.box);
}

TEST(FieldUiBanner, KindsChooseTheStyleWords) {
  // Kind 1 gives the words 33 and 0 whatever a and b are here. Kind 2 does so for a = 4, b = 0,
  // but gives 0 and 5 for the other two pairs. Kinds 0 and 7 leave both words 0 and still start a
  // banner.
  struct Case {
    std::int32_t kind, a, b, first, second;
  } kCases[] = {{1, 0, 0, 33, 0}, {2, 4, 0, 33, 0}, {2, 4, 1, 0, 5}, {2, 3, 0, 0, 5}, {0, 4, 0, 0, 0}, {7, 4, 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.a << " " << c.b);
    Rig rig;
    rig.state->start_banner(c.kind, c.a, c.b);
    ASSERT_TRUE(rig.state->banner);
    EXPECT_EQ(rig.state->banner->style_a, c.first);
    EXPECT_EQ(rig.state->banner->style_b, c.second);
    EXPECT_EQ(rig.state->banner->counter, 90);
    EXPECT_EQ(rig.state->banner->scale, 2.0f);
  }
}

TEST(FieldUiBanner, ABannerThatEndsIsDroppedAndAddsNothing) {
  Rig rig;
  rig.state->start_banner(1, 0, 0);
  // The counter runs down from 90, and a step that finds 0 ends the banner. Setting it by hand
  // skips the frames between.
  rig.state->banner->counter = 0;
  rig.run();
  EXPECT_FALSE(rig.state->banner);
  EXPECT_TRUE(rig.state->draw.empty());
  // One that still runs puts its sprites in front of the frame's.
  rig.state->start_banner(1, 0, 0);
  rig.run();
  ASSERT_TRUE(rig.state->banner);
  ASSERT_FALSE(rig.state->draw.empty());
  EXPECT_EQ(rig.state->draw.front().sheet, std::int32_t(kDefaultSheet));
  // The two records are the banner's left and right halves.
  EXPECT_EQ(rig.state->draw.front().records.size(), 2u);
  // The records are moved out to the draw list. Pushes append, so any left behind would be drawn
  // again next frame.
  EXPECT_TRUE(rig.state->banner->list.records.empty());
}

TEST(FieldUiWorldRequests, EachKindOpensItsMenu) {
  // Kind 9 takes its menu from menu_or_arg, giving 61 and not 30, while kind 6 uses that field to
  // choose: 1 opens 26, 4 opens 25 and 5 opens nothing. Kind 5 targets second_id, not first_id.
  // Menu 21 of kind 4 gets argument 1 only on the first entry. Kinds 7 and 8 open nothing, which
  // leaves open_request at 0xFFFF.
  struct Case {
    const char* name;
    WorldMenuRequest request;
    std::int32_t first_entry;
    std::uint16_t open;
    std::int16_t arg, host;
    std::int32_t talk_kind, talk_tagged;  // -1: the target stays as it was
  } kCases[] = {
      {"kind 0, menu 23", {.kind = 0, .first_id = 0x12345678, .menu = 23}, 0, 23, 1, 1, 1, 0x1345678},
      {"kind 0, menu 22", {.kind = 0, .first_id = 5, .menu = 22}, 0, 22, 1, 1, -1, -1},
      {"kind 1, menu 23", {.kind = 1, .first_id = 5, .menu = 23}, 0, 23, 1, 1, -1, -1},
      {"kind 2, menu 40", {.kind = 2, .menu = 40}, 0, 40, 0, 1, -1, -1},
      {"kind 3, menu 44", {.kind = 3, .first_id = 6, .menu = 44}, 0, 44, 1, 1, 0, 0x5000006},
      {"kind 4, menu 21 first entry", {.kind = 4, .menu = 21}, 0, 21, 1, 1, -1, -1},
      {"kind 4, menu 21 again", {.kind = 4, .menu = 21}, 1, 21, 0, 1, -1, -1},
      {"kind 5", {.kind = 5, .first_id = 1, .second_id = 2}, 0, 22, 1, 1, 0, 0x5000002},
      {"kind 6, entry 1", {.kind = 6, .menu_or_arg = 1, .first_id = 3}, 0, 26, 1, 1, 0, 0x5000003},
      {"kind 6, entry 4", {.kind = 6, .menu_or_arg = 4, .first_id = 3}, 0, 25, 1, 1, 0, 0x5000003},
      {"kind 6, entry 5", {.kind = 6, .menu_or_arg = 5, .first_id = 3}, 0, 0xFFFF, 0, 0, -1, -1},
      {"kind 7", {.kind = 7, .menu = 30}, 0, 0xFFFF, 0, 0, -1, -1},
      {"kind 8", {.kind = 8, .menu = 30}, 0, 0xFFFF, 0, 0, -1, -1},
      {"kind 9", {.kind = 9, .menu_or_arg = 61, .menu = 30}, 0, 61, 0, 1, -1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    MenuController& ctrl = rig.state->ctrl;
    // -1 is a mark that no request here writes, so a target left alone can be told from one set to
    // kind 0.
    ctrl.talk_kind = -1, ctrl.talk_tagged = -1;
    rig.state->world_requests({&c.request, 1}, c.first_entry);
    EXPECT_EQ(ctrl.open_request, c.open);
    EXPECT_EQ(ctrl.open_request_arg, c.arg);
    EXPECT_EQ(ctrl.host_open, c.host);
    EXPECT_EQ(ctrl.talk_kind, c.talk_kind);
    // The tagged target keeps the low 24 bits of the id and puts a tag in the byte above:
    // 0x12345678 with tag 1 becomes 0x1345678, and id 6 with tag 5 becomes 0x5000006.
    EXPECT_EQ(ctrl.talk_tagged, c.talk_tagged);
  }
}

TEST(FieldUiWorldRequests, KindTenEndsTheLockOnAndTheListEndsAtItsMark) {
  Rig rig;
  rig.state->ctrl.lock_on = 1;
  // Bit 24 reports the lock-on and bit 0 an idle menu.
  EXPECT_EQ(rig.state->world_flags(), 0x01000001u);
  // The request after the end mark would open menu 3, so an open_request still at 0xFFFF proves
  // the reading stopped at the mark.
  const WorldMenuRequest list[] = {{.kind = 10}, {.kind = WorldMenuRequest::kEnd}, {.kind = 0, .menu = 3}};
  rig.state->world_requests(list, 0);
  EXPECT_EQ(rig.state->ctrl.lock_on, 0);
  EXPECT_EQ(rig.state->ctrl.open_request, 0xFFFF);
}

TEST(FieldUiEventHost, MethodsWriteTheControllersWords) {
  Rig rig;
  FieldUiState& s = *rig.state;
  // One call writes four words: the ban covers targets as well as menus, and the allow and dim
  // states drop to 0.
  s.menu_ban(true);
  EXPECT_EQ(s.ctrl.menu_ban, 1);
  EXPECT_EQ(s.ctrl.target_ban, 1);
  EXPECT_EQ(s.ctrl.allow_state, 0);
  EXPECT_EQ(s.ctrl.dim_state, 0);
  // Bit 0 for idle plus bit 8 for the ban; a banned menu still counts as idle.
  EXPECT_EQ(s.world_flags(), 0x101u);
  s.menu_ban(false);
  EXPECT_EQ(s.ctrl.allow_state, 1);
  s.open_menu(74);
  EXPECT_EQ(s.ctrl.open_request, 74);
  EXPECT_EQ(s.ctrl.open_request_arg, 1);
  EXPECT_EQ(s.world_flags(), 0u);  // idle, but menu 74 is asked for
  // A later request replaces one that has not been served yet: 74 with argument 1 becomes 29 with
  // argument 0.
  s.item_get_menu();
  EXPECT_EQ(s.ctrl.open_request, 29);
  EXPECT_EQ(s.ctrl.open_request_arg, 0);
  EXPECT_EQ(s.ctrl.host_open, 1);
  s.target_forbid(3);
  EXPECT_EQ(s.ctrl.target_ban, 3);
  s.noise(5);
  EXPECT_EQ(s.ctrl.noise, 5);
  // The end of a play pass sets the noise to 1, not to 0 and not back to what it was before 5.
  s.play_pass_done();
  EXPECT_EQ(s.ctrl.noise, 1);
  s.flash();
  EXPECT_EQ(s.ctrl.fade.layers[0].flags != 0, true);
}

TEST(FieldUiDrainResults, AtMostSeventeenAreKept) {
  // The count decides, not the length of the values: it is limited to the range 0 to 17, so 20
  // stores 17 and -4 stores 0. A count of 3 with 20 values given stores three.
  struct Case {
    std::int64_t count;
    std::size_t given;
    std::int64_t stored;
  } kCases[] = {{20, 20, 17}, {17, 17, 17}, {3, 20, 3}, {0, 5, 0}, {-4, 5, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    Rig rig;
    std::vector<std::int32_t> values(c.given);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::int32_t(100 + i);
    rig.state->set_drain_results(values, c.count);
    EXPECT_EQ(rig.state->ctrl.drain_count, c.stored);
    // Slots past the stored count read -1, so no slot is left without a known value.
    for (std::size_t i = 0; i < 17; ++i)
      EXPECT_EQ(rig.state->ctrl.drain_results[i], i < std::size_t(c.stored) ? std::int32_t(100 + i) : -1) << i;
  }
}

TEST(FieldUiLists, RestoreTakesTheSnapshotsWordsUpToTheShorterList) {
  Rig rig;
  MenuListSnapshot snapshot = menu_snapshot(*rig.state);
  ASSERT_EQ(snapshot.lists.size(), 4u);
  // Row and parent are words that a restore takes. The item count is one it must leave alone, so
  // it gets a 9 that would show up in the check.
  for (MenuList& l : snapshot.lists) l.cursor_row = 7, l.parent = 2, l.item_count = 9, l.title = {'T'};
  snapshot.words = {5, 6, 7};
  // Lists below `taken` must hold the snapshot's 7 and 2, and the others the fresh values 0 and
  // -1. The book words are replaced whole in both cases, however many lists match.
  const auto check = [&](std::size_t taken) {
    for (std::size_t i = 0; i < rig.state->ctrl.lists.size(); ++i) {
      SCOPED_TRACE(i);
      const MenuList& l = rig.state->ctrl.lists[i];
      EXPECT_EQ(l.cursor_row, i < taken ? 7 : 0);
      EXPECT_EQ(l.parent, i < taken ? 2 : -1);
      EXPECT_EQ(l.item_count, 0);  // kept
    }
    EXPECT_EQ(rig.state->ctrl.book_words, (std::vector<std::uint32_t>{5, 6, 7}));
  };
  MenuListSnapshot longer = snapshot;
  // Five lists against the state's four: the extra one must be ignored, not written past the end.
  longer.lists.push_back(longer.lists[0]);
  rig.state->restore_lists(longer);
  check(4);
  // A new state, because the first restore has already changed all four lists and would hide a
  // restore that took too many.
  rig.state = small_state();
  MenuListSnapshot shorter = snapshot;
  shorter.lists.resize(2);
  rig.state->restore_lists(shorter);
  check(2);
}

TEST(FieldUiItemUse, WithoutASavedFrameTheCommandsAreDropped) {
  Rig rig;
  rig.run();  // no use waiting: no saved frame
  EXPECT_FALSE(rig.state->saved);
  // A real sound command is passed, so the empty event list shows it was dropped and not that
  // there was nothing to do.
  rig.state->resume_item_use({{battle::item::step::Se{18}}}, rig.pad, rig.context, rig.value, 1, nullptr);
  EXPECT_TRUE(std::holds_alternative<NoSequence>(rig.state->ctrl.queue));
  EXPECT_TRUE(rig.state->events.empty());
}

TEST(FieldUiItemUse, AWaitingUseIsResumedOnTheSavedFrameAndEndsByItsMode) {
  // The end mode picks the step left pending: 0 gives kind 3, 1 gives kind 0, 3 and 5 give kind
  // 10, and 2 and 4 leave none. The cases with a hold of 1 send one event; mode 5 sends one
  // without a hold.
  struct Case {
    std::uint8_t end_mode;
    std::int16_t hold;
    std::optional<std::uint8_t> step_kind;
    std::size_t events;
  } kCases[] = {{0, 0, 3, 0}, {0, 1, 3, 1}, {1, 1, 0, 1}, {2, 0, std::nullopt, 0}, {3, 0, 10, 0}, {4, 0, std::nullopt, 0},
                {5, 0, 10, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.end_mode));
    Rig rig;
    rig.input.subject = CharaView{.reference = 0x1000009};
    rig.state->ctrl.queue = ItemUseMarker{};
    rig.state->ctrl.end_mode = c.end_mode;
    rig.state->ctrl.hold = c.hold;
    rig.state->ctrl.started = true;
    // The marker set after the driver ran (as a menu would) keeps the frame.
    rig.state->ctrl.book = nullptr;
    rig.run();
    // Set between two runs, the marker is there when the driver starts. The driver opens its queue
    // in that run, so nothing is left waiting and no frame is saved.
    rig.state->ctrl.queue = ItemUseMarker{};
    rig.run();
    ASSERT_FALSE(rig.state->saved) << "the driver opens the queue of a marker it finds";
    // This book sets the marker during the run, after the driver has had its turn, so the use is
    // still waiting at the end and the frame is kept.
    rig.state->ctrl.book = testing::marking_book();
    rig.run();
    ASSERT_TRUE(rig.state->saved);
    EXPECT_EQ(rig.state->saved->subject->reference, 0x1000009);
    // The pad is not kept with the frame; resume_item_use is given one of its own.
    EXPECT_EQ(rig.state->saved->pad, nullptr);
    rig.state->ctrl.book = nullptr;
    rig.state->events.clear();
    // The input loses its subject before the resume, which works from the saved frame.
    rig.input.subject.reset();
    // An empty command list finishes the use at once, so what remains to be seen is the work of
    // the end mode.
    rig.state->resume_item_use({}, rig.pad, rig.context, rig.value, 2, nullptr);
    EXPECT_FALSE(rig.state->saved);
    EXPECT_TRUE(std::holds_alternative<NoSequence>(rig.state->ctrl.queue));
    EXPECT_EQ(testing::kinds_but_dim(rig.state->events).size(), c.events);
    ASSERT_EQ(rig.state->ctrl.pending.has_value(), c.step_kind.has_value());
    if (c.step_kind) {
      EXPECT_EQ(rig.state->ctrl.pending->kind(), *c.step_kind);
    }
  }
}

TEST(FieldUiFade, SubKindsStepTheFadeAndFinish) {
  // Sub-kind 1 on layer 0 goes on to 2, but on layer 4 it ends at once with phase 12. Sub-kind 3
  // releases the hold only when its flag is set, and an unknown sub-kind such as 9 releases it and
  // starts over at 1.
  struct Case {
    const char* name;
    std::uint8_t sub;
    std::uint32_t layer;
    std::uint8_t flag;
    std::vector<std::uint64_t> events;  // kinds
    std::optional<std::uint8_t> next;   // the returned step's sub-kind
    std::int16_t hold, phase;
  } kCases[] = {
      {"1, layer 0", 1, 0, 0, {5, 8, 23}, 2, 1, 0},
      {"1, layer 4", 1, 4, 0, {5, 8, 23}, std::nullopt, 1, 12},
      {"2, layer 5", 2, 5, 0, {}, std::nullopt, 1, 12},
      {"3 with the flag", 3, 0, 1, {8, 6}, std::nullopt, 0, 0},
      {"3 without", 3, 0, 0, {}, std::nullopt, 1, 0},
      {"4", 4, 0, 0, {}, std::nullopt, 1, 0},
      {"other", 9, 1, 0, {8}, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    FieldUiState& s = *rig.state;
    // Hold and host_open start at 1 so that a case which clears them can be told from one which
    // leaves them alone.
    s.ctrl.hold = 1;
    s.ctrl.host_open = 1;
    FieldUiFrame frame = FieldUiFrame::build(rig.input);
    s.fill_context(frame, rig.pad, rig.context, 0);
    // The word packs the layer in its upper 32 bits, 7 in the second byte and the sub-kind in the
    // lowest: layer 4 with sub-kind 1 is 0x400000701. The flag travels apart from it, as the
    // step's b1.
    const auto step = s.fade_step(frame, MenuStep::make(MenuStep::kFade, std::uint64_t{c.layer} << 32 | 0x700 | c.sub, c.flag));
    EXPECT_EQ(testing::kinds_but_dim(s.events), c.events);
    ASSERT_EQ(step.has_value(), c.next.has_value());
    if (step) {
      EXPECT_EQ(step->word() & 0xFF, *c.next);
      // The follow-up step must keep the layer, or the fade would go on with another one.
      EXPECT_EQ(step->word() >> 32, c.layer);
    }
    EXPECT_EQ(s.ctrl.hold, c.hold);
    EXPECT_EQ(s.ctrl.phase, c.phase);
    if (c.sub == 3) {
      EXPECT_EQ(s.ctrl.host_open, 0);
    }
    if (c.sub == 4) {
      // The 7 packed above the sub-kind comes out here as the way to leave.
      EXPECT_EQ(s.ctrl.leave_way, 7);
    }
  }
}

TEST(FieldUiKeyItem, ItsTextHoldsTheOwnBoxAndItsCloseHandsTheHoldToTheFade) {
  Rig rig;
  FieldUiState& s = *rig.state;
  s.ctrl.display_made = true;  // as the driver has made it by the time menus run
  // Three pieces for two lines: the third must be dropped, not put in the box's third line.
  const Bytes pieces[] = {{'K', 'e', 'y'}, {'i', 't', 'e', 'm'}, {'x'}};
  s.say_key_item(pieces, rig.context);
  EXPECT_EQ(s.ctrl.box.lines[0], (Bytes{'K', 'e', 'y'}));
  EXPECT_EQ(s.ctrl.box.lines[1], (Bytes{'i', 't', 'e', 'm'}));
  EXPECT_FALSE(s.ctrl.box.lines[2]);
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  s.fill_context(frame, rig.pad, rig.context, 0);
  struct Case {
    std::int16_t hold;
    std::size_t events;
  } kCases[] = {{0, 0}, {1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hold);
    s.events.clear();
    s.ctrl.hold = c.hold;
    // Menu 4 is requested beforehand so that the close can be seen to withdraw it.
    s.ctrl.requested = 4;
    // An open window and cover start closing in the close's own pass.
    s.ctrl.levels.window = 128;
    s.ctrl.levels.cover = 104;
    // Besides asking for the closing states, the call already moves both levels down by 28: 128 to
    // 100 and 104 to 76.
    const auto step = s.close_key_item(frame);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->kind(), MenuStep::kFade);
    EXPECT_EQ(step->word() & 0xFF, 3u);
    // The hold is passed on as the fade's flag and not released here. Sub-kind 3 lets go of it
    // only if this flag is set.
    EXPECT_EQ(step->b1(), c.hold);
    EXPECT_EQ(s.ctrl.requested, kNoMenu);
    EXPECT_EQ(s.ctrl.window_state, 3);
    EXPECT_EQ(s.ctrl.cover_state, 3);
    EXPECT_EQ(s.ctrl.levels.window, 100);
    EXPECT_EQ(s.ctrl.levels.cover, 76);
    EXPECT_EQ(testing::kinds_but_dim(s.events).size(), c.events);
    // The fade's sub-kind 3 then releases the hold it was told of.
    s.events.clear();
    EXPECT_FALSE(s.fade_step(frame, *step));
    EXPECT_EQ(s.ctrl.hold, 0);
    // With a hold of 1 the release sends two events, as in the flagged case of the sub-kind table;
    // with 0 there is nothing to release and no event.
    EXPECT_EQ(testing::kinds_but_dim(s.events).size(), c.hold == 1 ? 2u : 0u);
  }
}

TEST(FieldUiFade, AFadeRunsItsTenStepsThenSetsTheMenusPhase) {
  Rig rig;
  FieldUiState& s = *rig.state;
  s.ctrl.display_made = true;  // as the driver has made it by the time menus run
  FieldUiFrame frame = FieldUiFrame::build(rig.input);
  s.fill_context(frame, rig.pad, rig.context, 0);
  std::optional<MenuStep> step = s.fade_step(frame, MenuStep::make(MenuStep::kFade, std::uint64_t{2} << 32 | 1));
  // The call above was sub-kind 1 and is not counted. The ten counted here include the last, which
  // returns no step; the limit of 100 keeps a fade that does not end from hanging the test.
  int frames = 0;
  while (step && frames < 100) step = s.fade_step(frame, *step), ++frames;
  EXPECT_FALSE(step);
  EXPECT_EQ(frames, 10);
  // These words are written only when the fade is over, and the layer's flags are cleared with
  // them.
  EXPECT_EQ(s.ctrl.phase, 12);
  EXPECT_EQ(s.ctrl.sub_phase, 5);
  EXPECT_EQ(s.ctrl.step, 1);
  EXPECT_EQ(s.ctrl.fade.layers[2].flags, 0);
}

TEST(FieldUiRandom, DrawsThroughTheFieldUiAreTheWorldsOwn) {
  Rig rig;
  // Copies taken before the loan serve as the reference: they are drawn from directly, next to the
  // lent ones, and both pairs must end in the same state.
  Mt19937 direct = rig.context.rng;
  std::uint64_t plain = rig.value;
  rig.state->lend_in(rig.context, rig.value);
  RandomSource boxed = std::unique_ptr<Rand>(std::make_unique<Mt19937>());
  for (int i = 0; i < 1000; ++i) {
    // Each round draws once from both of the world's sources, the generator and the plain value,
    // so a mix-up between the two would show.
    rig.state->ctrl.generator->genrand();
    field_rand(rig.state->ctrl.random);
    direct.genrand();
    lcg64_next(plain);
  }
  // Hands the advanced states back. Without this the world would draw the same numbers again that
  // the field UI has already used.
  rig.state->lend_out(rig.context, rig.value);
  EXPECT_EQ(rig.context.rng, direct);
  EXPECT_EQ(rig.value, plain);
  // A run with nothing drawing hands both back unchanged.
  rig.run();
  EXPECT_EQ(rig.context.rng, direct);
  EXPECT_EQ(rig.value, plain);
  // The plain value's first draws, and a boxed generator's.
  std::uint64_t zero = 0;
  RandomSource source = std::uint64_t{0};
  EXPECT_EQ(field_rand(source), 0u);
  // Skips the first number, which the line above has compared with 0, so both streams stand at
  // their second draw.
  lcg64_next(zero);
  EXPECT_EQ(field_rand(source), lcg64_next(zero));
  // A boxed generator's draw has at most 31 bits.
  EXPECT_LT(field_rand(boxed), 0x80000000u);
}

TEST(FieldUiRandom, EveryBurstStaysInsideItsRanges) {
  for (const bool boxed : {false, true}) {
    RandomSource source = std::uint64_t{0};
    if (boxed) source = std::unique_ptr<Rand>(std::make_unique<Mt19937>());
    // Records which of the ten values of a turn up. The range checks alone would also pass if a
    // stayed at one value.
    std::array<bool, 10> seen_a{};
    for (int i = 0; i < 1000; ++i) {
      const DisplayRequest r = noise_burst_request(source);
      // Each field is ten wide from its own base: a from 10, b from 15 and c from 4.
      ASSERT_EQ(r.kind, 0);
      ASSERT_TRUE(r.a >= 10 && r.a <= 19) << r.a;
      ASSERT_TRUE(r.b >= 15 && r.b <= 24) << r.b;
      ASSERT_TRUE(r.c >= 4 && r.c <= 13) << r.c;
      seen_a[std::size_t(r.a - 10)] = true;
    }
    EXPECT_TRUE(std::all_of(seen_a.begin(), seen_a.end(), [](bool s) { return s; }));
  }
  // Three draws a burst, in order: from the plain value 0 the first is 0.
  RandomSource zero = std::uint64_t{0};
  // A draw of 0 gives the low end of the range, here 10.
  EXPECT_EQ(noise_burst_request(zero).a, 10);
  // The source must have moved by exactly three draws, since one more or fewer would shift every
  // later number taken from it.
  EXPECT_EQ(std::get<std::uint64_t>(zero), [] {
    std::uint64_t x = 0;
    for (int i = 0; i < 3; ++i) lcg64_next(x);
    return x;
  }());
}

}  // namespace
}  // namespace tovel::fieldui
