/*
 * Decides what each launcher page shows and what can be done there, reading the Launcher without
 * changing it. page_items lists the rows of the current page from top to bottom as a tag with a
 * 16-bit payload, and item_actions turns one such row into its actions. The two must agree on what
 * a payload means for each tag and on when a row has anything to offer. default_focus walks the
 * same lists to pick where the focus begins, and the text functions at the end word the state of a
 * game or a volume.
 */
#include "tovel/launcher/page_items.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/utf8.h"
#include "tovel/game/settings.h"
#include "tovel/launcher/launcher.h"

namespace tovel {

namespace {

using Tag = LauncherAction::Tag;

// A running game rules out a new build, so neither the build area nor its button appears on this
// ground while one runs.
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

// What the payload holds depends on the tag: a volume index, a setting id, a group byte, or a row
// or section number. It stays 0 for rows that need none.
void push(std::vector<PageItem>& items, std::uint8_t tag, std::uint16_t payload = 0) { items.push_back({tag, payload}); }

// Rows come out in the order of setting_table. The id travels in the payload, and item_actions
// casts it back to a SettingId.
void setting_rows(std::vector<PageItem>& items, SettingPage page) {
  for (const SettingDesc& d : setting_table())
    if (d.page == page && d.shown) push(items, PageItem::SettingRow, std::uint16_t(d.id));
}

void database_items(const Launcher& l, std::vector<PageItem>& items) {
  // With no volume built the page is this one row, without tabs or volume buttons.
  if (!any_built(l)) {
    push(items, PageItem::NothingBuilt);
    return;
  }
  const Database& db = l.database();
  push(items, PageItem::DbTabs);
  push(items, PageItem::DbVolumes);
  const DatabaseTab tab = db.tab();
  // Entries need both a chosen volume and its codex. Until then just the rows for choosing and
  // searching are listed.
  const bool loaded = db.volume() != kNoVolume && db.codex();
  if (tab == DatabaseTab::Recent) {
    push(items, PageItem::DbHereLine);
    if (!loaded) return;
    const HistoryState& h = db.history();
    // The cap at 65535 keeps each row number within the 16-bit payload. With 120 rows and 50 to be
    // shown, k is 50: rows 0 to 49 are listed and the "show more" row follows, because 50 is less
    // than 120.
    const std::uint64_t k = std::min<std::uint64_t>({h.history_rows.size(), h.history_shown, 65535});
    for (std::uint64_t n = 0; n < k; ++n) push(items, PageItem::DbListRow, std::uint16_t(n));
    if (k < h.history_rows.size()) push(items, PageItem::DbShowMore);
    return;
  }
  if (tab == DatabaseTab::Keywords) push(items, PageItem::DbWords);
  // The Keywords tab shows its search and list rows just while the list is open; the other tabs
  // that reach this point show them regardless.
  if (tab != DatabaseTab::Keywords || db.list_open()) {
    push(items, PageItem::DbSearchRow);
    push(items, PageItem::DbListSwitch);
  }
  if (!loaded) return;
  push(items, PageItem::DbEntryHeading);
  // Section numbers are narrowed to one byte in item_actions, so the count stops at 255 and the
  // highest number is 254.
  const std::size_t n = std::min<std::size_t>(db.entry_page().sections.size(), 255);
  for (std::size_t i = 0; i < n; ++i) push(items, PageItem::DbEntrySection, std::uint16_t(i));
}

}  // namespace

std::vector<PageItem> page_items(const Launcher& l) {
  std::vector<PageItem> items;
  // A data folder problem replaces whatever page is current with this single row, which has no
  // actions.
  if (l.data_dir_problem()) {
    push(items, PageItem::WriteCheck);
    return items;
  }
  switch (l.current_page()) {
    case Page::Database: database_items(l, items); break;
    case Page::Settings:
      // A setting that could not be saved says so where it was changed.
      if (l.notice()) push(items, PageItem::StatusNotice);
      push(items, PageItem::SettingsIntro);
      // The numbers 0 to 3 serve both as group bytes and as SettingPage values, so a header and
      // the rows under it must keep the same numbering.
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
      // These four conditions match the branches of BuildArea in item_actions, so a build area
      // that is listed has at least one action. A condition changed here has to change there too.
      if (l.build_job() || l.last_build() || buildable_and_idle(l) || ready_count(l) > 1)
        push(items, PageItem::BuildArea);
      if (l.notice()) push(items, PageItem::StatusNotice);
      for (Volume v : Volume::all()) push(items, PageItem::VolumeCard, v.index());
      break;
  }
  return items;
}

// The order within a list matters: default_focus takes the first action of the row it settles on.
std::vector<LauncherAction> item_actions(const Launcher& l, PageItem item) {
  auto plain = [](Tag t) { return LauncherAction::plain(t); };
  const bool deck = steam_deck_game_mode();
  switch (item.tag) {
    case PageItem::BuildArea:
      // The first match wins. A running build can just be cancelled, the result of the last one
      // comes before an offer to build, and playing all needs two or more ready volumes.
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
      // Just the group whose reset awaits an answer swaps its reset action for confirm and cancel;
      // with no reset pending the comparison is false for every group.
      if (l.pending_reset() == group) return {LauncherAction::confirm_reset(*group), plain(Tag::CancelReset)};
      // The saves group has its reset on the save folder row instead of the header.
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
      // When both folders hold saves, copying is not offered; the choice is to use the new folder
      // or keep the present one.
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
      // Volumes that are not built get no button, so the number of actions here varies from
      // launcher to launcher.
      for (Volume v : Volume::all())
        if (state_is_built(l.discs().volume_state(v.index()))) out.push_back(LauncherAction::db_volume(v));
      if (l.database().tab() == DatabaseTab::Keywords)
        for (std::uint8_t s = 0; s < 5; ++s) out.push_back(LauncherAction::db_server(ServerName(s)));
      return out;
    }
    case PageItem::DbWords:
      return {plain(Tag::DbRandom), plain(Tag::DbStories), LauncherAction::db_pick(KeywordSlot::A),
              LauncherAction::db_pick(KeywordSlot::B), LauncherAction::db_pick(KeywordSlot::C)};
    case PageItem::DbSearchRow:
      if (l.database().tab() == DatabaseTab::Items) return {plain(Tag::DbCategory), plain(Tag::DbSearch)};
      return {plain(Tag::DbSearch)};
    case PageItem::DbListSwitch: return {plain(Tag::DbList)};
    case PageItem::DbEntryHeading:
      if (l.database().console_hint()) return {plain(Tag::DbCopy)};
      return {};
    case PageItem::DbEntrySection: {
      std::vector<LauncherAction> out{LauncherAction::db_section(std::uint8_t(item.payload))};
      // The links of a section are a half-open range of numbers: start 3 and end 5 give links 3
      // and 4 after the section's own action.
      const auto [start, end] = l.database().section_links(item.payload);
      // Link numbers past 255 have no action of their own.
      for (std::size_t i = start; i < end && i <= 255; ++i) out.push_back(LauncherAction::db_link(std::uint8_t(i)));
      return out;
    }
    case PageItem::DbHereLine: {
      const auto& last = l.database().history().last_place;
      if (last && last->place_kind != kNoPlaceKind) return {plain(Tag::DbHere)};
      return {};
    }
    case PageItem::DbListRow: return {LauncherAction::db_entry(item.payload)};
    case PageItem::DbShowMore: return {plain(Tag::DbMore)};
    default: return {};
  }
}

