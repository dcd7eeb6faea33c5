// The locator's read of a group over two tiny volumes: volume 2 is volume 1 moved by
// 0x10 with other words, so a field's carried address and the finders' candidates read
// values of known likeness to volume 1's.
#include <gtest/gtest.h>

#include <thread>

#include "elf_builder.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"
#include "value_builders.h"

namespace tovel {
namespace {

constexpr std::uint32_t kReadGroupBase = 0x00200000;
constexpr std::uint32_t kShift = 0x10;

// Words w0 to w7 at kReadGroupBase (+ kShift on volume 2), each under its own 8-byte symbol
// except the last two words, which no symbol covers.
void insert_tiny(std::uint8_t volume, const std::vector<std::uint32_t>& words) {
  test::ElfBuilder elf;
  std::vector<std::uint8_t> bytes;
  // Each word goes in low byte first, so 5 becomes 05 00 00 00; the anchored test below reads
  // across two words and counts on this order.
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  // The index is zero-based: 0 is volume 1 at 0x00200000, and 1 is volume 2 at 0x00200010.
  const std::uint32_t base = kReadGroupBase + (volume ? kShift : 0);
  auto main = elf.add_section("main", base, bytes);
  elf.set_entry(base);
  // Eight words give symbols at 0, 8 and 16 bytes, so a field at byte 24 has no symbol to carry
  // its address by. Writing the bound as i + 2 keeps the unsigned arithmetic from wrapping on a
  // short list.
  for (std::uint32_t i = 0; i + 2 < words.size(); i += 2)
    elf.add_symbol(fmt::format("w{}", i), base + 4 * i, 8, main, elf::kSttObject);
  auto program = Program::load(elf.build());
  ASSERT_TRUE(program) << program.error();
  auto shared = std::make_shared<const Program>(std::move(*program));
  // One shared program serves the lookup without a module and each module name, so a field finds
  // the same words whichever module it asks for.
  volume::insert({shared, std::nullopt, volume});
  for (auto m : volume::kModules) volume::insert({shared, std::string(m), volume});
}

using test::I, test::L;

GroupField pair_at(std::uint32_t address) {
  return {.layout = Layout::rows_fixed(Layout::int_of(IntKind::U32), 2), .name = "pair", .address = address};
}

// The text is captured by value because the reader is called after this function has returned.
CustomReader failing(std::string why) {
  return CustomReader([why](const ProgramHandle&) -> std::expected<Value, std::string> { return std::unexpected(why); });
}
GroupField custom(std::string name, CustomReader reader) {
  return {.layout = form::Custom{std::move(reader), Layout::int_of(IntKind::U32)}, .name = std::move(name)};
}

// Clears both finders when the test ends, also after a failed ASSERT returns early; an installed
// lambda may hold references to the test's locals and must not be called after them.
struct Finders {
  ~Finders() { locate::set_code_finders(nullptr, nullptr); }
};

TEST(ReadGroup, LocatesEachFieldAsDeclared) {
  // Read groups and inserted programs are kept per thread, so a thread of its own starts the test
  // with none and takes them away at its end.
  std::thread([] {
    Finders keep;
    insert_tiny(0, {1, 2, 3, 4, 5, 6, 7, 8});
    // At the carried address 0x00200010 the pair is (1, 9). Eight bytes on it is (1, 2), the same
    // as volume 1's, and 16 bytes on it is (1, 8), which agrees in one word just as (1, 9) does
    // and so makes the tie.
    insert_tiny(1, {1, 9, 1, 2, 1, 8, 0, 0});
    std::vector<std::uint32_t> offered;
    int asked = 0;
    locate::set_code_finders(
        [&](std::uint8_t, std::optional<std::string_view>, std::uint32_t) -> std::expected<std::vector<std::uint32_t>, std::string> {
          ++asked;
          return offered;
        },
        nullptr);
    const std::uint32_t v2 = kReadGroupBase + kShift;
    struct Case {
      const char* name;
      std::uint8_t volume;
      GroupField field;
      std::vector<std::uint32_t> offered;
      std::expected<Value, std::string> want;
      // Stays 0 for volume 1 and for a field that reads on; the other volume 2 rows expect exactly
      // one call, also where no symbol carries the address or the candidates all fail.
      int asks = 0;
    } cases[] = {
        {"volume 1 reads at the address", 0, pair_at(kReadGroupBase), {}, L({I(1), I(2)})},
        {"a fixed value is not read", 0,
         {.layout = Layout::int_of(IntKind::U32), .name = "fixed", .address = 0, .fixed_values = {{0, I(7)}}}, {}, I(7)},
        {"a read failure at a known address", 0, pair_at(0x10),
         {}, std::unexpected(std::string("SAL: g.pair at 0x00000010: 0x00000010 is not mapped"))},
        {"a custom reader's failure, at the address 0", 0, custom("plain", failing("no table here")), {},
         std::unexpected(std::string("SAL: g.plain at 0x00000000: no table here"))},
        {"a custom reader that names its field already", 0,
         custom("named", manifest::naming("g", "named", failing("no table here"))), {},
         std::unexpected(std::string("SAL: g.named: no table here"))},
        {"the carried address alone", 1, pair_at(kReadGroupBase), {}, L({I(1), I(9)}), 1},
        {"the candidate most like volume 1's", 1, pair_at(kReadGroupBase), {v2 + 8}, L({I(1), I(2)}), 1},
        {"a tie keeps the earlier candidate", 1, pair_at(kReadGroupBase), {v2 + 16}, L({I(1), I(9)}), 1},
        {"reads on: the carried address without the finders", 1,
         {.layout = pair_at(kReadGroupBase).layout, .name = "pair", .address = kReadGroupBase, .reads_on = true}, {v2 + 8}, L({I(1), I(9)})},
        {"nothing carries an address past the symbols", 1, pair_at(kReadGroupBase + 24), {},
         std::unexpected(std::string("GLE: g.pair (Saltwhirl 0x00200018): not found: give it a finder")), 1},
        {"every candidate fails", 1, pair_at(kReadGroupBase + 24), {0x10, 0x20},
         std::unexpected(std::string("GLE: g.pair (Saltwhirl 0x00200018): 0x00000010: 0x00000010 is not mapped; "
                                     "0x00000020: 0x00000020 is not mapped")), 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case's group is named g, so without this a case could get the list kept from the one
      // before it.
      locate::forget_read_groups();
      offered = c.offered;
      asked = 0;
      Group g{.name = "g", .fields = {c.field}};
      auto got = locate::read_group(g, Volume::from_index(c.volume));
      if (c.want) {
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ((**got)[0], *c.want);
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), c.want.error());
      }
      EXPECT_EQ(asked, c.asks);
    }
  }).join();
}

// A thread's read groups and programs stay what was read first until the thread forgets
// them: then the programs in force at the next read are read.
TEST(ReadGroup, ForgettingTheThreadsCachesReadsTheProgramsInForceNext) {
  std::thread([] {
    const Volume first = Volume::from_index(0);
    const Group g{.name = "g", .fields = {pair_at(kReadGroupBase)}};
    insert_tiny(0, {1, 9, 3, 4, 5, 6, 7, 8});
    locate::forget_read_groups();
    auto got = locate::read_group(g, first);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((**got)[0], L({I(1), I(9)}));
    // The program is replaced, but g was already read on this volume, so the next read still gives
    // (1, 9).
    insert_tiny(0, {2, 8, 3, 4, 5, 6, 7, 8});
    got = locate::read_group(g, first);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((**got)[0], L({I(1), I(9)})) << "kept";

    source::forget_thread_caches();
    EXPECT_FALSE(locate::read_group(g, first)) << "the inserted programs are forgotten too, and no disc is registered";
    // The programs went with the caches, so they have to be put in again before a read can
    // succeed; this time (2, 8) is seen.
    insert_tiny(0, {2, 8, 3, 4, 5, 6, 7, 8});
    got = locate::read_group(g, first);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((**got)[0], L({I(2), I(8)}));
  }).join();
}

// The build's read of the game group on a volume 1 without the pause's function: the
// whole text names the volume, the group, the field and the address 0.
TEST(ReadGroup, ACustomReadersFailureNamesItsField) {
  std::thread([] {
    insert_tiny(0, {1, 2, 3, 4, 5, 6, 7, 8});
    locate::forget_read_groups();
    // The tiny program covers 0x00200000 to 0x0020001f, so the reader finds no function at
    // 0x00167940. Its own text does not name the field; read_group puts the volume, group, field
    // and address in front.
    Group game{.name = "game", .fields = {custom("pause_texts", manifest::read_pause_texts())}};
    auto got = locate::read_group(game, Volume::from_index(0));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "SAL: game.pause_texts at 0x00000000: no function starts at 0x00167940");
  }).join();
}

