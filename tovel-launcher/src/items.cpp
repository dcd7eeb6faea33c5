#include "tovel/launcher/page_items.h"

#include <fmt/format.h>

#include "tovel/data/utf8.h"
#include "tovel/game/settings.h"
#include "tovel/launcher/launcher.h"

namespace tovel {

namespace {

using Tag = LauncherAction::Tag;

bool buildable_and_idle(const Launcher& l) { return l.discs().any_buildable() && !l.game_runs(); }

std::size_t ready_count(const Launcher& l) {
  std::size_t n = 0;
  for (Volume v : Volume::all()) n += std::holds_alternative<volume_state::Ready>(l.discs().volume_state(v.index()));
  return n;
}

bool any_built(const Launcher& l) {
  for (Volume v : Volume::all())
    if (state_is_built(l.discs().volume_state(v.index()))) return true;
  return false;
}

void push(std::vector<PageItem>& items, std::uint8_t tag, std::uint16_t payload = 0) { items.push_back({tag, payload}); }

void setting_rows(std::vector<PageItem>& items, SettingPage page) {
  for (const SettingDesc& d : setting_table())
    if (d.page == page && d.shown) push(items, PageItem::SettingRow, std::uint16_t(d.id));
}

}  // namespace

std::vector<PageItem> page_items(const Launcher& l) {
  std::vector<PageItem> items;
  if (l.data_dir_problem()) {
    push(items, PageItem::WriteCheck);
    return items;
  }
  switch (l.current_page()) {
    case Page::Database:
      // The Database's own state is not part of this launcher yet: its first tab, with
      // no volume loaded.
      if (!any_built(l)) {
        push(items, PageItem::NothingBuilt);
        break;
      }
      push(items, PageItem::DbTabs);
      push(items, PageItem::DbVolumes);
      push(items, PageItem::DbSearchRow);
      push(items, PageItem::DbListSwitch);
      break;
    case Page::Settings:
      // A setting that could not be saved says so where it was changed.
      if (l.notice()) push(items, PageItem::StatusNotice);
      push(items, PageItem::SettingsIntro);
      for (std::uint8_t g = 0; g < 4; ++g) {
        push(items, PageItem::GroupHeader, g);
        setting_rows(items, static_cast<SettingPage>(g));
      }
      push(items, PageItem::GroupHeader, SettingsGroup::saves().byte());
      push(items, PageItem::SaveFolderRow);
      if (l.pending_save_folder()) push(items, PageItem::SaveFolderQuestion);
      push(items, PageItem::GroupHeader, SettingsGroup::updates().byte());
      push(items, PageItem::UpdateCheckRow);
      break;
    case Page::Help:
      if (l.notice()) push(items, PageItem::StatusNotice);
      push(items, PageItem::BugReport);
      push(items, PageItem::Repository);
      push(items, PageItem::LogTail);
      break;
    case Page::Library:
    default:
      if (l.game_runs()) push(items, PageItem::GameRunning);
      if (l.update_offer()) push(items, PageItem::UpdateNotice);
      push(items, PageItem::DiscHeader);
      if (l.build_job() || l.last_build() || buildable_and_idle(l) || ready_count(l) > 1)
        push(items, PageItem::BuildArea);
      if (l.notice()) push(items, PageItem::StatusNotice);
      for (Volume v : Volume::all()) push(items, PageItem::VolumeCard, v.index());
      break;
  }
  return items;
}

std::vector<LauncherAction> item_actions(const Launcher& l, PageItem item) {
  auto plain = [](Tag t) { return LauncherAction::plain(t); };
  const bool deck = steam_deck_game_mode();
  switch (item.tag) {
    case PageItem::BuildArea:
      if (l.build_job()) return {plain(Tag::Cancel)};
      if (l.last_build()) return {plain(Tag::TryAgain), plain(Tag::FailedLogs)};
      if (buildable_and_idle(l)) return {plain(Tag::TryAgain)};
      if (ready_count(l) > 1) return {plain(Tag::PlayAll)};
      return {};
    case PageItem::DiscHeader:
      if (deck) return {plain(Tag::AddDiscs)};
      return {plain(Tag::FindDiscs), plain(Tag::AddDiscs)};
    case PageItem::UpdateNotice: return {plain(Tag::UpdateGet), plain(Tag::UpdateSkip)};
    case PageItem::VolumeCard: return {LauncherAction::volume(Volume::from_index(item.payload))};
    case PageItem::GroupHeader: {
      auto group = SettingsGroup::from_byte(static_cast<std::uint8_t>(item.payload));
      if (!group) return {};
      if (l.pending_reset() == group) return {LauncherAction::confirm_reset(*group), plain(Tag::CancelReset)};
      if (*group == SettingsGroup::saves()) return {};
      return {LauncherAction::reset(*group)};
    }
    case PageItem::SettingRow: return {LauncherAction::setting(static_cast<SettingId>(item.payload))};
    case PageItem::UpdateCheckRow: return {plain(Tag::UpdateCheck)};
    case PageItem::SaveFolderRow:
      if (deck) return {plain(Tag::ResetSaves)};
      return {plain(Tag::ChangeSaves), plain(Tag::OpenSaves), plain(Tag::ResetSaves)};
    case PageItem::SaveFolderQuestion:
      if (!l.pending_save_folder()) return {};
      if (l.pending_save_folder()->move == SaveMove::BothHoldSaves) return {plain(Tag::UseSaves), plain(Tag::KeepSaves)};
      return {plain(Tag::CopySaves), plain(Tag::UseSaves), plain(Tag::KeepSaves)};
    case PageItem::BugReport:
      return {plain(Tag::Copy), plain(Tag::RepoHost), plain(Tag::OpenLogs), plain(Tag::OpenData)};
    case PageItem::Repository: return {plain(Tag::Repo), plain(Tag::Releases), plain(Tag::Issues)};
    case PageItem::DbTabs: {
      std::vector<LauncherAction> out;
      for (std::uint8_t t = 0; t < 7; ++t) out.push_back(LauncherAction::db_tab(DatabaseTab(t)));
      return out;
    }
    case PageItem::DbVolumes: {
      std::vector<LauncherAction> out;
      for (Volume v : Volume::all())
        if (state_is_built(l.discs().volume_state(v.index()))) out.push_back(LauncherAction::db_volume(v));
      return out;
    }
    case PageItem::DbSearchRow: return {plain(Tag::DbCategory), plain(Tag::DbSearch)};
    case PageItem::DbListSwitch: return {plain(Tag::DbList)};
    default: return {};
  }
}

std::optional<LauncherAction> Launcher::default_focus() const {
  auto items = page_items(*this);
  if (current_page_ == Page::Library && !data_dir_problem_) {
    for (const PageItem& item : items)
      if (item.tag == PageItem::BuildArea)
        if (auto actions = item_actions(*this, item); !actions.empty()) return actions.front();
    for (Volume v : Volume::all())
      if (std::holds_alternative<volume_state::Ready>(discs_.volume_state(v.index())))
        return LauncherAction::volume(v);
    return LauncherAction::plain(Tag::AddDiscs);
  }
  if (current_page_ == Page::Settings && !data_dir_problem_)
    for (const PageItem& item : items)
      if (item.tag == PageItem::SettingRow) return item_actions(*this, item).front();
  for (const PageItem& item : items)
    if (auto actions = item_actions(*this, item); !actions.empty()) return actions.front();
  return std::nullopt;
}

std::string game_running_text(const Launcher& l) {
  std::string first = l.child_volume() ? fmt::format("Playing {}.", volume_title(*l.child_volume()))
                                       : std::string("A game started earlier is still running.");
  return first + " Play, the build and Settings wait until it closes; closing this window leaves it running.";
}

bool volume_building(const Launcher& l, std::uint8_t v) {
  if (!l.build_job()) return false;
  VolumeState state = l.discs().volume_state(v);
  if (std::holds_alternative<volume_state::WantsSaltwhirl>(state)) return false;
  const DiscSlot& slot = l.discs().slot(v);
  return (slot.path && slot.check.kind == SlotCheck::Kind::Good) || state_is_built(state);
}

std::string volume_badge(const Launcher& l, std::uint8_t v) {
  if (l.child_volume() == v) return "Playing";
  if (volume_building(l, v)) return "Building";
  VolumeState state = l.discs().volume_state(v);
  if (std::holds_alternative<volume_state::Ready>(state)) return "";
  if (auto* n = std::get_if<volume_state::NeedsRebuild>(&state)) return n->other_disc ? "Not built yet" : "Needs updating";
  return state_label(state);
}

std::string volume_detail(const Launcher& l, std::uint8_t v) {
  Volume volume = Volume::from_index(v);
  const DiscSlot& slot = l.discs().slot(v);
  if (!slot.path) {
    std::string text(volume.serial());
    if (state_is_built(l.discs().volume_state(v))) text += " - in the game";
    return text;
  }
  switch (slot.check.kind) {
    case SlotCheck::Kind::Good: return fmt::format("{} - {}", disc::shown_serial(slot.check.record), utf8::lossy(slot.path->string()));
    case SlotCheck::Kind::Missing:
      return fmt::format("{} - not found: {}", volume.serial(), utf8::lossy(slot.path->string()));
    case SlotCheck::Kind::Bad:
      if (slot.check.reason.empty()) return utf8::lossy(slot.check.message);
      return utf8::lossy(fmt::format("{} ({})", slot.check.message, slot.check.reason));
  }
  return {};
}

}  // namespace tovel
