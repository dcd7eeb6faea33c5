// The carrying of volume-1 addresses on the compiled pair: volume 1 with symbols and the
// stripped twin registered as volume 2, the twin's unstripped executable the answer key.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "pair_fixture.h"
#include "tovel/gen/carry.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::key_of;
using test::kPairSections;
using test::on_fresh_thread;

// The share of the pair's table labels the map must carry right, a little under what the
// pair gave when it was set: 198 of 231 (85 %).
constexpr std::size_t kLabelFloor = 83;

std::optional<std::string_view> module_of(const std::string& section) {
  if (section == "main") return std::nullopt;
  return std::string_view(section);
}

// The lines of what went to standard error that the carrying wrote, without the log's.
std::vector<std::string> lines_of(const std::string& captured, std::string_view with) {
  std::vector<std::string> out;
  for (std::size_t p = 0, q; p < captured.size(); p = q + 1) {
    q = captured.find('\n', p);
    if (q == std::string::npos) q = captured.size();
    std::string line = captured.substr(p, q - p);
    if (line.find(with) != std::string::npos) out.push_back(line);
  }
  return out;
}

struct LabelFigure {
  std::size_t labels = 0, right = 0, wrong = 0;
};

// Of volume 1's globals in the section that the key has too: how many the map carries to
// the key's address (and a byte inside them to the same offset there); and the ranges
// whose start is a name of the key but whose target is not where the key has it.
LabelFigure label_figure(const AddressMap& map, const std::string& section, std::uint32_t mi) {
  LabelFigure f;
  const test::Key key = key_of(section);
  auto v1 = volume::program(0, module_of(section));
  EXPECT_TRUE(v1);
  const Program& p1 = **v1;
  const std::string module = section == "main" ? "" : section;
  for (const Symbol& s : p1.symbols()) {
    if (s.module != module || s.name.empty() || s.type != 1 || s.size == 0) continue;
    auto k = key.globals.find(s.name);
    if (k == key.globals.end()) continue;
    ++f.labels;
    auto at = locate::map_address(map, mi, s.value);
    auto inside = locate::map_address(map, mi, s.value + s.size - 1);
    if (at == k->second->value && inside == k->second->value + s.size - 1) ++f.right;
  }
  for (const AddressRange& r : map) {
    if (r.module != mi) continue;
    auto hit = p1.symbol_at(r.start, 0);
    if (!hit || hit->offset != 0 || hit->symbol->module != module) continue;
    const auto& in_key = hit->symbol->type == 2 ? key.functions : key.globals;
    auto k = in_key.find(hit->symbol->name);
    if (k == in_key.end() || k->second->value == r.target) continue;
    ++f.wrong;
    ADD_FAILURE() << fmt::format("{} {} at {:08x} carried to {:08x}, the key has {:08x}", section,
                                 hit->symbol->name, r.start, r.target, k->second->value);
  }
  return f;
}

