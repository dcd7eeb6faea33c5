// Keyboard and pad navigation: the grid moves, the prompts' and the finder's own keys,
// and the gamepads' button repeat.
#include "tovel/launcher/navigation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include "tovel/data/fatal.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/page_items.h"

namespace tovel {

namespace {

using Tag = LauncherAction::Tag;

bool is_direction(NavKey nav) {
  return nav == NavKey::Up || nav == NavKey::Down || nav == NavKey::Left || nav == NavKey::Right;
}

// The first non-empty row from `from` going `step` (+1 or -1), none past the end.
std::optional<std::size_t> non_empty_row(std::span<const std::size_t> lengths, std::ptrdiff_t from, int step) {
  // The index is signed so that callers may start at -1 or one past the end; the loop then does
  // not run and no row is found.
  for (std::ptrdiff_t r = from; r >= 0 && r < std::ptrdiff_t(lengths.size()); r += step)
    if (lengths[std::size_t(r)] > 0) return std::size_t(r);
  return std::nullopt;
}

}  // namespace

std::string_view debug_text(NavKey nav) {
  static constexpr std::array<std::string_view, 8> kNames = {"Up",       "Down", "Left",         "Right",
                                                              "Activate", "Back", "PreviousPage", "NextPage"};
  // The enum value is the index, so the names must stay in the order of NavKey's values.
  return kNames[std::size_t(nav)];
}

std::optional<NavKey> key_to_nav(std::string_view key) {
  struct Name {
    std::string_view key;
    NavKey nav;
  };
  static constexpr Name kKeys[] = {
      {"up", NavKey::Up},         {"down", NavKey::Down},          {"left", NavKey::Left},
      {"right", NavKey::Right},   {"enter", NavKey::Activate},     {"space", NavKey::Activate},
      {"escape", NavKey::Back},   {"backspace", NavKey::Back},     {"pageup", NavKey::PreviousPage},
      {"pagedown", NavKey::NextPage},
  };
  for (const Name& n : kKeys)
    if (n.key == key) return n.nav;
  return std::nullopt;
}

// Items without actions keep an empty row, so a row number is also the item's place on the page,
// which navigate_page uses for scrolling.
NavGrid nav_grid(const Launcher& launcher) {
  NavGrid grid;
  for (const PageItem& item : page_items(launcher)) {
    grid.rows.push_back(item_actions(launcher, item));
    grid.lengths.push_back(grid.rows.back().size());
  }
  return grid;
}

std::optional<NavPos> find_in_grid(const NavGrid& grid, LauncherAction action) {
  // Payload-free actions carry 0, so equality is the tag, or the tag and its payload.
  for (std::size_t r = 0; r < grid.rows.size(); ++r)
    for (std::size_t c = 0; c < grid.rows[r].size(); ++c)
      if (grid.rows[r][c] == action) return NavPos{r, c};
  return std::nullopt;
}

// Moves a possibly outdated position to a real action, looking down first and then up. With
// lengths {2, 0, 3}, row 1 column 5 becomes row 2 column 2; with {2, 0}, row 7 becomes row 0
// column 1.
std::optional<NavPos> clamp_grid_position(std::span<const std::size_t> lengths, std::size_t row, std::size_t column) {
  if (lengths.empty()) return std::nullopt;
  auto r = std::ptrdiff_t(std::min(row, lengths.size() - 1));
  std::optional<std::size_t> found = non_empty_row(lengths, r, +1);
  if (!found) found = non_empty_row(lengths, r - 1, -1);
  if (!found) return std::nullopt;
  return NavPos{*found, std::min(column, lengths[*found] - 1)};
}

// Up and Down skip empty rows and stay put at the ends, and Right stops at the last column. Left
// from column 0 returns nothing, which navigate_page takes as leaving the grid.
std::optional<NavPos> step_grid_position(std::span<const std::size_t> lengths, std::size_t row, std::size_t column,
                                          NavKey nav) {
  auto at = clamp_grid_position(lengths, row, column);
  if (!at) return std::nullopt;
  switch (nav) {
    case NavKey::Up:
    case NavKey::Down: {
      auto next = nav == NavKey::Up ? non_empty_row(lengths, std::ptrdiff_t(at->row) - 1, -1)
                                    : non_empty_row(lengths, std::ptrdiff_t(at->row) + 1, +1);
      if (!next) return at;
      return NavPos{*next, std::min(at->column, lengths[*next] - 1)};
    }
    case NavKey::Left:
      if (at->column == 0) return std::nullopt;
      return NavPos{at->row, at->column - 1};
    case NavKey::Right: return NavPos{at->row, std::min(at->column + 1, lengths[at->row] - 1)};
    default: return at;
  }
}

std::vector<NavKey> pad_directions(const PadSample& sample) {
  struct Bit {
    std::uint32_t bit;
    NavKey nav;
  };
  static constexpr Bit kBits[] = {
      {pad::kUp, NavKey::Up},          {pad::kDown, NavKey::Down},          {pad::kLeft, NavKey::Left},
      {pad::kRight, NavKey::Right},    {pad::kCross, NavKey::Activate},     {pad::kCircle, NavKey::Back},
      {pad::kL1, NavKey::PreviousPage}, {pad::kR1, NavKey::NextPage},
  };
  std::vector<NavKey> out;
  for (const Bit& b : kBits)
    if (sample.buttons & b.bit) out.push_back(b.nav);
  if (sample.analog) {
    // The stick rests near 128, and a push must exceed 64 to count. With lx 200 and ly 150 the
    // distances are 72 and 22, so the result is Right; lx 192 gives exactly 64 and is ignored.
    int dx = std::abs(int(sample.lx) - 128), dy = std::abs(int(sample.ly) - 128);
    if (std::max(dx, dy) > 64) {
      NavKey stick = dx >= dy ? (sample.lx > 128 ? NavKey::Right : NavKey::Left)
                              : (sample.ly > 128 ? NavKey::Down : NavKey::Up);
      // The stick and the directional buttons may point the same way; listing the key twice would
      // make presses() fire it twice.
      if (std::find(out.begin(), out.end(), stick) == out.end()) out.push_back(stick);
    }
  }
  return out;
}

std::optional<PadNav> PadNav::open() {
  auto pads = start_gamepads();
  if (!pads) return std::nullopt;
  return PadNav(std::shared_ptr<Gamepads>(std::move(*pads)));
}

std::vector<NavKey> PadNav::directions() {
  pads_->rescan();  // a pad plugged in after start (a wireless one waking up) is read too
  return pad_directions(poll_input({}, pads_.get(), active_, nullptr));
}

// Compares what is down now with held_ from the last poll. A new key fires at once, and a held
// direction fires again after kPadFirstRepeat and then every kPadRepeat at the earliest. Released
// keys drop out because held_ is replaced as a whole.
std::vector<NavKey> PadNav::presses(LauncherClock::time_point now) {
  std::vector<NavKey> fired;
  std::vector<Held> held;
  for (NavKey nav : directions()) {
    auto before = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == nav; });
    if (before == held_.end()) {
      fired.push_back(nav);
      // Other keys get no repeat time, so holding Activate acts once until it is released.
      held.push_back({nav, is_direction(nav) ? std::optional(now + kPadFirstRepeat) : std::nullopt});
    } else if (before->repeat_at && now >= *before->repeat_at) {
      fired.push_back(nav);
      // Counted from now and not from the missed due time, so a late poll gives one repeat instead
      // of a burst.
      held.push_back({nav, now + kPadRepeat});
    } else {
      held.push_back(*before);
    }
  }
  held_ = std::move(held);
  return fired;
}

