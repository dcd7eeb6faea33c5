// The program cache, the disc registry, carried names, symbol lists and address
// carrying. The cache and the carried lists are per thread, so each test that fills
// them runs on a thread of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "elf_builder.h"
#include "fresh_thread.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/source.h"
#include "tovel/gen/symbols.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::words;

constexpr std::uint32_t kVolumeMain = 0x00100000;
// A module's header starts here; its text follows 64 bytes on, where the executable's overlay
// sections lie.
constexpr std::uint32_t kVolumeOverlay = 0x00400000;

// The value of a call that must not fail.
template <class T>
std::optional<T> ok(const std::expected<std::optional<T>, std::string>& r) {
  // An error is recorded as a test failure and then looks like an empty answer, so callers compare
  // just the optional. A test of the error itself must use the call's own result.
  EXPECT_TRUE(r) << r.error();
  return r ? *r : std::nullopt;
}

using test::on_fresh_thread;

// An executable with a "main" section and the four overlay sections over each other,
// each holding its module's text and data (two words, as overlay() makes them).
std::vector<std::uint8_t> executable(std::uint32_t shift = 0) {
  test::ElfBuilder elf;
  auto main = elf.add_section("main", kVolumeMain, words({0x03E00008, 0, 0x11111111, 0x22222222}));
  elf.add_segment({main});
  elf.set_entry(kVolumeMain);
  for (auto m : volume::kModules) {
    // The sections all take the same address, and their 8 bytes match the 4 of text and 4 of data
    // that overlay() makes. volume::program refuses a module whose header disagrees with its
    // section, so the two sizes must change together.
    auto s = elf.add_section(std::string(m) + ".prg", kVolumeOverlay + 64, words({0, 0}), elf::kShfAlloc | elf::kShfWrite);
    elf.add_segment({s});
  }
  // `shift` moves the symbols but not the section: with 0x40, `words` is at kVolumeMain + 0x48.
  // This gives two volumes the same names at different addresses.
  elf.add_symbol("entry", kVolumeMain + shift, 8, main, elf::kSttFunc);
  elf.add_symbol("words", kVolumeMain + 8 + shift, 8, main, elf::kSttObject);
  return elf.build();
}

