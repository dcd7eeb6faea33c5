#include "tovel/game/title_scene.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "archive_builder.h"
#include "counted_stream.h"
#include "desktop_kit.h"
#include "elf_builder.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "qrs_builder.h"
#include "story_tables.h"
#include "title_kit.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/card_access.h"
#include "tovel/game/session.h"
#include "tovel/input/pad.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
namespace dr = demo::request;

// A title sequence that raises one scripted list of requests a tick and writes down what
// it was made with and how often it was ticked.
struct DemoLog {
  // Overwritten by each sequence made with this log, so it shows what the latest one was given.
  TitleDemoOptions options;
  int ticks = 0;
  // The stream frame numbers it watched and the clear colours of the pictures it faded.
  std::vector<std::uint64_t> watched;
  std::vector<std::uint32_t> faded;
};

// The tick's number picks the list from the script, and take_requests empties pending_, so a list
// is delivered once.
class RecordingDemo final : public TitleDemo {
 public:
  RecordingDemo(TitleDemoOptions options, std::vector<demo::DemoRequests> script, std::shared_ptr<DemoLog> log)
      : save_(options.save), script_(std::move(script)), log_(std::move(log)) {
    // The save was already copied out of options in the initialiser list, so moving the rest into
    // the log is fine here but would not be before it.
    log_->options = std::move(options);
    // Ticks start again because they index the new script; watched and faded carry on over titles
    // that share the log.
    log_->ticks = 0;
  }
  gs::GsFrame tick(const PadFrame&) override {
    const auto at = static_cast<std::size_t>(log_->ticks++);
    if (at < script_.size()) pending_ = script_[at];
    gs::GsFrame f;
    // A colour of its own, so a test can tell the sequence's frame from a stream's or a movie's.
    f.clear_colour = 0xABCDEF;
    return f;
  }
  void watch_stream(const PadFrame&, std::uint64_t frame) override { log_->watched.push_back(frame); }
  // Its fade marks the picture so the title's frame shows it went over.
  void draw_fade(gs::GsFrame& frame) override {
    log_->faded.push_back(frame.clear_colour);
    frame.no_merge = 1;
  }
  demo::DemoRequests take_requests() override { return std::exchange(pending_, {}); }
  SaveData& save() override { return save_; }
  std::pair<std::uint32_t, std::uint32_t> start_words() const override { return {1, 4}; }
  std::string status_text() const override { return "recorded title"; }

 private:
  SaveData save_;
  std::vector<demo::DemoRequests> script_;
  demo::DemoRequests pending_;
  std::shared_ptr<DemoLog> log_;
};

TitleDemoMaker recording(std::vector<demo::DemoRequests> script, std::shared_ptr<DemoLog> log) {
  // Script and log are captured by copy, so the maker can be called again: each sequence gets the
  // whole script, and all of them write to the same log.
  return [script, log](const DiscSource&, ArchiveRef, TitleDemoOptions options) -> std::expected<TitleDemoBox, std::string> {
    return std::make_unique<RecordingDemo>(std::move(options), script, log);
  };
}

// A movie of many pictures, so the skip buttons are heard.
class LongMovie final : public MovieFeed {
 public:
  DataResult<std::optional<gs::GsFrame>> next_frame() override {
    gs::GsFrame f;
    // The colour counts pictures from 1 and the feed never reports an end, so in a short test a
    // movie stops by being skipped and its frames are not mistaken for the sequence's.
    f.clear_colour = ++out_;
    return f;
  }
  std::optional<std::vector<std::int16_t>> take_pcm() override { return std::nullopt; }
  std::uint32_t pictures_output() const override { return out_; }

 private:
  std::uint32_t out_ = 0;
};

