// Examining field objects through the update driver, each run scripted from the menu's
// first frame to the field: what it says, what it gives through the get-item step, and
// exactly which bytes of the save block it changes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "item_rig.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/rng.h"
#include "tovel/fieldui/menus/getitem.h"
#include "tovel/fieldui/menus/objects.h"

namespace tovel::fieldui {
namespace object_menus_test {

using testing::ItemRig;
using testing::text_of;

constexpr std::size_t kKeyItems = 3324, kKeyItemCount = 320;
constexpr std::int32_t kGroundItemMenu = 37;

std::int32_t code(std::int32_t kind, std::int32_t id) { return kind << 16 | id; }

// A generator that answers the same draw every time, so the display pass's or a box
// table's draws cannot move the one the test is about.
class SameDraw final : public Rand {
 public:
  explicit SameDraw(std::uint32_t draw) : draw_(draw) {}
  std::uint32_t next_u32() override { return draw_; }

 private:
  std::uint32_t draw_;
};

struct ObjectRig : ItemRig {
  explicit ObjectRig(MenuId id) : ItemRig(id) {
    TimeIdolTexts& t = state->personal.time_idol;
    t.skill = text_of("Trap: ");
    t.separator = text_of(":");
    t.messages = {{text_of("none A"), text_of("none B"), {}},
                  {text_of("same A"), text_of("same B"), {}},
                  {text_of("up to "), text_of(" place"), {}},
                  {text_of("Time "), {}, {}}};
    for (int k = 0; k < 10; ++k) t.places.push_back(text_of(fmt::format("P{}", k)));
    t.items = {code(12, 0), code(12, 1), code(12, 2), code(12, 3), code(12, 4)};
    auto tables = std::make_shared<battle::Tables>(*state->personal.menus.tables);
    tables->skills.resize(3);
    tables->skills[2].name = text_of("Blaze");
    state->personal.menus.tables = tables;
    before = image();
  }
  std::vector<std::uint8_t> image() const {
    const auto bytes = context.save->bytes();
    return {bytes.begin(), bytes.end()};
  }
  // Frames until the menus are back in the field with nothing pending, confirm pressed
  // on every other frame; the frames it took, -1 past the limit. The menu's last step is
  // kept.
  int finish(int limit = 1500) {
    for (int i = 0; i < limit; ++i) {
      const MenuController& c = state->ctrl;
      if (c.current == kNoMenu && c.requested == kNoMenu && !c.pending) return i;
      run(i % 2 ? confirm() : 0);
    }
    return -1;
  }
  // What is wrong with the save block's change since the rig was made against the
  // regions it should touch.
  std::vector<std::string> diff(const std::vector<std::pair<std::size_t, std::size_t>>& regions) const {
    const auto then = SaveData::from_bytes(before);
    return then ? testing::save_diff_faults(*then, *context.save, regions) : std::vector<std::string>{"no image"};
  }
  std::vector<events::GotItem> got() const {
    std::vector<events::GotItem> out;
    for (const events::Event& e : journal)
      if (const auto* g = std::get_if<events::GotItem>(&e)) out.push_back(*g);
    return out;
  }
  // The kinds of the events the object's opening and ending push, in order.
  std::vector<std::pair<std::uint64_t, std::int32_t>> object_events() const {
    std::vector<std::pair<std::uint64_t, std::int32_t>> out;
    for (const FieldUiEvent& e : all)
      if (e.kind == 11 || e.kind == 56 || e.kind == 57 || e.kind == 21 || e.kind == 12) out.push_back({e.kind, e.a});
    return out;
  }
  std::vector<std::uint8_t> before;
};

using Regions = std::vector<std::pair<std::size_t, std::size_t>>;
using Faults = std::vector<std::string>;
const std::pair<std::size_t, std::size_t> kFirstSlot{inventory_offset(0), 4};
std::pair<std::size_t, std::size_t> u16_at(std::size_t at) { return {at, 2}; }
std::pair<std::size_t, std::size_t> key_item(std::size_t id) { return {kKeyItems + id, 1}; }

CharaView object(std::int32_t item, std::int32_t value = -1) {
  CharaView v;
  v.reference = 0x1000042;
  v.item_code = item;
  v.second_code = value;
  return v;
}

TEST(ChanceBox, EveryOpeningCountsAndOnlyADrawDivisibleByThreeGivesTheItem) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> draw;  // the boxed generator's; none: the world's value
    std::uint64_t value;
    bool gives;
  } kCases[] = {
      {"3", 3, 0, true},
      {"4", 4, 0, false},
      // Read as signed, 0xFFFFFFFD is -3; masked to 31 bits it would leave 2 over, and
      // unsigned 1.
      {"0xFFFFFFFD is -3", 0xFFFFFFFDu, 0, true},
      // -2 leaves a remainder, where its low 31 bits (2147483646) would not.
      {"0xFFFFFFFE is -2", 0xFFFFFFFEu, 0, false},
      {"the world's value 0 draws 0", std::nullopt, 0, true},
      {"the world's value 1 draws 1481765933", std::nullopt, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig(34);
    rig.input.subject = object(code(2, 5));
    if (c.draw)
      rig.state->ctrl.random = std::make_unique<SameDraw>(*c.draw);
    else
      rig.value = c.value;
    ASSERT_GE(rig.finish(), 0);
    EXPECT_EQ(rig.save().u16_at(kBoxCounter), 1);
    using E = std::vector<std::pair<std::uint64_t, std::int32_t>>;
    const E opening{{11, 1}, {56, 0}, {57, 0}, {21, 0x1000042}, {12, 0}};
    E events = rig.object_events();
    ASSERT_GE(events.size(), opening.size());
    EXPECT_EQ(E(events.begin(), events.begin() + 5), opening);
    if (c.gives) {
      EXPECT_EQ(E(events.begin() + 5, events.end()), (E{{11, 0}})) << "only the driver's close";
      EXPECT_EQ(rig.slot(0, 0), (InventoryEntry{5, 2, 1}));
      EXPECT_EQ(rig.got(), (std::vector<events::GotItem>{{{2, 5}, 1, events::ItemSource::Drop}}));
      EXPECT_EQ(rig.diff({u16_at(kBoxCounter), kFirstSlot}), Faults{});
    } else {
      // The box tells the world its menu is over, then the driver closes the menus.
      EXPECT_EQ(E(events.begin() + 5, events.end()), (E{{11, 0}, {11, 0}}));
      EXPECT_TRUE(rig.got().empty());
      EXPECT_EQ(rig.diff({u16_at(kBoxCounter)}), Faults{});
    }
  }
}

TEST(ChanceBox, AnObjectWithoutItsOwnCodeDrawsFromTheAreaTable) {
  ObjectRig rig(34);
  rig.input.subject = object(-1);
  rig.input.server = 1, rig.input.element = 2, rig.input.second_level = 15;
  rig.state->ctrl.random = std::make_unique<SameDraw>(3);
  for (int i = 0; i < 100 && rig.state->ctrl.requested != 29; ++i) rig.run();
  ASSERT_EQ(rig.state->ctrl.requested, 29);
  // The area table's codes are category 5; entry 6 + 2, position 0 + 3 % 5 + 1.
  EXPECT_EQ(rig.state->ctrl.item_words.item_code, code(5, 8004));
  EXPECT_EQ(rig.list(29).parent, 34);
}

TEST(ObjectCounters, ABoxCounterAtItsCapStaysThere) {
  struct Case {
    std::uint16_t before, after;
  } kCases[] = {{9998, 9999}, {9999, 10000}, {10000, 10000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before);
    ObjectRig rig(34);
    rig.save().set_u16(kBoxCounter, c.before);
    rig.state->ctrl.random = std::make_unique<SameDraw>(4);
    ASSERT_GE(rig.finish(), 0);
    EXPECT_EQ(rig.save().u16_at(kBoxCounter), c.after);
  }
}

TEST(GatedBox, ItsValueChoosesTheSecondLineAndTheItemFollowsTheConfirm) {
  struct Case {
    std::int32_t value;
    const char* line;
  } kCases[] = {{1, "poison"}, {156, "sleep"}, {162, "blast"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    ObjectRig rig(35);
    rig.input.subject = object(code(2, 7), c.value);
    // Up to the message: it shows the gate's first line and the value's.
    for (int i = 0; i < 200 && rig.state->ctrl.step != 7; ++i) rig.run(rig.confirm());
    ASSERT_EQ(rig.state->ctrl.step, 7);
    EXPECT_EQ(rig.box_line(0), "Trap!");
    EXPECT_EQ(rig.box_line(1), c.line);
    EXPECT_EQ(rig.save().u16_at(kBoxCounter), 0) << "counted when the item is handed over";
    rig.run();
    EXPECT_EQ(rig.state->ctrl.step, 7) << "the message waits for confirm";
    ASSERT_GE(rig.finish(), 0);
    EXPECT_EQ(rig.slot(0, 0), (InventoryEntry{7, 2, 1}));
    EXPECT_EQ(rig.diff({u16_at(kBoxCounter), kFirstSlot}), Faults{});
  }
}

TEST(GatedBox, AValueWithoutALineOrNoSubjectEndsAsAnEmptyChanceBox) {
  struct Case {
    const char* name;
    std::optional<CharaView> subject;
  } kCases[] = {{"value 7", object(code(2, 7), 7)}, {"value -1", object(code(2, 7), -1)}, {"no subject", std::nullopt}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig(35);
    rig.input.subject = c.subject;
    for (int i = 0; i < 200 && rig.state->ctrl.current == 35; ++i) rig.run();
    EXPECT_EQ(rig.state->ctrl.current, kNoMenu);
    EXPECT_EQ(rig.object_events().back(), (std::pair<std::uint64_t, std::int32_t>{11, 0}));
    EXPECT_EQ(rig.diff({}), Faults{});
    EXPECT_TRUE(rig.got().empty());
    EXPECT_EQ(rig.state->ctrl.hold, 0) << "the field is let go";
  }
}

TEST(Trap, TheMessageNamesTheSkillAndTheAnswerCountsTheTrap) {
  struct Case {
    const char* name;
    std::optional<CharaView> subject;
    const char* text;
  } kCases[] = {
      {"skill 2", object(-1, 2), "Trap: Blaze"},
      {"past the table", object(-1, 3), "Trap: "},
      {"negative", object(-1, -5), "Trap: "},
      {"no subject", std::nullopt, "Trap: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig(36);
    rig.input.subject = c.subject;
    for (int i = 0; i < 100 && rig.state->ctrl.step != 4; ++i) rig.run();
    ASSERT_EQ(rig.state->ctrl.step, 4);
    EXPECT_EQ(rig.box_line(0), c.text);
    EXPECT_EQ(rig.save().u16_at(kTrapCounter), 0);
    ASSERT_GE(rig.finish(), 0);
    EXPECT_EQ(rig.diff({u16_at(kTrapCounter)}), Faults{});
    EXPECT_TRUE(rig.got().empty());
  }
}

TEST(GroundItem, GivesItsCodeOrKeyItemZero) {
  struct Case {
    const char* name;
    std::optional<CharaView> subject;
    Regions changed;
  } kCases[] = {
      {"its own code", object(code(2, 5)), {kFirstSlot}},
      {"a negative code", object(-7), {key_item(0)}},
      {"no subject", std::nullopt, {key_item(0)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig(kGroundItemMenu);
    rig.input.subject = c.subject;
    ASSERT_GE(rig.finish(), 0);
    EXPECT_EQ(rig.diff(c.changed), Faults{});
    ASSERT_EQ(rig.got().size(), 1u);
    EXPECT_EQ(rig.got()[0].from, events::ItemSource::Drop);
  }
}

TEST(Food, GivesTheFoodsKeyItemAndCountsIt) {
  const auto food = [](std::int16_t number) {
    CharaView v = object(-1);
    v.object_number = number;
    return v;
  };
  struct Case {
    const char* name;
    std::optional<CharaView> subject;
    std::uint16_t key_item;
    std::optional<std::size_t> counter;
  } kCases[] = {
      {"no subject: the first food", std::nullopt, 26, kFoodCounters},
      {"number 22: food 26", food(22), 26, kFoodCounters},
      {"number 37: the last food", food(37), 41, kFoodCounters + 30},
      {"number 38: past the foods", food(38), 42, std::nullopt},
      {"number 10: before them", food(10), 14, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig(43);
    rig.input.subject = c.subject;
    ASSERT_GE(rig.finish(), 0);
    Regions expected{key_item(c.key_item)};
    if (c.counter) expected.push_back(u16_at(*c.counter));
    EXPECT_EQ(rig.diff(expected), Faults{});
    EXPECT_EQ(rig.save().u8_at(kKeyItems + c.key_item), 1);
    if (c.counter) {
      EXPECT_EQ(rig.save().u16_at(*c.counter), 1);
    }
  }
}

TEST(Food, AKeyItemPastTheCountedOnesEndsWithoutReadingPastThem) {
  // Number -5 names key item 0xFFFF, whose count byte would lie past the save block.
  CharaView v = object(-1);
  v.object_number = -5;
  ObjectRig rig(43);
  rig.input.subject = v;
  ASSERT_GE(rig.finish(), 0);
  EXPECT_EQ(rig.diff({}), Faults{});
}

// Five entries named A to E at 1 to 5 minutes, the player called P and holding `held`.
void rank(ObjectRig& rig, std::int8_t held) {
  const Bytes colon = text_of(":");
  for (std::int32_t k = 0; k < 5; ++k)
    ranking_insert(rig.save(), k, text_of(std::string(1, char('A' + k))), time_text((k + 1) * 3600, colon));
  rig.save().set_u8(SaveData::kBoardPlace, std::uint8_t(held));
  rig.save().set_bytes(SaveData::kCharacterName, text_of(std::string("P\0", 2)));
  rig.before = rig.image();
}

std::string names(const SaveData& s) {
  std::string out;
  for (std::size_t k = 0; k < 5; ++k) out += char(s.u8_at(SaveData::kBoard + 40 * k));
  return out;
}

// The time idol hands its list to the get-item step through menu 67, which the journal
// counts as a queue of rewards rather than the statues' gifts.
events::GotItem idol(std::uint8_t kind, std::uint16_t id) { return {{kind, id}, 1, events::ItemSource::Drain}; }

TEST(TimeIdol, ARunIsRankedToldAndGivesThePlacesItGained) {
  struct Case {
    const char* name;
    std::int8_t held;
    std::int32_t frames;
    const char* lines[3];
    std::vector<events::GotItem> got;
    const char* ranking;
    bool ranking_changed;
  } kCases[] = {
      {"held 3, new 1", 3, 6600, {"Time 00:01:50", "up to P1 place", "P6"}, {idol(12, 2), idol(12, 1)}, "APBCE", true},
      {"an equal time does not beat entry 1", 3, 7200, {"Time 00:02:00", "up to P2 place", "P7"}, {idol(12, 2)},
       "ABPCE", true},
      {"held 0, a worse place", 0, 7000, {"Time 00:01:56", "same A", "same B"}, {idol(11, 0x36)}, "ABCDE", false},
      {"held 1 again", 1, 7000, {"Time 00:01:56", "same A", "same B"}, {idol(11, 0x36)}, "APCDE", true},
      {"no place", 3, 9 * 3600, {"Time 00:09:00", "none A", "none B"}, {idol(11, 0x38)}, "ABCDE", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ObjectRig rig(39);
    rank(rig, c.held);
    rig.input.subject = object(-1);
    rig.input.time_out_of_town = c.frames;
    for (int i = 0; i < 100 && rig.state->ctrl.step != 3; ++i) rig.run();
    ASSERT_EQ(rig.state->ctrl.step, 3);
    for (std::size_t l = 0; l < 3; ++l) EXPECT_EQ(rig.box_line(l), c.lines[l]) << l;
    ASSERT_GE(rig.finish(), 0);
    EXPECT_EQ(names(rig.save()), c.ranking);
    // The idol's gifts go out last first, as the get-item list hands them, each into a
    // bag slot of its own.
    EXPECT_EQ(rig.got(), c.got);
    Regions regions;
    for (std::size_t k = 0; k < c.got.size(); ++k) regions.push_back({inventory_offset(0) + 4 * k, 4});
    if (c.ranking_changed) regions.push_back({SaveData::kBoardPlace, 1 + 5 * 40});
    EXPECT_EQ(rig.diff(regions), Faults{});
  }
}

// Random save images through every object menu with random objects and times, the pads
// mostly confirming: under the sanitizers each visit ends within its budget, no counter
// passes 10000, the place held stays a place, and nothing outside the counters, the
// ranking, the bag and the key items changes.
TEST(ObjectMenusSoak, RandomImagesEndEveryVisitAndTouchOnlyTheObjectsBytes) {
  constexpr MenuId kMenus[] = {34, 35, 36, kGroundItemMenu, 39, 43};
  const Regions allowed{{kBoxCounter, 36},                 // the box, trap and food counters
                        {SaveData::kBoardPlace, 1 + 5 * 40},  // the time idol's ranking
                        {inventory_offset(0), 160},           // the bag
                        {kKeyItems, kKeyItemCount}};
  std::mt19937 rng(104);
  std::vector<std::uint8_t> bytes(SaveData::kSize);
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    std::optional<SaveData> save = testing::random_save_image(rng, bytes);
    ASSERT_TRUE(save);
    for (std::size_t k = 0; k < kKeyItemCount; ++k)
      save->set_u8(kKeyItems + k, std::uint8_t(save->u8_at(kKeyItems + k) % 100));
    const std::int8_t held = save->i8_at(SaveData::kBoardPlace);
    const MenuId id = kMenus[std::size_t(n) % std::size(kMenus)];
    ObjectRig rig(id);
    rig.context = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(*save)));
    rig.before = rig.image();
    rig.value = bytes[0];
    rig.input.server = bytes[1] % 9 - 1, rig.input.element = bytes[2] % 9 - 1;
    rig.input.second_level = bytes[4] % 40 - 10;
    rig.input.time_out_of_town = std::int32_t(std::uint32_t(bytes[5]) << 24 | std::uint32_t(bytes[6]) << 8);
    if (bytes[7] % 4 != 0) {
      CharaView o = object(bytes[8] % 2 ? -1 : std::int32_t(std::int8_t(bytes[9]) % 17) << 16 | bytes[10],
                           std::array<std::int32_t, 6>{-1, 0, 1, 156, 162, 2}[bytes[11] % 6]);
      o.object_number = std::int16_t(std::int8_t(bytes[12]));
      rig.input.subject = o;
    }
    int frame = 0;
    for (; frame < 1500; ++frame) {
      const MenuController& c = rig.state->ctrl;
      if (c.current == kNoMenu && c.requested == kNoMenu && !c.pending) break;
      const std::uint32_t roll = rng() % 16;
      rig.run(frame % 2 == 0 ? 0 : roll == 0 ? 0x40u : 0x20u, roll == 1 ? 0x4000u : 0);
    }
    EXPECT_LT(frame, 1500) << "menu " << id << " still at " << rig.state->ctrl.current;
    for (std::size_t at = kBoxCounter; at < kFoodCounters + 32; at += 2) {
      const std::uint16_t was = std::uint16_t(rig.before[at] | rig.before[at + 1] << 8);
      if (rig.save().u16_at(at) != was) {
        EXPECT_LE(rig.save().u16_at(at), 10000) << at;
      }
    }
    const std::int8_t now = rig.save().i8_at(SaveData::kBoardPlace);
    if (now != held) {
      EXPECT_TRUE(now >= 0 && now < 5) << int(now);
    }
    // Only the bytes the objects own may change: a fault line names a byte outside them
    // (the regions themselves need not all change).
    for (const std::string& fault : rig.diff(allowed))
      if (fault.rfind("byte", 0) == 0) ADD_FAILURE() << fault;
  }
}

}  // namespace object_menus_test
}  // namespace tovel::fieldui
