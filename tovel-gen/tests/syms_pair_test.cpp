// The symbol carrying on a compiled pair: volume 1 with symbols and a stripped "volume 2"
// of the same functions moved and slightly changed, on disc images registered as both.
// The twin's unstripped executable is the answer key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>

#include "compiled_pair.h"
#include "pair_fixture.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/placement/placement.h"
#include "tovel/gen/source.h"
#include "tovel/gen/symbols.h"
#include "tovel/gen/syms_driver.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_exact.h"
#include "tovel/gen/xfer_transfer.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::key_of;
using test::Key;
using test::on_fresh_thread;
using test::pair;
using test::pair_dir;
using Registered = test::RegisteredPair;
const std::vector<std::string>& kSections = test::kPairSections;

// The report's lines of what went to standard error, without the symbol carrying's log
// lines.
std::string report_of(const std::string& captured) {
  std::string out;
  for (std::size_t p = 0, q; p < captured.size(); p = q + 1) {
    q = captured.find('\n', p);
    if (q == std::string::npos) q = captured.size();
    std::string line = captured.substr(p, q - p);
    if (line.find("tovel_gen::syms") == std::string::npos) out += line + "\n";
  }
  return out;
}


// What the discovery finds of the key's functions in every section, in percent: the one
// it misses begins the section, where no call and no return shows it.
constexpr std::size_t kDiscoveredShare = 95;

TEST(SymsPair, DiscoversOnlyFunctionStartsAndEveryCalledFunction) {
  NEED_PAIR();
  for (const std::string& section : kSections) {
    SCOPED_TRACE(section);
    Key key = key_of(section);
    auto stripped = Program::load(pair().pair->twin.executable);
    ASSERT_TRUE(stripped);
    Program t = std::move(*stripped);
    if (section != "main") t = t.with_overlay(section, *OverlayModule::parse(pair().pair->twin.modules.at(section)));
    auto code = xfer::read_program_code(std::make_shared<const Program>(std::move(t)));
    ASSERT_TRUE(code);
    auto starts = xfer::discover_functions(*code);
    std::set<std::uint32_t> found(starts.begin(), starts.end()), key_starts;
    for (const Symbol* s : xfer::function_symbols(*key.program)) key_starts.insert(s->value);
    for (std::uint32_t s : starts) EXPECT_TRUE(key_starts.contains(s)) << fmt::format("0x{:08x}", s);
    // Every function some jal reaches.
    auto words = code->code();
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (!mips::is_jal(words[i])) continue;
      std::uint32_t target = mips::jal_target(code->start + 4 * static_cast<std::uint32_t>(i), words[i]);
      if (target >= code->start && target < code->code_end) { EXPECT_TRUE(found.contains(target)); }
    }
    // The share of the key's functions the discovery finds, with no start that is none.
    std::set<std::uint32_t> own;
    for (const auto& [name, symbol] : key.functions)
      if (symbol->value >= code->start && symbol->value < code->code_end) own.insert(symbol->value);
    std::size_t hit = 0;
    for (std::uint32_t s : own) hit += found.contains(s) ? 1 : 0;
    std::printf("%-8s discovered %zu of the key's %zu functions\n", section.c_str(), hit, own.size());
    EXPECT_GE(hit * 100, own.size() * kDiscoveredShare);
  }
}

// The share of volume 1's names, present in the key, that the list puts where the key
// has them; and the names it puts anywhere else.
struct Figure {
  std::size_t functions = 0, functions_right = 0, globals = 0, globals_right = 0, wrong = 0;
};