// The desktop kit's files with the title's pictures of the kit's volume: its desktop and
// cursor sheet; `font` false puts an "xasc00" without its palette in place of the font.
ArchiveRef title_archive(bool font = true) {
  test::ArchiveBuilder b = desktop::testing::desktop_archive_builder(font);
  // The file's name follows the kit's volume index but the name inside is fixed, so they match
  // while the index is 1.
  b.add(fmt::format("title{}.qrs", desktop::testing::kKitVolume + 1), demo::testing::desktop_file_bytes("title2"));
  if (!font) {
    test::QrsBuilder q("xasc00");
    // A texture object alone: the file parses, but looking for CLT_xasc00 in it fails.
    q.object("TEX_xasc00");
    b.add("xasc00.qrs", q.build());
  }
  auto archive = Archive::open(b.build());
  EXPECT_TRUE(archive);
  // The failed expectation above has already marked the test, and null avoids reading an archive
  // that is not there.
  return archive ? std::move(*archive) : nullptr;
}

// A synthetic series disc beside the desktop kit's and the story tables.
class TitleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
    dir_ = test::scratch_dir("title_scene");
    disc_ = dir_ / "title.iso";
    row_ = test::manifest_disc_row(volume);
    // The row is registered before any test opens the disc, and TearDown empties the list so that
    // the next test does not inherit it.
    set_known_gcmn_for_tests({&row_, 1});
    ASSERT_TRUE(test::manifest_series_disc(volume).write(disc_));
    state_.source_path = disc_;
    state_.archive = archive_;
  }
  void TearDown() override { set_known_gcmn_for_tests({}); }

  fs::path settings_file(std::string_view text) {
    // One path for all calls: a later text replaces the earlier file.
    const fs::path p = dir_ / "settings.toml";
    std::ofstream(p) << text;
    return p;
  }

  std::unique_ptr<TitleScene> title(std::vector<demo::DemoRequests> script, TitleScene::Seams seams = {}) {
    // Any demo seam passed in is replaced by the recorder, so tests with a sequence of their own
    // call TitleScene::make directly.
    seams.demo = recording(std::move(script), log_);
    auto made = TitleScene::make(state_, true, std::move(seams));
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
  }

  // The tables and the archive are built with the fixture, before SetUp passes the archive to the
  // state.
  desktop::testing::StoreFiles store_{test::desktop_groups_with_story()};
  ArchiveRef archive_ = title_archive();
  fs::path dir_, disc_;
  GcmnRow row_{};
  SessionState state_;
  std::shared_ptr<DemoLog> log_ = std::make_shared<DemoLog>();
};

TEST_F(TitleSceneTest, TheNewGameCarriesTheSettingsFileMirroredOptions) {
  // The values of a title made without settings serve as the expected ones wherever a case's file
  // does not set them. The zeroed image is a fallback for a title that failed, which the helper
  // has already reported.
  const SaveData fresh = [&] {
    auto t = title({});
    return t ? t->save().save ? *t->save().save : SaveData::zeroed() : SaveData::zeroed();
  }();
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::uint16_t screen_x, main_volume;
  } kCases[] = {
      {"no settings path", std::nullopt, fresh.u16_at(33818), fresh.u16_at(33822)},
      {"a file that does not load", "screen_x = [", fresh.u16_at(33818), fresh.u16_at(33822)},
      {"screen_x -10", "screen_x = -10\n", 0xFFF6, fresh.u16_at(33822)},
      {"screen_x and main_volume", "screen_x = 3\nmain_volume = 5\n", 3, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The path is read while the title is made, so it has to be set first. A file that does not
    // parse is no error: the title comes up with the fresh values.
    state_.settings_path = c.file ? std::optional(settings_file(*c.file)) : std::nullopt;
    auto t = title({});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->save().save);
    EXPECT_EQ(t->save().save->u16_at(33818), c.screen_x);
    EXPECT_EQ(t->save().save->u16_at(33822), c.main_volume);
    // The sequence starts from a copy taken after the settings.
    EXPECT_EQ(log_->options.save.u16_at(33818), c.screen_x);
  }
}

TEST_F(TitleSceneTest, EventsLogosAndCardComeFromTheSession) {
  state_.logos_shown = 3;
  state_.events_on = false;
  auto t = title({});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->events(), nullptr);
  EXPECT_EQ(log_->options.logos_shown, 3u);
  EXPECT_TRUE(log_->options.first);
  ASSERT_NE(log_->options.card, nullptr);
  EXPECT_EQ(log_->options.card->card_state(0), desktop::CardAccess::kNoCard);

  state_.events_on = true;
  state_.card_folder = dir_ / "card";
  // Made directly, because the helper always passes true for the first title. The state still says
  // three logos, yet the sequence is told none.
  auto later = TitleScene::make(state_, false, {recording({}, log_)});
  ASSERT_TRUE(later) << later.error();
  EXPECT_NE((*later)->events(), nullptr);
  // A title the switch makes counts no logos as shown.
  EXPECT_EQ(log_->options.logos_shown, 0u);
  EXPECT_FALSE(log_->options.first);
}

