// The volume chooser's scene form on a synthetic third volume whose STREAM/STRT.BIN holds
// a "trial_v2st" of the menu's objects: per step, the entries' fades for a volume without
// a disc, the lit copy moved onto the highlighted entry, the glow and the icon's turn;
// Start while the scene plays only runs it to its end; Circle never chooses; and the
// list form with its warning when the scene cannot be had.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "archive_builder.h"
#include "iso_builder.h"
#include "kanji_fixture.h"
#include "loose_archive.h"
#include "manifest_disc.h"
#include "record_writer.h"
#include "stream_builders.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/stream_tables.h"
#include "tovel/demo/title_desktop.h"
#include "tovel/game/volume_chooser.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using Discs = std::array<std::optional<fs::path>, 4>;
using ps2f::Mat4;

constexpr std::uint32_t kMenuFrames = 12;

std::uint32_t fbits_of(float v) { return std::bit_cast<std::uint32_t>(v); }

// The menu scene: per volume i its entry "OBJ_xdt_men_{i}1_" at x = 100 (i + 1), the lit
// copy "OBJ_xdt_men_{i}0_", two glows and three icons.
std::vector<std::uint8_t> menu_scene() {
  test::StreamFileBuilder f{"trial_v2st"};
  std::vector<std::int32_t> entries, others;
  for (int i = 0; i < 4; ++i) {
    entries.push_back(f.object(fmt::format("OBJ_xdt_men_{}1_", i)));
    others.push_back(f.object(fmt::format("OBJ_xdt_men_{}0_", i)));
    for (int k = 0; k < 2; ++k) others.push_back(f.object(fmt::format("OBJ_xdt_lig_{}{}_", i, k)));
    for (int k = 0; k < 3; ++k) others.push_back(f.object(fmt::format("OBJ_xdt_ico_{}{}_", i, k)));
  }
  std::vector<std::int32_t> all = entries;
  all.insert(all.end(), others.begin(), others.end());
  for (const std::int32_t id : all) f.placed(id, 0, 0);
  f.group(900, all);
  f.frames(std::int32_t(kMenuFrames));
  for (std::uint32_t t = 0; t < kMenuFrames; ++t) {
    f.mark(t);
    for (std::size_t i = 0; i < entries.size(); ++i) f.key(entries[i], test::pose_words({100.0f * float(i + 1), 5, 0}));
  }
  f.mark(stream::kEndMark);
  return f.build();
}

class VolumeChooserScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("volume_chooser_scene");
    const Volume v = Volume::from_index(2);
    row_ = test::manifest_disc_row(v);
    auto write = [&](const char* name, std::optional<std::vector<std::uint8_t>> strt) {
      test::IsoTree tree = test::manifest_series_disc(v);
      if (strt) tree.file("STREAM/STRT.BIN", *strt);
      return bool(tree.write(dir_ / name));
    };
    test::StreamArchiveBuilder menu;
    menu.add(test::stream_member("str0100.tmp", test::loose_scene("str0100", 4)));
    menu.add(test::stream_member("trial_v2st.tmp", menu_scene()));
    ready_ = write("menu.iso", menu.bytes()) && write("nostrt.iso", std::nullopt) &&
             write("nomenu.iso", test::loose_archive({{"str0100"}, {"str0200"}}, 4));
  }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ready_);
    set_known_gcmn_for_tests({&row_, 1});
    log::install(*log::Filter::parse("warn"));
    (void)log::ConsoleLog::take();
  }
  void TearDown() override { set_known_gcmn_for_tests({}); }

  // A chooser of the first, third and fourth volumes whose logos are all missing, so its
  // first step sets the choice up.
  static VolumeChooser chooser(const fs::path& third) {
    static const ArchiveRef archive = *Archive::open(test::ArchiveBuilder().add("none.qrs", std::string_view("-")).build());
    VolumeChooser c = VolumeChooser::make(Discs{dir_ / "a.iso", std::nullopt, third, dir_ / "d.iso"},
                                          std::unexpected(std::string()), std::nullopt, *archive,
                                          VolumeChooser::kNoArt);
    c.movie = [](const fs::path&, std::string_view path, std::vector<ModeRequest>&)
        -> std::expected<MoviePlayback, std::string> { return std::unexpected(fmt::format("{}: not found", path)); };
    return c;
  }

  static inline fs::path dir_;
  static inline GcmnRow row_;
  static inline bool ready_ = false;
  desktop::testing::StoreFiles store_{[] {
    std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> groups;
    groups[{2, store::Group::Stream}] = test::record_bytes(tovel::Stream{});
    return groups;
  }()};
};

// An object's fade as the scene holds it: its value, or none when no override is set.
std::optional<std::uint32_t> fade_of(const stream::StreamScene& scene, const std::string& name) {
  const auto ids = scene.find_objects(name);
  if (ids.empty()) ADD_FAILURE() << name;
  const auto it = scene.opacity_overrides.find(ids.at(0));
  if (it == scene.opacity_overrides.end()) return std::nullopt;
  return it->second;
}
std::optional<Mat4> override_of(const stream::StreamScene& scene, const std::string& name) {
  const auto it = scene.matrix_overrides.find(scene.find_objects(name).at(0));
  if (it == scene.matrix_overrides.end()) return std::nullopt;
  return it->second;
}

