// The per-run collection of settings, the save block's option bytes, the Steam Deck
// default and the disc loading-time model.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/game/settings.h"

namespace tovel {

// Keeps one optional value per setting and answers a read with the stored value, then the Steam
// Deck default where the row has one and that mode is on, then the table's default. from_save and
// apply_to_save carry the mirrored settings between the slots and the save block's bytes. A
// separate disc model, shared by the process behind a mutex, lets load_frames turn a list of disc
// reads into a wait in frames.
SettingValue Settings::get(SettingId id) const {
  const auto& slot = slots_[index(id)];
  if (slot) return *slot;
  const SettingDesc& d = setting(id);
  if (d.deck_default && steam_deck_game_mode()) return *d.deck_default;
  return d.default_value;
}

// Coerced by the setting's own row, so what is stored has passed through that row's rules whoever
// calls.
void Settings::set(SettingId id, SettingValue v) { slots_[index(id)] = setting(id).coerce(v); }

// An override counts once it is stored, even if it equals the default; an unset one lets the base
// through.
Settings Settings::overlay(const Settings& base, const Settings& overrides) {
  Settings s = base;
  for (std::size_t i = 0; i < kSettingCount; ++i)
    if (overrides.slots_[i]) s.slots_[i] = overrides.slots_[i];
  return s;
}

// Returns the ids of the whole page, including settings that were already unset.
std::vector<SettingId> Settings::reset_page(SettingPage page) {
  std::vector<SettingId> ids;
  for (const SettingDesc& d : setting_table()) {
    if (d.page != page) continue;
    slots_[index(d.id)].reset();
    ids.push_back(d.id);
  }
  return ids;
}

namespace {

// Used for its check: a word at 0x8424 ends at 0x8426, so a block one byte shorter is fatal before
// it is touched.
std::size_t mirror_end(const Mirror& m, std::size_t size) {
  std::size_t end = m.offset + (m.width == Mirror::Width::Word ? 2u : 1u);
  if (end > size) fatal("a settings mirror past the end of the save block");
  return end;
}

}  // namespace

Settings Settings::from_save(std::span<const std::uint8_t> save) {
  Settings s;
  for (const SettingDesc& d : setting_table()) {
    if (!d.mirror) continue;
    mirror_end(*d.mirror, save.size());
    // Sign-extended, so the word 0xFFD0 reads as -48.
    std::int32_t n = d.mirror->width == Mirror::Width::Word
                         ? static_cast<std::int16_t>(le::u16(save.data() + d.mirror->offset))
                         : static_cast<std::int8_t>(save[d.mirror->offset]);
    s.set(d.id, SettingValue::integer(n));
  }
  return s;
}

// Unset settings leave the save's bytes alone; defaults are not written.
void Settings::apply_to_save(std::span<std::uint8_t> save) const {
  for (const SettingDesc& d : setting_table()) {
    if (!d.mirror || !slots_[index(d.id)]) continue;
    mirror_end(*d.mirror, save.size());
    // Going through unsigned keeps the low bits of a negative value: -48 is stored as 0xFFD0,
    // which from_save reads back as -48.
    auto n = static_cast<std::uint32_t>(slots_[index(d.id)]->as_int());
    if (d.mirror->width == Mirror::Width::Word) {
      le::store16(save.data() + d.mirror->offset, static_cast<std::uint16_t>(n));
    } else {
      save[d.mirror->offset] = static_cast<std::uint8_t>(n);
    }
  }
}

DisplayOptions Settings::display_options() const {
  // Values below 1 become 0, so a cast of a negative number cannot turn into a huge count.
  auto count = [this](SettingId id, std::int32_t fallback) -> std::uint32_t {
    std::int32_t n = slots_[index(id)] ? slots_[index(id)]->as_int() : fallback;
    return n < 1 ? 0u : static_cast<std::uint32_t>(n);
  };
  auto flag = [this](SettingId id, bool fallback) {
    return slots_[index(id)] ? slots_[index(id)]->as_bool() : fallback;
  };
  const auto& hud = slots_[index(SettingId::HudScale)];
  return DisplayOptions{
      .window_width = count(SettingId::WindowWidth, 960),
      .window_height = count(SettingId::WindowHeight, 720),
      .render_scale = count(SettingId::RenderScale, 1),
      .fps_cap = count(SettingId::FpsCap, 0),
      .hud_scale = static_cast<float>(hud ? hud->as_float() : 1.0),
      .fullscreen = get(SettingId::Fullscreen).as_bool(),
      .vsync = flag(SettingId::Vsync, true),
      .deflicker = flag(SettingId::Deflicker, false),
  };
}

std::optional<double> Settings::disc_speed() const {
  const DiscSpeedSetting speed = disc_speed_setting(*this);
  if (speed.positive) return speed.value;
  return std::nullopt;
}

DiscSpeedSetting disc_speed_setting(const Settings& settings) {
  const auto& slot = settings.stored(SettingId::DiscSpeed);
  const double value = slot ? slot->as_float() : 0.0;
  return {value > 0, value};
}

std::int64_t main_volume_setting(const Settings& settings) {
  const auto& slot = settings.stored(SettingId::MainVolume);
  return slot ? slot->as_int() : 256;
}

bool steam_deck_game_mode() {
  if (std::getenv("GAMESCOPE_WAYLAND_DISPLAY") != nullptr) return true;
  const char* ui = std::getenv("SteamGamepadUI");
  return ui != nullptr && std::string_view(ui) == "1";
}

namespace {

struct DiscModelState {
  std::mutex mutex;
  std::optional<DiscModel> model;
};

DiscModelState& disc_model_state() {
  static DiscModelState s;
  return s;
}

}  // namespace

// Set once for the process; a read before the set only finds no model yet.
void set_disc_model(double speed) {
  auto& s = disc_model_state();
  std::lock_guard lock(s.mutex);
  // The first call wins. A speed of 3 gives 4155000 bytes a second, and speeds under 0.1 count as
  // 0.1, which keeps the divisor in load_frames above zero.
  if (!s.model) s.model = DiscModel{std::max(speed, 0.1) * 1385000.0, 0.12};
}

std::optional<DiscModel> disc_model() {
  auto& s = disc_model_state();
  std::lock_guard lock(s.mutex);
  return s.model;
}

// Sorts the reads by offset, counting one seek for the first and one for each gap. At 1385000
// bytes a second and 0.12 seconds a seek, reads of 2048 at 0, 2048 at 2048 and 1000 at 10000 make
// 2 seeks and 5096 bytes: about 14.6 frames, rounded up to 15.
std::uint32_t load_frames(const DiscModel& model, std::span<const std::pair<std::uint64_t, std::uint64_t>> reads) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted(reads.begin(), reads.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
  double seeks = sorted.empty() ? 0 : 1;
  double bytes = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    bytes += static_cast<double>(sorted[i].second);
    // Offsets come from the game's own reads; the sum wraps like the console's would.
    if (i + 1 < sorted.size() && sorted[i].first + sorted[i].second != sorted[i + 1].first) seeks += 1;
  }
  double frames = std::ceil((bytes / model.bytes_per_second + seeks * model.seek_seconds) * 59.94);
  if (!(frames > 0)) return 0;
  // Clamped first, since casting a double beyond the 32-bit range is undefined.
  if (frames >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(frames);
}

}  // namespace tovel
