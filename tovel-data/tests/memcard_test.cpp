// PS2 memory-card images from the test-side card writer, in both page forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_builder.h"
#include "iso_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/memcard.h"

namespace tovel {
namespace {

using test::Bytes;

// A card as the import meets it: a save folder of two files (one spanning several
// clusters), a deleted entry beside them, and a loose file in the root.
test::CardBuilder sample_card(test::CardOptions options) {
  // The order of the add calls is the order the root listing is expected to have.
  test::CardBuilder card(options);
  // The seeds 1 and 2 let the tests regenerate the expected contents instead of storing them. With
  // clusters of 1024 bytes, the 5000 bytes of data fill four clusters and 904 bytes of a fifth.
  card.add(test::card_folder("BASAVE-0001", {test::card_file("icon.sys", test::pattern_bytes(964, 1)),
                                             test::card_deleted("old.bin"),
                                             test::card_file("data", test::pattern_bytes(5000, 2))}));
  card.add(test::card_file("readme", test::text_bytes("hello")));
  card.add(test::card_folder("EMPTY", {}));
  return card;
}

std::vector<std::string> names(const std::vector<CardEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// The result refers into entries, so that vector must outlive it. A missing name records a failure
// but does not stop the test; the caller goes on with an empty entry.
const CardEntry& named(const std::vector<CardEntry>& entries, std::string_view name) {
  for (const auto& e : entries) {
    if (e.name == name) return e;
  }
  // Static, so that the reference returned for a missing name stays valid after the call.
  static const CardEntry none;
  ADD_FAILURE() << "no entry " << name;
  return none;
}

TEST(MemCard, ListsAndReadsBothPageForms) {
  struct Case {
    const char* name;
    test::CardOptions options;
    // Clusters times pages per cluster times page size: 1024 * 2 * 512 is 1048576 bytes, and 1024
    // * 2 * 528 is 1081344 with the spare bytes.
    std::size_t image_size;
  } cases[] = {
      {"plain 512-byte pages", {.spare = false}, 1024u * 2 * 512},
      {"pages with 16 spare bytes", {.spare = true}, 1024u * 2 * 528},
      {"one page a cluster", {.pages_per_cluster = 1, .clusters = 2048}, 2048u * 512},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto builder = sample_card(c.options);
    Bytes image = builder.build();
    // Checks the builder's own output before the image is moved into the card, so a wrong page
    // form is not mistaken for a reader error.
    ASSERT_EQ(image.size(), c.image_size);
    auto card = MemCard::open(std::move(image));
    ASSERT_TRUE(card) << card.error().display();

    auto root = card->root_dir();
    ASSERT_TRUE(root) << root.error().display();
    EXPECT_EQ(names(*root), (std::vector<std::string>{".", "..", "BASAVE-0001", "readme", "EMPTY"}));
    const CardEntry& save = named(*root, "BASAVE-0001");
    EXPECT_TRUE(save.is_directory());
    EXPECT_EQ(save.mode, test::kCardFolderMode);

    auto files = card->read_dir(save);
    ASSERT_TRUE(files) << files.error().display();
    EXPECT_EQ(names(*files), (std::vector<std::string>{".", "..", "icon.sys", "data"}));  // the deleted one skipped
    // 5000 bytes need ten clusters of 512 bytes or five of 1024, so in both forms the read has to
    // follow a chain.
    EXPECT_EQ(builder.chain("BASAVE-0001/data").size(), c.options.pages_per_cluster == 1 ? 10u : 5u);
    for (auto [name, seed, size] : {std::tuple{"icon.sys", 1u, 964u}, std::tuple{"data", 2u, 5000u}}) {
      const CardEntry& f = named(*files, name);
      EXPECT_TRUE(f.is_file());
      // The length counts the file's own bytes, not whole clusters, and read_file must cut the
      // last cluster to it.
      EXPECT_EQ(f.length, size);
      auto bytes = card->read_file(f);
      ASSERT_TRUE(bytes) << bytes.error().display();
      EXPECT_TRUE(*bytes == test::pattern_bytes(size, seed)) << name;
    }
    auto readme = card->read_file(named(*root, "readme"));
    ASSERT_TRUE(readme);
    EXPECT_EQ(*readme, test::text_bytes("hello"));
    auto empty = card->read_dir(named(*root, "EMPTY"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(names(*empty), (std::vector<std::string>{".", ".."}));
  }
}

// Asking for the wrong kind must give a format error that names the entry, rather than decode file
// bytes as directory entries or the reverse.
TEST(MemCard, ReadsOnlyTheRightKindOfEntry) {
  auto card = MemCard::open(sample_card({}).build());
  ASSERT_TRUE(card);
  auto root = card->root_dir();
  ASSERT_TRUE(root);
  auto as_dir = card->read_dir(named(*root, "readme"));
  ASSERT_FALSE(as_dir);
  EXPECT_EQ(as_dir.error(), DataError::format("readme is not a directory"));
  auto as_file = card->read_file(named(*root, "BASAVE-0001"));
  ASSERT_FALSE(as_file);
  EXPECT_EQ(as_file.error(), DataError::format("BASAVE-0001 is not a file"));
}

TEST(MemCard, RejectsBrokenCards) {
  auto builder = sample_card({});
  const Bytes good = builder.build();
  // The file's clusters in chain order, data[0] to data[4], which the cases below relink one at a
  // time.
  const auto data = builder.chain("BASAVE-0001/data");
  const std::size_t data_entry = builder.entry_offset("BASAVE-0001/data");
  const std::size_t save_entry = builder.entry_offset("BASAVE-0001");
  // Works on a fresh copy of the good image, so each case carries only its own damage.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  // As the cases use it, a value with the top bit set links to the cluster in its low bits,
  // 0xFFFFFFFF ends the chain and 0x7FFFFFFF marks a free cluster.
  auto fat = [&](Bytes& b, std::uint32_t cluster, std::uint32_t value) {
    le::store32(b.data() + builder.fat_entry_offset(cluster), value);
  };
  // Chain numbers count from the start of the allocatable area, so the last valid one is usable -
  // 1 and usable itself is the first to be refused.
  const std::uint32_t usable = 1024 - builder.alloc_offset();
  // The looping chain runs data[0], [1], [2], [3], [1]: five clusters, just what 5000 bytes need,
  // so counting clusters would not reveal it. The folder's length counts entries of 512 bytes, and
  // 0x00FFFFFF of them make 8589934080 bytes, which does not fit in 32 bits.
  struct Case {
    const char* name;
    Bytes image;
    std::string error;
    // Set when open itself must refuse the image. Otherwise open must succeed and the error must
    // come from the walk.
    bool on_open = false;
  } cases[] = {
      {"no superblock", Bytes(good.begin(), good.begin() + 100), "not a PS2 memory card image (no superblock)", true},
      {"another magic", with([](Bytes& b) { b[0] = 's'; }), "not a PS2 memory card image (no superblock)", true},
      {"an image shorter than its pages", Bytes(good.begin(), good.end() - 1),
       "memory card image of 1048575 bytes is too small for its 2048 pages of 512 bytes", true},
      {"pages of 100 bytes", with([](Bytes& b) { le::store16(b.data() + 0x28, 100); }),
       "memory card pages of 100 bytes, 2 to a cluster, are not supported", true},
      {"no pages to a cluster", with([](Bytes& b) { le::store16(b.data() + 0x2A, 0); }),
       "memory card pages of 512 bytes, 0 to a cluster, are not supported", true},
      {"an allocatable area past the end", with([](Bytes& b) { le::store32(b.data() + 0x34, 5000); }),
       "memory card's allocatable area starts at cluster 5000, past its 1024 clusters", true},
      {"a looping chain", with([&](Bytes& b) { fat(b, data[3], 0x80000000 | data[1]); }),
       fmt::format("data: its cluster chain loops at cluster {}", data[1])},
      {"a chain that ends early", with([&](Bytes& b) { fat(b, data[2], 0xFFFFFFFF); }),
       "data: its cluster chain ends before its 5000 bytes"},
      {"a chain through a free cluster", with([&](Bytes& b) { fat(b, data[2], 0x7FFFFFFF); }),
       fmt::format("data: its cluster chain reaches the free cluster {}", data[2])},
      {"a next cluster past the card's end", with([&](Bytes& b) { fat(b, data[0], 0x80000000 | usable); }),
       fmt::format("data: cluster {} is past the card's end", usable)},
      {"a first cluster past the card's end",
       with([&](Bytes& b) { le::store32(b.data() + data_entry + 0x10, 0x00FFFFFF); }),
       "data: cluster 16777215 is past the card's end"},
      {"a file longer than the card", with([&](Bytes& b) { le::store32(b.data() + data_entry + 4, 0xFFFFFFFF); }),
       "data: its length of 4294967295 bytes is more than the card holds"},
      {"a folder of too many entries", with([&](Bytes& b) { le::store32(b.data() + save_entry + 4, 0x00FFFFFF); }),
       "BASAVE-0001: its length of 8589934080 bytes is more than the card holds"},
      {"a FAT cluster past the card's end", with([&](Bytes& b) { le::store32(b.data() + 8 * 1024, 70000); }),
       "/: FAT cluster 70000 is past the card's end"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto card = MemCard::open(c.image);
    if (c.on_open) {
      ASSERT_FALSE(card);
      EXPECT_EQ(card.error(), DataError::format(c.error));
      continue;
    }
    ASSERT_TRUE(card) << card.error().display();
    // The walk the import makes: root, the save folder, each of its files.
    std::string error;
    auto root = card->root_dir();
    if (!root) {
      // The bad FAT cluster surfaces here, when the root's chain is first followed, and not in
      // open. The display text puts the error's kind in front of the message.
      EXPECT_EQ(root.error().display(), "format: " + c.error);
      continue;
    }
    auto files = card->read_dir(named(*root, "BASAVE-0001"));
    if (!files) error = files.error().display();
    // If the folder could not be read, the loop runs over an empty list and the folder's error
    // stands.
    for (const auto& f : files ? *files : std::vector<CardEntry>{}) {
      if (!f.is_file()) continue;
      auto bytes = card->read_file(f);
      // Only the first error is kept, though the walk goes on to the remaining files.
      if (!bytes && error.empty()) error = bytes.error().display();
    }
    // Damage that goes unnoticed leaves error empty, so it fails here as well.
    EXPECT_EQ(error, "format: " + c.error);
  }
}

}  // namespace
}  // namespace tovel