// Each wrong name fails the test.
Figure recovery(const std::vector<syms::CarriedSymbol>& list, const std::string& section,
                const test::CompiledPair& twin = *pair().pair) {
  Figure f;
  Key key = key_of(section, twin);
  auto v1 = volume::program(0, section == "main" ? std::nullopt : std::optional<std::string_view>(section));
  EXPECT_TRUE(v1);
  std::map<std::string, std::uint32_t> carried;
  for (const auto& s : list) {
    if (s.section != section) continue;
    carried.emplace(s.name, s.va);
    const auto& in_key = s.type == "FUNC" ? key.functions : key.globals;
    auto k = in_key.find(s.name);
    if (k == in_key.end() || k->second->value != s.va) {
      ++f.wrong;
      ADD_FAILURE() << fmt::format("{} {} at 0x{:08x} ({})", section, s.name, s.va, s.how);
    }
  }
  const std::string module = section == "main" ? "" : section;
  for (const Symbol& s : (*v1)->symbols()) {
    // The compiler's unnamed literals are no names to carry: the passes only read them.
    if (s.module != module || s.name.empty() || s.name.starts_with('@')) continue;
    const bool function = s.type == 2 && s.size > 0;
    if (!function && s.type != 1) continue;
    const auto& in_key = function ? key.functions : key.globals;
    auto k = in_key.find(s.name);
    if (k == in_key.end()) continue;
    auto c = carried.find(s.name);
    const bool right = c != carried.end() && c->second == k->second->value;
    (function ? f.functions : f.globals) += 1;
    (function ? f.functions_right : f.globals_right) += right ? 1 : 0;
  }
  return f;
}