TEST(ReadGroup, AnchorsCachesAndFinderErrors) {
  std::thread([] {
    Finders keep;
    insert_tiny(0, {1, 2, 3, 4, 5, 6, 7, 8});
    insert_tiny(1, {0, 0, 0, 0x11, 0x22, 0, 0, 0});
    // An anchor 2 bytes before its field reads the bytes just before it on every volume.
    Group g{.name = "anchored",
            .fields = {{.layout = Layout::int_of(IntKind::U32), .name = "a", .address = kReadGroupBase + 16},
                       {.layout = Layout::int_of(IntKind::U32), .name = "b", .anchor = "a", .anchor_offset = -2}}};
    auto one = locate::read_group(g, Volume::from_index(0));
    ASSERT_TRUE(one) << one.error();
    // The field b starts at 0x0020000e: the high half of the word 4 gives 00 00 and the low half
    // of the word 5 gives 05 00, together 0x00050000.
    EXPECT_EQ((**one)[1], I(0x00050000));
    auto two = locate::read_group(g, Volume::from_index(1));
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ((**two)[0], I(0x22));
    // On volume 2 the anchor is at 0x00200020, so b starts at 0x0020001e and joins the high half
    // of 0x11 to the low half of 0x22.
    EXPECT_EQ((**two)[1], I(0x00220000));
    // The second read of a group on a volume is the kept list.
    EXPECT_EQ(locate::read_group(g, Volume::from_index(1))->get(), two->get());

    // Without finders a field with no candidate says so; a finder's error ends the read.
    Group lost{.name = "lost", .fields = {pair_at(kReadGroupBase + 24)}};
    auto missing = locate::read_group(lost, Volume::from_index(1));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "GLE: lost.pair (Saltwhirl 0x00200018): not found: give it a finder (the locator's "
                               "code finders are not ported yet)");
    // Here the second finder alone is set. Its error comes back word for word, without the group
    // and field in front, and the earlier failure of lost is not returned in its place.
    locate::set_code_finders(nullptr, [](std::uint8_t, std::optional<std::string_view>, std::uint32_t)
                                          -> std::expected<std::vector<std::uint32_t>, std::string> {
      return std::unexpected(std::string("GLE: the code scan failed"));
    });
    EXPECT_EQ(locate::read_group(lost, Volume::from_index(1)).error(), "GLE: the code scan failed");
  }).join();
}

TEST(ReadGroupDeathTest, AnAnchorNotLocatedYetStops) {
  // The stop ends the process instead of returning an error, so the read runs in the death test's
  // child process, whose stderr has to hold the quoted text.
  EXPECT_DEATH(std::thread([] {
                 insert_tiny(0, {1, 2, 3, 4, 5, 6, 7, 8});
                 Group g{.name = "g",
                         .fields = {{.layout = Layout::int_of(IntKind::U32), .name = "b", .anchor = "later"}}};
                 (void)locate::read_group(g, Volume::from_index(0));
               }).join(),
               "anchored to later");
}

}  // namespace
}  // namespace tovel