// Without a card folder the sequence gets the stateless demo host, whose seven operations
// answer alike on both ports; a card folder gives it the folder's card instead.
TEST_F(TitleSceneTest, WithoutACardFolderTheSequenceGetsTheDemoHost) {
  static_assert(sizeof(DemoHost) == sizeof(void*), "no state besides the table");
  auto t = title({});
  ASSERT_TRUE(t);
  // The host is reached through the log's options, which the next title overwrites, so it is used
  // before that title is made.
  auto* host = dynamic_cast<DemoHost*>(log_->options.card.get());
  ASSERT_NE(host, nullptr);
  // A full directory's worth of bytes, so a refused write is not down to a short buffer.
  const std::vector<std::uint8_t> bytes(desktop::CardAccess::kDirectoryBytes, 7);
  for (std::uint32_t port : {0u, 1u}) {
    SCOPED_TRACE(port);
    desktop::CardAccess& card = *host;
    EXPECT_EQ(card.card_state(port), 1u) << "slot 0: no card";
    EXPECT_EQ(card.read_directory(port, 1), std::nullopt) << "slot 1";
    EXPECT_FALSE(card.write_directory(port, bytes)) << "slot 2";
    EXPECT_FALSE(card.write_slot(port, 0, bytes)) << "slot 3";
    EXPECT_FALSE(card.check_card(port)) << "slot 4";
    EXPECT_FALSE(card.create_save_folder(port)) << "slot 5";
    EXPECT_EQ(card.read_slot(port, 0, 1, 0), std::nullopt) << "slot 6, even for no bytes";
  }
  // What was asked before changes no answer.
  EXPECT_EQ(host->card_state(0), 1u);

  state_.card_folder = dir_ / "card";
  auto with_card = TitleScene::make(state_, true, {recording({}, log_)});
  ASSERT_TRUE(with_card) << with_card.error();
  EXPECT_EQ(dynamic_cast<DemoHost*>(log_->options.card.get()), nullptr);
  EXPECT_NE(dynamic_cast<desktop::FolderCard*>(log_->options.card.get()), nullptr);
}

TEST_F(TitleSceneTest, SetUpFailuresComeBackAsText) {
  state_.source_path = dir_ / "nothere.iso";
  auto missing = TitleScene::make(state_, true);
  ASSERT_FALSE(missing);
  // The path and a colon come first; the reason after them is left open, so the test does not
  // depend on its wording.
  EXPECT_TRUE(missing.error().starts_with(state_.source_path.string() + ": ")) << missing.error();

  state_.source_path = disc_;
  TitleScene::Seams seams;
  // The sequence's own text is passed through, with "title: " put in front by the scene.
  seams.demo = [](const DiscSource&, ArchiveRef, TitleDemoOptions) -> std::expected<TitleDemoBox, std::string> {
    return std::unexpected(std::string("no logos"));
  };
  auto no_demo = TitleScene::make(state_, true, seams);
  ASSERT_FALSE(no_demo);
  EXPECT_EQ(no_demo.error(), "title: no logos");
}

