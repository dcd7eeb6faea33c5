// Ten thousand random sound requests of every kind through the drain, with a commit every
// few as the frame loop does: the game never stops, and the driver's loop ids, volumes,
// fades and queues stay in their ranges.
#include <gtest/gtest.h>

#include <random>

#include "plan_text.h"
#include "test_driver.h"
#include "tovel/game/mode_request.h"

namespace tovel {
namespace {

// Feeds the sound drain a long stream of generated requests and checks the driver's numbers after
// each batch. next() picks a kind, then fills its fields from helpers that mix plausible values
// with arbitrary bits. The test gathers the requests into a frame, moves the frame into
// drain_mode_requests, commits the driver, and then calls expect_in_range on the state the driver
// shares. That order matters, because the ranges are claimed for the state after a commit. All
// randomness comes from one seeded generator held by the class.
class RandomRequests {
 public:
  explicit RandomRequests(std::uint32_t seed) : rng_(seed) {}

  // Aggregate fields in braces are evaluated left to right, so the draws behind one request come
  // in field order. Adding, removing or reordering a draw shifts the whole stream after it, and a
  // failure seen at one step will then show elsewhere or not at all.
  ModeRequest next() {
    // Both bounds are included. 41 has no case of its own and reaches the default, so a new kind
    // needs a higher bound as well as a case.
    const int kind = pick(0, 41);
    switch (kind) {
      case 0: return request::Se{small()};
      case 1: return request::SeNote{index(), std::int8_t(pick(-128, 127))};
      case 2: return request::Se3d{index(), point(), coin() ? std::optional<std::int8_t>(std::int8_t(pick(-5, 100))) : std::nullopt, ear()};
      case 3: return request::SeLoopOn{index(), point(), ear()};
      case 4: return request::SeLoopOff{index(), coin()};
      case 5: return request::SoundGameOver{};
      case 6: return request::TobjSeLoopStart{};
      // any_ear() returns a filled optional on each call, which makes this dereference valid;
      // ear() may return an empty one and could not be used here.
      case 7: return request::TobjSeLoop{point(), word(), *any_ear()};
      case 8: return request::DesktopBgm{index()};
      case 9: return request::Bgm{index()};
      case 10: return request::SoundFadeOut{};
      case 11: return request::BgmStream{index()};
      case 12: return request::BgmStreamStop{};
      case 13: return request::GateMurkSound{pick(-1, 3)};
      case 14: {
        // Each arm is wrapped in PgBgmEvent because a conditional expression needs one common
        // type, and the event structs have none among themselves.
        const int e = pick(0, 4);
        PgBgmEvent ev = e == 0 ? PgBgmEvent{pg_bgm::Init{}} : e == 1 ? PgBgmEvent{pg_bgm::End{pick(-1, 1)}}
                      : e == 2 ? PgBgmEvent{pg_bgm::Riding{coin()}} : e == 3 ? PgBgmEvent{pg_bgm::InitTown{}}
                                                                         : PgBgmEvent{pg_bgm::RaceEnd{}};
        return request::PgBgm{ev};
      }
      case 15: return request::SkillWords{coin(), std::uint32_t(pick(0, 7)), std::int16_t(pick(-2, 25)), pick(-10, 310), coin()};
      case 16: return request::GameArea{pick(-1, 3)};
      case 17: return request::SceneSound{SceneInput{coin() ? std::optional(point()) : std::nullopt, point(), pick(0, 2),
                                                     coin() ? std::optional(pick(-1, 2)) : std::nullopt,
                                                     coin() ? std::optional(point()) : std::nullopt}};
      case 18: return request::Volumes{pick(-300, 600), pick(-300, 600), pick(-300, 600), pick(-1, 3)};
      case 19: return request::Voice{pick(-110, 120), pick(-2, 6)};
      case 20: return request::VoiceStop{};
      case 21: {
        request::VoiceOptions o{coin(), coin(), {}};
        for (auto& t : o.talk_num) t = std::int8_t(pick(0, 1));
        return o;
      }
      case 22: return request::SqLoad{scene()};
      case 23: return request::BgmCtrl{BgmWorld{coin(), pick(-1, 5), coin(), pick(0, 50)}};
      case 24: return request::GameStart{};
      case 25: return request::InBattle{coin()};
      case 26: return request::SqPlay{pick(-2, 4)};
      case 27: return request::SqStop{pick(-2, 4)};
      case 28: return request::SqFade{pick(-2, 4), std::uint16_t(pick(0, 0xFFFF)), pick(-5, 60), std::uint8_t(pick(0, 3))};
      case 29: return request::MainVolume{pick(-300, 600)};
      case 30: return request::PortVolume{std::uint64_t(pick(0, 5)), std::uint16_t(pick(0, 0xFFFF))};
      case 31: return request::HoldBgm{};
      case 32: return request::AllSoundOff{};
      case 33: return request::GameInterrupt{};
      case 34: return request::MovieAudio{samples()};
      case 35: return request::MovieAudioStop{};
      case 36: return request::StreamPcm{samples()};
      case 37: return request::StreamMusic{std::uint64_t(pick(0, 140)), pick(0, 3), coin(), StreamGame{pick(6, 8), pick(15, 17)}};
      case 38: return request::StreamBgm{StrBgm{std::int16_t(pick(-2, 4)), std::int16_t(pick(-2, 4)), std::int16_t(pick(-3, 40)),
                                                std::uint16_t(coin() ? 0xFFFF : pick(0, 300)), std::int16_t(pick(-1, 5))}};
      case 39: return request::GoToArea{};
      case 40: return request::Movie{pick(0, 3)};
      default: return request::DisplayOffset{};
    }
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool coin() { return pick(0, 1) == 1; }
  std::int32_t small() { return pick(-3, 50); }
  // Half the draws stay between 0 and 50, near the small tables; the rest spread over 64 bits,
  // almost all far beyond a table's end. The shift binds tighter than the or, so one draw fills
  // the high half and the other the low.
  std::uint64_t index() { return coin() ? std::uint64_t(pick(0, 50)) : std::uint64_t(rng_()) << 32 | rng_(); }
  std::uint32_t word() { return coin() ? ps2f::from_i32(pick(-2, 2)) : std::uint32_t(rng_()); }
  // Half are whole numbers within 20000 of zero, half are raw bit patterns, including those an
  // IEEE float would read as infinity or NaN. point() draws four of these independently, so one
  // vector can mix both sorts.
  std::uint32_t coordinate() { return coin() ? ps2f::from_i32(pick(-20000, 20000)) : std::uint32_t(rng_()); }
  ps2f::Vec4 point() { return {coordinate(), coordinate(), coordinate(), coordinate()}; }
  std::optional<Listener> any_ear() { return Listener{point(), point(), pick(0, 2)}; }
  std::optional<Listener> ear() { return coin() ? any_ear() : std::nullopt; }
  std::vector<std::int16_t> samples() { return std::vector<std::int16_t>(std::size_t(pick(0, 9)), std::int16_t(pick(-9, 9))); }
  SoundScene scene() {
    switch (pick(0, 6)) {
      case 0: return sound_scene::Toppage{};
      case 1: return sound_scene::Desktop{};
      case 2: return sound_scene::Title{};
      case 3: return sound_scene::Town{std::uint8_t(pick(0, 8)), coin()};
      case 4: return sound_scene::Field{std::uint8_t(pick(0, 255)), std::uint8_t(pick(0, 3)), coin()};
      case 5: return sound_scene::Dungeon{std::uint8_t(pick(0, 255))};
      default: return sound_scene::Event{std::uint16_t(pick(0, 60)), pick(0, 3)};
    }
  }
  std::mt19937 rng_;
};

// The ASSERT macros return only from this helper, so the caller has to ask HasFatalFailure()
// before it goes on.
void expect_in_range(const audio::SoundDriver& driver) {
  const audio::SoundState& s = driver.shared()->state;
  const audio::DriverState& d = s.driver;
  // An entry is either 0xFF or its own index: entry 3 may hold 0xFF or 3, but not 2.
  for (std::size_t i = 0; i < d.tobj_ids.size(); ++i) ASSERT_TRUE(d.tobj_ids[i] == 0xFF || d.tobj_ids[i] == i) << i;
  ASSERT_TRUE(driver.se_loop == audio::kNoLoop || driver.se_loop <= 7);
  ASSERT_LE(d.bgm_ports, 3u);
  // Volume requests run from -300 to 600, so these bounds hold only if the driver limits what it
  // is handed.
  ASSERT_TRUE(d.se_volume >= 0 && d.se_volume <= 256 && d.bgm_volume >= 0 && d.bgm_volume <= 256);
  ASSERT_TRUE(d.skill_word_count >= 0 && d.skill_word_count <= 3);
  for (std::int32_t st : d.slot_state) ASSERT_TRUE(st >= -1 && st <= 1);
  for (const audio::Binding& b : d.bindings) ASSERT_TRUE(b.slot >= 0 && b.slot <= 2 && b.port >= 0 && b.port <= 3);
  for (const audio::Fade& f : d.fades) {
    ASSERT_LE(f.target, 0x1FF);
    ASSERT_TRUE(f.level >= 0 && f.level <= 0xFFFF00) << f.level;
  }
  ASSERT_LE(s.spu->master_volume_left, 0x3FFF);
}

TEST(AudioRequests, TenThousandRandomRequestsNeverStopTheGame) {
  auto m = test::make_driver({.area_bodies = {0x400, 0x400}}, 0, [](SoundTable& t) {
    t.se.resize(45, test::se_row(1, 2, 60, 100));
    t.wave = {WaveRow{{1, 0, 0, 0}}, WaveRow{{1, 0, 1, 7}}, WaveRow{{1, 0, 7, 0}}, WaveRow{{9, 0, 0, 0}}};
    t.bgm = {BgmRow{0, 64, 1}, BgmRow{-1, 64, 0}};
    t.desktop.volumes.assign(t.desktop.sequences.size(),
                             VolumeRow{{VolumeEntry{0, 1, 200}, VolumeEntry{1, 2, 256}, VolumeEntry{7, 3, 90}}});
    for (SequenceRow& r : t.desktop.sequences) r.sequence_sizes = {0, 0, 0};
    // Town and field copy the desktop's table, so they come after its volumes and sizes are filled
    // in; copied earlier, they would lack both.
    t.town = t.desktop;
    t.field[3] = t.desktop;
    t.field[3].play_types = {0, 1};
  }, test::voice_tables());
  audio::SoundDriver& driver = *m.driver;
  RandomRequests random(45);
  std::vector<ModeRequest> frame;
  int until_commit = 1;
  for (int i = 0; i < 10000; ++i) {
    frame.push_back(random.next());
    if (--until_commit > 0) continue;
    // A moved-from vector is valid but its content is unspecified, hence the clear() before the
    // next frame is gathered.
    drain_mode_requests(std::move(frame), &driver);
    frame.clear();
    driver.commit();
    expect_in_range(driver);
    if (HasFatalFailure()) return;
    // The count follows from where the last commit fell. Commits at i = 0, 1, 3, 7 and 10 ask for
    // 1, 2, 4, 3 and 1 more requests, and the cycle then repeats.
    until_commit = 1 + i % 5;
  }
}

}  // namespace
}  // namespace tovel
