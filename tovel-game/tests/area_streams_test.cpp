/*
 * Drives an area's cut-scene streams and checks who owns the picture, which random state the world
 * takes back and when the record book is released. The fixture plants a counting book in the field
 * UI, and streams_of fills the book, drain and gate starts with streams that end after a set
 * number of pictures. UI events open book and drain streams, and the scene's own step,
 * step_book_streams or step_gate_stream moves them on. Other tests keep the default starts to
 * reach the real open, its warnings and a stream read from a disc.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "kanji_fixture.h"
#include "scoped_state.h"
#include "table_stream.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/area_streams.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// A stream that shows `frames` pictures, then ends with its copy of the random state.
class CountedStream final : public AreaStream {
 public:
  // The step count is shared with the fixture because the scene destroys the stream when it ends,
  // and the tests read the count afterwards.
  CountedStream(int frames, std::uint64_t random, std::shared_ptr<int> steps)
      : left_(frames), random_(random), steps_(std::move(steps)) {}
  std::optional<gs::GsFrame> step(const PadFrame&, std::vector<ModeRequest>& requests) override {
    ++*steps_;
    // The count went up before this test, so the ending call is counted too: with 2 frames, calls
    // one and two give pictures, call three gives none, and the step count is 3.
    if (left_-- <= 0) return std::nullopt;
    requests.emplace_back(request::Se{left_});
    return gs::GsFrame{};
  }
  std::uint64_t random_state() const override { return random_; }
  ArchiveRef archive() const override { return {}; }
  // True with one picture left. A 3-frame stream says so after its second step, which lets a
  // caller end it before it runs dry.
  bool wants_end() const override { return left_ == 1; }
  // Zero pictures left makes the next step return nothing, so the end comes through step as a
  // natural one does.
  void request_end() override { left_ = 0, ended_early = true; }
  bool ended_early = false;

 private:
  int left_;
  std::uint64_t random_;
  std::shared_ptr<int> steps_;
};

// An open book that counts the times its stream was told played.
class CountingBook final : public fieldui::RecordBook {
 public:
  explicit CountingBook(std::shared_ptr<int> played) : played_(std::move(played)) {}
  fieldui::DrawList step(fieldui::FieldUiState&, fieldui::FieldUiFrame&) override { return {}; }
  // The book belongs to the field UI, so the count goes to the fixture's shared integer, where it
  // can be read whatever becomes of the book.
  void stream_done() override { ++*played_; }

 private:
  std::shared_ptr<int> played_;
};

class AreaStreamsTest : public testing::AreaTest {
 protected:
  // Tests with a case table call this again for each case. It builds a new scene and sets the same
  // two counters back to zero, so counts do not add up across cases.
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::quiet_town();
    // The counting streams take no notice of the path. The default starts do: without it a book
    // stream warns that there is no disc.
    scene->source_path = "disc.iso";
    if (!scene->files) scene->files = testing::area_archive();
    *played = 0, *steps = 0;
    scene->field_ui->ctrl.book = std::make_unique<CountingBook>(played);
  }
  // Starts record a `frames`-long stream ending with `random`.
  void streams_of(int frames, std::uint64_t random) {
    // The frame count and random state are copied into the lambda, since it runs long after
    // streams_of has returned. Each start makes a new stream with the full count.
    scene->stream_starts.book = [=, this](auto&&...) -> StreamResult {
      return std::make_unique<CountedStream>(frames, random, steps);
    };
    scene->stream_starts.drain = [=, this](auto&&...) -> StreamResult {
      return std::make_unique<CountedStream>(frames, random, steps);
    };
    scene->stream_starts.gate = [=, this](auto&&...) -> StreamResult {
      return std::make_unique<CountedStream>(frames, random, steps);
    };
  }
  std::vector<std::string> traces() const {
    std::vector<std::string> out;
    for (const TraceLine& t : scene->host.trace) out.push_back(t.text);
    return out;
  }
  fieldui::FieldUiEvent event(std::uint64_t kind, std::int32_t a = 0, std::int32_t b = 0) {
    fieldui::FieldUiEvent e;
    e.kind = kind, e.a = a, e.b = b;
    return e;
  }

  std::unique_ptr<AreaScene> scene;
  // Streams and the book hold their own references to these, so the integers stay valid whichever
  // side is destroyed first.
  std::shared_ptr<int> played = std::make_shared<int>(0), steps = std::make_shared<int>(0);
};

TEST_F(AreaStreamsTest, ABookStreamOwnsThePictureUntilItEndsAndHandsBackTheRandomState) {
  streams_of(2, 0xABCDu);
  scene->world->step_phase = 2;
  scene->handle_ui_event(event(1, 4));
  ASSERT_TRUE(scene->event_stream);
  EXPECT_EQ(scene->stream_owns_picture, 1);
  // Taken after the stream has opened, so any difference later comes from the two frames played
  // under it.
  const std::uint64_t before = scene->world->step_count;
  (void)scene->step(PadFrame{});
  (void)scene->step(PadFrame{});
  EXPECT_EQ(*steps, 2);
  EXPECT_EQ(scene->world->step_count, before) << "the world is not stepped under the stream";
  // Emptied so that the first request seen below belongs to the frame in which the stream ends.
  scene->requests.clear();
  (void)scene->step(PadFrame{});
  EXPECT_FALSE(scene->event_stream);
  EXPECT_EQ(scene->stream_owns_picture, 0);
  // The world carries on from the state the stream ended with, so random draws after the cut-scene
  // follow on from it.
  EXPECT_EQ(scene->world->combat.world_random.state, 0xABCDu);
  EXPECT_EQ(*played, 1);
  ASSERT_FALSE(scene->requests.empty());
  EXPECT_EQ(scene->requests.front(), ModeRequest{request::MovieAudioStop{}});
}

TEST_F(AreaStreamsTest, TheBooksEndDropsItsStreamOnlyWhileItOwnsThePicture) {
  streams_of(5, 0x99u);
  // The book's end with no stream open must pass without effect.
  scene->handle_ui_event(event(0));
  EXPECT_EQ(scene->stream_owns_picture, 0);
  scene->handle_ui_event(event(1, 4));
  // Takes ownership away by hand while the stream stays open, the one difference between this end
  // and the one that drops it below.
  scene->stream_owns_picture = 0;
  scene->handle_ui_event(event(0));
  EXPECT_TRUE(scene->event_stream) << "a stream that does not own the picture is not the book's";
  scene->stream_owns_picture = 1;
  scene->handle_ui_event(event(0));
  EXPECT_FALSE(scene->event_stream);
  EXPECT_EQ(scene->stream_owns_picture, 0);
  // The stream was dropped without a single step, and its random state is still taken back.
  EXPECT_EQ(scene->world->combat.world_random.state, 0x99u);
}

TEST_F(AreaStreamsTest, ADrainMovieStepsInTheBookSlotAndDropsItsPageWhenDone) {
  streams_of(1, 77);
  scene->handle_ui_event(event(38, 12));
  ASSERT_TRUE(scene->book_stream);
  // The flag is 1 while the drain movie runs and goes to 0 when it is done.
  EXPECT_EQ(scene->stream_done_flag, 1);
  EXPECT_EQ(traces(), std::vector<std::string>{"drain_movie 12"});
  // A 1-frame stream needs two steps: the first gives its picture, the second finds none left and
  // clears the slot.
  step_book_streams(*scene, PadFrame{});
  EXPECT_TRUE(scene->pending_output) << "its picture is the frame's even when it does not own the picture";
  step_book_streams(*scene, PadFrame{});
  EXPECT_FALSE(scene->book_stream);
  EXPECT_EQ(scene->stream_done_flag, 0);
  EXPECT_EQ(scene->world->combat.world_random.state, 77u);
  EXPECT_EQ(*played, 1);
}

// The fixture's archive holds none of the extra stream files: each start reaches the
// game's open and stops at the first it loads.
TEST_F(AreaStreamsTest, WithTheDefaultSeamEachStartWarnsOnceAndReleasesTheBook) {
  struct Case {
    const char* name;
    fieldui::FieldUiEvent e;
    bool with_disc;
    std::string warning;
  } kCases[] = {
      {"a book", event(1, 4), true, "WARN: the book's stream: stream 4: not found: str8000e; counted as played"},
      {"a book without a disc", event(1, 4), false, "WARN: the book's stream: no disc for the book's stream; counted as played"},
      {"a book's negative stream", event(1, -2), true, "WARN: the book's stream: stream -2; counted as played"},
      {"a drain movie", event(38, 9), true, "WARN: the stream: stream 9: not found: str8000e; counted as played"},
      {"a negative drain movie", event(38, -1), true, "WARN: the stream: stream -1: no DATA.BIN; counted as played"},
      {"an unresolved drain of mode 1", event(37, 1, 0x09000001), true,
       "WARN: the stream: stream 109: not found: str8000e; counted as played"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new scene and a zeroed counter for each case, so the single release expected below is this
    // case's own.
    SetUp();
    if (!c.with_disc) scene->source_path.reset();
    scene->handle_ui_event(c.e);
    // Taking the log also empties it, so the next case is compared with its own warning alone.
    EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{c.warning});
    EXPECT_EQ(*played, 1);
    EXPECT_FALSE(scene->event_stream);
    EXPECT_FALSE(scene->book_stream);
    EXPECT_EQ(scene->stream_owns_picture, 0);
  }
}

// With the default seam and a disc whose stream table has the book's stream, the book's
// cut-scene plays frame by frame under the area, then the book is released and the world
// takes back the player's random state.
TEST_F(AreaStreamsTest, ABooksCutSceneFromTheTableStreamPlaysThenReleasesTheBook) {
  TOVEL_NEED_TOOL("xorriso");
  // The 12 is the stream number that the book's event asks for further down; the two must agree.
  const auto d = test::table_stream_disc(test::scratch_dir("area_book_stream"), 12, 20);
  ASSERT_FALSE(d.iso.empty());
  const desktop::testing::StoreFiles store(d.groups);
  // Starts from the known rows and adds the disc's, so the other archives stay known while the
  // scope lasts.
  std::vector<GcmnRow> rows(known_gcmn().begin(), known_gcmn().end());
  rows.push_back(d.row);
  const test::KnownGcmnScope known(rows);
  scene->source_path = d.iso;
  scene->files = d.archive;
  (void)log::ConsoleLog::take();
  scene->handle_ui_event(event(1, 12));
  ASSERT_TRUE(scene->event_stream) << ::testing::PrintToString(log::ConsoleLog::take());
  EXPECT_EQ(scene->stream_owns_picture, 1);
  // Checked first because the size is unsigned: with fewer than two requests, size minus 2 would
  // wrap round to a huge index.
  ASSERT_GE(scene->requests.size(), 2u);
  EXPECT_EQ(scene->requests[scene->requests.size() - 2], ModeRequest{request::VoiceStop{}});
  EXPECT_EQ(scene->requests.back(), ModeRequest{request::MovieAudioStop{}});
  int frames = 0;
  // The limit of 100 turns a stream that does not end into a failed check instead of a hang.
  while (scene->event_stream && frames < 100) {
    (void)scene->step(PadFrame{});
    ++frames;
  }
  EXPECT_FALSE(scene->event_stream);
  EXPECT_GT(frames, 15) << "the stream's frames are shown before the book comes back";
  EXPECT_LT(frames, 100);
  EXPECT_EQ(*played, 1);
  EXPECT_EQ(scene->stream_owns_picture, 0);
}

TEST_F(AreaStreamsTest, TheGateStreamRunsItsStagesAndEndsWhenItsSceneAsks) {
  streams_of(3, 0x55u);
  world::WorldState& w = *scene->world;
  // Stage 1 asks for the stream, 2 means it is running and 3 that it is over; each call below
  // moves it on from there.
  w.link.gate_stage = 1;
  w.link.gate_targets = {7, 8};
  step_gate_stream(*scene, PadFrame{});
  EXPECT_EQ(w.link.gate_stage, 2);
  EXPECT_TRUE(scene->pending_output);
  EXPECT_EQ(*steps, 1) << "stepped in the frame it opened";
  step_gate_stream(*scene, PadFrame{});
  EXPECT_EQ(w.link.gate_stage, 2);
  step_gate_stream(*scene, PadFrame{});
  EXPECT_EQ(w.link.gate_stage, 3) << "the stream's last frame asked it to end";
  // Left alone, a 3-frame stream would need a fourth step to end. Being asked to end with one
  // picture left, it stops on the third.
  EXPECT_EQ(*steps, 3);
  EXPECT_FALSE(scene->event_stream);
  EXPECT_EQ(w.combat.world_random.state, 0x55u);
  EXPECT_EQ(traces(), (std::vector<std::string>{"gate murk stream 7 8", "gate murk stream done"}));
  step_gate_stream(*scene, PadFrame{});
  EXPECT_EQ(*steps, 3) << "stage 3 rests";
}

TEST_F(AreaStreamsTest, AGateStreamThatCannotOpenLogsAndGoesToStageThree) {
  world::WorldState& w = *scene->world;
  scene->source_path.reset();
  w.link.gate_stage = 1;
  w.link.gate_targets = {3, 4};
  // Starts as a value no start would pass, so finding an empty path below proves that the start
  // was called even without a disc.
  std::filesystem::path opened_with = "unset";
  scene->stream_starts.gate = [&](const std::filesystem::path& path, std::int32_t a, std::int32_t, bool,
                                  const world::WorldSaveRecord&, std::int32_t kind,
                                  std::vector<ModeRequest>&) -> StreamResult {
    opened_with = path;
    EXPECT_EQ(kind, 5);
    return std::unexpected(fmt::format("stream {}: no disc", a));
  };
  step_gate_stream(*scene, PadFrame{});
  EXPECT_EQ(opened_with, std::filesystem::path());
  // A failed open skips stage 2, so a missing stream does not hold up the set-up.
  EXPECT_EQ(w.link.gate_stage, 3);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: stream 3: no disc; the set-up goes on"});
  EXPECT_TRUE(traces().empty());
}

TEST_F(AreaStreamsTest, ALeaveStopsTheStreamsAndReleasesTheBook) {
  // At 100 frames neither stream can end by itself here, so it is the leave that stops them.
  streams_of(100, 1);
  scene->handle_ui_event(event(1, 4));
  scene->handle_ui_event(event(38, 2));
  ASSERT_TRUE(scene->event_stream && scene->book_stream);
  // The world's leave is read when the requests are taken, so the streams stop there without
  // another frame.
  scene->world->events = {{.tag = 5}};
  (void)scene->take_requests();
  EXPECT_FALSE(scene->event_stream);
  EXPECT_FALSE(scene->book_stream);
  EXPECT_EQ(scene->stream_owns_picture, 0);
  // Two streams were stopped, yet the book is released once.
  EXPECT_EQ(*played, 1);
}

}  // namespace
}  // namespace tovel
