// The game's audio: the drain handing sound requests to the driver, and the engine
// started for a synthetic disc on SDL's disk driver, whose capture file shows silence
// before the request and the sine at its pitch after, as sox measures it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "game_run.h"
#include "iso_builder.h"
#include "sound_capture.h"
#include "sound_blob.h"
#include "audio_fixture.h"
#include "sq_builder.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/store.h"
#include "tovel/game/audio_start.h"
#include "tovel/game/game_app.h"
#include "tovel/game/mode_request.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

audio::SoundDriver fixture_driver(const test::AudioFixture& f) {
  auto banks = SoundBanks::build(f.snddata, Volume::from_index(0), f.table);
  return std::move(*audio::SoundDriver::create(std::move(*banks)));
}

TEST(AudioDrain, CallsOneDriverOperationPerSoundRequest) {
  const test::AudioFixture f = test::audio_fixture();
  audio::SoundDriver driver = fixture_driver(f);
  const audio::SoundState& s = driver.shared()->state;
  std::vector<ModeRequest> list{request::Boot{"x.iso"}, request::DisplayOffset{1, 2}, request::Se{17},
                                request::SeNote{3, 64},  request::Volumes{200, 128, 300, 0},
                                request::Bgm{4},        request::PortVolume{1, 256},
                                request::GameArea{9},   request::Movie{2},
                                request::StreamPcm{std::vector<std::int16_t>(10, 1)}};
  drain_mode_requests(std::move(list), &driver);
  EXPECT_EQ(s.se_queue, (std::vector<std::uint8_t>{0xC0, 0, 0x90, 60, 100, 0xC0, 0, 0x90, 64, 100}));
  EXPECT_EQ(s.driver.main_volume, 200);
  EXPECT_EQ(s.driver.se_volume, 128);
  EXPECT_EQ(s.driver.bgm_volume, 256);
  EXPECT_EQ(s.driver.output_mode, 0);
  EXPECT_EQ(s.hsyn.ports[1].volume, 256);
  EXPECT_EQ(s.driver.game_area, 9);
}

class AudioStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = test::scratch_dir("audio_start");
    const Volume v = Volume::from_index(0);
    const test::Bytes gcmn = test::synthetic_gcmn(v);
    rows_[0] = test::gcmn_row_for(v, gcmn);
    set_known_gcmn_for_tests(rows_);
    fixture_ = test::audio_fixture({.music = {struck_notes(60), struck_notes(67)}});
    fixture_.table.bgm = {BgmRow{0, std::int32_t(track_.size()), 1}};
    store::instance().set_byte_source([](Volume, store::Group g) -> store::GroupBytes {
      if (g != store::Group::Sound) return std::unexpected(std::string("not in this test"));
      return test::sound_blob(fixture_.table);
    });
    if (!test::tool_available("xorriso")) return;
    test::IsoTree tree = test::series_disc("SLUS_901.01", gcmn);
    tree.file("DATA/SNDDATA.BIN", fixture_.snddata);
    tree.file("VOICE/BGM.BIN", track_);
    ok_ = tree.write(dir_ / "sound.iso").has_value();
    test::IsoTree bare = test::series_disc("SLUS_901.01", gcmn);
    ok_ = ok_ && bare.write(dir_ / "silent.iso").has_value();
  }
  // The store reads the discs' tables again, so the suites after this one find them.
  static void TearDownTestSuite() {
    set_known_gcmn_for_tests({});
    store::instance().set_byte_source(
        [](Volume v, store::Group g) { return store::instance().read_from_disc_or_dev(v, g); });
  }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ok_);
  }
  // A sequence striking one note of the sine's program every half beat for a minute and
  // more, so that a slot started in step with another, past the first note, sounds too.
  static test::Bytes struck_notes(std::uint8_t key) {
    test::SqEvents e;
    e.program(0, 0);
    for (int i = 0; i < 300; ++i) e.note_on(0, key, 100).after(228).note_off(0, key).after(12);
    return test::write_sq({e.end_of_track().bytes});
  }
  // A looping BGM.BIN track: 500 Hz for a second, the same sample on both sides.
  static test::Bytes bgm_track() {
    test::Bytes b;
    for (int k = 0; k < 48000; ++k) {
      const auto v = std::uint16_t(std::lround(8000 * std::sin(2 * M_PI * k / 96.0)));
      for (int side = 0; side < 2; ++side) b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
    }
    return b;
  }
  static inline fs::path dir_;
  static inline test::Bytes track_ = bgm_track();
  static inline test::AudioFixture fixture_;
  static inline bool ok_ = false;
  static inline std::array<GcmnRow, 1> rows_;
};

