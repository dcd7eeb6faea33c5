// The sound driver on synthetic banks: construction, the plan-read-apply protocol and
// its lock, the voice reads from an ISO image, the bank copies into sound RAM, the sound
// effects and plain settings, and the quit prompt's handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "iso_builder.h"
#include "test_driver.h"
#include "tovel/audio/driver.h"

namespace tovel::audio {
namespace {

using Made = test::MadeDriver;
using test::make_driver;
using test::state;

// The two RAM checks bracket the copy: every byte below kCommonBankBase must still be zero and the
// bank's body must begin exactly there, so a copy to a shifted address fails.
TEST(SoundDriver, CopiesTheCommonBankAboveItsBaseAndSetsUpPortZero) {
  Made m = make_driver();
  const SoundState& s = state(*m.driver);
  const auto& ram = s.spu->ram;
  EXPECT_TRUE(std::all_of(ram.begin(), ram.begin() + kCommonBankBase, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(m.fixture.common_body.begin(), m.fixture.common_body.end(), ram.begin() + kCommonBankBase));
  EXPECT_EQ(s.hsyn.ports[0].priority_base, 64);
  EXPECT_EQ(s.hsyn.ports[0].voice_limit, 16);
  EXPECT_EQ(s.hsyn.ports[0].volume, 256);
  EXPECT_EQ(s.hsyn.ports[0].bank_base, kCommonBankBase);
  EXPECT_EQ(s.freeze, 0u);
  EXPECT_FALSE(s.prompt);
  EXPECT_EQ(s.driver.bindings[2].port, 3);
  EXPECT_EQ(s.driver.slot_state[0], -1);
  EXPECT_EQ(s.driver.tobj_ids[7], 0xFF);
  EXPECT_EQ(m.driver->se_loop, kNoLoop);
}

TEST(SoundDriver, WithoutTheCommonBankSaysSo) {
  test::AudioFixture f = test::audio_fixture();
  // A copy of the fixture's table, because a row is changed after the banks are built. The banks
  // go on reading this copy, so it has to outlive them.
  SoundTable table = f.table;
  auto banks = SoundBanks::build(f.snddata, Volume::from_index(0), table);
  ASSERT_TRUE(banks) << banks.error().display();
  // The banks read the table they were built over: now its common row names no bank.
  table.commse[0] = 0x800;
  // create takes the banks by move and answers a common row that names no bank with an error
  // string instead of a driver.
  auto driver = SoundDriver::create(std::move(*banks));
  ASSERT_FALSE(driver);
  EXPECT_EQ(driver.error(), "the common SE bank");
}

// The bank lands at kAreaBankBase plus its own base. In the second case that is 0x200000 - 0x100 =
// 0x1FFF00, so 0x100 of its 0x400 bytes are written and the other 0x300 are dropped.
TEST(SoundDriver, AnAreaBankIsCutAtTheEndOfSoundRam) {
  struct Case {
    const char* name;
    std::uint32_t base, body;
    std::size_t written;
  } kCases[] = {
      {"fits", 0x1000, 0x400, 0x400},
      {"crosses the end", 0x200000 - kAreaBankBase - 0x100, 0x400, 0x100},
      {"starts past the end", 0x200000, 0x400, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Made m = make_driver({.area_bodies = {c.body}, .area_base = c.base});
    const std::int32_t offset = m.fixture.area_offsets[0];
    m.driver->run_plan([&](DriverState&, std::vector<SoundAction>& a) { a.push_back(action::LoadBank{offset}); });
    const SoundState& s = state(*m.driver);
    ASSERT_TRUE(s.area_bank);
    const auto& body = s.area_bank->body;
    const auto& ram = s.spu->ram;
    const std::uint64_t at = std::uint64_t{kAreaBankBase} + c.base;
    // With nothing written, `at` lies past the end of the RAM, and even forming an iterator there
    // would be undefined, so the comparison is left out.
    if (c.written) { EXPECT_TRUE(std::equal(body.begin(), body.begin() + std::ptrdiff_t(c.written), ram.begin() + std::ptrdiff_t(at))); }
    // The bytes under the common bank would show a copy that wrapped round to address 0, and the
    // size check below one that grew the RAM to hold the rest.
    EXPECT_TRUE(std::all_of(ram.begin(), ram.begin() + kCommonBankBase, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(ram.size(), kSpuRamBytes);
  }
}

TEST(SoundDriver, AMissingBankLeavesThePlayingOneAlone) {
  Made m = make_driver({.area_bodies = {0x100}});
  const std::int32_t offset = m.fixture.area_offsets[0];
  m.driver->run_plan([&](DriverState&, std::vector<SoundAction>& a) { a.push_back(action::LoadBank{offset}); });
  // A marker value: it survives the second load only if a bank that cannot be found leaves the
  // port alone as well as the bank already loaded.
  state(*m.driver).hsyn.ports[1].volume = 77;
  m.driver->run_plan([&](DriverState&, std::vector<SoundAction>& a) { a.push_back(action::LoadBank{0x123}); });
  EXPECT_EQ(state(*m.driver).area_bank->bank.offset, offset);
  EXPECT_EQ(state(*m.driver).hsyn.ports[1].volume, 77);
}

// Builds the disc images once for the whole suite and keeps them in static members. Without
// xorriso the set-up returns early and ok_ stays false, which is why SetUp asks for the tool
// before it looks at ok_.
class VoiceDisc : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    image_ = test::scratch_dir("driver_voice") / "voice.iso";
    test::IsoTree tree;
    // Two clips of 0x10000 bytes, each sample its own index (first) or its negation.
    test::Bytes clips(0x20000);
    // Samples are stored low byte first. Sample 1 is 01 00 in the first clip and FF FF, or -1, in
    // the second, so one decoded frame after the first tells which clip is playing.
    for (std::size_t i = 0; i < 0x8000; ++i) {
      const auto a = std::uint16_t(i), b = std::uint16_t(-std::int32_t(i));
      clips[2 * i] = std::uint8_t(a), clips[2 * i + 1] = std::uint8_t(a >> 8);
      clips[0x10000 + 2 * i] = std::uint8_t(b), clips[0x10000 + 2 * i + 1] = std::uint8_t(b >> 8);
    }
    tree.file("VOICE/VOICE.BIN", clips);
    ok_ = tree.write(image_).has_value();
    // An image whose sector 16 holds no primary volume descriptor.
    bare_ = image_.parent_path() / "bare.iso";
    // 0x20000 bytes are 64 sectors of 2048, so sector 16 can be read and holds zeros; the read has
    // to fail on its content, not on a short file.
    test::Bytes zeros(0x20000);
    std::ofstream(bare_, std::ios::binary).write(reinterpret_cast<const char*>(zeros.data()), std::streamsize(zeros.size()));
  }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ok_);
  }
  static inline std::filesystem::path image_, bare_;
  static inline bool ok_ = false;
};

// The size is rounded up to whole 0x800-byte sectors and raised to at least 0x8000: 0x8001 bytes
// need 17 sectors, 0x8800. The end of the file is applied last, so from 0x1C000 of a 0x20000-byte
// file only 0x4000 bytes come back, less than that minimum. A length of nullopt means the read is
// refused.
TEST_F(VoiceDisc, ReadsWholeSectorsAndNeverLessThan0x8000Bytes) {
  Made m = make_driver();
  m.driver->disc_path = image_;
  struct Case {
    const char* name;
    std::int32_t offset, size;
    std::optional<std::size_t> length;
  } kCases[] = {
      {"size 1", 0, 1, 0x8000},
      {"size 0x8000", 0, 0x8000, 0x8000},
      {"size 0x8001", 0, 0x8001, 0x8800},
      {"negative size", 0, -5, 0x8000},
      {"clipped at the end", 0x1C000, 0x8000, 0x4000},
      {"negative offset", -1, 0x100, std::nullopt},
      {"offset past the end", 0x30000, 0x100, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto bytes = m.driver->read_region({"VOICE/VOICE.BIN", c.offset, c.size, 0});
    ASSERT_EQ(bytes.has_value(), c.length.has_value());
    if (c.length) { EXPECT_EQ(bytes->size(), *c.length); }
  }
  // A file the image does not hold, an image without a volume descriptor and a driver without a
  // disc all end the same way, in an empty result.
  EXPECT_FALSE(m.driver->read_region({"VOICE/NONE.BIN", 0, 1, 0}));
  m.driver->disc_path = bare_;
  EXPECT_FALSE(m.driver->read_region({"VOICE/VOICE.BIN", 0, 1, 0}));
  m.driver->disc_path.reset();
  EXPECT_FALSE(m.driver->read_region({"VOICE/VOICE.BIN", 0, 1, 0}));
}

TEST_F(VoiceDisc, OfTwoVoicesInOnePlanTheSecondIsDroppedAndTheLockIsLetGo) {
  Made m = make_driver();
  m.driver->disc_path = image_;
  // Acquisitions are compared as a difference, so those made while the driver was built do not
  // count.
  const std::uint64_t before = m.driver->shared()->mutex.acquisitions();
  m.driver->run_plan([](DriverState&, std::vector<SoundAction>& a) {
    a.push_back(action::PlayVoice{"VOICE/VOICE.BIN", 0, 0xA000, 0x12345678});
    a.push_back(action::PlayVoice{"VOICE/VOICE.BIN", 0x10000, 0xA000, 0x7FFF7FFF});
  });
  // One acquisition to plan and one to apply, with the disc read between them outside the lock.
  // The second PlayVoice adds neither a read nor another acquisition.
  EXPECT_EQ(m.driver->shared()->mutex.acquisitions() - before, 2u);
  SoundState& s = state(*m.driver);
  auto* word = std::get_if<VoiceWord>(&s.stream);
  ASSERT_TRUE(word);
  // The volume word 0x12345678 carries the left side in its high half and the right side in its
  // low half.
  EXPECT_EQ(s.spu->input_volume_left, 0x1234);
  EXPECT_EQ(s.spu->input_volume_right, 0x5678);
  // Sample 0 is zero in both clips and proves nothing, so it is skipped; sample 1 is the first
  // that differs.
  word->next();
  EXPECT_EQ(word->next(), (StereoFrame{1, 1}));  // the first clip's, not the second's -1
}

TEST(SoundDriver, APlanWithoutAVoiceKeepsTheLockFromPlanToApply) {
  Made m = make_driver();
  for (int voices : {0, 1}) {
    SCOPED_TRACE(voices);
    const std::uint64_t before = m.driver->shared()->mutex.acquisitions();
    m.driver->run_plan([&](DriverState&, std::vector<SoundAction>& a) {
      a.push_back(action::SetMasterVolume{0x1000});
      a.push_back(action::StopVoice{});
      if (voices) a.push_back(action::PlayVoice{"VOICE/VOICE.BIN", 0, 1, 0});  // no disc: nothing read
    });
    // A PlayVoice in the plan is what splits the lock, whether or not anything can be read: one
    // acquisition without it, two with it. The master volume of the same plan is applied either
    // way.
    EXPECT_EQ(m.driver->shared()->mutex.acquisitions() - before, 1u + voices);
    EXPECT_EQ(state(*m.driver).spu->master_volume_left, 0x1000);
  }
  const std::uint64_t before = m.driver->shared()->mutex.acquisitions();
  m.driver->commit();
  EXPECT_EQ(m.driver->shared()->mutex.acquisitions() - before, 1u);
}

// Each effect becomes two MIDI messages on the row's channel: 0xC0 plus channel with the program,
// then 0x90 plus channel with key and velocity. The row (5, 3, 64, 100) gives C3 05, 93 40 64. The
// top bit of the program marks a row that sounds only with the first volume, and it is stripped
// before queueing, so 0x85 still plays program 5.
TEST(SoundDriver, SoundEffectsQueueAProgramChangeAndANote) {
  struct Case {
    const char* name;
    unsigned volume;
    SeRow row;
    // When set, it is passed to se_note and takes the place of the row's own key; otherwise se
    // plays the row as it stands.
    std::optional<std::int8_t> note;
    std::vector<std::uint8_t> bytes;
  } kCases[] = {
      {"a row", 0, test::se_row(5, 3, 64, 100), {}, {0xC3, 5, 0x93, 64, 100}},
      {"a negative key plays key 0", 0, test::se_row(5, 3, -4, 100), {}, {0xC3, 5, 0x93, 0, 100}},
      {"velocity's top bit dropped", 0, test::se_row(5, 3, 64, -1), {}, {0xC3, 5, 0x93, 64, 0x7F}},
      {"first volume only, on the first", 0, test::se_row(0x85, 1, 60, 90), {}, {0xC1, 5, 0x91, 60, 90}},
      {"first volume only, on the second", 1, test::se_row(0x85, 1, 60, 90), {}, {}},
      {"a note", 0, test::se_row(5, 3, 64, 100), 70, {0xC3, 5, 0x93, 70, 100}},
      {"a negative note plays key 0", 0, test::se_row(5, 3, 64, 100), -1, {0xC3, 5, 0x93, 0, 100}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Made m = make_driver({}, c.volume, [&](SoundTable& t) { t.se[4] = c.row; });
    if (c.note) m.driver->se_note(4, *c.note);
    else m.driver->se(4);
    EXPECT_EQ(state(*m.driver).se_queue, c.bytes);
  }
  Made m = make_driver();
  // The indexes -1 and 20 are ignored without an error, by se and se_note alike.
  m.driver->se(-1);
  m.driver->se(20);
  m.driver->se_note(20, 60);
  EXPECT_TRUE(state(*m.driver).se_queue.empty());
}

TEST(SoundDriver, PlainSettingsStoreWhatChanged) {
  Made m = make_driver();
  SoundDriver& d = *m.driver;
  const DriverState& s = state(d).driver;
  // Effect and music volumes are clamped to 0..256 before being compared with the stored value:
  // 300 becomes 256, which is no change and sets no dirty flag, while -5 becomes 0 and does.
  d.volumes(256, 300, -5);
  EXPECT_FALSE(s.main_volume_dirty);
  EXPECT_EQ(s.se_volume, 256);
  EXPECT_FALSE(s.se_volume_dirty);
  EXPECT_EQ(s.bgm_volume, 0);
  EXPECT_TRUE(s.bgm_volume_dirty);
  // The main volume is stored unclamped; it is limited only where it is used, as the prompt's
  // "loud" case shows.
  d.main_volume(1000);
  EXPECT_EQ(s.main_volume, 1000);
  EXPECT_TRUE(s.main_volume_dirty);
  d.set_output(2);
  EXPECT_EQ(s.output_mode, 1);
  EXPECT_FALSE(s.output_dirty);
  d.set_output(0);
  EXPECT_EQ(s.output_mode, 0);
  EXPECT_TRUE(s.output_dirty);
  // Any value below 2 counts, a negative one too.
  d.set_output(-3);
  EXPECT_EQ(s.output_mode, -3);
  d.set_output(7);
  EXPECT_EQ(s.output_mode, -3);

  d.volumes(256, 128, 128);
  // Port 0 follows the effect volume and ignores the request. Port 2 gets its request scaled, 200
  // * 128 / 256 = 100, and port 4 is past the array of four and changes nothing.
  d.port_volume(0, 999);
  EXPECT_EQ(state(d).hsyn.ports[0].volume, 128);  // the SE volume, whatever was asked
  d.port_volume(2, 200);
  EXPECT_EQ(state(d).hsyn.ports[2].volume, 100);
  EXPECT_EQ(s.port_volume[2], 100);
  d.port_volume(4, 200);
  EXPECT_EQ(s.port_volume, (std::array<std::uint16_t, 4>{128, 0, 100, 0}));

  d.game_area(12);
  d.game_start();
  d.in_battle(true);
  d.hold_bgm();
  EXPECT_TRUE(s.game_area_set && s.game_started && s.in_battle && s.hold);
  EXPECT_EQ(s.game_area, 12);
  d.game_interrupt();
  EXPECT_FALSE(s.game_area_set || s.game_started);
}

TEST(SoundDriver, PromptHandlesFreezeTheGameWhileAnyIsAlive) {
  Made m = make_driver();
  const SoundState& s = state(*m.driver);
  {
    // Optionals let one handle end before the other. The freeze is a count and not a flag, so the
    // game stays frozen until the last handle is gone.
    std::optional<PromptSound> a(m.driver->prompt_sound()), b(m.driver->prompt_sound());
    EXPECT_EQ(s.freeze, 2u);
    a.reset();
    EXPECT_EQ(s.freeze, 1u);
    // Filled with 7 so that zeros afterwards prove render wrote silence and did not just leave the
    // buffer untouched.
    std::vector<std::int16_t> buffer(512, 7);
    state(*m.driver).render(buffer);
    EXPECT_TRUE(std::ranges::all_of(buffer, [](std::int16_t v) { return v == 0; }));
  }
  EXPECT_EQ(s.freeze, 0u);
  { PromptSound extra(m.driver->shared(), m.table.get()); }
  // A handle built directly on the shared state must balance its count too; one that only gave
  // back would not leave 0.
  EXPECT_EQ(s.freeze, 0u);
}

// The master volume is the main volume clamped to 0..256 and scaled to 0x3FFF, rounding down: 128
// gives 16383 * 128 / 256 = 8191, or 0x1FFF. The effect volume goes to port 0 as it is.
TEST(SoundDriver, ThePromptSynthesizerTakesTheGameVolumes) {
  struct Case {
    const char* name;
    std::int32_t main, se;
    std::uint16_t master;
    std::int32_t port;
  } kCases[] = {
      {"unity", 256, 256, 0x3FFF, 256},
      {"half", 128, 64, 0x1FFF, 64},
      {"loud", 1000, 256, 0x3FFF, 256},
      {"tiny", 0, 256, 0, 256},
      {"negative", -3, 256, 0, 256},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Made m = make_driver();
    // These are set before prompt_sound(), because the checks read what the new synthesizer was
    // given when it was made.
    state(*m.driver).driver.main_volume = c.main;
    state(*m.driver).driver.se_volume = c.se;
    state(*m.driver).hsyn.mono = true;
    PromptSound p = m.driver->prompt_sound();
    const SoundState& s = state(*m.driver);
    EXPECT_EQ(s.prompt->spu->master_volume_left, c.master);
    EXPECT_EQ(s.prompt->spu->master_volume_right, c.master);
    EXPECT_EQ(s.prompt->hsyn.ports[0].volume, c.port);
    EXPECT_TRUE(s.prompt->hsyn.mono);
  }
}

TEST(SoundDriver, PromptSoundsQueueOnlyOnThePromptSynthesizer) {
  Made m = make_driver({}, 0, [](SoundTable& t) { t.se[3] = test::se_row(0x81, 2, 50, 90); });
  {
    // Built without prompt_sound(), so there is no prompt synthesizer to play on and the effect is
    // dropped instead of queued.
    PromptSound early(m.driver->shared(), m.table.get());
    early.play_se(17);
    EXPECT_TRUE(state(*m.driver).prompt_queue.empty());
  }
  PromptSound p = m.driver->prompt_sound();
  p.play_se(17);
  p.play_se(20);
  p.play_se(-1);
  p.play_se(3);
  // Row 17 gives the first five bytes and row 3 the last five, its program 0x81 reduced to 1; the
  // indexes 20 and -1 add nothing between them.
  EXPECT_EQ(state(*m.driver).prompt_queue,
            (std::vector<std::uint8_t>{0xC0, 0, 0x90, 60, 100, 0xC2, 1, 0x92, 50, 90}));
  EXPECT_TRUE(state(*m.driver).se_queue.empty());

  Made second = make_driver({}, 1, [](SoundTable& t) { t.se[3] = test::se_row(0x81, 2, 50, 90); });
  PromptSound q = second.driver->prompt_sound();
  // The same row on a driver made with the second volume stays silent, so the first-volume bit
  // counts for prompts as well.
  q.play_se(3);
  EXPECT_TRUE(state(*second.driver).prompt_queue.empty());
}

}  // namespace
}  // namespace tovel::audio