// The whole driver on the twins of volumes 2, 3 and 4, each compiled from the same
// sources with its own edits: every name where that twin's key has it, the recovery
// floors met, and a second run giving the same list and report byte for byte.
TEST(SymsPair, CarriesEveryTwinsNamesToItsKeysAddressesAndNoneWrong) {
  NEED_PAIR();
  for (std::uint8_t v : {2, 3})
    ASSERT_TRUE(test::twin_of(v).pair) << test::twin_of(v).pair.error();
  Registered keep(true);
  for (std::uint8_t volume = 1; volume < 4; ++volume) {
    const Volume vol = Volume::from_index(volume);
    const std::string upper(vol.upper());
    SCOPED_TRACE(upper);
    std::string first_list, first_report;
    for (int run = 0; run < 2; ++run) {
      on_fresh_thread([&] {
        testing::internal::CaptureStderr();
        auto list = syms::recover_names(volume);
        std::string report = report_of(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(list) << list.error();
        const std::string text = syms::list_text(*list);
        if (run == 1) {
          EXPECT_EQ(text, first_list);
          EXPECT_EQ(report, first_report);
          return;
        }
        first_list = text, first_report = report;
        EXPECT_TRUE(report.starts_with(fmt::format("{}:\nsection    src fns   exact   call  order  globals\nmain ",
                                                   vol.upper())))
            << report;
        std::printf("%s", report.c_str());
        // All eleven lines, the passes that run twice with the sums of both runs.
        for (const char* line : {"callees   ", "cross     ", "code      ", "pointer   ", "layout    ", "content   ",
                                 "ref       ", "prefix    ", "late      ", "ctor      ", "overload  "})
          EXPECT_NE(report.find(fmt::format("\n{}", line)), std::string::npos) << line;
        // What the pair plants for the passes after the transfer: the only builder of an
        // unnamed literal, two overloads the order stage crosses, a holder and the global
        // it points at, and the area placement's globals found by what they hold.
        auto how_of = [&](std::string_view name) {
          for (const auto& e : *list)
            if (e.section == "main" && e.name == name) return e.how;
          return std::string("none");
        };
        EXPECT_EQ(how_of("MainLiteralFn"), "ref");
        EXPECT_EQ(how_of("Work__6PlayerFv"), "overload");
        EXPECT_EQ(how_of("Work__6PlayerFi"), "overload");
        EXPECT_EQ(how_of("MainHolder"), "content");
        EXPECT_EQ(how_of("MainPointee"), "pointer");
        for (const char* name : {"word_a1", "word_c4", "dungeonData", "eventAreaInfo", "eventAreaInfoNum", "volumeNum",
                                 "qrGetEventAreaInfo__Fi"})
          EXPECT_NE(how_of(name), "none") << name;
        for (const char* none : {"cross     0 ", "content   0 ", "pointer   0 ", "layout    0 ", "ref       0 ",
                                 "ctor      0 ", "overload  0 "})
          EXPECT_EQ(report.find(none), std::string::npos) << none;
        Figure total;
        for (const std::string& section : kSections) {
          Figure f = recovery(*list, section, *test::twin_of(volume).pair);
          std::printf("%s recovered %-8s functions %zu of %zu, globals %zu of %zu, wrong %zu\n", upper.c_str(),
                      section.c_str(), f.functions_right, f.functions, f.globals_right, f.globals, f.wrong);
          total.functions += f.functions, total.functions_right += f.functions_right;
          total.globals += f.globals, total.globals_right += f.globals_right, total.wrong += f.wrong;
        }
        std::printf("%s recovered in total: functions %zu of %zu, globals %zu of %zu\n", upper.c_str(),
                    total.functions_right, total.functions, total.globals_right, total.globals);
        EXPECT_EQ(total.wrong, 0u);
        // The floors sit a little under what every twin gives with all the passes: 362
        // of 363 functions and 252 of 253 globals (only `start`, which nothing calls,
        // and a table of data nothing reaches stay unnamed), well over the transfer and
        // the first naming passes alone (72 % of the globals).
        EXPECT_GE(total.functions_right * 100, total.functions * 98);
        EXPECT_GE(total.globals_right * 100, total.globals * 98);
      });
    }
  }
}

// The recovery on twins built with other flags than volume 1's: sibling calls on both
// sides turn the dispatcher's call into a jump through a register, -O2 changes nearly
// every body and the order of what each builds. On every twin no name goes anywhere the
// key does not have it. At volume 1's own flags and with sibling calls nearly every name
// is carried and no handler only a table reaches is lost; at -O2 fewer are, and the share
// is printed.
TEST(SymsPair, RecoversTwinsBuiltWithOtherFlagsWithoutAWrongName) {
  NEED_PAIR();
  struct Case {
    const char* name;
    std::optional<test::PairOptions> options;  // none: the pair every test shares
    bool floors;                               // at least 98 % of the names
    bool handlers;                             // every handler where the key has it
  } cases[] = {
      {"volume 1's own flags", std::nullopt, true, true},
      {"sibling calls on both sides", test::PairOptions{.sibling_calls = true}, true, true},
      {"the twin at -O2", test::PairOptions{.twin_level = 2}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::expected<test::CompiledPair, std::string> made = pair().pair;
    fs::path one = pair().volume1, two = pair().volume2;
    if (c.options) {
      const fs::path dir = pair_dir() / fmt::format("flags{}", &c - cases);
      made = test::compile_pair(dir / "build", *c.options, test::pair_cache());
      ASSERT_TRUE(made) << made.error();
      one = dir / "volume1.iso", two = dir / "volume2.iso";
      ASSERT_TRUE(test::write_volume_disc(one, made->volume1, Volume::from_index(0).serial()));
      ASSERT_TRUE(test::write_volume_disc(two, made->twin, Volume::from_index(1).serial()));
    }
    Registered keep;
    source::set_disc(Volume::from_index(0), one);
    source::set_disc(Volume::from_index(1), two);
    on_fresh_thread([&] {
      testing::internal::CaptureStderr();
      auto list = syms::recover_names(1);
      testing::internal::GetCapturedStderr();
      ASSERT_TRUE(list) << list.error();
      Figure total;
      for (const std::string& section : kSections) {
        Figure f = recovery(*list, section, *made);
        total.functions += f.functions, total.functions_right += f.functions_right;
        total.globals += f.globals, total.globals_right += f.globals_right, total.wrong += f.wrong;
      }
      std::printf("%s: functions %zu of %zu (%.1f %%), globals %zu of %zu (%.1f %%), wrong %zu\n", c.name,
                  total.functions_right, total.functions, 100.0 * total.functions_right / total.functions,
                  total.globals_right, total.globals, 100.0 * total.globals_right / total.globals, total.wrong);
      std::fflush(stdout);
      EXPECT_EQ(total.wrong, 0u);
      if (c.floors) {
        EXPECT_GE(total.functions_right * 100, total.functions * 98);
        EXPECT_GE(total.globals_right * 100, total.globals * 98);
      }
      if (!c.handlers) return;
      const Key key = key_of("main", *made);
      for (const std::string& handler : test::kPairHandlers) {
        auto carried = std::find_if(list->begin(), list->end(),
                                    [&](const syms::CarriedSymbol& e) { return e.section == "main" && e.name == handler; });
        ASSERT_NE(carried, list->end()) << handler;
        EXPECT_EQ(carried->va, key.functions.at(handler)->value) << handler;
      }
    });
  }
}

// The whole chain on the pair's discs: the stripped volume's programs carry the names, its
// address map carries the area placement's labels where the key has them, and the area
// placement made from the twin is volume 1's but for the volume's number, its last word.
TEST(SymsPair, TheChainGivesTheStrippedVolumeVolumeOnesAreaTable) {
  NEED_PAIR();
  Registered keep;
  on_fresh_thread([] {
    testing::internal::CaptureStderr();
    const auto loaded = volume::load(1);
    auto map = locate::address_map(1);
    const auto there = placement::run_placement(Volume::from_index(1), &area::generate);
    const auto here = placement::run_placement(Volume::from_index(0), &area::generate);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(map) << map.error();
    const Key key = key_of("main");
    auto v1 = volume::program(0);
    auto v2 = volume::program(1);
    ASSERT_TRUE(v1 && v2);
    std::vector<std::string> labels = {"dungeonData", "eventAreaInfo", "eventAreaInfoNum", "volumeNum",
                                       "qrGetEventAreaInfo__Fi"};
    for (int digit = 1; digit <= 4; ++digit)
      for (char letter : {'a', 'b', 'c'}) labels.push_back(fmt::format("word_{}{}", letter, digit));
    for (const std::string& label : labels) {
      SCOPED_TRACE(label);
      const Symbol* named = (*v2)->symbol(label);
      const Symbol* original = (*v1)->symbol(label);
      ASSERT_TRUE(named && original);
      const auto& in_key = named->type == 2 ? key.functions : key.globals;
      ASSERT_TRUE(in_key.contains(label));
      EXPECT_EQ(named->value, in_key.at(label)->value);
      EXPECT_EQ(named->size, original->size);
      if (named->type != 2) { EXPECT_EQ(locate::map_address(*map, 0, original->value), in_key.at(label)->value); }
    }
    ASSERT_TRUE(here) << here.error();
    ASSERT_TRUE(there) << there.error();
    ASSERT_TRUE(*here && *there);
    const placement::Blob& a = **here;
    const placement::Blob& b = **there;
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end() - 4, b.begin()));
    EXPECT_EQ(placement::Blob(a.end() - 4, a.end()), (placement::Blob{1, 0, 0, 0}));
    EXPECT_EQ(placement::Blob(b.end() - 4, b.end()), (placement::Blob{2, 0, 0, 0}));
  });
}