TEST_F(VolumeChooserScene, TheMenusObjectsShowTheChoiceStepByStep) {
  VolumeChooser v = chooser(dir_ / "menu.iso");
  v.step(PadFrame{});
  ASSERT_TRUE(v.scene) << fmt::format("{}", fmt::join(log::ConsoleLog::take(), "\n"));
  EXPECT_FALSE(v.menu_active);
  EXPECT_NE(v.file_source(), nullptr);
  const stream::StreamScene* sc = &*v.scene->player.scene;
  const std::uint32_t none = fbits_of(0.0f), dim = fbits_of(0.3f), full = fbits_of(1.0f);

  // While the scene plays: the volume without a disc is dimmed, nothing is lit.
  struct Fade {
    std::string name;
    std::optional<std::uint32_t> value;
  };
  const std::vector<Fade> playing{{"OBJ_xdt_men_01_", std::nullopt}, {"OBJ_xdt_men_11_", dim},
                                  {"OBJ_xdt_men_00_", none},         {"OBJ_xdt_lig_01_", none},
                                  {"OBJ_xdt_ico_02_", std::nullopt}, {"OBJ_xdt_ico_12_", dim},
                                  {"OBJ_xdt_ico_31_", std::nullopt}};
  for (const Fade& f : playing) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fade_of(*sc, f.name), f.value);
  }
  EXPECT_FALSE(override_of(*sc, "OBJ_xdt_men_00_"));
  EXPECT_FALSE(override_of(*sc, "OBJ_xdt_ico_00_")) << "the icon turns only once the menu is open";

  // Start while it plays runs it to its end and chooses nothing; the menu opens.
  v.step([] {
    PadFrame p;
    p.pressed = pad::kStart;
    return p;
  }());
  EXPECT_TRUE(v.menu_active);
  EXPECT_FALSE(v.chosen);
  ASSERT_TRUE(v.scene->player.scene);
  sc = &*v.scene->player.scene;
  // The first volume is highlighted: its lit copy over the entry, moved left.
  Mat4 moved = sc->world_matrix(sc->find_objects("OBJ_xdt_men_01_").at(0));
  EXPECT_EQ(moved[3].x, fbits_of(100.0f));
  moved[3].x = ps2f::sub(moved[3].x, fbits_of(7504.7f));
  EXPECT_EQ(override_of(*sc, "OBJ_xdt_men_00_"), moved);
  EXPECT_FALSE(override_of(*sc, "OBJ_xdt_men_30_"));
  EXPECT_EQ(fade_of(*sc, "OBJ_xdt_men_00_"), full);
  EXPECT_EQ(fade_of(*sc, "OBJ_xdt_men_30_"), none);
  const float s = std::sin(0.12f * float(v.frame));
  EXPECT_EQ(fade_of(*sc, "OBJ_xdt_lig_00_"), fbits_of((0.3f * s + 0.7f) * 0.3f));
  EXPECT_EQ(fade_of(*sc, "OBJ_xdt_lig_21_"), none);
  // The icon turns twice a step.
  const float angle = demo::spin_angle(demo::spin_angle(0.0f));
  EXPECT_EQ(v.icon_angle, angle);
  const auto turned = override_of(*sc, "OBJ_xdt_ico_00_");
  ASSERT_TRUE(turned);
  stream::StreamScene unturned = *sc;
  const std::size_t icon = sc->find_objects("OBJ_xdt_ico_00_").at(0);
  unturned.matrix_overrides.erase(icon);
  EXPECT_EQ(*turned, Mat4::mul(unturned.world_matrix(icon), Mat4::rotate_y(Mat4::identity(), fbits_of(angle))));
  EXPECT_NE(*turned, unturned.world_matrix(icon));
  EXPECT_TRUE(override_of(*sc, "OBJ_xdt_ico_20_")) << "every volume's icon turns";

  // Circle never chooses; Cross does, and the glow blinks.
  PadFrame circle;
  circle.pressed = pad::kCircle;
  v.step(circle);
  EXPECT_FALSE(v.chosen);
  (void)v.take_requests();
  PadFrame cross;
  cross.pressed = pad::kCross;
  v.step(cross);
  ASSERT_TRUE(v.chosen);
  const auto got = v.take_requests();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(request_text(got.front()), "Se(4)");
}

TEST_F(VolumeChooserScene, WithoutTheSceneTheListFormFollowsWithAWarning) {
  struct Case {
    const char* name;
    fs::path disc;
    std::string warning;
  } cases[] = {
      {"no STRT.BIN", dir_ / "nostrt.iso", "launcher: STREAM/STRT.BIN: "},
      {"no trial_v2st", dir_ / "nomenu.iso", "launcher: STREAM/STRT.BIN: no trial_v2st; a list instead"},
      {"no disc there", dir_ / "missing.iso", fmt::format("launcher: {}: ", (dir_ / "missing.iso").string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)log::ConsoleLog::take();
    VolumeChooser v = chooser(c.disc);
    const gs::GsFrame frame = v.step(PadFrame{});
    EXPECT_FALSE(v.scene);
    EXPECT_TRUE(v.menu_active);
    EXPECT_EQ(v.file_source(), nullptr);
    const auto lines = log::ConsoleLog::take();
    ASSERT_EQ(lines.size(), 4u) << "three logos, then the scene";
    EXPECT_NE(lines.back().find(c.warning), std::string::npos) << lines.back();
    EXPECT_TRUE(lines.back().ends_with("; a list instead")) << lines.back();
  }
}

}  // namespace
}  // namespace tovel