TEST_F(AudioStart, EachFailureLeavesTheGameRunning) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto dummy = start_audio(dir_ / "sound.iso");
  ASSERT_TRUE(dummy);
  EXPECT_TRUE(dummy->output);
  EXPECT_EQ(dummy->driver.disc_path, dir_ / "sound.iso");
  dummy.reset();

  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto unknown = start_audio(dir_ / "sound.iso");
  ASSERT_TRUE(unknown);  // the driver is kept, silent
  EXPECT_FALSE(unknown->output);

  EXPECT_FALSE(start_audio(dir_ / "silent.iso"));  // no DATA/SNDDATA.BIN
  EXPECT_FALSE(start_audio(dir_ / "missing.iso"));
  unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioStart, MutedStartsNoAudioEngine) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  GameApp app;
  app.disc = dir_ / "sound.iso";
  app.mute = true;
  app.start_sound();
  EXPECT_FALSE(app.audio);
  app.mute = false;
  app.start_sound();
  ASSERT_TRUE(app.audio);
  EXPECT_TRUE(app.audio->output);
  unsetenv("SDL_AUDIODRIVER");
}

struct Measured {
  std::size_t first_sound = 0;  // frame
  double hz = 0;
  int peak = 0;
};

// The capture's first sounding frame, the frequency of its left channel from rising zero
// crossings after it, and its peak.
Measured measure(const std::vector<std::int16_t>& s) {
  Measured m;
  const std::size_t frames = s.size() / 2;
  m.first_sound = test::first_sounding_frame(s);
  const std::size_t from = m.first_sound + 4800;  // past the attack
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t k = from + 1; k < frames; ++k) {
    m.peak = std::max(m.peak, std::abs(int(s[2 * k])));
    const int a = s[2 * (k - 1)], b = s[2 * k];
    if (a < 0 && b >= 0) {
      const double at = double(k - 1) + double(-a) / double(b - a);
      if (first < 0) first = at;
      last = at, ++crossings;
    }
  }
  if (crossings > 1) m.hz = 48000.0 * (crossings - 1) / (last - first);
  return m;
}

// The engine started on SDL's disk driver and `frames` frames run as the frame loop runs
// them (the drain of the frame's requests, then the commit); the capture's samples.
std::vector<std::int16_t> disk_capture(const fs::path& raw, int frames,
                                  const std::function<void(int, std::vector<ModeRequest>&)>& requests_of) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    auto setup = start_audio(raw.parent_path() / "sound.iso");
    EXPECT_TRUE(setup && setup->output);
    if (setup && setup->output) {
      EXPECT_EQ(setup->output->sample_rate(), 48000u);
      EXPECT_EQ(setup->output->channels(), 2);
      // A frame's requests go in once the driver has written the frame before's samples
      // (48000 / 60 to a frame, four bytes each), so a frame is as long in the capture as
      // in a game, however slowly the machine runs. The wait is bounded against a device
      // that stopped.
      constexpr std::uintmax_t kFrameBytes = 800 * 4;
      bool stalled = false;
      for (int frame = 0; frame < frames; ++frame) {
        std::vector<ModeRequest> requests;
        requests_of(frame, requests);
        drain_mode_requests(std::move(requests), &setup->driver);
        setup->driver.commit();
        const auto bound = std::chrono::steady_clock::now() + 20s;
        std::error_code ec;
        while (!stalled && (fs::file_size(raw, ec) < std::uintmax_t(frame + 1) * kFrameBytes || ec)) {
          if (std::chrono::steady_clock::now() > bound) {
            ADD_FAILURE() << "the disk driver wrote no samples of frame " << frame << " in 20 s";
            stalled = true;
          }
          std::this_thread::sleep_for(1ms);
        }
      }
    }
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  return test::read_capture(raw);
}

