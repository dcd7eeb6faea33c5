/*
 * Edits the game's settings by their index in the settings table, keeping an in-memory copy and
 * the settings file in step. A change goes into the copy first, then through save to the file, and
 * the copy is put back if the write fails. Single steps end in the same path as direct sets.
 */
#include "tovel/launcher/settings_copy.h"

#include <vector>

#include "tovel/data/fatal.h"
#include "tovel/game/settings_file.h"

namespace tovel {

namespace {

const SettingDesc& desc_of(std::size_t index) {
  if (index >= kSettingCount) fatal("a setting index past the settings table");
  return setting_table()[index];
}

std::expected<void, std::string> save(const std::filesystem::path& path, std::span<const SettingChange> changes) {
  auto saved = save_settings(path, changes);
  if (!saved) return std::unexpected(saved.error().display());
  return {};
}

}  // namespace

SettingsEditor SettingsEditor::load(const std::filesystem::path& settings_toml) {
  SettingsEditor e;
  e.path_ = settings_toml;
  // A file that does not load is not reported here; the editor then keeps its default-constructed
  // values.
  if (auto s = load_settings(settings_toml)) e.values_ = *s;
  return e;
}

SettingValue SettingsEditor::get(std::size_t index) const { return values_.get(desc_of(index).id); }

bool SettingsEditor::page_untouched(SettingPage page) const {
  // Hidden settings do not count: one that is stored still leaves its page untouched.
  for (const SettingDesc& d : setting_table())
    if (d.page == page && d.shown && values_.stored(d.id)) return false;
  return true;
}

std::expected<void, std::string> SettingsEditor::set(std::size_t index, SettingValue value) {
  const SettingDesc& d = desc_of(index);
  SettingValue v = d.coerce(value);
  // Both tests matter: a value equal to the current one but not yet stored is still written, so it
  // becomes an entry of the file.
  if (values_.stored(d.id) && v == values_.get(d.id)) return {};
  const Settings before = values_;
  values_.set(d.id, v);
  SettingChange change{d.id, v};
  auto saved = save(path_, std::span(&change, 1));
  // The page shows what the file holds: a value that could not be written goes again.
  if (!saved) values_ = before;
  return saved;
}

std::expected<void, std::string> SettingsEditor::step(std::size_t index, bool forward) {
  const SettingDesc& d = desc_of(index);
  SettingValue now = values_.get(d.id);
  SettingValue next = d.step(now, forward);
  // A step that leads nowhere writes nothing, even when the value is not stored.
  if (next == now) return {};
  return set(index, next);
}

std::expected<void, std::string> SettingsEditor::clear_page(SettingPage page) {
  const Settings before = values_;
  std::vector<SettingChange> changes;
  // A change without a value stands for each setting the reset took back.
  for (SettingId id : values_.reset_page(page)) changes.emplace_back(id, std::nullopt);
  auto saved = save(path_, changes);
  if (!saved) values_ = before;
  return saved;
}

}  // namespace tovel
