/*
 * Checks party chat in two steps: first the layout of the key table, then the lines found through
 * it. One test holds kChatKeys against a spacing rule, the build's manifest and the members
 * PartyChat visits. The others fill a ChatFixture, turn its group into ChatTables, directly or
 * through the whole Tables build, and read lines back as UTF-8.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "battle_kit.h"
#include "tovel/battle/chat.h"
#include "tovel/battle/tables.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/text.h"
#include "tovel/gen/party_book.h"

namespace tovel::battle {
namespace {

// The distance from a table's key to the next one, by its `lines` value: with 1 line at key k, the
// next key is k + 0x50. Values above 1 take 0xF0.
std::uint32_t table_bytes(std::uint8_t lines) { return lines == 0 ? 0x10 : lines == 1 ? 0x50 : 0xF0; }

std::string utf8(ByteView bytes) { return text::sjis_to_utf8(bytes); }

TEST(ChatKeys, FollowVolumeOnesMemoryAndTheBuildsManifest) {
  std::set<std::uint32_t> keys;
  for (std::size_t i = 0; i < kChatKeys.size(); ++i) {
    SCOPED_TRACE(kChatKeys[i].name);
    keys.insert(kChatKeys[i].key);
    if (i > 0) {
      EXPECT_EQ(kChatKeys[i].key, kChatKeys[i - 1].key + table_bytes(kChatKeys[i - 1].lines));
    }
  }
  EXPECT_EQ(keys.size(), 78u);

  // The build reads the first 74 as message entries of so many blocks each...
  for (std::size_t i = 0; i < manifest::kChatEntries.size(); ++i) {
    SCOPED_TRACE(kChatKeys[i].name);
    EXPECT_EQ(kChatKeys[i].key, manifest::kChatEntries[i].address);
    EXPECT_EQ(kChatKeys[i].lines, manifest::kChatEntries[i].blocks);
  }
  // ...and places the last four itself.
  const Group group = manifest::party_chat_group();
  for (std::size_t i = manifest::kChatEntries.size(); i < kChatKeys.size(); ++i) {
    SCOPED_TRACE(kChatKeys[i].name);
    // Points into `group`. It stays null when no field bears the name, and the ASSERT then ends
    // the test before the address is read.
    const GroupField* field = nullptr;
    for (const auto& f : group.fields)
      if (f.name == kChatKeys[i].name) field = &f;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->address, kChatKeys[i].key);
  }

  // The group's members: the keyed tables in the key table's order, then the rest.
  std::vector<std::string> names;
  PartyChat chat;
  chat.each([&](std::string_view name, const auto&) { names.emplace_back(name); });
  // Asserted, since the loop indexes `names` and the tail starts at place 78: 78 keyed tables and
  // 8 other members make 86.
  ASSERT_EQ(names.size(), 86u);
  for (std::size_t i = 0; i < kChatKeys.size(); ++i) EXPECT_EQ(names[i], kChatKeys[i].name);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 78, names.end()),
            (std::vector<std::string>{"physical_tolerance", "magic_tolerance", "use_item", "use_last_item", "only_buff",
                                      "only_debuff", "attribute_str", "attribute_str2"}));
}

// A group as a volume's would come: `speakers` per variant, each line naming its table,
// speaker and variant, with one absent line and one empty one in `accept`.
struct ChatFixture {
  std::vector<std::string> texts;
  PartyChat group;

  explicit ChatFixture(std::size_t speakers) {
    texts.reserve(4096);
    // With 19 speakers, texts 0 to 56 are the numbered lines, 57 the shout, 58 the empty text and
    // 59 to 66 the element names; the offsets from speakers * 3 below follow from this order.
    for (std::size_t s = 0; s < speakers * 3; ++s) texts.push_back("行くぞ " + std::to_string(s));
    texts.push_back("やった！");
    texts.push_back("");
    for (const char* name : {"土", "水", "火", "木", "雷", "闇", "無", "全"}) texts.push_back(name);
    // From here on the group takes views into `texts`, so no text may be added later: if the
    // vector grew, its strings would move and the views would dangle.
    for (std::size_t s = 0; s < speakers * 3; ++s) group.accept.emplace_back(texts[s]);
    group.accept[4].reset();
    group.accept[5] = texts[speakers * 3 + 1];
    group.standby_accept.assign(speakers, std::string_view(texts[speakers * 3]));
    group.walking_talk.assign(speakers * 3, std::nullopt);
    group.better_weapon = {texts[0], std::nullopt, texts[2]};
    group.use_item.assign(speakers, std::string_view(texts[1]));
    for (std::size_t i = 0; i < 8; ++i) group.attribute_str.push_back(texts[speakers * 3 + 2 + i]);
    group.attribute_str2 = {texts[speakers * 3 + 2], texts[speakers * 3 + 3]};
  }
};

TEST(ChatTables, HoldEachVolumesLinesAsShiftJisUnderTheirKeys) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::size_t speakers;
  } cases[] = {{"volume 1", 0, 19}, {"volume 4", 3, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatFixture f(c.speakers);
    TableSources sources = testkit::sources();
    sources.chat = f.group;
    const Tables tables = testkit::tables(std::move(sources));
    const ChatTables& chat = tables.chat;
    ASSERT_EQ(chat.by_address.size(), 78u);
    const ChatList& accept = chat.by_address.at(0x651B30);
    EXPECT_EQ(accept.size(), c.speakers * 3);
    EXPECT_EQ(chat.by_address.at(0x653B90).size(), c.speakers * 3);
    EXPECT_EQ(chat.by_address.at(0x651AE0).size(), c.speakers);
    // A table without lines still has its key in the map; `at` would throw for a missing one.
    EXPECT_TRUE(chat.by_address.at(0x652300).empty());
    // Kana and kanji are two bytes each; the last speaker's last variant is there.
    const auto last = chat.line(0x651B30, static_cast<std::int32_t>(c.speakers * 3 - 1));
    ASSERT_TRUE(last);
    EXPECT_EQ(utf8(*last), "行くぞ " + std::to_string(c.speakers * 3 - 1));
    EXPECT_EQ(last->size(), 7 + std::to_string(c.speakers * 3 - 1).size());
    EXPECT_EQ(utf8(*chat.line(0x651AE0, 0)), "やった！");
    EXPECT_EQ(chat.line(0x651AE0, 0)->size(), 8u);
    EXPECT_EQ(utf8(*chat.line(0x653B60, 2)), "行くぞ 2");
    EXPECT_FALSE(chat.line(0x653B60, 1));
    ASSERT_EQ(chat.use_item.size(), c.speakers);
    EXPECT_EQ(utf8(*chat.use_item[0]), "行くぞ 1");
    EXPECT_TRUE(chat.physical_tolerance.empty());
    ASSERT_EQ(chat.attribute_str.size(), 8u);
    EXPECT_EQ(utf8(chat.attribute_str[4]), "雷");
    EXPECT_EQ(chat.blank, Bytes{0x20});
  }
}

// Keys must match exactly: 0x651B00 lies between the keys 0x651AE0 and 0x651B30 and finds neither
// table. With 19 speakers `accept` has 57 entries, so 56 is the last index.
TEST(ChatTables, LineIsNoneOutsideATableAndForAnAbsentEntry) {
  ChatFixture f(19);
  const ChatTables chat = build_chat_tables(f.group);
  struct Case {
    const char* name;
    std::uint32_t key;
    std::int32_t index;
    std::optional<std::string> line;
  } cases[] = {
      {"a key between two tables", 0x651B00, 0, std::nullopt},
      {"a key past the last", 0x653BA0, 0, std::nullopt},
      {"index -1", 0x651B30, -1, std::nullopt},
      {"index at the length", 0x651B30, 57, std::nullopt},
      {"the last index", 0x651B30, 56, "行くぞ 56"},
      {"an absent entry", 0x651B30, 4, std::nullopt},
      {"a present empty text", 0x651B30, 5, ""},
      {"a table of absent entries", 0x653B90, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = chat.line(c.key, c.index);
    // Absent and empty are different answers: entry 4 has no value, entry 5 has one of zero bytes.
    // The ASSERT also guards the read of *c.line.
    ASSERT_EQ(line.has_value(), c.line.has_value());
    if (line) {
      EXPECT_EQ(utf8(*line), *c.line);
    }
  }
}

// The number is read as signed, so 0xFFFFFFFF is -1 and gives entry 0. The second set has two
// names: 8 becomes entry 1 and finds one, while 5 is past the end and gives an empty text.
TEST(ChatTables, ElementNamesFoldTheLowAndHighNumbers) {
  ChatFixture f(19);
  const ChatTables chat = build_chat_tables(f.group);
  struct Case {
    const char* name;
    std::uint32_t element;
    bool second;
    std::string text;
  } cases[] = {
      {"0", 0, false, "土"},           {"1 names entry 0", 1, false, "土"}, {"2", 2, false, "火"},
      {"7", 7, false, "全"},           {"8 names entry 1", 8, false, "水"}, {"-1 names entry 0", 0xFFFFFFFF, false, "土"},
      {"0x80000000 is negative", 0x80000000, false, "土"},
      {"the second set", 8, true, "水"}, {"past the second set", 5, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8(chat.element_name(c.element, c.second)), c.text);
  }
}

}  // namespace
}  // namespace tovel::battle