std::vector<std::uint8_t> overlay(std::string_view module, std::uint32_t first_word) {
  return test::overlay_bytes(std::string(module) + ".prg", kVolumeOverlay, words({first_word}), words({0}), 16);
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

bool have_xorriso() { return std::system("command -v xorriso >/dev/null 2>&1") == 0; }

// A macro, since FAIL and GTEST_SKIP return from the function they stand in; in a helper they
// would leave the helper and the test would run on. With CI set to `true` a missing tool fails the
// test, elsewhere it skips it.
#define NEED_XORRISO()                                                  \
  if (!have_xorriso()) {                                                \
    const char* ci = std::getenv("CI");                                 \
    if (ci && std::string_view(ci) == "true") FAIL() << "needs xorriso"; \
    GTEST_SKIP() << "needs xorriso to make disc images";                \
  }

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

// A disc image holding the executable and the overlays, made by xorriso; `damage_demo`
// spoils the demo module's file.
fs::path make_disc(const std::string& name, bool with_toppage = true, const Damage& damage_demo = {}) {
  fs::path root = fs::path(TOVEL_TEST_TMP) / "volume" / name;
  // Clears what an earlier run left. A name owns its folder, so two tests sharing one would wipe
  // each other's disc.
  fs::remove_all(root);
  write_file(root / "files/SLUS_901.01", executable());
  for (auto m : volume::kModules) {
    if (m == "toppage" && !with_toppage) continue;
    // The first text word carries the length of the module's name: demo gives 0xC0DE0004.
    // LoadsFivePrograms works out the same value, so the two must agree.
    auto bytes = overlay(m, 0xC0DE0000 + static_cast<std::uint32_t>(m.size()));
    if (m == "demo" && damage_demo) damage_demo(bytes);
    write_file(root / "files" / volume::module_path(m), bytes);
  }
  // The image lies beside `files`, not in it, so it is not packed into itself.
  fs::path iso = root / "disc.iso";
  std::string command = "xorriso -as mkisofs -quiet -V TEST -o " + iso.string() + " " + (root / "files").string() +
                        " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return iso;
}

// Leaves the process-wide registrations as the test found them (empty).
struct Registrations {
  ~Registrations() {
    // Runs however the test ends, also when an ASSERT returns early, so a registration cannot
    // reach the next test in the same process.
    for (auto v : Volume::all()) source::set_disc(v, {});
    source::set_carried_list(nullptr);
    locate::set_address_maps(nullptr, nullptr);
  }
};

TEST(Volume, LoadsFivePrograms) {
  NEED_XORRISO();
  Registrations keep;
  source::set_disc(Volume::from_index(0), make_disc("five"));
  on_fresh_thread([] {
    ASSERT_TRUE(volume::load(0)) << volume::load(0).error();
    auto main = volume::program(0);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->program, volume::program(0)->program);  // one shared program
    EXPECT_FALSE(main->module);
    EXPECT_FALSE((*main)->overlay());
    EXPECT_EQ((*main)->read_u32(kVolumeMain + 8), 0x11111111u);
    for (auto m : volume::kModules) {
      SCOPED_TRACE(std::string(m));
      auto h = volume::program(0, m);
      ASSERT_TRUE(h) << h.error();
      EXPECT_EQ(h->module, std::string(m));
      EXPECT_EQ(h->volume, 0);
      ASSERT_TRUE((*h)->overlay());
      EXPECT_EQ((*h)->overlay()->name, std::string(m) + ".prg");
      // The executable's own section holds 0 at this address, so the word shows that the overlay's
      // bytes are the ones read.
      EXPECT_EQ((*h)->read_u32(kVolumeOverlay + 64), 0xC0DE0000 + m.size());
      EXPECT_EQ((*h)->file().data(), (*main)->file().data());  // the ELF is not read again
      EXPECT_EQ((*h)->symbol("words")->value, kVolumeMain + 8);
    }
    EXPECT_EQ(volume::program(0, "bogus").error(), "SAL: no overlay module bogus");
  });
}

TEST(Volume, LoadStopsAtTheFirstFailure) {
  NEED_XORRISO();
  Registrations keep;
  // Two modules are bad: demo's first byte is spoiled and toppage is not on the disc. The load
  // must report demo's error, the first it meets, and not toppage's.
  auto disc = make_disc("broken", false, [](auto& bytes) { bytes[0] = 'X'; });
  source::set_disc(Volume::from_index(0), disc);
  on_fresh_thread([&] {
    auto r = volume::load(0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "SAL: DATA/DEMO.PRG: format: not an MWo3 overlay");
    EXPECT_TRUE(volume::program(0, "gcmn"));  // loaded before the failure and kept
    auto top = volume::program(0, "toppage");
    ASSERT_FALSE(top);
    EXPECT_TRUE(top.error().starts_with("SAL: " + disc.string() + ": not found: ")) << top.error();
  });
}