// One step carries each list over. 0xFFF6 comes out as volume -10; of two mode changes, 3 then 1,
// the step reports 1, and it does so through its own argument and not among the requests. A menu
// request with code 0 becomes a sound, 5 here, while code 4 yields nothing.
TEST_F(TitleSceneTest, TheSequencesRequestsBecomeTheFrameLoops) {
  struct Case {
    const char* name;
    demo::DemoRequests asked;
    std::vector<ModeRequest> want;
    std::optional<std::uint32_t> mode;
  } kCases[] = {
      {"sounds in order", {dr::Se{12}, dr::SqPlay{3}}, {request::Se{12}, request::SqPlay{3}}, std::nullopt},
      {"a negative volume keeps its sign", {dr::MainVolume{static_cast<std::int16_t>(0xFFF6)}}, {request::MainVolume{-10}}, std::nullopt},
      {"stop and fade", {dr::SqStop{4}, dr::SqFade{2, 80, 30, 1}}, {request::SqStop{4}, request::SqFade{2, 80, 30, 1}}, std::nullopt},
      {"the last change of mode wins", {dr::ChangeMode{3, 0}, dr::ChangeMode{1, 9}}, {}, 1u},
      {"nothing for the menu display and a new game", {dr::MenuDisplay{true}, dr::NewGame{true}}, {}, std::nullopt},
      {"the menu's own requests", {dr::Menu{{.code = 0, .a = 5}}, dr::Menu{{.code = 4}}}, {request::Se{5}}, std::nullopt},
      {"a stream that cannot start", {dr::Stream{0xFFFFFFFF, 10}, dr::Stream{2, 0}}, {}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The test's store holds no stream tables: every stream game fails to start.
    TitleScene::Seams seams;
    seams.stream = test::failing_start();
    auto t = title({c.asked}, std::move(seams));
    ASSERT_TRUE(t);
    // New for each case, so requests from an earlier case cannot make up the expected list.
    std::vector<ModeRequest> requests;
    std::optional<std::uint32_t> mode;
    gs::GsFrame frame = t->step({}, state_, requests, mode);
    // A stream that fails to start costs no frame: the sequence's picture is still shown in that
    // step.
    EXPECT_EQ(frame.clear_colour, 0xABCDEFu);
    EXPECT_EQ(requests, c.want);
    EXPECT_EQ(mode, c.mode);
    EXPECT_FALSE(t->stream_playing());
  }
}

TEST_F(TitleSceneTest, TheSequenceWatchesAStreamGameAndFadesItsPictures) {
  TitleScene::Seams seams;
  std::vector<std::int32_t> started;
  // Plays two pictures and notes each stream number it was asked to start.
  seams.stream = test::counted_start(2, &started);
  // The script has a single list, so the tick after the stream asks for nothing and the sequence
  // stays in view.
  auto t = title({{dr::Stream{6, 0}}}, seams);
  ASSERT_TRUE(t);
  std::vector<ModeRequest> requests;
  std::optional<std::uint32_t> mode;
  // The request's frame is the sequence's; the stream shows from the next.
  EXPECT_EQ(t->step({}, state_, requests, mode).clear_colour, 0xABCDEFu);
  ASSERT_TRUE(t->stream_playing());
  EXPECT_EQ(started, std::vector<std::int32_t>{6});
  EXPECT_TRUE(log_->watched.empty());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const gs::GsFrame shown = t->step({}, state_, requests, mode);
    // The counted stream's colour, which shows the picture came from the stream and not from the
    // sequence.
    EXPECT_EQ(shown.clear_colour, 0x123456u);
    EXPECT_EQ(shown.no_merge, 1) << "the sequence's fade went over the stream's picture";
  }
  // Watched before each step with the frames shown so far, and not ticked meanwhile.
  EXPECT_EQ(log_->ticks, 1);
  EXPECT_EQ(log_->faded, (std::vector<std::uint32_t>{0x123456, 0x123456}));
  // The stream's end: watched once more, its word kept, and the sequence ticks again.
  EXPECT_EQ(t->step({}, state_, requests, mode).clear_colour, 0xABCDEFu);
  // Three watches for two pictures: the count is passed before each step, and the step that finds
  // the end has already been watched with 2. No fade is drawn in that step, so faded stays at two.
  EXPECT_EQ(log_->watched, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(log_->faded.size(), 2u);
  EXPECT_EQ(log_->ticks, 2);
  EXPECT_FALSE(t->stream_playing());
  EXPECT_EQ(t->save().words[1], 77u);
  EXPECT_EQ(mode, std::nullopt);
}

TEST_F(TitleSceneTest, TheTitleLeavesAStreamsPictureAsTheStreamDrewItUntilItsFadeStarts) {
  auto source = open_disc_source(disc_);
  ASSERT_TRUE(source);
  // The real sequence is made without a scene, so its watching and fading can be called in a
  // chosen order.
  auto demo = title_demo()(*source, archive_, TitleDemoOptions{});
  ASSERT_TRUE(demo) << demo.error();
  gs::GsFrame picture;
  picture.clear_colour = 0x123456;
  (*demo)->watch_stream({}, 3);
  (*demo)->draw_fade(picture);
  // The sequence has not ticked yet, so drawing its fade must change neither the colour, the items
  // nor the merge flag.
  EXPECT_EQ(picture.clear_colour, 0x123456u);
  EXPECT_TRUE(picture.items.empty());
  EXPECT_EQ(picture.no_merge, 0);
  EXPECT_TRUE((*demo)->take_requests().empty());
  // Its first tick stops the music; no stream was asked, so no frame of one fades.
  (*demo)->tick({});
  EXPECT_EQ((*demo)->take_requests(), (demo::DemoRequests{dr::SqStop{0}}));
  (*demo)->watch_stream({}, 390);
  (*demo)->draw_fade(picture);
  EXPECT_TRUE(picture.items.empty());
}

// Each broken disc or archive is tried twice: on the sequence's maker for the bare error, then
// through the scene for the same error with its prefix.
TEST_F(TitleSceneTest, ATitleThatCannotBeSetUpSaysWhy) {
  struct Case {
    const char* name;
    bool without_program, other_program, font;
    std::string error;
  } kCases[] = {
      {"no DATA/DEMO.PRG", true, false, true, "not found: DATA/DEMO.PRG"},
      {"another module", false, true, true, "format: DATA/DEMO.PRG is other.prg"},
      {"a font file without its palette", false, false, false, "not found: CLT_xasc00"},
  };
  const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a removed program does not stay removed for the next.
    test::IsoTree tree = test::manifest_series_disc(volume);
    // Also removed where another module takes its place, so the tree holds one file of that name.
    if (c.without_program || c.other_program) tree.remove("DATA/DEMO.PRG");
    if (c.other_program) tree.file("DATA/DEMO.PRG", test::overlay_bytes("other.prg", 0x00480000, std::vector<std::uint8_t>(16, 0), {}, 0x40));
    // The case's index, 0 to 2, names its disc. The pointer difference works because c is a
    // reference into kCases, not a copy.
    const fs::path disc = dir_ / fmt::format("broken-{}.iso", &c - kCases);
    ASSERT_TRUE(tree.write(disc));
    state_.source_path = disc;
    state_.archive = title_archive(c.font);
    auto source = open_disc_source(disc);
    ASSERT_TRUE(source);
    auto demo = title_demo()(*source, state_.archive, TitleDemoOptions{});
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error(), c.error);
    // The session says whose failure it is; a missing program already stops the desktop's
    // announcements, which read it first.
    auto made = TitleScene::make(state_, true);
    ASSERT_FALSE(made);
    // A wrong module and a font without its palette get past the announcements and fail in the
    // sequence, hence the other prefix.
    EXPECT_EQ(made.error(), c.without_program ? "the announcements' text: " + c.error : "title: " + c.error);
  }
}

