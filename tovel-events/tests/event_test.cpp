// The journal line: the one written form of every kind, byte for byte; the forms a
// reader takes and those it rejects; and the item codes of the console game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tovel/events/event.h"

namespace tovel::events {
namespace {

// Index 0 is written as "Sal" and index 2 as "Fer". The second stands in for a volume other than
// the default, so a reader that ignored the entry's own volume would be caught.
const Volume kSal = Volume::from_index(0);
const Volume kFer = Volume::from_index(2);

// The at and time are the numbers spelled out in kHead and in most of the hand-written lines
// below. Changing them here means changing them there as well, or entries and texts no longer
// match.
Entry entry_of(Event e, Volume v = kSal) { return Entry{v, 5012, 1718000000, std::move(e)}; }

// The line's text up to the event's value. Whoever uses it adds the event and the closing brace,
// as in kHead + {"kind":"Saved","slot":11} + }. The volume is fixed as "Sal", so it fits only
// entries made with the default volume.
constexpr std::string_view kHead = R"({"volume":"Sal","at":5012,"time":1718000000,"event":)";

// The comparison is of exact text, so it fixes the order of members, the lack of spaces and the
// nulls written for a missing story or floor. An empty got is written as [] and not left out.
// Several cases sit at the ends of their fields, such as a story of 65535 and area words of
// -2147483648 and 2147483647, where a narrower type or a lost sign would change the digits.
TEST(JournalLine, EveryKindIsWrittenInItsOneForm) {
  const struct Case {
    const char* name;
    Event event;
    // Only the event's own object; the test puts the entry's head and closing brace around it. A
    // view is enough because these are all literals, which last as long as the program.
    std::string_view written;
  } cases[] = {
      {"volume started", VolumeStarted{Volume::from_index(1)}, R"({"kind":"VolumeStarted","volume":"Gle"})"},
      {"an area without a floor", Entered{Area{Server::Delta, {12, -1, 305}, std::nullopt}, std::nullopt},
       R"({"kind":"Entered","place":{"Area":{"server":"Delta","words":[12,-1,305],"story":null}},"floor":null})"},
      {"a town with a floor", Entered{Town::HoldVarn, Floor{3, 7}},
       R"({"kind":"Entered","place":{"Town":"HoldVarn"},"floor":{"dungeon":3,"floor":7}})"},
      {"a story area", Entered{Story{65535}, std::nullopt},
       R"({"kind":"Entered","place":{"Story":65535},"floor":null})"},
      {"an area with a story", Entered{Area{Server::Omega, {INT32_MIN, 0, INT32_MAX}, 9}, std::nullopt},
       R"({"kind":"Entered","place":{"Area":{"server":"Omega","words":[-2147483648,0,2147483647],"story":9}},"floor":null})"},
      {"floor changed", FloorChanged{Floor{255, 0}}, R"({"kind":"FloorChanged","floor":{"dungeon":255,"floor":0}})"},
      {"fought", Fought{Foe{Foe::Kind::Enemy, 17}}, R"({"kind":"Fought","foe":{"Enemy":17}})"},
      {"defeated", Defeated{Foe{Foe::Kind::Boss, 3}}, R"({"kind":"Defeated","foe":{"Boss":3}})"},
      {"protect broken", ProtectBroken{Foe{Foe::Kind::Boss, 0}}, R"({"kind":"ProtectBroken","foe":{"Boss":0}})"},
      {"drained nothing", Drained{Foe{Foe::Kind::Enemy, 2}, {}}, R"({"kind":"Drained","foe":{"Enemy":2},"got":[]})"},
      {"drained two", Drained{Foe{Foe::Kind::Enemy, 2}, {Item{3, 42}, Item{15, 65535}}},
       R"({"kind":"Drained","foe":{"Enemy":2},"got":[{"category":3,"id":42},{"category":15,"id":65535}]})"},
      {"got an item", GotItem{Item{3, 42}, 1, ItemSource::Chest},
       R"({"kind":"GotItem","item":{"category":3,"id":42},"n":1,"from":"Chest"})"},
      {"got from an event", GotItem{Item{0, 0}, 65535, ItemSource::Event},
       R"({"kind":"GotItem","item":{"category":0,"id":0},"n":65535,"from":"Event"})"},
      {"gave", Gave{2, Item{1, 300}}, R"({"kind":"Gave","member":2,"item":{"category":1,"id":300}})"},
      {"learned", LearnedSkill{1, 179}, R"({"kind":"LearnedSkill","member":1,"skill":179})"},
      {"level up", LevelUp{0, 99}, R"({"kind":"LevelUp","member":0,"level":99})"},
      {"saved", Saved{11}, R"({"kind":"Saved","slot":11})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing is checked against the literal before reading is tried, so a writer and a reader
    // that share the same mistake cannot agree their way past the test.
    const std::string line = write_entry(entry_of(c.event));
    EXPECT_EQ(line, std::string(kHead) + std::string(c.written) + "}");
    const auto back = read_entry(line);
    // This has to be an ASSERT, because the next line looks inside the result. It leaves the test
    // at the first line that cannot be read, so later cases do not run.
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, entry_of(c.event));
  }
}

// Names go out by index and come back by lookup, so a round trip over each index shows that both
// directions agree. It does not check the spelling itself, which the literal lines of the other
// tests do for some of the names.
TEST(JournalLine, EveryNameOfTheEnumerationsReadsBack) {
  // The bound is the number of item sources, 0 for Chest to 8 for Event. It is written by hand, so
  // a source added to the list is not covered until this number grows too.
  for (std::uint8_t i = 0; i < 9; ++i) {
    const Entry e = entry_of(GotItem{Item{1, 2}, 3, static_cast<ItemSource>(i)});
    EXPECT_EQ(read_entry(write_entry(e)), e);
  }
  // Towns and servers share one loop only because there are five of each. If one list grows, the
  // loop has to be split.
  for (std::uint8_t i = 0; i < 5; ++i) {
    const Entry town = entry_of(Entered{static_cast<Town>(i), std::nullopt});
    EXPECT_EQ(read_entry(write_entry(town)), town);
    const Entry area = entry_of(Entered{Area{static_cast<Server>(i), {1, 2, 3}, std::nullopt}, std::nullopt});
    EXPECT_EQ(read_entry(write_entry(area)), area);
  }
  // The volume is used twice, as the one that started and as the entry's own, since the reader
  // treats the two places by different rules.
  for (Volume v : Volume::all()) {
    const Entry e = entry_of(VolumeStarted{v}, v);
    EXPECT_EQ(read_entry(write_entry(e)), e);
  }
}

// A line built around an event's text, the entry's other members as written.
std::string with_event(std::string_view event) { return std::string(kHead) + std::string(event) + "}"; }

// The reader takes more than the writer produces. Structures may be arrays, with values in field
// order: [4,5] as a floor is dungeon 4, floor 5. In object form the members may come in any order
// and a missing floor or story means none. A plain name may also be an object with one member,
// {"Shop":null}. For a started volume or a server the value may be {} as well, but the entry's own
// volume takes only null. The last case nests 127 arrays inside the entry's object, 128 levels in
// all, the deepest allowed.
TEST(JournalLine, ReadsTheLooserForms) {
  const struct Case {
    const char* name;
    // Owns its text, unlike the table above, because many lines are put together at run time and a
    // view of them would dangle.
    std::string line;
    Entry expected;
  } cases[] = {
      {"the entry as an array", R"(["Sal",5012,1718000000,{"kind":"Saved","slot":2}])", entry_of(Saved{2})},
      {"members in any order, kind last",
       R"({"event":{"slot":2,"kind":"Saved"},"time":1718000000,"at":5012,"volume":"Sal"})", entry_of(Saved{2})},
      {"unknown members skipped whatever their value",
       R"({"note":"hello","volume":"Sal","x":[[{}],{"y":null}],"at":5012,"time":1718000000,"event":{"kind":"Saved","z":1.5,"slot":2}})",
       entry_of(Saved{2})},
      {"whitespace around the object", " \t{\"volume\":\"Sal\",\"at\":5012,\"time\":1718000000,\"event\":"
                                       "{\"kind\":\"Saved\",\"slot\":2}}\r\n ",
       entry_of(Saved{2})},
      {"whitespace inside", R"({ "volume" : "Sal" , "at" : 5012 , "time" : 1718000000 , "event" : [ "Saved" , 2 ] })",
       entry_of(Saved{2})},
      {"the event as an array", with_event(R"(["Saved",2])"), entry_of(Saved{2})},
      {"an at of 2^64-1", R"({"volume":"Sal","at":18446744073709551615,"time":0,"event":["Saved",2]})",
       Entry{kSal, UINT64_MAX, 0, Saved{2}}},
      {"the entry's volume as its name", R"({"volume":"Fer","at":5012,"time":1718000000,"event":["Saved",2]})",
       entry_of(Saved{2}, kFer)},
      {"the entry's volume as an object with a null",
       R"({"volume":{"Fer":null},"at":5012,"time":1718000000,"event":["Saved",2]})", entry_of(Saved{2}, kFer)},
      {"a started volume as its name", with_event(R"({"kind":"VolumeStarted","volume":"Fer"})"),
       entry_of(VolumeStarted{kFer})},
      {"a started volume as an object with a null", with_event(R"({"kind":"VolumeStarted","volume":{"Fer":null}})"),
       entry_of(VolumeStarted{kFer})},
      {"a started volume as an object with an empty object",
       with_event(R"({"kind":"VolumeStarted","volume":{"Fer":{}}})"), entry_of(VolumeStarted{kFer})},
      {"an entry without its floor member", with_event(R"({"kind":"Entered","place":{"Town":"SelVarin"}})"),
       entry_of(Entered{Town::SelVarin, std::nullopt})},
      {"an area without its story member",
       with_event(R"({"kind":"Entered","place":{"Area":{"words":[12,-1,305],"server":"Delta"}},"floor":null})"),
       entry_of(Entered{Area{Server::Delta, {12, -1, 305}, std::nullopt}, std::nullopt})},
      {"the array form with every field",
       with_event(R"(["Entered",{"Area":["Sigma",[1,2,3],7]},[4,5]])"),
       entry_of(Entered{Area{Server::Sigma, {1, 2, 3}, 7}, Floor{4, 5}})},
      {"a town as an object with a null", with_event(R"({"kind":"Entered","place":{"Town":{"BraeTolland":null}}})"),
       entry_of(Entered{Town::BraeTolland, std::nullopt})},
      {"a from as an object with a null",
       with_event(R"({"kind":"GotItem","item":{"id":42,"category":3},"n":1,"from":{"Shop":null}})"),
       entry_of(GotItem{Item{3, 42}, 1, ItemSource::Shop})},
      {"a server as an object with an empty object",
       with_event(R"({"kind":"Entered","place":{"Area":{"server":{"Theta":{}},"words":[0,0,0]}}})"),
       entry_of(Entered{Area{Server::Theta, {0, 0, 0}, std::nullopt}, std::nullopt})},
      {"an item as an array", with_event(R"({"kind":"Gave","member":1,"item":[3,42]})"),
       entry_of(Gave{1, Item{3, 42}})},
      {"a boss given as an object", with_event(R"({"kind":"Fought","foe":{"Boss":3}})"),
       entry_of(Fought{Foe{Foe::Kind::Boss, 3}})},
      {"the limits of the narrow fields", with_event(R"({"kind":"LevelUp","member":255,"level":255})"),
       entry_of(LevelUp{255, 255})},
      {"an escaped name", R"({"volume":"\u0053al","at":5012,"time":1718000000,"event":["Sa\u0076ed",2]})",
       entry_of(Saved{2})},
      {"nesting of 128 levels in a skipped member",
       R"({"x":)" + std::string(127, '[') + std::string(127, ']') +
           R"(,"volume":"Sal","at":5012,"time":1718000000,"event":["Saved",2]})",
       entry_of(Saved{2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_entry(c.line);
    ASSERT_TRUE(got) << got.error();
    // Compared with an entry built by hand, so a value that landed in the wrong field shows up
    // here. The round trip below could not see it, as it starts from what was read.
    EXPECT_EQ(*got, c.expected);
    // Whatever form it came in, the entry writes back to a line that reads as itself.
    EXPECT_EQ(read_entry(write_entry(*got)), *got);
  }
}

// Many cases are one step past something accepted above. An at of 18446744073709551616 is one more
// than the largest taken, a level of 256 one more than 255, and 128 arrays in the object make 129
// levels where 128 pass. Numbers must be written as integers, so 1.0 and 1e3 fail although their
// values are whole. Skipped members are still checked: a repeated unknown name, too deep a nesting
// or a bad UTF-8 byte in one rejects the line. In array form nothing may be left out, so an
// Entered without its floor fails there.
TEST(JournalLine, RejectsWhatTheFormsDoNotAllow) {
  const struct Case {
    const char* name;
    // No expected result goes with the line, since the only outcome allowed is a failed read.
    std::string line;
  } cases[] = {
      {"not JSON", "GotItem 3 42"},
      {"an empty line", ""},
      {"a bare number", "17"},
      {"text after the object", with_event(R"(["Saved",2])") + " x"},
      {"a second object", with_event(R"(["Saved",2])") + "{}"},
      {"a byte-order mark", "\xEF\xBB\xBF" + with_event(R"(["Saved",2])")},
      {"a repeated member", R"({"volume":"Sal","at":1,"at":1,"time":1718000000,"event":["Saved",2]})"},
      {"a repeated unknown member", R"({"x":1,"x":2,"volume":"Sal","at":1,"time":1,"event":["Saved",2]})"},
      {"a repeated kind", with_event(R"({"kind":"Saved","slot":2,"kind":"Saved"})")},
      {"a repeated field", with_event(R"({"kind":"Saved","slot":2,"slot":2})")},
      {"a missing member", R"({"volume":"Sal","at":5012,"event":["Saved",2]})"},
      {"an entry array of three", R"(["Sal",5012,{"kind":"Saved","slot":2}])"},
      {"an entry array of five", R"(["Sal",5012,1718000000,["Saved",2],null])"},
      {"nesting of 129 levels",
       R"({"x":)" + std::string(128, '[') + std::string(128, ']') +
           R"(,"volume":"Sal","at":5012,"time":1718000000,"event":["Saved",2]})"},
      {"an at of -1", R"({"volume":"Sal","at":-1,"time":1718000000,"event":["Saved",2]})"},
      {"an at of 1.5", R"({"volume":"Sal","at":1.5,"time":1718000000,"event":["Saved",2]})"},
      {"an at of 1e3", R"({"volume":"Sal","at":1e3,"time":1718000000,"event":["Saved",2]})"},
      {"an at of 1.0", R"({"volume":"Sal","at":1.0,"time":1718000000,"event":["Saved",2]})"},
      {"an at of 2^64", R"({"volume":"Sal","at":18446744073709551616,"time":0,"event":["Saved",2]})"},
      {"an at as text", R"({"volume":"Sal","at":"5012","time":0,"event":["Saved",2]})"},
      {"the entry's volume as a number", R"({"volume":2,"at":5012,"time":1718000000,"event":["Saved",2]})"},
      {"the entry's volume outside the four", R"({"volume":"Zed","at":5012,"time":1718000000,"event":["Saved",2]})"},
      {"the entry's volume in lower case", R"({"volume":"fer","at":5012,"time":1718000000,"event":["Saved",2]})"},
      {"the entry's volume with an empty object",
       R"({"volume":{"Fer":{}},"at":5012,"time":1718000000,"event":["Saved",2]})"},
      {"a started volume as a number", with_event(R"({"kind":"VolumeStarted","volume":2})")},
      {"a started volume of two members", with_event(R"({"kind":"VolumeStarted","volume":{"Fer":null,"Sal":null}})")},
      {"a started volume with a value", with_event(R"({"kind":"VolumeStarted","volume":{"Fer":1}})")},
      {"a missing kind", with_event(R"({"slot":2})")},
      {"a kind outside the twelve", with_event(R"({"kind":"Died","slot":2})")},
      {"a kind in lower case", with_event(R"({"kind":"saved","slot":2})")},
      {"a kind as an object", with_event(R"({"kind":{"Saved":null},"slot":2})")},
      {"an empty event array", with_event("[]")},
      {"an entry without a place's floor in the array form", with_event(R"(["Entered",{"Town":"SelVarin"}])")},
      {"words of two", with_event(R"({"kind":"Entered","place":{"Area":{"server":"Delta","words":[12,-1]}}})")},
      {"words of four",
       with_event(R"({"kind":"Entered","place":{"Area":{"server":"Delta","words":[12,-1,305,0]}}})")},
      {"a word past 32 bits",
       with_event(R"({"kind":"Entered","place":{"Area":{"server":"Delta","words":[2147483648,0,0]}}})")},
      {"a word below 32 bits",
       with_event(R"({"kind":"Entered","place":{"Area":{"server":"Delta","words":[-2147483649,0,0]}}})")},
      {"a server as a number", with_event(R"({"kind":"Entered","place":{"Area":{"server":4,"words":[0,0,0]}}})")},
      {"a server in lower case",
       with_event(R"({"kind":"Entered","place":{"Area":{"server":"omega","words":[0,0,0]}}})")},
      {"a place as a bare name", with_event(R"({"kind":"Entered","place":"Town"})")},
      {"a place of two members", with_event(R"({"kind":"Entered","place":{"Town":"SelVarin","Story":3}})")},
      {"a place of no member", with_event(R"({"kind":"Entered","place":{}})")},
      {"a story as text", with_event(R"({"kind":"Entered","place":{"Story":"3"}})")},
      {"a bare Boss", with_event(R"({"kind":"Fought","foe":"Boss"})")},
      {"a foe of no member", with_event(R"({"kind":"Fought","foe":{}})")},
      {"a foe with a null", with_event(R"({"kind":"Fought","foe":{"Boss":null}})")},
      {"a foe id past 16 bits", with_event(R"({"kind":"Fought","foe":{"Enemy":65536}})")},
      {"a level of 256", with_event(R"({"kind":"LevelUp","member":0,"level":256})")},
      {"a slot of -1", with_event(R"({"kind":"Saved","slot":-1})")},
      {"an n of 1.5", with_event(R"({"kind":"GotItem","item":{"category":3,"id":42},"n":1.5,"from":"Chest"})")},
      {"a from as a number", with_event(R"({"kind":"GotItem","item":{"category":3,"id":42},"n":1,"from":3})")},
      {"a from with a value", with_event(R"({"kind":"GotItem","item":{"category":3,"id":42},"n":1,"from":{"Shop":1}})")},
      {"got that is not a list", with_event(R"({"kind":"Drained","foe":{"Enemy":2},"got":{}})")},
      {"got with a bad item", with_event(R"({"kind":"Drained","foe":{"Enemy":2},"got":[{"category":256,"id":1}]})")},
      {"an item without its id", with_event(R"({"kind":"Gave","member":1,"item":{"category":3}})")},
      {"a floor as a number", with_event(R"({"kind":"FloorChanged","floor":3})")},
      {"a floor of text", with_event(R"(["Entered",{"Area":["Sigma",[1,2,3],null]},["4","5"]])")},
      {"a null required field", with_event(R"({"kind":"Saved","slot":null})")},
      {"invalid UTF-8 in a string", with_event("{\"kind\":\"Saved\",\"slot\":2,\"x\":\"\xFF\"}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the failure is checked, not its message, so the wording of errors can change freely.
    // The line is printed when it was wrongly accepted.
    EXPECT_FALSE(read_entry(c.line)) << c.line;
  }
}

// A code holds the category above the low 16 bits and the id in them: 0x3002A is category 3 and id
// 0x002A, which is 42. The largest code is 0xFFFFF, category 15 with id 65535. One more, 0x100000,
// would be category 16 and gives no item.
TEST(JournalLine, ItemCodesOfTheConsoleGame) {
  const struct Case {
    std::int32_t code;
    // Empty for a code outside the range, negative ones included. Zero is inside it and gives
    // category 0, id 0, so it must not be taken to mean that there is no item.
    std::optional<Item> item;
  } cases[] = {
      {0x3002A, Item{3, 42}},
      {0xFFFFF, Item{15, 65535}},
      {0, Item{0, 0}},
      {0x100000, std::nullopt},
      {-1, std::nullopt},
      {INT32_MIN, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Item::from_code(c.code), c.item);
  }
}

}  // namespace
}  // namespace tovel::events