// On the Library page the build area comes first, then the first ready volume, then adding discs.
// Settings begins at its first setting, and other pages at the first row that has an action. With
// a data folder problem the one row has none, so the result is empty.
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
  // Skips the notice and the group headers, whose reset action would otherwise take the focus. A
  // setting row has exactly one action, so front() has an element to return.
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

// The job is not asked which volumes it covers; that is worked out from the disc list. While a
// build runs, a volume counts when its disc checked good or when it is already built, as a build
// also remakes what the folder holds.
bool volume_building(const Launcher& l, std::uint8_t v) {
  if (!l.build_job()) return false;
  VolumeState state = l.discs().volume_state(v);
  // This state is ruled out first, since such a volume may well have a good disc and would pass
  // the test below.
  if (std::holds_alternative<volume_state::WantsSaltwhirl>(state)) return false;
  const DiscSlot& slot = l.discs().slot(v);
  return (slot.path && slot.check.kind == SlotCheck::Kind::Good) || state_is_built(state);
}

// Playing outranks building, and building outranks the stored state. A ready volume gets an empty
// badge.
std::string volume_badge(const Launcher& l, std::uint8_t v) {
  if (l.child_volume() == v) return "Playing";
  if (volume_building(l, v)) return "Building";
  VolumeState state = l.discs().volume_state(v);
  if (std::holds_alternative<volume_state::Ready>(state)) return "";
  // The same state has two wordings: with another disc in the slot that disc counts as not built
  // yet, otherwise the existing build needs updating.
  if (auto* n = std::get_if<volume_state::NeedsRebuild>(&state)) return n->other_disc ? "Not built yet" : "Needs updating";
  return state_label(state);
}

std::string volume_detail(const Launcher& l, std::uint8_t v) {
  Volume volume = Volume::from_index(v);
  const DiscSlot& slot = l.discs().slot(v);
  // A volume can be in the game with no disc remembered, so the built state is looked up apart
  // from the slot.
  if (!slot.path) {
    std::string text(volume.serial());
    if (state_is_built(l.discs().volume_state(v))) text += " - in the game";
    return text;
  }
  switch (slot.check.kind) {
    // A good disc shows the serial from its own record; a missing one can offer just the volume's
    // serial.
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