TEST_F(TitleSceneTest, ALoadedGameGivesItsVolumesAndOffsetWithOrWithoutSettings) {
  // The image gives offset -2 and 7. The settings set just the vertical offset, so with them -3
  // replaces 7 and the horizontal -2 still comes from the image.
  for (bool with_settings : {false, true}) {
    SCOPED_TRACE(with_settings);
    // Cleared before the title is made, so both rounds start alike and the settings enter after
    // set-up.
    state_.settings_path.reset();
    state_.settings.reset();
    auto t = title({{dr::LoadGame{}}});
    ASSERT_TRUE(t);
    // The sequence's own image is written directly, as if a game had been loaded into it; the step
    // below reads it when it handles LoadGame.
    SaveData& image = t->demo().save();
    image.set_u16(33818, 0xFFFE), image.set_u16(33820, 7);
    // Four volumes side by side, with 0xFFFF in the third to show that they are read as signed: it
    // comes out as -1.
    image.set_u16(33822, 1), image.set_u16(33824, 2), image.set_u16(33826, 0xFFFF), image.set_u16(33828, 4);
    if (with_settings) {
      state_.settings_path = dir_ / "settings.toml";
      Settings adopted;
      adopted.set(SettingId::ScreenY, SettingValue::integer(-3));
      state_.settings = adopted;
    }
    std::vector<ModeRequest> requests;
    std::optional<std::uint32_t> mode;
    t->step({}, state_, requests, mode);
    // The order counts in the comparison: volumes first, then the display offset.
    const std::vector<ModeRequest> want{request::Volumes{1, 2, -1, 4},
                                        request::DisplayOffset{-2, with_settings ? -3 : 7}};
    EXPECT_EQ(requests, want);
  }
}

