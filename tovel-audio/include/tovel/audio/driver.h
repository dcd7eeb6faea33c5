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

#include "tovel/audio/hsyn.h"
#include "tovel/audio/payloads.h"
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

namespace action {
struct QueueBytes { std::vector<std::uint8_t> bytes; };
struct SetPortVolume { std::uint16_t volume = 0; std::uint64_t port = 0; };
struct SetMasterVolume { std::uint16_t level = 0; };
struct LoadBank { std::int32_t offset = 0; };
struct SilenceAll {};
struct SetOutput { std::int32_t output = 0; };
struct SetEffect { std::uint8_t flags = 0; };
struct BindSequence { std::uint64_t k = 0; };
struct StartSlot { std::uint64_t k = 0; };
struct StopSlot { std::uint64_t k = 0; };
struct PlayVoice {
  std::string path;
  std::int32_t offset = 0, size = 0;
  std::uint32_t volume = 0;  // two 16-bit halves, swapped into the stream volume pair
};
struct StopVoice {};
struct SetSyncMode { std::int32_t mode = 0; };
struct SyncSlots {};
}  // namespace action
using SoundAction =
    std::variant<action::QueueBytes, action::SetPortVolume, action::SetMasterVolume, action::LoadBank,
                 action::SilenceAll, action::SetOutput, action::SetEffect, action::BindSequence, action::StartSlot,
                 action::StopSlot, action::PlayVoice, action::StopVoice, action::SetSyncMode, action::SyncSlots>;

struct Fade {
  std::int32_t step = 0, frames = 0, level = 0;
  std::uint16_t target = 0;
  std::uint8_t mode = 0;
};

struct Binding {
  std::int32_t slot = 0, port = 0;
  std::uint16_t base_volume = 0;
};

struct SkillWord {
  std::int16_t char_id = 0, skill_id = 0;
  std::uint8_t type_bit = 0;
};

struct VoiceClip {
  std::int32_t offset = 0, size = 0;
};

// The voice archives' tables of a volume. Their group is not ported yet, so a driver
// holds none and chooses no voice.
struct VoiceTables;

// The music and voice half of the driver's state, planned under the lock. Its fields
// and their first values are here; the music planning that fills the action lists is
// not built yet.
struct DriverState {
  DriverState(std::shared_ptr<const VoiceTables> voice, std::uint8_t volume);

  // The per-frame plan: pending switches, fades, voices, changed volumes.
  void commit(const SoundTable& tables, std::vector<SoundAction>& actions);

  std::uint32_t pending = 0;
  std::array<std::int32_t, 4> pending_row{};
  std::int32_t pending_delay = 0;
  std::array<SkillWord, 4> skill_words{};
  std::shared_ptr<const VoiceTables> voice_tables;
  std::uint64_t bgm_ports = 0;
  std::array<std::uint16_t, 4> port_volume{256, 0, 0, 0};
  std::array<Fade, 3> fades{};
  std::int32_t voice_file = 0;
  std::array<std::uint8_t, 8> tobj_ids{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t voice_found = 0;
  VoiceClip voice_clip;
  struct Breeder {
    std::int32_t valid = 0;
    std::array<std::uint32_t, 4> pos{};
  } scene_breeder;
  std::int32_t main_volume = 256, se_volume = 256, bgm_volume = 256;
  std::array<Binding, 3> bindings{Binding{0, 1, 0}, Binding{1, 2, 0}, Binding{2, 3, 0}};
  std::array<std::int32_t, 3> slot_state{-1, -1, -1};
  std::int32_t output_mode = 1;
  std::int32_t bgm_kind = -1;
  std::int32_t skill_word_count = 0;
  std::int32_t game_area = 0;
  std::uint32_t area_type = 0;
  std::uint32_t tobj_id = 0;
  std::int32_t scene_mode = 0;
  std::array<std::uint8_t, 2> voice_cmd{};
  bool bgm_volume_dirty = false, se_volume_dirty = false, main_volume_dirty = false, reverb_reset = false,
       output_dirty = false, game_started = false, silence_all = false, english = false, parody = false,
       voice_dirty = false, crisis_enabled = false, hold = false, bgm_ready = false, crisis_active = false,
       bgm_blocked = false, in_battle = false, riding = false, town_init = false, tobj_ready = false,
       tobj_on = false, scene_fade = false, game_area_set = false;
  std::uint8_t volume_index = 0;
  std::uint8_t game_over = 0;
  std::array<std::int8_t, 21> talk_num{};
  std::uint8_t world_kind = 0;
  std::uint8_t world_mode = 0;
};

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
  StereoFrame stream_next();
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
  static std::expected<SoundDriver, std::string> create(SoundBanks banks);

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
  // An operation whose planning is not built yet: one debug line naming it.
  void not_built(std::string_view operation);
  // A voice request: the voice archives' tables are not ported yet, so no clip is chosen;
  // said once for the process.
  void voice_not_ported(std::string_view operation);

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

  SoundBanks banks_;
  std::shared_ptr<SharedSound> shared_;
};

// The five bytes that start SE row `row` at `key` on port 0.
std::array<std::uint8_t, 5> se_start_bytes(const SeRow& row, std::int32_t key);
// The row's key as the row gives it (0 when 0 or negative).
std::int32_t se_row_key(const SeRow& row);

}  // namespace tovel::audio
