// The manifest's list of groups, the locator's read of a group, and the three small
// groups written byte for byte from a synthetic program on volumes 1 and 2. The caches
// are per thread, so each test runs on a thread of its own.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "elf_builder.h"
#include "fresh_thread.h"
#include "manifest_programs.h"
#include "tovel/data/bytes.h"
#include "tovel/data/sjis.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::on_fresh_thread;

// The returned reference points into the list that the thread's own cache keeps, not into the
// local g, so use it only on the thread that asked for it. On a failure the error is recorded and
// an empty static list comes back, because ADD_FAILURE does not stop the test.
const std::vector<Group>& groups_or_fail() {
  auto g = manifest::groups();
  if (!g) ADD_FAILURE() << g.error();
  static const std::vector<Group> kNone;
  return g ? **g : kNone;
}

TEST(Manifest, ListsTheTwentyFiveGroupsInOrder) {
  on_fresh_thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    const auto& list = groups_or_fail();
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"title", "Title"},         {"fonts", "Fonts"},       {"loaddisp", "LoadDisp"}, {"newgame", "NewGame"},
        {"dtmenu", "DtMenu"},       {"desktop", "Desktop"},   {"mail", "Mail"},         {"kanji", "Kanji"},
        {"staffroll", "StaffRoll"}, {"stfroll", "StfRoll"},   {"nameentry", "NameEntry"}, {"toppage", "TopPage"},
        {"game", "Game"},           {"fieldui", "FieldUi"},   {"battle", "Battle"},     {"combat", "Combat"},
        {"stream", "Stream"},       {"effect", "Effect"},     {"world", "World"},       {"party_chat", "PartyChat"},
        {"talk", "Talk"},           {"voice", "Voice"},       {"book", "Book"},         {"race", "Race"},
        {"registry", "Registry"}};
    ASSERT_EQ(list.size(), std::size(kNames));
    // A group left out of this map is expected to have no fields at all, so adding a field to any
    // group means changing its count here.
    const std::map<std::string, std::size_t> kFieldCounts = {{"title", 17}, {"fonts", 3}, {"loaddisp", 3},
                                                              {"dtmenu", 22}, {"kanji", 6}, {"nameentry", 21}, {"game", 2},
                                                              {"newgame", 6}, {"desktop", 16}, {"staffroll", 10}, {"stfroll", 9},
                                                              {"toppage", 8}, {"mail", 6},
                                                              {"combat", 115},
                                                              {"fieldui", 156}, {"battle", 53}, {"effect", 226}, {"stream", 26}, {"world", 35},
                                                              {"voice", 7}, {"party_chat", 86}, {"talk", 2}, {"book", 158},
                                                              {"race", 28}, {"registry", 3}};
    std::size_t runtime = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Group& g = list[i];
      SCOPED_TRACE(g.name);
      EXPECT_EQ(g.name, kNames[i].first);
      EXPECT_EQ(g.type_name, kNames[i].second);
      EXPECT_FALSE(g.doc.empty());
      EXPECT_EQ(g.built, manifest::is_built(g.name));
      runtime += is_runtime_group(g.name) ? 1 : 0;
      if (auto count = kFieldCounts.find(g.name); count != kFieldCounts.end()) EXPECT_EQ(g.fields.size(), count->second);
      else EXPECT_TRUE(g.fields.empty());
      // Names go in as the fields are walked, so a repeated name fails at its second use, and an
      // anchor naming a field further down the list fails too.
      std::set<std::string> earlier;
      for (const GroupField& f : g.fields) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(earlier.insert(f.name).second) << "a second field of that name";
        if (f.anchor) { EXPECT_TRUE(earlier.contains(*f.anchor)) << "anchored to a later field"; }
        EXPECT_TRUE(volume::module_index(f.module));
        // Every field is reachable on every volume: fixed, anchored, placed or found.
        for (std::uint8_t v = 0; v < 4; ++v) {
          // Fixed values are pairs keyed by volume index. A field with values for volumes 0 and 1
          // and no anchor, address or custom layout therefore passes twice and fails at volume 2.
          const bool fixed = std::any_of(f.fixed_values.begin(), f.fixed_values.end(),
                                         [&](const auto& x) { return x.first == v; });
          EXPECT_TRUE(fixed || f.anchor || f.address || f.layout.is<form::Custom>()) << "volume " << int(v);
        }
        // The chat entries and the remarks carry no doc of their own.
        if (g.name != "party_chat") { EXPECT_FALSE(f.doc.empty()); }
      }
    }
    // Exactly one of the twenty-five groups is not a runtime group.
    EXPECT_EQ(runtime, 24u);
  });
}

