/*
 * Checks that an area table decoded from bytes turns word addresses, event codes and random starts
 * into the expected areas. The tests lay out a blob with small keyword and event lists, decode it
 * through load and query the table; the last one goes through the store instead. Three keyword ids
 * make a seed, the seed drives a run of thirteen draws, and values set by the words or by an event
 * row take the place of drawn ones. The address 1, 2, 3 and its drawn defaults therefore come back
 * in several tests.
 */
#include "tovel/data/area.h"

#include <gtest/gtest.h>

#include <functional>

#include "container_builder.h"
#include "iso_builder.h"
#include "placement_builder.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

using test::AreaBlob;
using test::EventAreaRow;
using test::KeywordRow;

// An area table decoded from a blob, with the bytes its texts view into.
struct Loaded {
  // Must live as long as the table is used. Moving a Loaded keeps the vector's buffer and so the
  // views, but the table in a copy would still view the bytes of the source.
  std::vector<std::uint8_t> bytes;
  AreaTable table;
};

Loaded load(const AreaBlob& blob) {
  Loaded out{blob.bytes(), {}};
  // The reader runs over out.bytes, not over a temporary, because the table's texts view into what
  // it reads. The position check shows that the table took the whole blob, with no bytes left
  // over.
  store::TableReader r(".murk//Saltwhirl's area", out.bytes);
  out.table = AreaTable::read(r);
  EXPECT_EQ(r.stop(), std::nullopt);
  EXPECT_EQ(r.position(), out.bytes.size());
  return out;
}

// dungeon_data pair n is {100 + n, 200 + n}.
AreaBlob blob_with(std::vector<KeywordRow> keywords) {
  AreaBlob b;
  b.keywords = std::move(keywords);
  for (int n = 0; n < 11; ++n) {
    // The pairs lie flat in the blob. Their numbers tell which entry was taken: {103, 203} is
    // entry 3.
    b.dungeon_data[2 * n] = 100 + n;
    b.dungeon_data[2 * n + 1] = 200 + n;
  }
  return b;
}

// The address 1, 2, 3 of three words that set nothing themselves.
std::vector<KeywordRow> plain_words() {
  // The ranks make Forbidden the strongest word and Holy the weakest. Event rows in the tests name
  // these texts to match the address.
  return {{.word = "Hidden", .position = 0, .id = 1, .rank = 3},
          {.word = "Forbidden", .position = 1, .id = 2, .rank = 5},
          {.word = "Holy", .position = 2, .id = 3, .rank = 1}};
}

TEST(AreaTable, ReadsEveryMemberInFileOrder) {
  AreaBlob b = blob_with(plain_words());
  b.keywords[1].table = 3;
  b.keywords[1].magic_circles = 2;
  // The absent middle word has to come back as nullopt, not as an empty text.
  b.event_areas.push_back({.code = 'G', .words = {"Hidden", std::nullopt, "Holy"}, .server = 4, .dungeon_kind = 3,
                           .flag = 1, .value_11_to_16 = {11, 12, 13, 14, 15, 16}});
  b.code_areas.push_back({.code = '/', .value_9 = 9});
  b.volume_num = 3;
  const Loaded l = load(b);
  const AreaTable& t = l.table;
  ASSERT_EQ(t.keywords.size(), 3u);
  EXPECT_EQ(t.keywords[1].word, "Forbidden");
  EXPECT_EQ(t.keywords[1].position, 1u);
  EXPECT_EQ(t.keywords[1].table, 3u);
  EXPECT_EQ(t.keywords[1].rank, 5);
  EXPECT_EQ(t.keywords[1].magic_circles, 2);
  EXPECT_EQ(t.keywords[1].dungeon_size, 0);
  EXPECT_EQ(t.dungeon_data[10], (std::array<std::int32_t, 2>{110, 210}));
  ASSERT_EQ(t.event_areas.size(), 1u);
  const EventArea& e = t.event_areas[0];
  EXPECT_EQ(e.code, std::uint32_t{'G'});
  EXPECT_EQ(e.words[0], "Hidden");
  EXPECT_EQ(e.words[1], std::nullopt);
  EXPECT_EQ(e.server, 4);
  EXPECT_EQ(e.dungeon_kind, 3);
  EXPECT_EQ(e.flag, 1);
  EXPECT_EQ(e.value_11, 11);
  EXPECT_EQ(e.value_16, 16);
  ASSERT_EQ(t.code_areas.size(), 1u);
  EXPECT_EQ(t.code_areas[0].value_9, 9);
  EXPECT_EQ(t.volume_num, 3);
}