TEST(SymsPair, TheStagesAndTheTableAgree) {
  NEED_PAIR();
  Registered keep;
  on_fresh_thread([] {
    ASSERT_TRUE(volume::load(0));
    ASSERT_TRUE(volume::load(1));
    xfer::Transfer t = xfer::transfer(1);
    ASSERT_EQ(t.rows.size(), 5u);
    std::map<std::pair<std::string, std::string>, std::uint32_t> hows;
    for (const auto& e : t.entries) ++hows[{e.section, e.how}];
    auto count = [&](const std::string& section, const std::string& how) { return hows[{section, how}]; };
    for (const auto& row : t.rows) {
      SCOPED_TRACE(row.section);
      EXPECT_EQ(row.exact, count(row.section, "exact"));
      EXPECT_EQ(row.call, count(row.section, "call"));
      EXPECT_EQ(row.order, count(row.section, "order"));
      EXPECT_EQ(row.globals, count(row.section, "data"));
      EXPECT_GT(row.exact, 0u);
      EXPECT_GT(row.src_fns, row.exact);
    }
    // The leaves too short for exact code come out by calls, the edited bodies by order.
    auto how_of = [&](std::string_view name) {
      for (const auto& e : t.entries)
        if (e.name == name) return e.how;
      return std::string("none");
    };
    std::set<std::string> kinds;
    for (const auto& e : t.entries) kinds.insert(e.how);
    EXPECT_EQ(kinds, (std::set<std::string>{"exact", "call", "order", "data"}));
    EXPECT_NE(how_of("MainFn10"), "none");
  });
}