TEST_F(TitleSceneTest, StartSkipsAMovieAndTheSequenceGoesOnInThatFrame) {
  TitleScene::Seams seams;
  // The seam puts in an endless feed but keeps the real MoviePlayback, so the skip rule under test
  // is the game's own.
  seams.movie = [](const fs::path&, std::string_view path, bool audio, std::vector<ModeRequest>& requests) {
    return MoviePlayback::start(std::make_unique<LongMovie>(), path, audio, requests);
  };
  auto t = title({{dr::Movie{"MOV/OP.PSS", false}}}, seams);
  ASSERT_TRUE(t);
  std::vector<ModeRequest> requests;
  std::optional<std::uint32_t> mode;
  t->step({}, state_, requests, mode);
  ASSERT_TRUE(t->movie_playing());
  EXPECT_EQ(log_->ticks, 1);
  // While the movie plays its pictures are the title's and the sequence waits.
  for (int i = 0; i < 30; ++i) EXPECT_NE(t->step({}, state_, requests, mode).clear_colour, 0xABCDEFu);
  // Still the one tick that asked for the movie, after 30 steps of pictures.
  EXPECT_EQ(log_->ticks, 1);
  // Drops what starting the movie asked for, so the last check sees the skip's requests alone.
  requests.clear();
  PadFrame start;
  start.pressed = 0x0800;
  EXPECT_EQ(t->step(start, state_, requests, mode).clear_colour, 0xABCDEFu);
  EXPECT_TRUE(t->movie_skipped());
  EXPECT_FALSE(t->movie_playing());
  // The second tick falls in the step that took the button, so the frame after the skip is the
  // sequence's and none is lost.
  EXPECT_EQ(log_->ticks, 2);
  EXPECT_EQ(requests, std::vector<ModeRequest>{request::MovieAudioStop{}});
}

TEST_F(TitleSceneTest, ASkippedLogoTakesTheTitleStraightToTheWaitThenTheAttractStream) {
  TitleScene::Seams seams;
  seams.demo = title_demo();
  // Captured by reference in the seam, so it is declared before the title and outlives it.
  std::vector<std::string> movies;
  seams.movie = [&movies](const fs::path&, std::string_view path, bool audio, std::vector<ModeRequest>& requests) {
    movies.emplace_back(path);
    return MoviePlayback::start(std::make_unique<LongMovie>(), path, audio, requests);
  };
  std::vector<std::int32_t> streams;
  seams.stream = test::counted_start(5, &streams);
  fs::create_directories(dir_ / "card");
  state_.card_folder = dir_ / "card";
  auto t = TitleScene::make(state_, true, std::move(seams));
  ASSERT_TRUE(t) << t.error();
  std::vector<ModeRequest> requests;
  std::optional<std::uint32_t> mode;
  const auto status = [&] { return (*t)->demo().status_text(); };
  // The limit turns a movie that never starts into a failed assertion instead of an endless loop.
  int frames = 0;
  while (!(*t)->movie_playing() && frames < 40) (*t)->step({}, state_, requests, mode), ++frames;
  ASSERT_TRUE((*t)->movie_playing()) << status();
  EXPECT_EQ(movies, std::vector<std::string>{"PSS/LOGO_B.PSS"});
  // A movie is skipped once it has shown some pictures.
  for (int i = 0; i < 30; ++i) (*t)->step({}, state_, requests, mode);
  PadFrame start;
  start.pressed = pad::kStart;
  (*t)->step(start, state_, requests, mode);
  EXPECT_TRUE((*t)->movie_skipped());
  // The skip reaches the title: the wait follows at once, and no other logo is asked.
  EXPECT_NE(status().find(" - LogoWait(59) - "), std::string::npos) << status();
  // Seventy steps are more than the 59 the wait still shows, so running out means the stream was
  // not asked for.
  for (int i = 0; i < 70 && !(*t)->stream_playing(); ++i) (*t)->step({}, state_, requests, mode);
  ASSERT_TRUE((*t)->stream_playing()) << status();
  // The list is unchanged since the skip, so no second logo was requested during the wait.
  EXPECT_EQ(movies, std::vector<std::string>{"PSS/LOGO_B.PSS"});
  EXPECT_EQ(streams, std::vector<std::int32_t>{21}) << "the kit's second volume: stream 21";
  // Ten steps cover the stream's five pictures and the step that finds its end.
  for (int i = 0; i < 10 && (*t)->stream_playing(); ++i) (*t)->step({}, state_, requests, mode);
  EXPECT_FALSE((*t)->stream_playing());
  (*t)->step({}, state_, requests, mode);
  EXPECT_NE(status().find(" - Title - "), std::string::npos) << status();
}