TEST(AreaTable, ThreeWordsThatSetNothingTakeTheDrawnDefaults) {
  const Loaded l = load(blob_with(plain_words()));
  auto area = l.table.area_from_words(1, 2, 3, 0, true);
  ASSERT_TRUE(area);
  // Seed 1002003; the thirteen draws worked out by hand from x * 109 + 1021.
  AreaInfo want;
  want.words = {1, 2, 3};
  // The ids make 1 * 1000000 + 2 * 1000 + 3. The first draw is 1002003 * 109 + 1021 = 109219348;
  // the second is 11904909953, which less 2 * 4294967296 wraps to 3314975361.
  want.seed = 1002003;
  want.draws = {109219348, 3314975361, 555062506, 372272031};
  // This is the fifth draw. The sky takes the sixth and the size the seventh, so the order of
  // drawing is not the order of these lines.
  want.field_type = 7;   // 1922946736 mod 11
  want.dungeon_size = 3;  // 1599235302 mod 10 + 1
  want.sky = 7;           // 3442765037 mod 10, kept by field type 7
  want.hills = 0;
  want.scenery = 1;
  want.area_level = 5;
  want.enemy_strength = -7;
  want.treasure_worth = -6;
  want.magic_circles = 1;
  want.code = 0;
  // The size 3 picks pair 3 of dungeon_data.
  want.dungeon_entry = {103, 203};
  // The last draw and the number of draws, so one draw too many or too few shows here.
  want.rng = {3820055848, 13};
  want.code_g_flag = true;
  EXPECT_EQ(*area, want);
}