// A header read at the wrong offsets would shift every read in overlay space: a module
// whose header disagrees with the executable's section for it does not load.
TEST(Volume, RefusesAModuleWhoseHeaderDisagreesWithItsSection) {
  NEED_XORRISO();
  // The agreement the cases break: the section lies 64 bytes past the header's base, 0x00400000 +
  // 0x40, and holds text plus data, 4 + 4 = 8 bytes. The first case moves the base, the second
  // leaves 0 + 4 bytes.
  struct Case {
    const char* name;
    Damage damage;
    std::string error;
  } cases[] = {
      {"base", [](auto& b) { le::store32(b.data() + overlay_header::kBase, 0x00500000); },
       "SAL: DATA/DEMO.PRG: format: overlay demo: the header gives base 0x00500000, text 0x4, data 0x4, bss 0x10, "
       "but the executable's demo.prg section lies at 0x00400040 with 0x8 bytes in overlay space "
       "0x00400040-0x00400048"},
      {"sizes", [](auto& b) { le::store32(b.data() + overlay_header::kTextSize, 0); },
       "SAL: DATA/DEMO.PRG: format: overlay demo: the header gives base 0x00400000, text 0x0, data 0x4, bss 0x10, "
       "but the executable's demo.prg section lies at 0x00400040 with 0x8 bytes in overlay space "
       "0x00400040-0x00400048"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registrations keep;
    // A case takes its own disc folder and thread, since a program already cached on the thread
    // would hide the new disc.
    source::set_disc(Volume::from_index(0), make_disc(std::string("misplaced-") + c.name, true, c.damage));
    on_fresh_thread([&] {
      // A bad header costs its own module alone: gcmn from the same disc still loads.
      EXPECT_TRUE(volume::program(0, "gcmn"));
      auto demo = volume::program(0, "demo");
      ASSERT_FALSE(demo);
      EXPECT_EQ(demo.error(), c.error);
    });
  }
}

TEST(Source, RegistersOneDiscPerVolume) {
  Registrations keep;
  EXPECT_FALSE(source::disc_path(Volume::from_index(2)));
  // The paths need not exist, as registering a disc does not read it; the failure comes with the
  // read further down. The second path replaces the first.
  source::set_disc(Volume::from_index(2), "/discs/first.iso");
  source::set_disc(Volume::from_index(2), "/discs/second.iso");
  EXPECT_EQ(source::disc_path(Volume::from_index(2)), fs::path("/discs/second.iso"));
  EXPECT_FALSE(source::disc_path(Volume::from_index(1)));

  // Volume 0 has no disc here, so the read turns to the developer's copy under the repository
  // root, and the error names that path.
  auto missing = source::read_executable(Volume::from_index(0), "SLUS_901.01");
  ASSERT_FALSE(missing);
  auto dev = (volume::repository_root() / "work/saltwhirl/SLUS_901.01").string();
  EXPECT_NE(missing.error().find(dev), std::string::npos) << missing.error();
  // A name that climbs with `..` or starts at the root is refused for its form; joined to a
  // folder, it would name a file outside that folder.
  EXPECT_EQ(source::read_executable(Volume::from_index(0), "../../etc/passwd").error(),
            "../../etc/passwd: not a path inside a disc");
  EXPECT_EQ(source::read_executable(Volume::from_index(0), "/etc/passwd").error(),
            "/etc/passwd: not a path inside a disc");
  auto bad_disc = source::read_executable(Volume::from_index(2), "SLUS_901.01");
  ASSERT_FALSE(bad_disc);
  EXPECT_TRUE(bad_disc.error().starts_with("/discs/second.iso: ")) << bad_disc.error();
  on_fresh_thread([] {
    auto p = volume::program(2);
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().starts_with("FER: /discs/second.iso: ")) << p.error();
  });
}

TEST(Source, RepositoryRootIsTheCanonicalSourceTree) {
  EXPECT_EQ(volume::repository_root(), fs::canonical(TOVEL_SOURCE_ROOT));
  EXPECT_TRUE(fs::exists(volume::repository_root() / "tovel-gen"));
}