// The whole path through a Session with the real sequence: start, opening, title desktop, new
// game. The settings file's -10 is followed from the first requests to the desktop's save image.
TEST_F(TitleSceneTest, TheGameStartsAtTheTitleAndGoesOnToANewGamesDesktop) {
  const fs::path settings = settings_file("screen_x = -10\n");
  // A card folder, so the boot check finds a card and asks nothing.
  fs::create_directories(dir_ / "card");
  auto session = Session::start_title(SessionInputs{disc_, archive_, true, dir_ / "card", 0}, 0, settings);
  ASSERT_TRUE(session) << session.error();
  Session& s = **session;
  EXPECT_EQ(s.scene_kind(), SceneKind::Title);
  // The sounds are stopped and the title's are loaded before the offset is set; the vertical 0 is
  // the value where the file names none.
  const std::vector<ModeRequest> first{request::AllSoundOff{}, request::SqLoad{sound_scene::Title{}},
                                       request::DisplayOffset{-10, 0}};
  EXPECT_EQ(s.take_requests(), first);
  // Read before any step, so the status still shows frame 0.
  EXPECT_EQ(s.status_text(), "title - Start - action 2 - cursor 1 - frame 0");
  ASSERT_NE(s.snapshot(), std::nullopt);
  EXPECT_EQ(s.snapshot()->u16_at(33818), 0xFFF6);

  // The disc has no movies and no stream plays yet: the logos and the stream are warned
  // about and passed, the wait is waited, and the title's desktop shows.
  int frames = 0;
  while (s.status_text().find(" - Title - ") == std::string::npos && frames < 200) s.step({}), ++frames;
  ASSERT_LT(frames, 200) << s.status_text();
  // The limit above guards against a title that never shows; this one shows that the wait was not
  // skipped.
  EXPECT_GT(frames, 60) << "the wait after the opening";
  // Up to the new-game icon and confirm: the desktop plays its way out and the title leaves.
  const auto press = [&](std::uint32_t buttons) {
    PadFrame pad;
    // Down for one step and released in the next, so a second press counts as a new one.
    pad.held = pad.pressed = buttons;
    s.step(pad);
    s.step({});
  };
  s.step({});
  press(pad::kUp);
  // The confirm button is taken from the save image, so the test does not assume which button it
  // is.
  press(s.snapshot()->u16_at(SaveData::kConfirmMask));
  // The way out takes several frames, so the session is stepped until the scene changes, at most
  // 100 times.
  for (int i = 0; i < 100 && s.scene_kind() == SceneKind::Title; ++i) s.step({});
  EXPECT_EQ(s.scene_kind(), SceneKind::Desktop);
  EXPECT_TRUE(s.state().past_title);
  EXPECT_EQ(s.state().field_ui_words, (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  // The desktop goes on from the title's image, settings and all.
  ASSERT_NE(s.snapshot(), std::nullopt);
  EXPECT_EQ(s.snapshot()->u16_at(33818), 0xFFF6);
}

}  // namespace
}  // namespace tovel