// Records everything now down as already seen and without a repeat time. Such a button does
// nothing until it is let go and pressed again.
void PadNav::hold_all() {
  held_.clear();
  for (NavKey nav : directions()) held_.push_back({nav, std::nullopt});
}

// The launcher's side.

void Launcher::set_focus(std::optional<LauncherAction> focus, bool shown) {
  focused_ = focus;
  // The focus is on an action or on the repository link, not both, so setting one clears the
  // other.
  repo_link_focused_ = false;
  focus_shown_ = shown;
}

bool Launcher::repo_link_focused() const { return repo_link_focused_ && !focused_; }

void Launcher::focus_repo_link() {
  focused_.reset();
  repo_link_focused_ = true;
}

void Launcher::clear_focus() {
  focused_.reset();
  repo_link_focused_ = false;
}

// A scroll request is handed out once and cleared, so it does not pull the view back after a later
// scroll by hand.
std::optional<std::size_t> Launcher::take_page_scroll() { return std::exchange(page_scroll_, std::nullopt); }
std::optional<std::size_t> Launcher::take_finder_scroll() { return std::exchange(finder_scroll_, std::nullopt); }

// Stops at the first page and at Help, which must stay the last Page value. set_page runs even
// when the page does not change.
void Launcher::switch_page(NavKey nav) {
  auto page = std::uint8_t(current_page_);
  if (nav == NavKey::Up || nav == NavKey::PreviousPage) {
    if (page > 0) --page;
  } else if (page < std::uint8_t(Page::Help)) {
    ++page;
  }
  set_page(Page(page));
}

// Needs an open finder. Each move is capped at the last row, so a selection beyond a shortened
// list comes back into range; with an empty list it is 0.
void Launcher::navigate_finder(NavKey nav) {
  std::size_t n = finder_->found.size();
  std::size_t last = n == 0 ? 0 : n - 1;
  std::size_t& s = finder_->selected;
  switch (nav) {
    case NavKey::Up: s = std::min(s == 0 ? 0 : s - 1, last); break;
    case NavKey::Down: s = std::min(s + 1, last); break;
    case NavKey::PreviousPage: s = std::min(s < kFinderPageRows ? 0 : s - kFinderPageRows, last); break;
    case NavKey::NextPage: s = std::min(s + kFinderPageRows, last); break;
    case NavKey::Activate: add_found_disc(s); break;
    case NavKey::Back: close_finder(); break;
    case NavKey::Left:
    case NavKey::Right: break;
  }
  // Tested again because Back may have closed the finder, which would also leave the reference s
  // dangling.
  if (finder_) finder_scroll_ = finder_->selected;
}

