#pragma once
// The game side of the audio engine. The game thread owns one SoundDriver; everything
// the output thread needs lives in one SoundState behind a mutex both threads share.
// Every operation that can start or stop music or voices plans a list of SoundActions
// under the lock, reads the voice clips it needs with the lock released, then applies the
// list under the lock again, so the output thread never waits for the disc.
//
//   auto driver = SoundDriver::create(std::move(banks));    // "the common SE bank"
//   driver->disc_path = image;
//   driver->se(17);
//   driver->commit();                                        // once per game frame
//   PromptSound menu = driver->prompt_sound();               // the game is frozen now
#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovel/audio/driver_state.h"
#include "tovel/audio/hsyn.h"
#include "tovel/audio/payloads.h"
#include "tovel/audio/se_messages.h"
#include "tovel/audio/seword.h"
#include "tovel/audio/spu.h"
#include "tovel/audio/sq_slot.h"
#include "tovel/data/sound.h"

namespace tovel::audio {

// Every 48 kHz frame adds kTickStep to a synthesizer's accumulator; each time it reaches
// kTickPeriod one sequencer tick runs: one tick every 200.016 frames.
inline constexpr std::uint64_t kTickStep = 1'000'000, kTickPeriod = 200'016'000;
// Where the common SE bank's samples and the area bank's (plus the table's base) begin;
// the driver never writes below the first.
inline constexpr std::uint32_t kCommonBankBase = 0x5010, kAreaBankBase = 0x5020;
inline constexpr std::uint32_t kNoLoop = 0xFFFFFFFF;

// One step of a synthesizer's accumulator; true when a tick falls in this frame.
inline bool advance_clock(std::uint64_t& clock) {
  clock += kTickStep;
  if (clock < kTickPeriod) return false;
  clock -= kTickPeriod;
  return true;
}

inline void append_bytes(std::vector<std::uint8_t>& to, std::span<const std::uint8_t> from) {
  to.insert(to.end(), from.begin(), from.end());
}

// Interleaved stereo samples pushed by the cut-scene and movie players.
struct StreamSamples {
  std::vector<std::int16_t> samples;
  std::uint64_t pos = 0;
  bool loop = false;
};
// The one stream slot: empty, samples, or a decoding voice clip.
using StreamSlot = std::variant<std::monostate, StreamSamples, VoiceWord>;

// A sound processor and its synthesizer with the common SE bank on port 0.
struct Synth {
  std::unique_ptr<Spu> spu;
  Hsyn hsyn;
};
Synth make_synth(const LoadedBank& common);
// A bank's samples into sound RAM from `at`, cut at its end.
void copy_bank_body(Spu& spu, std::uint64_t at, std::span<const std::uint8_t> body);

struct SoundState {
  SoundState(Synth synth, std::shared_ptr<const VoiceTables> voice, std::uint8_t volume_index,
             const SoundTable& table, SharedBank common);

  // The next frames at 48 kHz into an interleaved stereo buffer (whole frames only).
  // Called with the lock held.
  void render(std::span<std::int16_t> buffer);
  // Applies a planned list; each PlayVoice takes the next of `buffers`. Lock held.
  void apply(const SoundBanks& banks, std::span<SoundAction> actions,
             std::vector<std::optional<std::vector<std::uint8_t>>> buffers);
  // The stream slot's next stereo pair for the sound processor's input; an ended stream
  // empties the slot and mutes the input.
  StereoFrame stream_next();

  std::unique_ptr<Spu> spu;
  Hsyn hsyn;
  std::array<SqSlot, 3> seq_slots;
  std::vector<std::uint8_t> se_queue;
  StreamSlot stream;
  DriverState driver;
  const SoundTable* sound_table;  // the volume's, kept for the process
  SharedBank area_bank;
  std::uint64_t tick_clock = 0;
  std::int32_t sync_mode = 0;
  std::array<bool, 3> slot_started{}, slot_running{};
  std::optional<Synth> prompt;
  std::vector<std::uint8_t> prompt_queue;
  std::uint64_t prompt_clock = 0;
  SharedBank common_bank;
  std::uint32_t freeze = 0;

 private:
  void main_tick();
  bool prompt_has_work() const;
  void render_prompt(std::span<std::int16_t> buffer);
  void silence_ports(bool reset_controllers);
  void sync_slots();
  void start_slot_at(std::size_t k, std::uint32_t p);
};

// The mutex around the state. It counts its acquisitions so that tests can tell whether
// an operation let go between its plan and its apply. A failure while it is held ends
// the process, so it is never left poisoned.
class SoundMutex {
 public:
  void lock() {
    mutex_.lock();
    acquisitions_.fetch_add(1, std::memory_order_relaxed);
  }
  void unlock() { mutex_.unlock(); }
  std::uint64_t acquisitions() const { return acquisitions_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::atomic<std::uint64_t> acquisitions_{0};
};

struct SharedSound {
  explicit SharedSound(SoundState s) : state(std::move(s)) {}
  SoundMutex mutex;
  SoundState state;
};
using SoundLock = std::unique_lock<SoundMutex>;

// The quit prompt's hold on the engine: while any is alive the game's synthesizer is
// frozen and only the prompt's own plays. Dropping it lowers the count.
class PromptSound {
 public:
  PromptSound(std::shared_ptr<SharedSound> shared, const SoundTable* table);
  PromptSound(PromptSound&& other) noexcept;
  PromptSound& operator=(PromptSound&& other) noexcept;
  ~PromptSound();

