/*
 * Builds small files of named objects, aliases and room animations, and checks how many gimmicks
 * of each kind are counted in each room. An object's number is its place in the name table,
 * starting at 0, and rooms, placements and aliases refer to objects by that number. The count
 * resolves a placed object through the aliases, looks up its name and compares that with eight
 * patterns, each of which adds to a kind. The last test breaks the files and compares the exact
 * error text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dungeon_blob.h"
#include "qrs_builder.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/qrs.h"

namespace tovel {
namespace {

using test::AnimBuilder;
using test::QrsBuilder;
using test::words;
using Counts = GimmickCounts::Counts;

// An animation chunk of a room that places these objects.
AnimBuilder room(std::int32_t id, std::initializer_list<std::int32_t> placed) {
  AnimBuilder a(id, 0);
  a.frame(0);
  // The object number is the first word of the placement item; the second word is zero in these
  // tests.
  for (std::int32_t object : placed) a.sub(0x0102, words({std::uint32_t(object), 0}));
  return a;
}

QrsBuilder& alias(QrsBuilder& q, std::int32_t from, std::int32_t to) {
  // The object replaced is the first word and its replacement is the third.
  return q.chunk(0x0A00, words({std::uint32_t(from), 0, std::uint32_t(to)}));
}

DataResult<GimmickCounts> count(const QrsBuilder& q,
                                std::span<const GimmickPattern, 8> patterns = test::kGeneratorGimmicks) {
  auto index = qrs::QrsIndex::read(q.build());
  EXPECT_TRUE(index) << index.error().display();
  return count_gimmicks(*index, patterns);
}

// Kinds that are not listed stay 0, so comparing with the result also proves that nothing else was
// counted.
Counts kinds(std::initializer_list<std::pair<int, int>> set) {
  Counts c{};
  for (auto [kind, n] : set) c[std::size_t(kind)] = std::uint16_t(n);
  return c;
}

TEST(CountGimmicks, CountsPlacedObjectsByPattern) {
  QrsBuilder q;
  const auto a = q.object("room_a"), b = q.object("room_b");
  const auto ppi = q.object("OBJ_0ppi_box"), ppg = q.object("OBJ_0ppg"), ppg_long = q.object("OBJ_0ppg_2"),
             short_name = q.object("OBJ_0pp"), fountain = q.object("OBJ_o_fountain_l0_"),
             ps3 = q.object("OBJ_0ps3");
  // The repeated box counts twice. The longer ppg name and the name one letter short match
  // nothing, so seven placements give five counts.
  q.anim(room(a, {ppi, ppi, ppg, ppg_long, short_name, fountain, ps3}));
  q.anim(room(b, {}));
  auto counts = count(q);
  ASSERT_TRUE(counts) << counts.error().display();
  // A prefix matches longer names; an exact pattern only itself; a shorter name neither.
  EXPECT_EQ(counts->get("room_a"), kinds({{0, 2}, {2, 1}, {3, 1}, {7, 1}}));
  EXPECT_EQ(counts->get("room_b"), Counts{});
  EXPECT_EQ(counts->get("no_such_room"), Counts{});
  // The room without placements still has its own entry. The unknown name reads as zeros above
  // without having one.
  EXPECT_EQ(counts->by_name.size(), 2u);
}

TEST(CountGimmicks, OneNameCountsForEveryPatternItMatches) {
  std::array<GimmickPattern, 8> patterns = test::kGeneratorGimmicks;
  // A pattern's slot and its kind are separate: slots 4 and 6 both add to kind 4 here. The one box
  // matches both of them and slot 0's prefix, which gives kind 4 twice and kind 0 once.
  patterns[4] = {"OBJ_", true, 4};
  patterns[6] = {"OBJ_0ppi_box", false, 4};
  QrsBuilder q;
  const auto a = q.object("room_a"), ppi = q.object("OBJ_0ppi_box");
  q.anim(room(a, {ppi}));
  auto counts = count(q, patterns);
  ASSERT_TRUE(counts) << counts.error().display();
  EXPECT_EQ(counts->get("room_a"), kinds({{0, 1}, {4, 2}}));
}

TEST(CountGimmicks, AliasesAndChunkOrder) {
  struct Case {
    const char* name;
    std::function<void(QrsBuilder&)> build;
    Counts want;
  } cases[] = {
      {"an alias replaces the placed object",
       [](QrsBuilder& q) {
         alias(q, 1, 3);
         q.anim(room(0, {1}));
       },
       kinds({{5, 1}})},
      {"a chain of aliases is followed",
       [](QrsBuilder& q) {
         alias(q, 1, 2);
         alias(q, 2, 4);
         q.anim(room(0, {1}));
       },
       kinds({{6, 1}})},
      {"a later alias of the same object replaces the earlier",
       [](QrsBuilder& q) {
         alias(q, 1, 3);
         alias(q, 1, 4);
         q.anim(room(0, {1}));
       },
       kinds({{6, 1}})},
      {"an alias after the room still applies",
       [](QrsBuilder& q) {
         // Aliases have to be gathered from the whole file before names are matched, or this
         // placement would count as object 1.
         q.anim(room(0, {1}));
         alias(q, 1, 4);
       },
       kinds({{6, 1}})},
      // 1 -> 3 -> 4 -> 1: sixteen steps from 1 end on 3.
      {"a cycle ends after sixteen steps",
       [](QrsBuilder& q) {
         alias(q, 1, 3);
         alias(q, 3, 4);
         alias(q, 4, 1);
         q.anim(room(0, {1}));
       },
       kinds({{5, 1}})},
      {"a later room of the same name replaces the earlier",
       [](QrsBuilder& q) {
         // The earlier room's two placements are dropped, not added to the later room's one.
         q.anim(room(0, {1, 1}));
         q.anim(room(0, {3}));
       },
       kinds({{5, 1}})},
      {"rooms after the stream are not counted",
       [](QrsBuilder& q) {
         q.anim(room(0, {1}));
         q.chunk(0x0005, words({0}));
         q.anim(room(0, {3}));
       },
       kinds({{4, 1}})},
      {"other items are passed over",
       [](QrsBuilder& q) {
         AnimBuilder a = room(0, {1});
         // Object 3 would add to kind 5 if this item were read as a placement. The next item
         // states a larger size than the data it holds, and its object is still counted.
         a.sub(0x0101, words({3, 3, 3}));
         a.sub(0x0102, words({4}), 3);
         q.anim(a);
       },
       kinds({{4, 1}, {6, 1}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The names are numbered in this order: the room is 0 and the four objects are 1 to 4. Objects
    // 1, 3 and 4 count as kinds 4, 5 and 6, and the cases are written with these numbers.
    QrsBuilder q;
    q.object("room");
    q.object("OBJ_0ps0");
    q.object("OBJ_0ppg");
    q.object("OBJ_0ps1");
    q.object("OBJ_0ps2");
    c.build(q);
    auto counts = count(q);
    ASSERT_TRUE(counts) << counts.error().display();
    EXPECT_EQ(counts->get("room"), c.want);
  }
}

TEST(CountGimmicks, BrokenFilesGiveTheirErrors) {
  // The file's chunks end at its end: the last chunk's items are what run past it.
  struct Case {
    const char* name;
    std::function<void(QrsBuilder&)> build;
    std::function<std::string(std::size_t)> error;  // from the file's length
  } cases[] = {
      {"an item area longer than the file",
       [](QrsBuilder& q) { q.anim(room(0, {1}), 100); },
       [](std::size_t n) { return fmt::format("read of 2 bytes at 0x{:x} runs past the end (0x{:x})", n, n); }},
      {"an item whose size runs past the file",
       [](QrsBuilder& q) {
         AnimBuilder a(0, 0);
         // A size of 0x40000000 four-byte words is exactly 0x100000000 bytes, which 32-bit
         // arithmetic would turn into a step of 0. The huge item area below keeps the walk going,
         // so it is the read of the next item that fails.
         a.sub(0x0101, words({0}), 0x40000000);
         a.sub(0x0102, words({1, 0}));
         q.anim(a, 0xFFFFFFFF);
       },
       // The next item is 4 GiB on, not wrapped back inside the file.
       [](std::size_t n) {
         return fmt::format("read of 2 bytes at 0x{:x} runs past the end (0x{:x})", n - 20 + 0x100000000, n);
       }},
      {"a placement cut at the end of the file",
       [](QrsBuilder& q) {
         AnimBuilder a(0, 0);
         a.frame(0);
         q.chunk(0x0700, a.body(6));  // the frame and a placement that the file cuts
         q.raw(words({0x0102, 0}));
       },
       [](std::size_t n) { return fmt::format("read of 4 bytes at 0x{:x} runs past the end (0x{:x})", n, n); }},
      {"a placed object past the name table", [](QrsBuilder& q) { q.anim(room(0, {2})); },
       [](std::size_t) { return std::string("object 2 past the name table"); }},
      {"an alias to an object past the name table",
       [](QrsBuilder& q) {
         // Object 1 itself is named, so the error shows that the name is looked up after the alias
         // is followed.
         alias(q, 1, 40);
         q.anim(room(0, {1}));
       },
       [](std::size_t) { return std::string("object 40 past the name table"); }},
      {"a room named past the name table", [](QrsBuilder& q) { q.anim(room(7, {})); },
       [](std::size_t) { return std::string("object 7 past the name table"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QrsBuilder q;
    q.object("room");
    q.object("OBJ_0ps0");
    c.build(q);
    // The bytes are kept because the expected messages contain the file's length.
    const auto bytes = q.build();
    auto index = qrs::QrsIndex::read(bytes);
    ASSERT_TRUE(index);
    auto counts = count_gimmicks(*index, test::kGeneratorGimmicks);
    ASSERT_FALSE(counts);
    // Damaged input has to come back as a format error with its text and not stop the process.
    EXPECT_TRUE(counts.error().is_format());
    EXPECT_EQ(counts.error().text(), c.error(bytes.size()));
  }
}

}  // namespace
}  // namespace tovel