TEST(Source, MakesCarriedNamesOncePerThreadAndNotOnReentry) {
  Registrations keep;
  on_fresh_thread([] {
    EXPECT_EQ(ok(source::carried_names(Volume::from_index(1))), std::optional<std::string>());  // no maker
  });
  // Counts the maker's runs across the threads below: 1 after volume 1, 3 after two failures of
  // volume 3, and 4 when a second thread asks for volume 1.
  std::atomic<int> made = 0;
  source::set_carried_list([&](std::uint8_t v) -> std::expected<std::string, std::string> {
    ++made;
    // The maker loading its own volume sees no names instead of recursing.
    EXPECT_TRUE(source::making_carried_names(Volume::from_index(v)));
    EXPECT_EQ(ok(source::carried_names(Volume::from_index(v))), std::optional<std::string>());
    if (v == 3) return std::unexpected("BRA: the transfer failed");
    return fmt::format("# list of {}\n", v);
  });
  on_fresh_thread([&] {
    // Volume 0 gets an empty text without a run of the maker, which is why the count is still 1
    // after volume 1's two calls.
    EXPECT_EQ(ok(source::carried_names(Volume::from_index(0))), std::optional<std::string>());
    EXPECT_EQ(ok(source::carried_names(Volume::from_index(1))), std::optional<std::string>("# list of 1\n"));
    EXPECT_EQ(ok(source::carried_names(Volume::from_index(1))), std::optional<std::string>("# list of 1\n"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(source::carried_names(Volume::from_index(3)).error(), "BRA: the transfer failed");
    EXPECT_EQ(source::carried_names(Volume::from_index(3)).error(), "BRA: the transfer failed");
    EXPECT_EQ(made, 3);  // failures are not kept
    // The mark is cleared once the maker returns; if it stayed set, later calls would keep getting
    // the empty answer meant for re-entry.
    EXPECT_FALSE(source::making_carried_names(Volume::from_index(1)));
  });
  on_fresh_thread([&] {
    EXPECT_TRUE(source::carried_names(Volume::from_index(1)));
    EXPECT_EQ(made, 4);  // another thread makes its own
  });
}

TEST(Source, StrippedProgramsTakeTheirNamesOnceTheListIsMade) {
  Registrations keep;
  auto dir = fs::path(TOVEL_TEST_TMP) / "volume" / "stripped";
  fs::remove_all(dir);
  test::ElfBuilder elf;
  auto main = elf.add_section("main", kVolumeMain, words({0x03E00008, 0, 7, 8}));
  elf.add_segment({main});
  elf.strip();
  // A stripped volume read from a folder registered as its disc would need an image;
  // the maker below stands in for the recovery and the program cache reads the disc.
  NEED_XORRISO();
  write_file(dir / "files" / std::string(Volume::from_index(1).serial()), elf.build());
  std::string command = "xorriso -as mkisofs -quiet -V TEST -o " + (dir / "disc.iso").string() + " " +
                        (dir / "files").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  source::set_disc(Volume::from_index(1), dir / "disc.iso");
  // Holds on to the program the maker saw, so that it can be examined after the maker has returned
  // and the named program is in the cache.
  std::shared_ptr<const Program> seen_while_making;
  source::set_carried_list([&](std::uint8_t v) -> std::expected<std::string, std::string> {
    // This load runs inside the load of the same volume. It has to give a program without names,
    // as the list that would name it is still being made.
    auto p = volume::program(v);
    EXPECT_TRUE(p) << p.error();
    if (p) seen_while_making = p->program;
    return "# carried\nmain\t00100008\t8\tOBJECT\tpair\tdata\n";
  });
  on_fresh_thread([&] {
    auto p = volume::program(1);
    ASSERT_TRUE(p) << p.error();
    ASSERT_TRUE(seen_while_making);
    EXPECT_TRUE(seen_while_making->symbols().empty());
    ASSERT_TRUE((*p)->symbol("pair"));
    EXPECT_EQ((*p)->symbol("pair")->value, kVolumeMain + 8);
    EXPECT_EQ(volume::program(1)->program, p->program);
    EXPECT_EQ(*symbol_list(Volume::from_index(1)), "# carried\nmain\t00100008\t8\tOBJECT\tpair\tdata\n");
  });
}

TEST(Source, SymbolLists) {
  Registrations keep;
  on_fresh_thread([] {
    auto p = Program::load(executable());
    ASSERT_TRUE(p);
    // Puts the program straight into this thread's cache, so the test needs no disc image and no
    // xorriso.
    volume::insert({std::make_shared<const Program>(std::move(*p)), std::nullopt, 0});
    EXPECT_EQ(*symbol_list(Volume::from_index(0)),
              "# symbols of SLUS_901.01\n"
              "# section\tva\tsize\ttype\tname\thow\n"
              "main\t00100000\t8\tFUNC\tentry\telf\n"
              "main\t00100008\t8\tOBJECT\twords\telf\n");
    // Volume 1 has neither a cached program nor a maker here, and that is an error rather than an
    // empty list.
    EXPECT_EQ(symbol_list(Volume::from_index(1)).error(), "GLE: no carried names");
  });
}

TEST(Locate, MapsAddressesThroughRanges) {
  // An entry gives the module, the start, the length and the start of the target.
  AddressMap map = {
      {0, 0x1000, 0x100, 0x5000},
      {0, 0x1010, 0x10, 0x7000},  // inside the first, and nearer
      {0, 0x2000, 0x4, 0x9000},
      {1, 0x1000, 0x10, 0xA000},
  };
  // 0x1014 lies in both of the first two ranges and goes through the one that starts nearer:
  // 0x7000 + 4. 0x1020 is past that one's end and falls back to the first: 0x5000 + 0x20. A
  // range's end is exclusive, so 0x10FF maps and 0x1100 does not.
  struct Case {
    std::uint32_t module, address;
    std::optional<std::uint32_t> target;
  } cases[] = {
      {0, 0x1000, 0x5000}, {0, 0x1014, 0x7004}, {0, 0x1020, 0x5020}, {0, 0x10FF, 0x50FF}, {0, 0x1100, {}},
      {0, 0x0FFF, {}},     {0, 0x2003, 0x9003}, {0, 0x2004, {}},     {1, 0x1008, 0xA008}, {1, 0x1010, {}},
      {2, 0x1000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.module << " 0x" << std::hex << c.address);
    EXPECT_EQ(locate::map_address(map, c.module, c.address), c.target);
  }
  EXPECT_FALSE(locate::map_address({}, 0, 0x1000));
}

TEST(Locate, TranslatesThroughTheMapThenTheSymbolOfTheSameName) {
  Registrations keep;
  on_fresh_thread([] {
    auto v1 = Program::load(executable());
    auto v2 = Program::load(executable(0x40));
    ASSERT_TRUE(v1 && v2);
    volume::insert({std::make_shared<const Program>(std::move(*v1)), std::nullopt, 0});
    volume::insert({std::make_shared<const Program>(std::move(*v2)), std::nullopt, 1});
    // Addresses are given in volume 0, so for that volume this one comes back unchanged, although
    // no section holds it.
    EXPECT_EQ(ok(locate::translate(0, std::nullopt, 0x12345678)), std::optional<std::uint32_t>(0x12345678));
    // Without producers nothing is carried by a map, but the names still carry.
    EXPECT_EQ(ok(locate::translate(1, std::nullopt, kVolumeMain + 12)), std::optional<std::uint32_t>(kVolumeMain + 0x4C));
    EXPECT_EQ(ok(locate::translate(1, std::nullopt, kVolumeMain + 0x20)), std::optional<std::uint32_t>());
  });
  // An unknown module name stops the process instead of coming back as an error, so a caller must
  // have a valid one.
  EXPECT_DEATH((void)locate::translate(1, "bogus", kVolumeMain), "locate::translate: no overlay module bogus");

  int calls = 0;
  // The first producer serves a volume with a registered disc, the second the developer's file.
  // They send kVolumeMain to different targets, so the answer tells which one ran.
  locate::set_address_maps(
      [&](std::uint8_t v) -> std::expected<AddressMap, std::string> {
        if (++calls == 1) return std::unexpected(fmt::format("volume {} not carried yet", v));
        return AddressMap{{0, kVolumeMain, 4, 0x00200000}};
      },
      [](std::uint8_t) -> std::expected<AddressMap, std::string> {
        return AddressMap{{0, kVolumeMain, 4, 0x00300000}};
      });
  on_fresh_thread([&] {
    // No disc registered: the developer file's map.
    EXPECT_EQ(ok(locate::translate(1, std::nullopt, kVolumeMain + 2)), std::optional<std::uint32_t>(0x00300002));
    // The disc is registered after the developer file's map has answered on this thread, and the
    // next answers must still come from the disc's producer.
    source::set_disc(Volume::from_index(1), "/discs/gle.iso");
    EXPECT_EQ(locate::translate(1, std::nullopt, kVolumeMain).error(), "volume 1 not carried yet");
    EXPECT_EQ(ok(locate::translate(1, std::nullopt, kVolumeMain)), std::optional<std::uint32_t>(0x00200000));
    EXPECT_EQ(*locate::address_map(1), (AddressMap{{0, kVolumeMain, 4, 0x00200000}}));
    EXPECT_EQ(calls, 2);  // kept once made, not when failed
  });
}

// A file-local name in two overlays carries into the module it came from, also to a
// stripped volume whose file has no sections for the overlays.
TEST(Locate, CarriesANameSharedByTwoOverlaysWithinItsModule) {
  Registrations keep;
  on_fresh_thread([] {
    test::ElfBuilder elf;
    auto main = elf.add_section("main", kVolumeMain, words({0x03E00008, 0}));
    elf.add_segment({main});
    elf.set_entry(kVolumeMain);
    for (std::string_view m : {"gcmn", "demo"}) {
      // Both sections start at one address and are 32 bytes long, so either section's range covers
      // both lists; an address alone does not tell the module.
      auto s = elf.add_section(std::string(m) + ".prg", kVolumeOverlay + 64, words({0, 0, 0, 0, 0, 0, 0, 0}),
                               elf::kShfAlloc | elf::kShfWrite);
      elf.add_segment({s});
      // demo's list sits 16 bytes further in than gcmn's.
      elf.add_symbol("s_list", kVolumeOverlay + (m == "gcmn" ? 64 : 80), 16, s, elf::kSttObject, elf::kStbLocal);
    }
    auto v1 = Program::load(elf.build());
    ASSERT_TRUE(v1) << v1.error();

    // The stripped file has just `main`, so the list passed to Program::load is what places the
    // two names and ties them to their modules.
    test::ElfBuilder bare;
    auto bare_main = bare.add_section("main", kVolumeMain, words({0x03E00008, 0}));
    bare.add_segment({bare_main});
    bare.set_entry(kVolumeMain);
    bare.strip();
    auto v2 = Program::load(bare.build(), "gcmn\t00400100\t16\tOBJECT\ts_list\tdata\n"
                                          "demo\t00400200\t16\tOBJECT\ts_list\tdata\n");
    ASSERT_TRUE(v2) << v2.error();
    for (std::uint8_t v : {0, 1}) {
      const Program& p = v == 0 ? *v1 : *v2;
      volume::insert({std::make_shared<const Program>(p), std::nullopt, v});
      for (std::string_view m : {"gcmn", "demo"}) {
        auto overlay = OverlayModule::parse(test::overlay_bytes(std::string(m) + ".prg", kVolumeOverlay, words({0}), {}, 0));
        ASSERT_TRUE(overlay);
        volume::insert({std::make_shared<const Program>(p.with_overlay(std::string(m), std::move(*overlay))),
                        std::string(m), v});
      }
    }
    // 4 bytes into gcmn's own list: 0x00400100 + 4. Going by the name without the module, the
    // answer could as well be demo's 0x00400204.
    EXPECT_EQ(ok(locate::translate(1, "gcmn", kVolumeOverlay + 64 + 4)), std::optional<std::uint32_t>(0x00400104));
    EXPECT_EQ(ok(locate::translate(1, "demo", kVolumeOverlay + 80 + 4)), std::optional<std::uint32_t>(0x00400204));
  });
}

TEST(VolumeDeathTest, UnloadedStopsWithTheHint) {
  // The expected text is a regular expression, so the brackets of the message are escaped.
  EXPECT_DEATH(volume::unloaded("SAL: no disc"),
               "SAL: no disc \\(an entry point reads the volume first: volume::load\\)");
}

}  // namespace
}  // namespace tovel
