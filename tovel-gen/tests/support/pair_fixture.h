#pragma once
// The compiled pair on disc images, made once per test process and shared by the symbol
// carrying's tests: volume 1 with symbols and the stripped twin registered as volume 2,
// the twin's unstripped executable the answer key.
//
//   NEED_PAIR();
//   test::RegisteredPair keep;
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "compiled_pair.h"
#include "fresh_thread.h"
#include "tovel/data/overlay.h"
#include "tovel/data/volume.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/program.h"
#include "tovel/gen/source.h"
#include "tovel/gen/syms_driver.h"

namespace tovel::test {

inline const std::vector<std::string> kPairSections = {"main", "gcmn", "demo", "desktop", "toppage"};

// This process's folder: the tests of one binary run as processes side by side.
inline std::filesystem::path pair_dir() {
  return std::filesystem::path(TOVEL_TEST_TMP) / fmt::format("compiled_pair.{}", ::getpid());
}

// The linked programs every process of this binary shares, and every run after it while
// the sources, flags and tools stay the same: compiling them is most of these suites' time.
inline std::filesystem::path pair_cache() { return std::filesystem::path(TOVEL_TEST_TMP) / "compiled_pair.cache"; }

// Compiled once for the whole binary; an error text when a tool is missing or fails.
struct PairDiscs {
  std::expected<CompiledPair, std::string> pair = std::unexpected("not compiled");
  std::filesystem::path volume1, volume2;
};

inline const PairDiscs& pair() {
  static PairDiscs p = [] {
    PairDiscs p;
    if (!have_cross_compiler()) {
      p.pair = std::unexpected("needs mipsel-linux-gnu-gcc and mipsel-linux-gnu-strip");
      return p;
    }
    if (std::system("command -v xorriso >/dev/null 2>&1") != 0) {
      p.pair = std::unexpected("needs xorriso");
      return p;
    }
    const std::filesystem::path dir = pair_dir();
    p.pair = compile_pair(dir / "build", {}, pair_cache());
    if (!p.pair) return p;
    p.volume1 = dir / "volume1.iso";
    p.volume2 = dir / "volume2.iso";
    if (auto w = write_volume_disc(p.volume1, p.pair->volume1, Volume::from_index(0).serial()); !w)
      p.pair = std::unexpected(w.error());
    else if (auto w2 = write_volume_disc(p.volume2, p.pair->twin, Volume::from_index(1).serial()); !w2)
      p.pair = std::unexpected(w2.error());
    return p;
  }();
  return p;
}

// The twins of volumes 3 and 4 (index 2 and 3), each from the same sources with its own
// edits, on a disc under that volume's serial; compiled the first time one is asked for.
// Index 1 is pair()'s twin.
struct TwinDisc {
  std::expected<CompiledPair, std::string> pair = std::unexpected("not compiled");
  std::filesystem::path disc;
};
inline const TwinDisc& twin_of(std::uint8_t volume) {
  static std::map<std::uint8_t, TwinDisc> made;
  auto it = made.find(volume);
  if (it != made.end()) return it->second;
  TwinDisc t;
  if (!pair().pair) {
    t.pair = std::unexpected(pair().pair.error());
  } else if (volume == 1) {
    t.pair = *pair().pair;
    t.disc = pair().volume2;
  } else {
    const std::filesystem::path dir = pair_dir() / fmt::format("twin{}", volume + 1);
    t.pair = compile_pair(dir / "build", {.twin_volume = volume}, pair_cache());
    t.disc = dir / fmt::format("volume{}.iso", volume + 1);
    if (t.pair)
      if (auto w = write_volume_disc(t.disc, t.pair->twin, Volume::from_index(volume).serial()); !w)
        t.pair = std::unexpected(w.error());
  }
  return made.emplace(volume, std::move(t)).first->second;
}

#define NEED_PAIR()                                                                 \
  if (!::tovel::test::pair().pair) {                                                \
    const char* ci = std::getenv("CI");                                             \
    if (ci && std::string_view(ci) == "true") FAIL() << ::tovel::test::pair().pair.error(); \
    GTEST_SKIP() << ::tovel::test::pair().pair.error();                             \
  }

// Both discs registered and the carrying plugged in; all as found afterwards. With
// `every_twin`, the twins of volumes 3 and 4 too.
struct RegisteredPair {
  explicit RegisteredPair(bool every_twin = false) {
    source::set_disc(Volume::from_index(0), pair().volume1);
    source::set_disc(Volume::from_index(1), pair().volume2);
    if (every_twin)
      for (std::uint8_t v : {2, 3}) source::set_disc(Volume::from_index(v), twin_of(v).disc);
    syms::install();
  }
  ~RegisteredPair() {
    for (auto v : Volume::all()) source::set_disc(v, {});
    source::set_carried_list(nullptr);
    locate::set_address_maps(nullptr, nullptr);
  }
};

// The answer key's program of a section, and its functions and globals by name.
struct Key {
  std::shared_ptr<const Program> program;
  std::map<std::string, const Symbol*> functions, globals;
};

inline Key key_of(const std::string& section, const CompiledPair& twin = *pair().pair) {
  Key k;
  auto main = Program::load(twin.key);
  EXPECT_TRUE(main);
  Program p = std::move(*main);
  if (section != "main") {
    auto module = OverlayModule::parse(twin.twin.modules.at(section));
    EXPECT_TRUE(module);
    p = p.with_overlay(section, std::move(*module));
  }
  k.program = std::make_shared<const Program>(std::move(p));
  const std::string module = section == "main" ? "" : section;
  for (const Symbol& s : k.program->symbols()) {
    if (s.module != module || s.name.empty()) continue;
    if (s.type == 2 && s.size > 0) k.functions.emplace(s.name, &s);
    if (s.type == 1) k.globals.emplace(s.name, &s);
  }
  return k;
}

}  // namespace tovel::test