TEST(SymsPair, TheCarriedListIsTheVolumesSymbolList) {
  NEED_PAIR();
  Registered keep;
  std::string first_list, first_report;
  for (int run = 0; run < 2; ++run) {
    on_fresh_thread([&] {
      testing::internal::CaptureStderr();
      auto listed = symbol_list(Volume::from_index(1));
      std::string report = report_of(testing::internal::GetCapturedStderr());
      ASSERT_TRUE(listed) << listed.error();
      EXPECT_TRUE(listed->starts_with("# symbols carried from SLUS_901.01 by tovel-gen syms\n"
                                      "# section\tva\tsize\ttype\tname\thow\ndemo\t004"));
      // Every program of the volume answers a name of its own section.
      for (const std::string& section : kSections) {
        SCOPED_TRACE(section);
        auto h = volume::program(1, section == "main" ? std::nullopt : std::optional<std::string_view>(section));
        ASSERT_TRUE(h) << h.error();
        std::string line_start = "\n" + section + "\t";
        auto at = listed->find(line_start);
        ASSERT_NE(at, std::string::npos);
        auto fields = listed->substr(at + 1, listed->find('\n', at + 1) - at - 1);
        std::vector<std::string> parts;
        for (std::size_t p = 0, q; p <= fields.size(); p = q + 1) {
          q = fields.find('\t', p);
          if (q == std::string::npos) q = fields.size();
          parts.push_back(fields.substr(p, q - p));
        }
        ASSERT_EQ(parts.size(), 6u);
        const Symbol* s = (*h)->symbol(parts[4]);
        ASSERT_TRUE(s) << parts[4];
        EXPECT_EQ(fmt::format("{:08x}", s->value), parts[1]);
      }
      if (run == 0) {
        first_list = *listed, first_report = report;
      } else {
        EXPECT_EQ(*listed, first_list);
        EXPECT_EQ(report, first_report);
      }
    });
  }
  // The text is carried_list's, byte for byte.
  on_fresh_thread([&] {
    testing::internal::CaptureStderr();
    auto text = syms::carried_list(1);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, first_list);
  });
}

TEST(SymsPair, AMissingOrBrokenStrippedDiscGivesTheLoadErrorAndNoReport) {
  NEED_PAIR();
  Registered keep;
  const fs::path broken = pair_dir() / "broken.iso";
  test::VolumeFiles files = pair().pair->twin;
  files.executable = {'n', 'o', 't', ' ', 'e', 'l', 'f'};
  ASSERT_TRUE(test::write_volume_disc(broken, files, Volume::from_index(1).serial()));
  struct Case {
    const char* name;
    fs::path disc;
    std::string starts;
  } cases[] = {
      {"no disc there", pair_dir() / "none.iso", "GLE: "},
      {"no ELF", broken, "GLE: ELF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    source::set_disc(Volume::from_index(1), c.disc);
    on_fresh_thread([&] {
      for (int attempt = 0; attempt < 2; ++attempt) {  // nothing kept: the second tries again
        testing::internal::CaptureStderr();
        auto listed = symbol_list(Volume::from_index(1));
        auto program = volume::program(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_FALSE(listed);
        EXPECT_TRUE(listed.error().starts_with(c.starts)) << listed.error();
        ASSERT_FALSE(program);
        EXPECT_EQ(program.error(), listed.error());
      }
    });
  }
}

}  // namespace
}  // namespace tovel