// Both shared pointers are held past the end of their threads. If the first list were freed, the
// second could be built at the same address and the comparison of pointers would mean nothing.
TEST(Manifest, BuildsOneListPerThread) {
  std::shared_ptr<const std::vector<Group>> first, other;
  on_fresh_thread([&] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto a = manifest::groups();
    auto b = manifest::groups();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->get(), b->get());
    first = *a;
  });
  on_fresh_thread([&] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto c = manifest::groups();
    ASSERT_TRUE(c);
    other = *c;
  });
  ASSERT_TRUE(first && other);
  EXPECT_NE(first.get(), other.get());
  ASSERT_EQ(first->size(), other->size());
  // The two lists are separate objects but must agree in content, so names and field counts are
  // compared position by position.
  for (std::size_t i = 0; i < first->size(); ++i) {
    EXPECT_EQ((*first)[i].name, (*other)[i].name);
    EXPECT_EQ((*first)[i].fields.size(), (*other)[i].fields.size());
  }
}

TEST(Manifest, NeedsSaltwhirlsTypesAndKeepsNothingWithout) {
  on_fresh_thread([] {
    auto failed = manifest::groups();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().ends_with("(Saltwhirl's disc is needed for the tables' layouts)")) << failed.error();
    EXPECT_FALSE(manifest::groups());  // tried again, not kept
    // The same thread succeeds once the programs are in, which it could not do if the earlier
    // failure had been cached.
    test::insert_manifest_programs(Volume::from_index(0));
    EXPECT_TRUE(manifest::groups());
  });
}

// ---- The three groups, byte for byte -------------------------------------------------

struct Expect {
  // Both programs are held by reference, so they have to outlive the Expect built on them.
  const Program& main;
  const Program& demo;
  Bytes out;

