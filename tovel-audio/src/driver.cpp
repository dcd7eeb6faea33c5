// The sound driver's operations on the game thread: construction, the plan-read-apply
// protocol, the sound effects and plain settings, the quit prompt's handle and the disc
// reads of voice clips.
#include "tovel/audio/driver.h"

#include <algorithm>

#include "tovel/data/disc_source.h"
#include "audio_log.h"

namespace tovel::audio {
// Builds a synthesizer with the common bank on port 0. The sample body goes to the same SPU
// address that set_bank records, because start_pending adds that base to each sample's offset.
// SoundDriver::create uses it for the main synthesizer and prompt_sound for the prompt's own.
Synth make_synth(const LoadedBank& common) {
  Synth s{std::make_unique<Spu>(), Hsyn{}};
  copy_bank_body(*s.spu, kCommonBankBase, common.body);
  s.hsyn.set_bank(0, common.header, kCommonBankBase);
  // set_bank leaves the port's priority base at 0, so the 64 has to be written after it.
  s.hsyn.ports[0].priority_base = 64;
  s.hsyn.ports[0].voice_limit = 16;
  s.hsyn.ports[0].volume = 256;
  return s;
}

std::expected<SoundDriver, std::string> SoundDriver::create(SoundBanks banks,
                                                           std::shared_ptr<const VoiceTables> voice) {
  auto common = banks.common_bank();
  if (!common) {
    // A missing bank is reported by a fixed phrase, any other failure by its own text. Either way
    // no driver is made.
    if (common.error().kind() == DataError::Kind::NotFound) return std::unexpected(std::string("the common SE bank"));
    return std::unexpected(common.error().display());
  }
  const std::uint8_t volume = banks.volume().index();
  SoundState state(make_synth(**common), std::move(voice), volume, banks.table(), *common);
  auto shared = std::make_shared<SharedSound>(std::move(state));
  return SoundDriver(std::move(banks), std::move(shared));
}

SoundDriver::SoundDriver(SoundBanks banks, std::shared_ptr<SharedSound> shared)
    : banks_(std::move(banks)), shared_(std::move(shared)) {}

// The plan edits DriverState and lists actions under the lock. If a voice clip is among them, the
// lock is dropped for the disc reads and taken again to apply, so the state can have moved on
// between planning and applying.
void SoundDriver::run_plan(const std::function<void(DriverState&, std::vector<SoundAction>&)>& plan) {
  SoundLock lock(shared_->mutex);
  std::vector<SoundAction> actions;
  plan(shared_->state.driver, actions);
  // One entry per PlayVoice, in action order, with a failed read kept as an empty entry so the
  // rest stay aligned. A plan of port volume, voice, voice gives two buffers.
  std::vector<std::optional<std::vector<std::uint8_t>>> buffers;
  if (std::ranges::any_of(actions, [](const SoundAction& a) { return std::holds_alternative<action::PlayVoice>(a); })) {
    lock.unlock();
    for (const SoundAction& a : actions)
      if (const auto* voice = std::get_if<action::PlayVoice>(&a)) buffers.push_back(read_region(*voice));
    lock.lock();
  }
  shared_->state.apply(banks_, actions, std::move(buffers));
}

void SoundDriver::commit() {
  run_plan([this](DriverState& d, std::vector<SoundAction>& actions) { d.commit(banks_.table(), actions); });
}

// Returns null both for a number past the table and for a row this volume may not play, so callers
// need a single test.
const SeRow* SoundDriver::playable_row(std::uint64_t n) const {
  const auto& rows = banks_.table().se;
  if (n >= rows.size()) return nullptr;
  const SeRow& row = rows[n];
  // Bit 7 of the program marks a sound of the first volume only.
  if ((row.bytes[0] & 0x80) && banks_.volume().index() != 0) return nullptr;
  return &row;
}

void SoundDriver::se(std::int64_t n) {
  if (n < 0) return;
  SoundLock lock(shared_->mutex);
  if (const SeRow* row = playable_row(std::uint64_t(n))) append_bytes(shared_->state.se_queue, se_start_bytes(*row, se_row_key(*row)));
}

void SoundDriver::se_note(std::uint64_t n, std::int8_t note) {
  SoundLock lock(shared_->mutex);
  if (const SeRow* row = playable_row(n)) append_bytes(shared_->state.se_queue, se_start_bytes(*row, note));
}

// Effect and music volumes are clamped before the comparison, so asking for 300 when 256 is stored
// marks nothing dirty. The main volume is stored as given and bounded where prompt_sound uses it.
void SoundDriver::volumes(std::int32_t main, std::int32_t se, std::int32_t bgm) {
  SoundLock lock(shared_->mutex);
  DriverState& d = shared_->state.driver;
  if (main != d.main_volume) d.main_volume = main, d.main_volume_dirty = true;
  se = std::clamp(se, 0, 256), bgm = std::clamp(bgm, 0, 256);
  if (se != d.se_volume) d.se_volume = se, d.se_volume_dirty = true;
  if (bgm != d.bgm_volume) d.bgm_volume = bgm, d.bgm_volume_dirty = true;
}

void SoundDriver::set_output(std::int32_t output) {
  SoundLock lock(shared_->mutex);
  DriverState& d = shared_->state.driver;
  // Negative values are stored too; only 2 and above are ignored.
  if (output < 2 && output != d.output_mode) d.output_mode = output, d.output_dirty = true;
}

void SoundDriver::main_volume(std::int32_t value) {
  SoundLock lock(shared_->mutex);
  DriverState& d = shared_->state.driver;
  if (value != d.main_volume) d.main_volume = value, d.main_volume_dirty = true;
}

// Music ports are scaled in 1/256 steps: a request of 200 with a music volume of 128 stores 200 *
// 128 >> 8 = 100. Applying it needs no disc read, so it all happens under one lock.
void SoundDriver::port_volume(std::uint64_t port, std::uint16_t volume) {
  if (port > 3) return;
  SoundLock lock(shared_->mutex);
  DriverState& d = shared_->state.driver;
  // Port 0 plays the sound effects: it follows the SE volume, whatever the request says.
  const auto v = std::uint16_t(port == 0 ? d.se_volume : (std::int64_t{volume} * d.bgm_volume) >> 8);
  d.port_volume[port] = v;
  SoundAction a = action::SetPortVolume{v, port};
  shared_->state.apply(banks_, std::span(&a, 1), {});
}

void SoundDriver::game_area(std::int32_t area) {
  SoundLock lock(shared_->mutex);
  shared_->state.driver.game_area = area;
  shared_->state.driver.game_area_set = true;
}

void SoundDriver::game_start() {
  SoundLock lock(shared_->mutex);
  shared_->state.driver.game_started = true;
}

void SoundDriver::in_battle(bool on) {
  SoundLock lock(shared_->mutex);
  shared_->state.driver.in_battle = on;
}

void SoundDriver::hold_bgm() {
  SoundLock lock(shared_->mutex);
  shared_->state.driver.hold = true;
}

// The area number itself stays stored; only the flag saying it is set is cleared, until game_area
// sets it again.
void SoundDriver::game_interrupt() {
  SoundLock lock(shared_->mutex);
  shared_->state.driver.game_started = false;
  shared_->state.driver.game_area_set = false;
}

void SoundDriver::say_no_voices() const {
  // Static, so the message appears once per process whatever the number of drivers; exchange lets
  // just one thread see the first false.
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) kDriverLog.info("Voice: the volume's voice tables could not be read, so no voice plays");
}