// Words are ordered by rank, a later word standing higher on a tie, and an attribute comes from
// the highest word that sets it. Field type 20 in the first cases lies outside the types 0 to 10
// that limit the sky, so the sky shows up as the word set it.
TEST(AreaTable, AttributesComeFromTheStrongestWordThatSetsThem) {
  struct Case {
    const char* name;
    std::array<KeywordRow, 3> words;  // ids 1, 2, 3 at positions 0, 1, 2 are filled in
    std::function<void(const AreaInfo&)> check;
  } cases[] = {
      {"a three-way tie: the third word is the high one",
       {{{.rank = 5, .field_type = 20, .sky = 1}, {.rank = 5, .sky = 2}, {.rank = 5, .sky = 3}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 3); }},
      {"a tie of the first two: the second is the higher",
       {{{.rank = 5, .field_type = 20, .sky = 1}, {.rank = 5, .sky = 2}, {.rank = 5}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 2); }},
      {"a third word below both is the low one",
       {{{.rank = 5, .field_type = 20, .sky = 1}, {.rank = 7}, {.rank = 1, .sky = 3}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 1); }},
      {"a third word between them is the middle one",
       {{{.rank = 5, .field_type = 20, .sky = 1}, {.rank = 9}, {.rank = 7, .sky = 3}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 3); }},
      {"hills and scenery from different words",
       {{{.rank = 9, .hills = 2}, {.rank = 5}, {.rank = 1, .scenery = 1}}},
       [](const AreaInfo& a) {
         // Attributes are settled one by one: the hills come from the rank 9 word, while the
         // scenery falls through to the rank 1 word.
         EXPECT_EQ(a.hills, 2);
         EXPECT_EQ(a.scenery, 1);
       }},
      {"strength and worth from different words",
       {{{.rank = 1, .treasure_worth = -3}, {.rank = 9, .enemy_strength = 4}, {.rank = 5}}},
       [](const AreaInfo& a) {
         EXPECT_EQ(a.enemy_strength, 4);
         // A negative value counts as set, so -3 from the weakest word stands in place of the
         // drawn worth.
         EXPECT_EQ(a.treasure_worth, -3);
       }},
      {"size 255 is set and becomes 1",
       {{{.rank = 9, .dungeon_size = 255}, {.rank = 5, .dungeon_size = 4}, {.rank = 1}}},
       [](const AreaInfo& a) {
         // 255 ends the search at the strongest word, so the 4 of the next word is not used, and
         // the entry follows the resulting 1.
         EXPECT_EQ(a.dungeon_size, 1);
         EXPECT_EQ(a.dungeon_entry, (std::array<std::int32_t, 2>{101, 201}));
       }},
      {"size 0 leaves the size to the next word",
       {{{.rank = 9, .dungeon_size = 0}, {.rank = 5, .dungeon_size = 7}, {.rank = 1, .dungeon_size = 2}}},
       [](const AreaInfo& a) {
         // For the size, 0 means unset. The search goes on to the rank 5 word and stops there,
         // before the 2.
         EXPECT_EQ(a.dungeon_size, 7);
         EXPECT_EQ(a.dungeon_entry, (std::array<std::int32_t, 2>{107, 207}));
       }},
      {"size 10 stays", {{{.dungeon_size = 10}, {}, {}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.dungeon_entry, (std::array<std::int32_t, 2>{110, 210})); }},
      {"a size below 1 is kept and takes entry 0", {{{.dungeon_size = -2}, {}, {}}},
       [](const AreaInfo& a) {
         // The size itself stays negative; just the choice of the entry is held at 0.
         EXPECT_EQ(a.dungeon_size, -2);
         EXPECT_EQ(a.dungeon_entry, (std::array<std::int32_t, 2>{100, 200}));
       }},
      {"field types 5 and 6 turn sky 8 into 4", {{{.field_type = 5, .sky = 8}, {}, {}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 4); }},
      {"and sky 9 into 5", {{{.field_type = 6, .sky = 9}, {}, {}}}, [](const AreaInfo& a) { EXPECT_EQ(a.sky, 5); }},
      {"field types 0 to 4 allow skies below 4", {{{.field_type = 2, .sky = 6}, {}, {}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 0); }},
      {"field types 7 to 10 allow skies below 8", {{{.field_type = 8, .sky = 7}, {}, {}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 7); }},
      {"and turn the others into 0", {{{.field_type = 10}, {.sky = 9}, {}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, 0); }},
      {"a negative field type is a large one and keeps the sky", {{{.field_type = -1, .sky = 9}, {}, {}}},
       [](const AreaInfo& a) {
         // As an unsigned number -1 is 4294967295, past the types that limit the sky, so sky 9
         // stays.
         EXPECT_EQ(a.field_type, 0xFFFFFFFFu);
         EXPECT_EQ(a.sky, 9);
       }},
      {"a negative sky is kept", {{{.field_type = 0, .sky = -3}, {}, {}}},
       [](const AreaInfo& a) { EXPECT_EQ(a.sky, -3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, since the loop fills in text, position and id. The ids 1 to 3 keep the seed at
    // 1002003, so attributes no word sets take the same drawn values in each case.
    std::vector<KeywordRow> words(c.words.begin(), c.words.end());
    for (std::uint32_t p = 0; p < 3; ++p) {
      words[p].word = fmt::format("word{}", p);
      words[p].position = p;
      words[p].id = static_cast<std::int32_t>(p + 1);
    }
    const Loaded l = load(blob_with(words));
    auto area = l.table.area_from_words(1, 2, 3, 0, false);
    ASSERT_TRUE(area);
    c.check(*area);
  }
}

TEST(AreaTable, SeedsWrapAndNegativeSeedsDrawFromTheirBits) {
  struct Case {
    std::uint32_t a;
    // The seed is the 32-bit result read as signed, but the draws start from the same bits
    // unsigned: 3000000000 * 109 + 1021 wraps to 582486525.
    std::int32_t seed;
    std::array<std::uint32_t, 4> draws;
    // The thirteenth draw, where the generator is left.
    std::uint32_t last;
    std::uint32_t field_type;
    std::int32_t sky;
  } cases[] = {
      // 5000 * 1000000 = 5000000000, which wraps to 705032704; field type 3 limits sky 4 to 0.
      {5000, 705032704, {3834121725, 1307441334, 777185659, 3108859228}, 2697040065, 3, 0},
      // 3000000000 is negative as a signed seed.
      {3000, -1294967296, {582486525, 3361490102, 1330201979, 3258095964}, 1448135873, 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    // B and C have id 0, so the first word alone makes the seed. They can share an id because each
    // is looked up at its own position.
    const Loaded l = load(blob_with({{.word = "A", .position = 0, .id = static_cast<std::int32_t>(c.a)},
                                     {.word = "B", .position = 1, .id = 0},
                                     {.word = "C", .position = 2, .id = 0}}));
    auto area = l.table.area_from_words(c.a, 0, 0, 0, false);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->seed, c.seed);
    EXPECT_EQ(area->draws, c.draws);
    EXPECT_EQ(area->rng, (Rng{c.last, 13}));
    EXPECT_EQ(area->field_type, c.field_type);
    EXPECT_EQ(area->sky, c.sky);
  }
}

// In 3, 2, 1 each id belongs to a keyword, but 3 stands at position 2 and 1 at position 0. One bad
// word is enough for nullopt, as the unknown id in 1, 2, 4 shows.
TEST(AreaTable, WordsMustStandAtTheirOwnPositions) {
  const Loaded l = load(blob_with(plain_words()));
  struct Case {
    std::uint32_t a, b, c;
  } cases[] = {{3, 2, 1}, {1, 3, 2}, {2, 1, 3}, {1, 2, 4}, {9, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.a, c.b, c.c));
    EXPECT_EQ(l.table.area_from_words(c.a, c.b, c.c, 0, false), std::nullopt);
  }
}

TEST(AreaTable, EventAreasOverrideByTheAllowedRule) {
  // This row and the coded row share 'G' but set different values, so the results tell which one
  // was used. The coded row names no words: it is reached through the code that the event row
  // gives.
  const EventAreaRow g_row{.code = 'G', .words = {"Hidden", "Forbidden", "Holy"}, .server = 1,
                           .magic_circles = 2, .enemy_strength = 7};
  const EventAreaRow g_coded{.code = 'G', .enemy_strength = 5, .treasure_worth = 6};
  const EventAreaRow slash_row{.code = '/', .words = {"Hidden", "Forbidden", "Holy"}, .server = 2, .sky = 1};
  struct Case {
    const char* name;
    std::int32_t server;
    bool flag;
    bool coded;
    std::int32_t volume_num;
    std::uint32_t code;
    // A coded row replaces the event row whole, so the circles are then the drawn 1, not the event
    // row's 2. With the flag and no coded rows, 119 goes over the event row's strength of 7, but
    // its circles stay.
    std::int32_t strength, worth, circles;
  } cases[] = {
      // Unset values fall back to the drawn -7, -6 and 1 of seed 1002003.
      {"no row at this server", 0, true, true, 3, 0, -7, -6, 1},
      {"'G' with the flag false skips the coded row", 1, false, true, 3, 'G', 7, -6, 2},
      {"'G' with the flag takes the coded row", 1, true, true, 3, 'G', 5, 6, 1},
      {"'G' with the flag and no coded rows: the fixed values", 1, true, false, 3, 'G', 119, 119, 2},
      {"'G' without the flag and no coded rows: no fixed values", 1, false, false, 3, 'G', 7, -6, 2},
      {"'/' from volume 3 with no coded rows", 2, false, false, 3, '/', 78, 122, 1},
      {"'/' before volume 3", 2, false, false, 2, '/', -7, -6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaBlob b = blob_with(plain_words());
    // Both rows name the same three words, so the server decides which one matches.
    b.event_areas = {slash_row, g_row};
    if (c.coded) b.code_areas = {g_coded};
    b.volume_num = c.volume_num;
    const Loaded l = load(b);
    auto area = l.table.area_from_words(1, 2, 3, c.server, c.flag);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->code, c.code);
    EXPECT_EQ(area->enemy_strength, c.strength);
    EXPECT_EQ(area->treasure_worth, c.worth);
    EXPECT_EQ(area->magic_circles, c.circles);
    // The '/' row sets sky 1 whatever the volume number; the other cases keep the drawn 7.
    EXPECT_EQ(area->sky, c.code == '/' ? 1 : 7);
  }
}

TEST(AreaTable, EventCodeSearchesTheEventListOnly) {
  AreaBlob b = blob_with(plain_words());
  // The same text as id 2, at another position. event_code compares texts, so 8 serves as the
  // second word, where area_from_words would refuse it for its position.
  b.keywords.push_back({.word = "Forbidden", .position = 0, .id = 8});
  // The row of code 5 is on server 0 but lacks its third word, so it does not match 1, 2, 3 there.
  b.event_areas = {{.code = 5, .words = {"Hidden", "Forbidden", std::nullopt}, .server = 0},
                   {.code = 6, .words = {"Hidden", "Forbidden", "Holy"}, .server = 3}};
  // This row has the words and server 0, yet the case on server 0 wants code 0: coded rows are not
  // searched.
  b.code_areas = {{.code = 7, .words = {"Hidden", "Forbidden", "Holy"}, .server = 0}};
  const Loaded l = load(b);
  struct Case {
    std::uint32_t a, b, c;
    std::int32_t server;
    // The first part tells whether the three ids are keywords, the second is the row's code or 0.
    // Known words without a row give {true, 0}, an unknown id gives {false, 0}.
    EventCode want;
  } cases[] = {
      {1, 2, 3, 3, {true, 6}},
      {1, 2, 3, 0, {true, 0}},
      {1, 8, 3, 3, {true, 6}},  // any position: id 8 is "Forbidden" too
      {1, 2, 9, 3, {false, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} on {}", c.a, c.b, c.c, c.server));
    EXPECT_EQ(l.table.event_code(c.a, c.b, c.c, c.server), c.want);
  }
}

TEST(AreaTable, AreasByNumber) {
  const EventAreaRow at_126{.code = 126, .words = {"Hidden", "Forbidden", "Holy"}, .server = 2};
  // Has the same words as at_126 on another server. Number 0 finds this row and takes its words,
  // but the area is then made on server 2, as asked, where at_126 matches; hence the code 126.
  const EventAreaRow at_0{.code = 0, .words = {"Hidden", "Forbidden", "Holy"}, .server = 1};
  const EventAreaRow lost_word{.code = 200, .words = {"Hidden", "Nowhere", "Holy"}};
  const EventAreaRow no_word{.code = 201, .words = {"Hidden", std::nullopt, "Holy"}};
  struct Case {
    const char* name;
    std::uint32_t number;
    std::int32_t volume_num;
    AreaLookup want;  // for an area, only its code is compared
  } cases[] = {
      {"1 is the story's", 1, 3, StoryArea{1}},
      {"13 is the story's", 13, 3, StoryArea{13}},
      {"14 has no row", 14, 3, AreaNotFound{}},
      {"126 is the story's on volume 4", 126, 4, StoryArea{126}},
      {"126 is an ordinary code on volume 3", 126, 3, AreaInfo{.code = 126}},
      {"0 searches for code 0", 0, 3, AreaInfo{.code = 126}},
      {"a word of the row is no keyword", 200, 3, AreaNotFound{}},
      {"a word of the row is absent", 201, 3, AreaNotFound{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaBlob b = blob_with(plain_words());
    b.event_areas = {at_126, at_0, lost_word, no_word};
    b.volume_num = c.volume_num;
    const Loaded l = load(b);
    auto got = l.table.area_by_number(c.number, 2, false);
    // Settles which alternative came back, since std::get below throws on a different one.
    ASSERT_EQ(got.index(), c.want.index());
    if (auto* area = std::get_if<AreaInfo>(&got)) {
      EXPECT_EQ(area->code, std::get<AreaInfo>(c.want).code);
    }
    if (auto* story = std::get_if<StoryArea>(&got)) {
      EXPECT_EQ(*story, std::get<StoryArea>(c.want));
    }
  }

  // area_of_code asks on the row's own server.
  AreaBlob b = blob_with(plain_words());
  b.event_areas = {at_126, lost_word};
  b.volume_num = 3;
  const Loaded l = load(b);
  auto area = l.table.area_of_code(126, false);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->code, 126u);
  EXPECT_EQ(l.table.area_of_code(200, false), std::nullopt);
  EXPECT_EQ(l.table.area_of_code(5, false), std::nullopt);
  // With volume number 4, 126 belongs to the story, so the same row no longer gives an area.
  b.volume_num = 4;
  EXPECT_EQ(load(b).table.area_of_code(126, false), std::nullopt);
}

TEST(AreaTable, SpecialAreaLooksAtTheFirst126Or127Rows) {
  AreaBlob b = blob_with(plain_words());
  // Row i has code 1000 + i, so code 1125 is the 126th row, the one row that carries the flag.
  for (std::uint32_t i = 0; i < 200; ++i) b.event_areas.push_back({.code = 1000 + i, .flag = i == 125 ? 1 : 0});
  struct Case {
    const char* name;
    bool coded;
    std::uint32_t code;
    bool found;
  } cases[] = {
      {"the 126th row, no coded rows", false, 1125, true},
      {"the 127th row, no coded rows", false, 1126, false},
      {"the 127th row beside coded rows", true, 1126, true},
      {"the 128th row beside coded rows", true, 1127, false},
      {"a row far past the limit", false, 1199, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaBlob with = b;
    // Code 5 is not asked for in these cases: the mere presence of a coded row moves the limit
    // from 126 rows to 127.
    if (c.coded) with.code_areas = {{.code = 5}};
    const Loaded l = load(with);
    const EventArea* row = l.table.special_area(c.code, true);
    EXPECT_EQ(row != nullptr, c.found);
    if (row != nullptr) {
      EXPECT_EQ(row->code, c.code);
    }
  }
  const Loaded l = load(b);
  EXPECT_TRUE(l.table.special_area_flag(1125, false));
  EXPECT_FALSE(l.table.special_area_flag(1124, false));
  EXPECT_FALSE(l.table.special_area_flag(1126, false));
}

TEST(AreaTable, SpecialAreaFlagAndKeywords) {
  AreaBlob b = blob_with(plain_words());
  // Holy now has id 3 at position 2 and id 40 at position 0. The first word of the 'G' event row
  // must give 40, so the lookup goes by text and position together.
  b.keywords.push_back({.word = "Holy", .position = 0, .id = 40});
  // The row of code 0 has its flag set, so the false expected for it below comes from the code,
  // not from the row.
  b.event_areas = {{.code = 0, .words = {"Holy", std::nullopt, "Holy"}, .flag = 1},
                   {.code = 'G', .words = {"Holy", "Forbidden", "Nowhere"}, .flag = 1}};
  // When the flag is passed, this row answers for 'G' ahead of the event row, with its flag of 0
  // and Hidden as its first word.
  b.code_areas = {{.code = 'G', .words = {"Hidden", "Forbidden", "Holy"}, .flag = 0}};
  const Loaded l = load(b);
  const AreaTable& t = l.table;
  EXPECT_FALSE(t.special_area_flag(0, false));  // code 0 never has a flag
  EXPECT_TRUE(t.special_area_flag('G', false));
  EXPECT_FALSE(t.special_area_flag('G', true));

  struct Case {
    const char* name;
    std::uint32_t code, position;
    bool flag;
    std::optional<std::int32_t> id;
  } cases[] = {
      {"the first word, from the event row", 'G', 0, false, 40},
      {"the first word, from the coded row", 'G', 0, true, 1},
      {"a word no keyword at that position has", 'G', 2, false, std::nullopt},
      {"an absent word", 0, 1, false, std::nullopt},
      {"a position past 2", 'G', 3, true, std::nullopt},
      {"no such code", 9, 0, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Keyword* k = t.special_keyword(c.code, c.position, c.flag);
    EXPECT_EQ(k ? std::optional(k->id) : std::nullopt, c.id);
  }
  EXPECT_EQ(t.keyword_by_id(3)->word, "Holy");
  EXPECT_EQ(t.keyword_by_id(40)->position, 0u);
  EXPECT_EQ(t.keyword_by_id(41), nullptr);
}

// A step is x * 109 + 1021 in 32 bits, with the top two results brought down to 0 and 1.
// 0xFFFFFFFF acts as -1, so it gives -109 + 1021 = 912.
TEST(Rng, StepsAndWrapsLikeTheConsole) {
  struct Case {
    std::uint32_t from, to;
  } cases[] = {
      {0, 1021},
      {1, 1130},
      {0x2A467565, 0},  // x * 109 + 1021 is 0xFFFFFFFE
      {0x04B27ECA, 1},  // and 0xFFFFFFFF
      {0xFFFFFFFF, 912},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(Rng::step(c.from), c.to);
  }
  Rng r{0, 0};
  EXPECT_EQ(r.next(), 1021u);
  EXPECT_EQ(r.next(), 112310u);
  // The second number counts the draws; the second draw was 1021 * 109 + 1021 = 112310.
  EXPECT_EQ(r, (Rng{112310, 2}));
}

// 28 words of table 1 at each position: ids 100 + i, 200 + i, 300 + i; only the first
// words set a field type.
AreaBlob random_table() {
  // Positions are added in turn, so keywords[26] is the first word 126. Its field type comes from
  // the word and cannot be drawn as 4, which would start another round; 255 leaves the type unset
  // in the other words.
  AreaBlob b = blob_with({});
  for (std::uint32_t p = 0; p < 3; ++p)
    for (std::int32_t i = 0; i < 28; ++i)
      b.keywords.push_back({.word = fmt::format("w{}", 100 * (p + 1) + i), .position = p,
                            .id = static_cast<std::int32_t>(100 * (p + 1)) + i, .field_type = p == 0 ? 0 : 255});
  return b;
}

TEST(AreaTable, RandomAreas) {
  struct Case {
    const char* name;
    std::function<void(AreaBlob&)> change;
    std::uint32_t start;
    // The last of three draws picks the first word: e3 mod 29 = 26 gives 126, e2 mod 28 = 2 gives
    // 202, e1 mod 28 = 13 gives 313. The seed is then 126202313, and the result is the area's
    // thirteenth draw, 2132696390. Where no words can be picked, the result is e3 itself.
    std::uint32_t want;
  } cases[] = {
      // From 0: e1 1021, e2 112310, e3 12242811 pick words 126, 202, 313.
      {"an ordinary area at once", [](AreaBlob&) {}, 0, 2132696390},
      // From 12, e3 = 27783159 is 28 mod 29: past the 28 first words.
      {"fewer than 30 first words", [](AreaBlob&) {}, 12, 27783159},
      {"only words of table 2", [](AreaBlob& b) { for (auto& k : b.keywords) k.table = 2; }, 0, 12242811},
      // Field type 4 goes on from the area's generator: 102, 208, 303 next.
      {"a field of type 4 draws again", [](AreaBlob& b) { b.keywords[26].field_type = 4; }, 0, 2491325012},
      // An event area goes on one past it: 107, 217, 300 next.
      {"an event area draws again",
       [](AreaBlob& b) { b.event_areas.push_back({.code = 9, .words = {"w126", "w202", "w313"}}); }, 0, 2309895045},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaBlob b = random_table();
    c.change(b);
    const Loaded l = load(b);
    // The field type 4 case draws on from 2132696390, the event case from that plus one:
    // 2132696391 steps to 535673656, which is 0 mod 28 and picks 300.
    EXPECT_EQ(l.table.random_area(c.start, 0, false), c.want);
  }
}

TEST(AreaTable, TheStoreServesTheVolumesAreaGroup) {
  AreaBlob b = blob_with(plain_words());
  b.volume_num = 4;
  const auto disc = test::write_container(test::scratch_dir("area_store"), Volume::from_index(3),
                                          {{"TOVEL/TABLES/area.bin", b.bytes()}});
  // The store outlives this test, so the disc is taken away again at the end, after the last use
  // of t.
  store::set_disc(Volume::from_index(3), disc);
  const AreaTable& t = store::area(Volume::from_index(3));
  EXPECT_EQ(t.volume_num, 4);
  // Both calls must give the same table object, not two decoded copies.
  EXPECT_EQ(store::area_checked(Volume::from_index(3)).value(), &t);
  EXPECT_TRUE(t.area_from_words(1, 2, 3, 0, false));
  store::set_disc(Volume::from_index(3), std::nullopt);
}

}  // namespace
}  // namespace tovel