// The topmost layer takes the key: first the close prompt, then the finder, then the page.
// Whatever lies behind does not see it.
void Launcher::navigate(NavKey nav) {
  focus_shown_ = true;
  if (close_prompt_ == ClosePrompt::Stopping) {
    // The window closes once the build has stopped; nothing behind the prompt acts.
    redraw();
    return;
  }
  // Left and Right pick a fixed answer each, and Back means to keep building, so leaving the
  // prompt cannot stop the build.
  if (close_prompt_ == ClosePrompt::Asking) {
    switch (nav) {
      case NavKey::Left: set_focus(LauncherAction::plain(Tag::KeepBuilding), true); break;
      case NavKey::Right: set_focus(LauncherAction::plain(Tag::StopAndClose), true); break;
      case NavKey::Activate:
        if (focused_) act(*focused_, true);
        break;
      case NavKey::Back: act(LauncherAction::plain(Tag::KeepBuilding), true); break;
      default: break;
    }
    redraw();
    return;
  }
  if (finder_) {
    navigate_finder(nav);
    redraw();
    return;
  }
  navigate_page(nav);
  redraw();
}

// The order of tests sets the priority: page keys, repository link, no focus, database, then the
// focused action. Everything after the no-focus block may rely on focused_ being set.
void Launcher::navigate_page(NavKey nav) {
  if (nav == NavKey::PreviousPage || nav == NavKey::NextPage) {
    switch_page(nav);
    clear_focus();
    return;
  }
  if (repo_link_focused()) {
    if (nav == NavKey::Up || nav == NavKey::Back) {
      clear_focus();
    } else if (nav == NavKey::Activate) {
      open_repository("");  // the focus stays on the link
    }
    return;
  }
  // Without a focus the arrows work on the page list: Up and Down change the page, Right or
  // Activate enters it, and Down on Help goes on to the repository link.
  if (!focused_) {
    switch (nav) {
      case NavKey::Down:
        if (current_page_ == Page::Help)
          focus_repo_link();
        else
          switch_page(nav);
        return;
      case NavKey::Up: switch_page(nav); return;
      case NavKey::Right:
      case NavKey::Activate: set_focus(default_focus(), true); return;
      default: return;
    }
  }
  if (database_nav(nav)) return;
  // A copy, because the calls below can change focused_ while the action is still in use.
  const LauncherAction focus = *focused_;
  if (nav == NavKey::Back && (focus.tag() == Tag::ConfirmReset || focus.tag() == Tag::CancelReset)) {
    if (pending_reset_) {
      // Returns the focus to the action that raised the question; this must read pending_reset_
      // before it is cleared.
      set_focus(LauncherAction::reset(*pending_reset_), true);
      pending_reset_.reset();
    }
    return;
  }
  // On these rows Left and Right change the value, so they do not move within the grid.
  if ((nav == NavKey::Left || nav == NavKey::Right) &&
      (focus.tag() == Tag::Setting || focus.tag() == Tag::UpdateCheck)) {
    change_setting(focus, nav == NavKey::Left ? SettingChangeKind::Previous : SettingChangeKind::Next);
    return;
  }
  if (nav == NavKey::Activate) {
    act(focus, true);
    return;
  }
  if (nav == NavKey::Back) {
    clear_focus();
    return;
  }
  NavGrid grid = nav_grid(*this);
  auto from = find_in_grid(grid, focus);
  // The focused action may have vanished when the page changed, so the move starts from the
  // nearest action to its last known cell.
  if (!from) from = clamp_grid_position(grid.lengths, focus_cell_.row, focus_cell_.column);
  std::optional<NavPos> to;
  if (from) to = step_grid_position(grid.lengths, from->row, from->column, nav);
  // Left from the first column, or a page without actions, gives the arrows back to the page list.
  if (!to) {
    clear_focus();
    return;
  }
  set_focus(grid.rows[to->row][to->column], true);
  focus_cell_ = *to;
  // Child 0 of the page column is its heading.
  page_scroll_ = to->row == 0 ? 0 : to->row + 1;
}

void Launcher::on_key_down(const NavKeyEvent& event) {
  if (database_key(event)) return;
  auto nav = key_to_nav(event.key);
  if (!nav) return;
  // Key repeat is for moving only; a held Enter or Escape must not act again and again.
  if (event.repeat && !is_direction(*nav)) return;
  if (event.control || event.alt || event.shift || event.platform || event.function) return;
  pad_hints_shown_ = false;
  navigate(*nav);
}

void Launcher::on_pad_poll(bool window_active) {
  if (!pad_) return;
  // Buttons pressed for the game or another window are marked as held, so they do not act here
  // when the launcher is active again.
  if (game_runs() || !window_active) {
    pad_->hold_all();
    return;
  }
  for (NavKey nav : pad_->presses(env_.clock())) {
    pad_hints_shown_ = true;
    navigate(nav);
  }
}

}  // namespace tovel