TEST_F(AudioStart, TheDiskDriverHearsTheEffectAfterItsRequestOnly) {
  const fs::path raw = dir_ / "capture.raw";
  const std::vector<std::int16_t> samples = disk_capture(raw, 120, [](int frame, std::vector<ModeRequest>& requests) {
    if (frame == 30) requests.push_back(request::Se{17});
  });
  ASSERT_GT(samples.size(), 2u * 48000);
  const Measured m = measure(samples);
  // Silent (exactly 0) for the first 30 frames at least, then the sine.
  EXPECT_GT(m.first_sound, 20000u);
  ASSERT_LT(m.first_sound + 9600, samples.size() / 2);
  EXPECT_NEAR(m.hz, test::kSineHz, test::kSineHz * 0.01);
  EXPECT_GT(m.peak, 1000);

  if (!test::tool_available("sox")) {
    TOVEL_NEED_TOOL("sox");
    return;
  }
  const std::string after = test::sox_stat(raw, double(m.first_sound + 4800) / 48000);
  EXPECT_NEAR(test::sox_value(after, "Rough   frequency"), test::kSineHz, test::kSineHz * 0.01) << after;
  EXPECT_GT(test::sox_value(after, "Maximum amplitude"), 0.03) << after;
  const std::string before = test::sox_stat(raw, 0, double(m.first_sound - 1) / 48000, false);
  EXPECT_EQ(test::sox_value(before, "Maximum amplitude"), 0.0) << before;
  EXPECT_EQ(test::sox_value(before, "Minimum amplitude"), 0.0) << before;
}

// The capture's frequency by rising zero crossings of the left channel, per tenth of a
// second from `from`: 0 where a tenth is silent.
std::vector<double> tenths(const std::vector<std::int16_t>& s, std::size_t from) {
  std::vector<double> out;
  for (std::size_t at = from; 2 * (at + 4800) <= s.size(); at += 4800) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t k = at + 1; k < at + 4800; ++k) {
      const int a = s[2 * (k - 1)], b = s[2 * k];
      if (a < 0 && b >= 0) {
        const double x = double(k - 1) + double(-a) / double(b - a);
        if (first < 0) first = x;
        last = x, ++crossings;
      }
    }
    out.push_back(crossings > 4 ? 48000.0 * (crossings - 1) / (last - first) : 0);
  }
  return out;
}

// The index of the first tenth from `from` at `hz` within 1 %, or none.
std::optional<std::size_t> first_at(const std::vector<double>& hz, double want, std::size_t from = 0) {
  for (std::size_t i = from; i < hz.size(); ++i)
    if (std::abs(hz[i] - want) < want * 0.01) return i;
  return std::nullopt;
}

TEST_F(AudioStart, TheDiskDriverHearsTheMusicItsBattleVariantAndABgmTrack) {
  const fs::path raw = dir_ / "music.raw";
  // A field's music, a battle, then a streamed track with the music's ports shut.
  const std::vector<std::int16_t> samples = disk_capture(raw, 260, [](int frame, std::vector<ModeRequest>& requests) {
    if (frame == 10) {
      requests.push_back(request::SqLoad{sound_scene::Field{0, 0, false}});
      requests.push_back(request::GameStart{});
      requests.push_back(request::BgmCtrl{BgmWorld{}});
    }
    if (frame == 80) requests.push_back(request::InBattle{true});
    if (frame == 170) {
      requests.push_back(request::PortVolume{1, 0});
      requests.push_back(request::PortVolume{2, 0});
      requests.push_back(request::BgmStream{0});
    }
  });
  const std::size_t first = test::first_sounding_frame(samples);
  ASSERT_LT(first, samples.size() / 2);
  const std::vector<double> hz = tenths(samples, first);
  // The first sequence's note at the sine's own pitch, the battle sequence's a fifth up,
  // then the track: in that order.
  const auto music = first_at(hz, 1000);
  ASSERT_TRUE(music) << fmt::format("{}", fmt::join(hz, " "));
  const auto battle = first_at(hz, 1000 * std::pow(2.0, 7 / 12.0), *music);
  ASSERT_TRUE(battle) << fmt::format("{}", fmt::join(hz, " "));
  const auto track = first_at(hz, 500, *battle);
  ASSERT_TRUE(track) << fmt::format("{}", fmt::join(hz, " "));
  EXPECT_GE(*track - *music, 10u);
}

}  // namespace
}  // namespace tovel