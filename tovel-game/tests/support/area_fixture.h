#pragma once
// An area to test: a synthetic fourth-volume container whose area tables the store
// serves, a scene maker whose world comes from the world's fake neighbours and whose
// field UI is the field UI's small test state, and hosts that note every stage of a frame.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "load_fakes.h"
#include "tovel/data/archive.h"
#include "tovel/data/log.h"
#include "tovel/data/volume.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/session.h"

namespace tovel::testing {

inline const Volume kAreaVolume = Volume::from_index(3);

// The container (made once per process, in the folder `folder` gives) with the volume's
// programs and its area and dungeon tables; the store serves them from then on.
const std::filesystem::path& area_disc_at(const std::function<std::filesystem::path()>& folder);
#ifdef TOVEL_TEST_TMP
inline const std::filesystem::path& area_disc() {
  return area_disc_at([] { return test::scratch_dir("area_scene"); });
}

// The area tests' fixture: warnings and worse logged for the whole suite, the area disc
// made once and the console log emptied before each test.
class AreaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool installed = (log::install(*log::Filter::parse("warn")), true);
    (void)installed;
  }
  void SetUp() override {
    (void)area_disc();
    (void)log::ConsoleLog::take();
  }
};
#endif
// The field UI's archive, with its font.
ArchiveRef area_archive();
// The files the effect fixture's host reads ("xeffect", "x81", "xasc00", "xmagcir",
// "ending"), which a headless draw of its layer takes its textures from.
ArchiveRef effect_files_archive();

// Hosts that note each stage by name (the field UI's as "field UI: {}") and run what the
// test hangs on a stage.
class StageLog final : public AreaHosts {
 public:
  void stage(AreaStage s, AreaScene& scene) override;
  void field_ui_stage(FieldUiStage s, AreaScene& scene) override;
  gs::GsFrame game_over_frame(AreaScene& scene) override;

  std::shared_ptr<std::vector<std::string>> names = std::make_shared<std::vector<std::string>>();
  std::function<void(AreaStage, AreaScene&)> on_stage;
  std::function<void(FieldUiStage, AreaScene&)> on_field_ui_stage;
};

// The game's parts with the small field UI, the volume's effect host, and these hosts (the last
// made is `last`).
struct TestParts {
  std::function<void(world::testing::FakeNeighbours&)> neighbours;
  std::function<void(StageLog&)> hosts;
  std::optional<std::string> fail_field_ui;
  std::optional<std::string> fx_error;
  // The game's effect host over the effect fixture's tables and files ("xeffect", "x81",
  // the fly font and the magic circle), in place of the volume's, with the skill row of
  // one spell (kFireSpell).
  bool fx_fixture = false;
};
// The one skill row the effect fixture's host gives an element: a first-level fire spell.
inline constexpr std::size_t kFireSpell = 197;
AreaParts area_parts(const TestParts& test, std::shared_ptr<std::vector<std::string>> names = nullptr);

// A scene maker whose areas load through the fake neighbours.
class FakeAreaMaker : public SceneMaker {
 public:
  explicit FakeAreaMaker(TestParts parts = {}) : parts_(std::move(parts)) {}
  std::unique_ptr<world::WorldNeighbours> world_neighbours(Session& session) override;
  AreaParts area_parts() override;
  TestParts& parts() { return parts_; }

 private:
  TestParts parts_;
};

// A session over the area disc, with the test parts.
SessionInputs area_inputs();
// A fresh town of the fourth volume as the neighbours load it, and a scene around it.
std::unique_ptr<AreaScene> assembled_town(const TestParts& parts = {});
// An assembled town with nothing requested yet and the console log emptied, as a test
// of one stage starts from.
std::unique_ptr<AreaScene> quiet_town();

}  // namespace tovel::testing