  // Row n of the SE table on the prompt's synthesizer.
  void play_se(std::int64_t n);

 private:
  void release();
  std::shared_ptr<SharedSound> shared_;
  const SoundTable* table_;
};

class SoundDriver {
 public:
  // Over the volume's banks, whose table outlives the driver: "the common SE bank" when
  // no bank is the table's common one, or the bank's own parse error.
  // The voice tables are the volume's `voice` group; without them no voice is chosen.
  static std::expected<SoundDriver, std::string> create(SoundBanks banks,
                                                        std::shared_ptr<const VoiceTables> voice = nullptr);

  // The operation protocol: plan under the lock, read the voices with it released,
  // apply under it again.
  void run_plan(const std::function<void(DriverState&, std::vector<SoundAction>&)>& plan);
  void commit();

  // Sound effects on port 0.
  void se(std::int64_t n);
  void se_note(std::uint64_t n, std::int8_t note);
  // Plain settings; they reach the synthesizer at a later commit.
  void volumes(std::int32_t main, std::int32_t se, std::int32_t bgm);
  void set_output(std::int32_t output);
  void main_volume(std::int32_t value);
  void port_volume(std::uint64_t port, std::uint16_t volume);
  void game_area(std::int32_t area);
  void game_start();
  void in_battle(bool on);
  void hold_bgm();
  void game_interrupt();
  void sq_play(std::int32_t k);
  void sq_stop(std::int32_t k);
  void sq_fade(std::int32_t seq, std::uint16_t volume, std::int32_t time, std::uint8_t mode);

  // Positional and looping sound effects.
  void se_3d(std::uint64_t n, const ps2f::Vec4& pos, std::optional<std::int8_t> note,
             const std::optional<Listener>& ear);
  void se_loop_on(std::uint64_t n, const ps2f::Vec4& pos, const std::optional<Listener>& ear);
  void se_loop_off(std::uint64_t n, bool forget);
  void tobj_se_loop_start();
  void tobj_se_loop(const ps2f::Vec4& pos, std::uint32_t rate, const Listener& ear);

  // Background music: BGM request rows, area sets, the world's rules.
  void desktop_bgm(std::uint64_t n);
  void bgm(std::uint64_t n);
  void sq_load(const SoundScene& target);
  void bgm_ctrl(const BgmWorld& world);
  void pg_bgm(const PgBgmEvent& event);
  void scene_sound(const SceneInput& input);
  void sound_fade_out();
  void sound_game_over();
  void gate_murk_sound(std::int32_t state);
  void all_sound_off();

  // The stream slot. A BGM.BIN track is read from the disc before the lock is taken; its
  // failures are the drain's to log.
  std::expected<void, std::string> bgm_stream(std::uint64_t n);
  void bgm_stream_stop();
  void movie_audio(std::vector<std::int16_t> samples);
  void movie_audio_stop();
  void stream_pcm(std::vector<std::int16_t> samples);
  void stream_bgm(const StrBgm& c);
  void stream_music(std::uint64_t num, std::int32_t size, bool after, const StreamGame& game);

  // Voices and skill words. Without the volume's voice tables none is chosen; that is
  // said once for the process.
  void voice(std::int32_t event, std::int32_t msg);
  void voice_stop();
  void voice_options(bool english, bool parody, const std::array<std::int8_t, 21>& talk_num);
  void skill_words(bool event_running, std::uint32_t char_type, std::int16_t char_id, std::int32_t sid,
                   bool type_bit);

  PromptSound prompt_sound();

  // One voice clip read from the disc: whole sectors, never under 0x8000 bytes; none on
  // any failure.
  std::optional<std::vector<std::uint8_t>> read_region(const action::PlayVoice& voice) const;

  const SoundBanks& banks() const { return banks_; }
  const std::shared_ptr<SharedSound>& shared() const { return shared_; }

  std::optional<std::filesystem::path> disc_path;
  std::uint32_t se_loop = kNoLoop;

 private:
  SoundDriver(SoundBanks banks, std::shared_ptr<SharedSound> shared);
  // The SE row n, when it exists and plays on this volume.
  const SeRow* playable_row(std::uint64_t n) const;
  // Runs `change` on the driver state under the lock, for requests that only set fields.
  void change(const std::function<void(DriverState&)>& change);
  void say_no_voices() const;

  SoundBanks banks_;
  std::shared_ptr<SharedSound> shared_;
};

}  // namespace tovel::audio