PromptSound SoundDriver::prompt_sound() {
  SoundLock lock(shared_->mutex);
  SoundState& s = shared_->state;
  // The prompt's synthesizer is built on first use and kept for later prompts, while the levels
  // below are refreshed on each call.
  if (!s.prompt) {
    s.prompt = make_synth(*s.common_bank);
    s.prompt_queue.clear();
    s.prompt_clock = 0;
  }
  s.prompt->hsyn.ports[0].volume = std::clamp(s.driver.se_volume, 0, 256);
  s.prompt->hsyn.mono = s.hsyn.mono;
  const std::int64_t scaled = std::int64_t{s.driver.main_volume} * 0x3FFF;
  // Main volume 256 gives the full 0x3FFF, 128 gives 8191, and anything larger stays at 0x3FFF.
  // The test against 256 catches zero and negative volumes, since a volume of 1 already makes
  // 16383.
  const auto level = std::uint16_t(scaled < 256 ? 0 : std::min<std::int64_t>(scaled >> 8, 0x3FFF));
  s.prompt->spu->master_volume_left = s.prompt->spu->master_volume_right = level;
  // A count rather than a flag: each handle adds one here and takes one off in release, so
  // overlapping prompts stay frozen until the last is gone. The handle shares the state but holds
  // the table by plain pointer, so the table must outlive it.
  ++s.freeze;
  return PromptSound(shared_, &banks_.table());
}

std::optional<std::vector<std::uint8_t>> SoundDriver::read_region(const action::PlayVoice& voice) const {
  if (!disc_path || voice.offset < 0) return std::nullopt;
  auto source = DiscSource::open(*disc_path);
  if (!source) return std::nullopt;
  const std::uint64_t size = std::uint64_t(std::max(voice.size, 0));
  // Rounds up to whole blocks of 2048 with a minimum of 0x8000 bytes: a size of 5000 becomes 6144
  // and then 32768, while 40000 becomes 40960. A negative size counts as 0 and still reads the
  // minimum.
  const std::uint64_t length = std::max<std::uint64_t>((size + 2047) / 2048 * 2048, 0x8000);
  auto bytes = source->read_at(voice.path, std::uint64_t(voice.offset), length);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

PromptSound::PromptSound(std::shared_ptr<SharedSound> shared, const SoundTable* table)
    : shared_(std::move(shared)), table_(table) {}

// The moved-from handle is left without shared state, so its destructor does not lower the freeze
// count a second time.
PromptSound::PromptSound(PromptSound&& other) noexcept
    : shared_(std::move(other.shared_)), table_(other.table_) {}

PromptSound& PromptSound::operator=(PromptSound&& other) noexcept {
  if (this != &other) {
    // Gives back this handle's own freeze count before its pointer is overwritten.
    release();
    shared_ = std::move(other.shared_);
    table_ = other.table_;
  }
  return *this;
}

PromptSound::~PromptSound() { release(); }

void PromptSound::release() {
  if (!shared_) return;
  SoundLock lock(shared_->mutex);
  if (shared_->state.freeze > 0) --shared_->state.freeze;
  // The mutex lives inside the shared state, and reset may destroy that state, so the lock has to
  // be let go first.
  lock.unlock();
  shared_.reset();
}

void PromptSound::play_se(std::int64_t n) {
  if (!shared_ || n < 0 || std::uint64_t(n) >= table_->se.size()) return;
  const SeRow& row = table_->se[std::size_t(n)];
  SoundLock lock(shared_->mutex);
  SoundState& s = shared_->state;
  // The same first-volume rule as playable_row, read from the driver state because the handle has
  // no banks.
  if (s.driver.volume_index != 0 && (row.bytes[0] & 0x80)) return;
  if (s.prompt) append_bytes(s.prompt_queue, se_start_bytes(row, se_row_key(row)));
}

}  // namespace tovel::audio
