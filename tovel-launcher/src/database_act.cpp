// The Database's actions and keys: what each Db control does to the Database, where the
// focus goes after it, and the search typed or pasted on the page.
#include <algorithm>

#include <fmt/format.h>

#include "tovel/launcher/launcher.h"

namespace tovel {

namespace {

using Tag = LauncherAction::Tag;

// Gives the control that opens the list for `choosing`: the slot of word 0 to 2, or the story
// areas control for anything higher. Focus returns there when the list closes.
LauncherAction word_list_focus(std::uint8_t choosing) {
  if (choosing > 2) return LauncherAction::plain(Tag::DbStories);
  return LauncherAction::db_pick(KeywordSlot(choosing));
}

// The first line of a pasted text, white space trimmed off both ends.
std::string pasted_first_line(std::string_view text) {
  const auto end = text.find_first_of("\r\n");
  if (end != std::string_view::npos) text = text.substr(0, end);
  return codex::trimmed_text(text);
}

}  // namespace

// Puts the focus at the top of a newly opened entry: on the copy control when the entry has a
// console hint, otherwise on its first section.
void Launcher::focus_entry() {
  focused_ = database_.console_hint() ? LauncherAction::plain(Tag::DbCopy) : LauncherAction::db_section(0);
  page_scroll_ = 0;
}

// `was_open` and `choosing` are values the caller read before acting, since the action may change
// them. Focus moves only if it was on the search box or the list, which go away with the word
// list.
void Launcher::close_word_list_focus(bool was_open, std::uint8_t choosing) {
  if (!was_open) return;
  database_.close_word_list();
  if (focused_ && (focused_->tag() == Tag::DbSearch || focused_->tag() == Tag::DbList)) focused_ = word_list_focus(choosing);
}

// The list state and the links are taken before the link is followed, because following it can
// change the tab and the page. A number past the last link follows nothing, but the list still
// closes and the focus still moves.
void Launcher::follow_page_link(std::size_t number) {
  const bool open = database_.tab() == DatabaseTab::Keywords && database_.list_open();
  const std::uint8_t choosing = database_.choosing();
  const auto links = database_.page_links();
  if (number < links.size()) database_.follow_link(links[number]);
  close_word_list_focus(open, choosing);
  focus_entry();
}

void Launcher::follow_page_link_clicked(std::size_t number) {
  pointer_clicked();
  // Only the focus is capped to fit its small payload; the link itself is followed by the full
  // number. The row click below does the same with 65535.
  focused_ = LauncherAction::db_link(std::uint8_t(std::min<std::size_t>(number, 255)));
  follow_page_link(number);
}

void Launcher::open_history_row_clicked(std::size_t row) {
  pointer_clicked();
  focused_ = LauncherAction::db_entry(std::uint16_t(std::min<std::size_t>(row, 65535)));
  database_.open_history_row(row);
  focus_entry();
}

void Launcher::follow_history_link_clicked(const codex::CodexLink& link) {
  pointer_clicked();
  database_.follow_link(link);
  focus_entry();
}

void Launcher::act_database(LauncherAction action) {
  const bool keywords = database_.tab() == DatabaseTab::Keywords;
  // Read once before the switch, so that cases which change the database still know whether the
  // word list was open when the action came.
  const bool open = keywords && database_.list_open();
  switch (action.tag()) {
    case Tag::DbVolume: open_volume(action.volume_payload().index()); break;
    case Tag::DbTab: {
      const auto tab = DatabaseTab(action.payload());
      database_.set_tab(tab);
      // Opening the Recent tab also moves to the volume of the newest journal entry, provided that
      // volume is built. Other tabs keep the current volume.
      if (tab != DatabaseTab::Recent) break;
      const auto& journal = database_.history().journal;
      if (journal && !journal->entries.empty()) {
        const std::uint8_t v = journal->entries.back().volume.index();
        if (state_is_built(discs_.volume_state(v))) open_volume(v);
      }
      break;
    }
    case Tag::DbCategory: database_.cycle_section(true); break;
    case Tag::DbServer: database_.set_server(std::uint8_t(action.payload())); break;
    case Tag::DbPick:
    case Tag::DbStories: {
      const std::uint8_t p = action.tag() == Tag::DbStories ? kStoryAreas : std::uint8_t(action.payload());
      // Pressing the control of the open list closes it, while pressing another one turns the list
      // over to that choice and moves the focus into it.
      if (open && database_.choosing() == p) {
        database_.close_word_list();
      } else {
        database_.open_word_list(p);
        focused_ = LauncherAction::plain(Tag::DbList);
      }
      break;
    }
    case Tag::DbRandom: database_.random_words(); break;
    case Tag::DbSection: database_.toggle_section(action.payload()); break;
    case Tag::DbSearch: break;  // the focus is on the search box now
    case Tag::DbList: {
      // Read before the row is chosen, to know which control the focus goes back to.
      const std::uint8_t choosing = database_.choosing();
      // Asked before the row is chosen, while `rows_` and the selection still describe what the
      // player pressed. The notice explains why the words don't change.
      if (const auto story = database_.story_row_without_words(database_.selected()))
        set_notice(fmt::format("Story area {} has no address: a word of it is not among the keywords, so the words stay "
                               "as they are.",
                               *story),
                   NoticeKind::Info);
      database_.select_row(database_.selected());
      // The list closes after a choice only on the Keywords tab; elsewhere it is part of the page
      // and keeps the focus.
      if (keywords) close_word_list_focus(open, choosing);
      break;
    }
    case Tag::DbCopy:
      if (auto hint = database_.console_hint()) {
        env_.desktop->copy_text(hint->command);
        set_notice(fmt::format("{} is on the clipboard.", hint->command), NoticeKind::Done);
      }
      break;
    case Tag::DbLink: follow_page_link(action.payload()); break;
    case Tag::DbHere:
      database_.open_last_place();
      focus_entry();
      break;
    case Tag::DbEntry:
      database_.open_history_row(action.payload());
      focus_entry();
      break;
    case Tag::DbMore: database_.show_more(); break;
    default: not_built_yet("This control"); break;
  }
}

// Typing, pasting and the list keys of the Database page; true when the key was its.
bool Launcher::database_key(const NavKeyEvent& event) {
  // Keys are left to others while the close prompt or the finder is up.
  if (current_page_ != Page::Database || close_prompt_ != ClosePrompt::Hidden || finder_) return false;
  const DatabaseTab tab = database_.tab();
  // Recent has no search, and Keywords has one only while its word list is open.
  const bool search_shown = tab != DatabaseTab::Recent && (tab != DatabaseTab::Keywords || database_.list_open());
  if (!database_.codex() || !search_shown) return false;
  const auto focus = focused_ ? std::optional(focused_->tag()) : std::nullopt;
  auto to_search = [&] {
    focused_ = LauncherAction::plain(Tag::DbSearch);
    focus_shown_ = true;
    redraw();
    return true;
  };
  // Pasting works from any focus on the page. With nothing to paste the key still counts as
  // handled, so nothing else acts on it.
  if (event.control && !event.alt && event.key == "v") {
    auto pasted = env_.desktop->paste_text();
    if (!pasted) return true;
    database_.append_search(pasted_first_line(*pasted));
    return to_search();
  }
  // Outside the search box backspace erases nothing here and goes on to the checks below.
  if (event.key == "backspace" && focus == Tag::DbSearch) {
    database_.erase_search_char();
    return to_search();
  }
  // Control characters are refused byte by byte; bytes from 0x80 up pass, so letters written as
  // several UTF-8 bytes can be typed.
  const bool printable = !event.control && !event.alt && !event.text.empty() &&
                         std::ranges::none_of(event.text, [](unsigned char ch) { return ch < 0x20 || ch == 0x7F; });
  const auto nav = key_to_nav(event.key);
  // Keys that also move the focus are left to navigation, except space in the search box, where it
  // is a character of the search.
  if (!printable || (nav && !(event.key == "space" && focus == Tag::DbSearch))) return false;
  database_.append_search(event.text);
  return to_search();
}

// The list keys and pad moves of the Database page; true when the move was its.
bool Launcher::database_nav(NavKey nav) {
  if (current_page_ != Page::Database || !focused_) return false;
  const auto focus = std::optional(focused_->tag());
  const DatabaseTab tab = database_.tab();
  auto to_search = [&] {
    focused_ = LauncherAction::plain(Tag::DbSearch);
    return true;
  };
  // Up on the first row goes to the search box and Down in that box returns to the list, so the
  // two form one column for a pad.
  if (focus == Tag::DbList && (nav == NavKey::Up || nav == NavKey::Down)) {
    const std::size_t at = database_.selected();
    if (nav == NavKey::Up && at == 0) return to_search();
    // Down past the last row moves on to the entry below, or a pad could never reach it.
    if (nav == NavKey::Down && at + 1 >= database_.rows().size()) return false;
    database_.select_row(nav == NavKey::Up ? at - 1 : at + 1);
    return true;
  }
  // The selected row is kept; only the focus moves. An empty list is not entered, so Down goes on
  // to the page's ordinary navigation.
  if (focus == Tag::DbSearch && nav == NavKey::Down && !database_.rows().empty()) {
    focused_ = LauncherAction::plain(Tag::DbList);
    return true;
  }
  // Left and Right step through the sections here instead of moving the focus; Right goes the same
  // way as pressing the control.
  if (focus == Tag::DbCategory && (nav == NavKey::Left || nav == NavKey::Right)) {
    database_.cycle_section(nav == NavKey::Right);
    return true;
  }
  // Back closes the word list and returns to the control that opened it. On other tabs the list
  // isn't a popup, so Back is left to the caller.
  if (nav == NavKey::Back && (focus == Tag::DbList || focus == Tag::DbSearch) && tab == DatabaseTab::Keywords &&
      database_.list_open()) {
    const std::uint8_t choosing = database_.choosing();
    database_.close_word_list();
    focused_ = word_list_focus(choosing);
    return true;
  }
  return false;
}

}  // namespace tovel