TEST(CarryPair, CarriesTheTableLabelsToTheKeysAddressesAndNoneWrong) {
  NEED_PAIR();
  test::RegisteredPair keep;
  on_fresh_thread([] {
    testing::internal::CaptureStderr();
    auto map = carry::carry_labels(1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(map) << map.error();
    EXPECT_TRUE(std::is_sorted(map->begin(), map->end()));
    for (const std::string& line : lines_of(err, "the code wins")) std::printf("%s\n", line.c_str());
    LabelFigure total;
    for (std::uint32_t mi = 0; mi < kPairSections.size(); ++mi) {
      const LabelFigure f = label_figure(*map, kPairSections[mi], mi);
      std::printf("labels %-8s %zu of %zu at the key's address, wrong ranges %zu\n", kPairSections[mi].c_str(), f.right,
                  f.labels, f.wrong);
      total.labels += f.labels, total.right += f.right, total.wrong += f.wrong;
    }
    std::printf("labels in total: %zu of %zu\n", total.right, total.labels);
    EXPECT_EQ(total.wrong, 0u);
    EXPECT_GE(total.right * 100, total.labels * kLabelFloor);
  });
}

TEST(CarryPair, TranslateAnswersFromTheMapOnceInstalled) {
  NEED_PAIR();
  test::RegisteredPair keep;
  on_fresh_thread([] {
    testing::internal::CaptureStderr();
    std::size_t checked = 0;
    for (const std::string& section : kPairSections) {
      SCOPED_TRACE(section);
      const test::Key key = key_of(section);
      auto v1 = volume::program(0, module_of(section));
      ASSERT_TRUE(v1);
      const std::string module = section == "main" ? "" : section;
      for (const Symbol& s : (*v1)->symbols()) {
        if (s.module != module || s.type != 1 || s.size == 0 || !key.globals.contains(s.name)) continue;
        auto at = locate::translate(1, module_of(section), s.value);
        ASSERT_TRUE(at) << at.error();
        if (!*at) continue;
        EXPECT_EQ(**at, key.globals.at(s.name)->value) << s.name;
        ++checked;
      }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(checked, 100u);
  });
}

TEST(CarryPair, AMissingFontFailsTheRunAndNothingIsKept) {
  NEED_PAIR();
  const fs::path dir = test::pair_dir() / "no_fonts";
  auto twin = test::compile_pair(dir / "build", {.twin_fonts = false}, test::pair_cache());
  ASSERT_TRUE(twin) << twin.error();
  ASSERT_TRUE(test::write_volume_disc(dir / "volume2.iso", twin->twin, Volume::from_index(1).serial()));
  test::RegisteredPair keep;
  source::set_disc(Volume::from_index(1), dir / "volume2.iso");
  on_fresh_thread([] {
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {  // nothing kept: the second tries again
      auto map = locate::address_map(1);
      ASSERT_FALSE(map);
      EXPECT_EQ(map.error(), "GLE: ef12x20 not found by content");
    }
    testing::internal::GetCapturedStderr();
  });
}

TEST(CarryPair, WithoutTheDiscTheMapComesFromTheDeveloperFile) {
  NEED_PAIR();
  test::RegisteredPair keep;
  const fs::path root = test::pair_dir() / "developer";
  fs::remove_all(root);
  AddressMap carried;
  on_fresh_thread([&] {
    testing::internal::CaptureStderr();
    auto written = carry::write_analysis(root, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(lines_of(err, " -> "), std::vector<std::string>{"GLE -> " + carry::analysis_path(root, 1).string()});
    auto map = carry::carry_labels(1);
    ASSERT_TRUE(map);
    carried = *map;
  });
  // No disc for volume 2 now: the developer file answers, read afresh on each request.
  source::set_disc(Volume::from_index(1), {});
  locate::set_address_maps(carry::carry_labels,
                           [root](std::uint8_t v) { return carry::read_analysis(root, v); });
  on_fresh_thread([&] {
    auto map = locate::address_map(1);
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(*map, carried);
  });
}

// The key's executable with the symbols of these globals moved by 8 bytes: a volume that
// names them where the code does not build them.
std::vector<std::uint8_t> with_moved_symbols(std::vector<std::uint8_t> elf, const std::set<std::string>& names) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(elf[at] | elf[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  const std::uint32_t shoff = u32(0x20), shentsize = u16(0x2E), shnum = u16(0x30);
  for (std::uint32_t i = 0; i < shnum; ++i) {
    const std::size_t sh = shoff + i * shentsize;
    if (u32(sh + 4) != 2) continue;  // the symbol table
    const std::size_t strtab = shoff + u32(sh + 24) * shentsize;
    const std::uint32_t names_at = u32(strtab + 16), off = u32(sh + 16), size = u32(sh + 20);
    for (std::uint32_t at = off; at + 16 <= off + size; at += 16) {
      const char* name = reinterpret_cast<const char*>(elf.data() + names_at + u32(at));
      if (!names.contains(name)) continue;
      const std::uint32_t value = u32(at + 4) + 8;
      for (int b = 0; b < 4; ++b) elf[at + 4 + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
  }
  return elf;
}

// The first name in "x += MainVarN" followed by `after`, or nothing. A plain scan: a
// regular expression's machinery costs this batch seconds of compile time.
std::string added_name(const std::string& source, std::string_view after) {
  constexpr std::string_view kLead = "x += ";
  constexpr std::string_view kName = "MainVar";
  for (std::size_t at = source.find(kLead); at != std::string::npos; at = source.find(kLead, at + 1)) {
    const std::size_t name = at + kLead.size();
    if (source.compare(name, kName.size(), kName) != 0) continue;
    std::size_t end = name + kName.size();
    while (end < source.size() && source[end] >= '0' && source[end] <= '9') ++end;
    if (end == name + kName.size() || source.compare(end, after.size(), after) != 0) continue;
    return source.substr(name, end - name);
  }
  return {};
}

// Names the code uses: a word added in whole, and a text read at an index.
std::pair<std::string, std::string> used_globals() {
  std::ifstream in(test::pair_dir() / "build" / "main.c");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  return {added_name(source, ";"), added_name(source, "[b % ")};
}

TEST(CarryPair, TheCodeWinsOverANameWhereTheCodeBuildsItElsewhere) {
  NEED_PAIR();
  const auto [word, string] = used_globals();
  ASSERT_FALSE(word.empty());
  ASSERT_FALSE(string.empty());
  const fs::path disc = test::pair_dir() / "moved_names.iso";
  test::VolumeFiles files = test::pair().pair->twin;
  files.executable = with_moved_symbols(test::pair().pair->key, {word, string});
  ASSERT_TRUE(test::write_volume_disc(disc, files, Volume::from_index(1).serial()));
  test::RegisteredPair keep;
  source::set_disc(Volume::from_index(1), disc);
  on_fresh_thread([&] {
    const test::Key key = key_of("main");
    std::set<std::string> want;
    for (const std::string& name : {word, string}) {
      const std::uint32_t b = key.globals.at(name)->value;
      want.insert(fmt::format("GLE: {} named at {:08x}, built at {:08x}; the code wins", name, b + 8, b));
    }
    testing::internal::CaptureStderr();
    auto map = carry::carry_labels(1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(map) << map.error();
    std::set<std::string> got;
    for (const std::string& line : lines_of(err, "; the code wins"))
      if (line.find(" in order;") == std::string::npos) got.insert(line);
    EXPECT_EQ(got, want);
    auto v1 = volume::program(0);
    for (const std::string& name : {word, string})
      EXPECT_EQ(locate::map_address(*map, 0, (*v1)->symbol(name)->value), key.globals.at(name)->value) << name;
  });
}

TEST(CarryPair, TheFontsAndDataNoCodeReachesAreFoundByWhatTheyHold) {
  NEED_PAIR();
  test::RegisteredPair keep;
  on_fresh_thread([] {
    testing::internal::CaptureStderr();
    auto map = carry::carry_labels(1);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(map) << map.error();
    const test::Key key = key_of("main");
    auto v1 = volume::program(0);
    auto v2 = volume::program(1);
    ASSERT_TRUE(v1 && v2);
    struct Case {
      const char* name;
      bool carried;
      std::uint32_t length = 0;  // the range's, when the step fixes it
    } cases[] = {
        {"ef12x20", true, 13440},     // the fonts, whatever their symbols' sizes
        {"ef8x16", true, 7168},
        {"MainDataOnce", true},       // plain data that occurs once
        {"MainDataTwice", false},     // its bytes occur twice
        {"MainZeros", false},         // all zeros
        {"MainTexts6", true},         // six texts, found through them
        {"MainTexts15", true},        // fifteen texts and five nulls
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const Symbol* g = (*v1)->symbol(c.name);
      ASSERT_TRUE(g);
      auto range = std::find_if(map->begin(), map->end(),
                                [&](const AddressRange& r) { return r.module == 0 && r.start == g->value; });
      // Data its bytes cannot place gets no range by content; once the carried list names
      // it from its neighbours, its range is the named one, where the key has it.
      if (!c.carried && !(*v2)->symbol(c.name)) {
        EXPECT_TRUE(range == map->end());
        continue;
      }
      ASSERT_NE(range, map->end());
      EXPECT_EQ(range->target, key.globals.at(c.name)->value);
      if (c.length) { EXPECT_EQ(range->length, c.length); }
    }
  });
}

}  // namespace
}  // namespace tovel