  const Program& in(bool demo_module) const { return demo_module ? demo : main; }
  void u32(std::uint32_t v) {
    std::uint8_t b[4];
    le::store32(b, v);
    out.insert(out.end(), b, b + 4);
  }
  // Writes the text as a group file holds it: converted from Shift-JIS to UTF-8, with its length
  // in front and no terminator. The pair 82 A0 is U+3042 and becomes E3 81 82, so it adds 3 to the
  // length, not 2. A failed assertion leaves only this helper, and the test carries on with a
  // short buffer.
  void text_at(const Program& p, std::uint32_t address) {
    auto sjis = p.read_cstr(address, 256);
    ASSERT_TRUE(sjis);
    std::string utf8;
    for (std::size_t i = 0; i < sjis->size(); ++i) {
      const std::uint8_t b = (*sjis)[i];
      if (b < 0x80) {
        utf8 += static_cast<char>(b);
        continue;
      }
      // A byte of 0x80 or more is taken as the first of a pair, and the ++i consumes the second so
      // that the loop does not read it as a character of its own.
      auto c = sjis::character_of(static_cast<std::uint16_t>(b << 8 | (*sjis)[++i]));
      ASSERT_TRUE(c);
      // The three-byte form carries 4 + 6 + 6 bits, so a character above 0xFFFF would lose its top
      // bits.
      ASSERT_LT(*c, 0x10000u);
      utf8 += static_cast<char>(0xE0 | (*c >> 12));
      utf8 += static_cast<char>(0x80 | ((*c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (*c & 0x3F));
    }
    // The length can be written only now, since it counts the converted bytes.
    u32(static_cast<std::uint32_t>(utf8.size()));
    out.insert(out.end(), utf8.begin(), utf8.end());
  }
  // For tables of pointers: address holds the text's address, not the text.
  void text_ptr(const Program& p, std::uint32_t address) { text_at(p, *p.read_u32(address)); }
  void bytes(std::uint32_t address, std::uint32_t n) {
    u32(n);
    auto b = main.read(address, n);
    ASSERT_TRUE(b);
    out.insert(out.end(), b->begin(), b->end());
  }
};

TEST(Manifest, WritesTitleFontsAndLoadDispByteForByte) {
  on_fresh_thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(Volume::from_index(1));
    const auto& list = groups_or_fail();
    for (std::uint8_t v : {0, 1}) {
      SCOPED_TRACE(int(v));
      const Volume volume = Volume::from_index(v);
      // The addresses below are written without the volume's shift, and s moves each of them to
      // where this volume has it.
      const std::uint32_t s = test::manifest_shift(volume);
      const Program& main = **volume::program(v);
      const Program& demo = **volume::program(v, "demo");

      // The file has no names or padding, so the calls must follow the group's field order: one
      // list of ten texts, twelve single texts from demo, two more from demo, the messages and the
      // directories, 17 fields in all.
      Expect title{main, demo, {}};
      title.u32(10);
      for (std::uint32_t i = 0; i < 10; ++i) title.text_ptr(main, 0x0033eb90 + s + 4 * i);
      for (std::uint32_t i = 0; i < 12; ++i) title.text_ptr(demo, 0x003783ec + s + 4 * i);
      title.text_at(demo, 0x0040eba8 + s);
      title.text_at(demo, 0x0040ebd8 + s);
      // saveSysMsg: codes 0, 1, 2, 7 and 63 have five pieces each; the others none.
      title.u32(64);
      for (std::uint32_t code = 0; code < 64; ++code) {
        const bool has = code <= 2 || code == 7 || code == 63;
        // An absent message is this single 0 byte, with no count after it.
        title.out.push_back(has ? 1 : 0);
        if (!has) continue;
        title.u32(5);
        for (int piece = 0; piece < 5; ++piece) {
          // The number in the text is the index plus one: code 7, piece 2 on index 0 reads
          // "message 7 piece 2 v1". The text is plain ASCII, so its size is already its UTF-8
          // length.
          const std::string t = fmt::format("message {} piece {} v{}", code, piece, v + 1);
          title.u32(static_cast<std::uint32_t>(t.size()));
          title.out.insert(title.out.end(), t.begin(), t.end());
        }
      }
      title.u32(4);
      for (std::uint32_t i = 0; i < 4; ++i) title.text_ptr(main, 0x00306be0 + s + 4 * i);
      auto written = layout::write_group(list[0], volume);
      ASSERT_TRUE(written) << written.error();
      EXPECT_EQ(*written, title.out);
      auto values = locate::read_group(list[0], volume);
      ASSERT_TRUE(values);
      // Field 16 is the last of title's 17, the directory list.
      for (const Value& dir : (**values)[16].as_list()) EXPECT_EQ(dir.as_bytes().front(), '/');

      Expect fonts{main, demo, {}};
      fonts.bytes(0x002f5600 + s, 7168);
      // The second font table starts where the first ends, 7168 bytes on, yet it is a field of its
      // own with its own count. The third lies at a lower address: the file follows field order,
      // not memory order.
      fonts.bytes(0x002f5600 + s + 7168, 2048);
      fonts.bytes(0x002f2180 + s, 17280);
      auto fonts_file = layout::write_group(list[1], volume);
      ASSERT_TRUE(fonts_file) << fonts_file.error();
      EXPECT_EQ(fonts_file->size(), 4u + 7168 + 4 + 2048 + 4 + 17280);
      EXPECT_EQ(*fonts_file, fonts.out);

      Expect loaddisp{main, demo, {}};
      loaddisp.u32(5);
      // Rows are 12 bytes apart and only the pointers at + 0 and + 4 are written; row 4's are at +
      // 48 and + 52.
      for (std::uint32_t i = 0; i < 5; ++i) {
        loaddisp.text_ptr(main, 0x00311730 + s + 12 * i);
        loaddisp.text_ptr(main, 0x00311730 + s + 12 * i + 4);
      }
      loaddisp.u32(5);
      for (std::uint32_t i = 0; i < 5; ++i) loaddisp.text_ptr(main, 0x00311770 + s + 4 * i);
      // This text lies at the address itself, so there is no pointer to follow as in the two
      // tables before it.
      loaddisp.text_at(main, 0x00353f98 + s);
      auto loaddisp_file = layout::write_group(list[2], volume);
      ASSERT_TRUE(loaddisp_file) << loaddisp_file.error();
      EXPECT_EQ(*loaddisp_file, loaddisp.out);
    }
  });
}

}  // namespace
}  // namespace tovel
