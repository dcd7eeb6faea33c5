#pragma once
// The launcher's whole state, kept apart from its window: the discs and the build
// folder, the settings, the running build and game, the notice, the focus. Actions
// change it through Launcher::act, a poll every 150 ms takes what children and workers
// answered, and the window's builders draw from it without keeping anything.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/game/roles.h"
#include "tovel/launcher/actions.h"
#include "tovel/launcher/database.h"
#include "tovel/launcher/build_job.h"
#include "tovel/launcher/desktop.h"
#include "tovel/launcher/disc_finder.h"
#include "tovel/launcher/disc_list.h"
#include "tovel/launcher/game_child.h"
#include "tovel/launcher/launcher_settings.h"
#include "tovel/launcher/logs.h"
#include "tovel/launcher/navigation.h"
#include "tovel/launcher/notice.h"
#include "tovel/launcher/report.h"
#include "tovel/launcher/save_folder.h"
#include "tovel/launcher/settings_copy.h"
#include "tovel/launcher/update_check.h"

namespace tovel {

inline constexpr std::string_view kProgramVersion = "0.1.4";
inline constexpr std::chrono::milliseconds kPollInterval{150};
inline constexpr std::chrono::milliseconds kCloseInterval{100};
// The volume byte of a game started on its own four-part selector.
inline constexpr std::uint8_t kAllVolumes = 255;

// What the program's entry hands the window.
struct LauncherStart {
  std::filesystem::path data;
  std::filesystem::path exe;
  std::optional<std::string> data_dir_problem;  // the write check's failure
  std::vector<std::filesystem::path> add_discs;  // --add-disc
  Page page = Page::Library;
};

// What the launcher uses of the world around it; tests give a fake clock and desktop.
struct LauncherEnv {
  std::function<LauncherClock::time_point()> clock = [] { return LauncherClock::now(); };
  std::shared_ptr<Desktop> desktop;
  // The gamepads navigation reads (the window opens them); none: no pad navigation.
  std::shared_ptr<Gamepads> gamepads;
  // Where removable media are mounted, for the disc finder.
  std::filesystem::path removable_media = kRemovableMedia;
  // Where the check for a newer release asks; tests name a server of their own.
  UpdateSource updates = built_update_source();
  // Describes the graphics adapter, on a worker thread started with the launcher; none:
  // no lookup, and the bug report keeps saying the adapter is still being looked up.
  std::function<std::string()> graphics;
  // The Database's codex loader and random seed; tests give their own.
  DatabaseEnv database;
};


namespace game_run {
struct None {};
// Another process held the play lock when the launcher opened.
struct Earlier {};
struct Child {
  GameChild game;
  std::uint8_t volume = kAllVolumes;  // 0-3, or 255 for the four-part selector
};
}  // namespace game_run
using GameRun = std::variant<game_run::None, game_run::Earlier, game_run::Child>;

struct LastBuild {
  std::string failure;
  std::filesystem::path log;  // empty when the build never started
};

// A save-folder change waiting for the player's answer: the proposed folder (none for
// the default) and what the two folders hold (MoveSaves or BothHoldSaves).
struct PendingSaveFolder {
  std::optional<std::filesystem::path> folder;
  SaveMove move = SaveMove::MoveSaves;
};

enum class ClosePrompt : std::uint8_t { Hidden, Asking, Stopping };
enum class SettingChangeKind : std::uint8_t { Previous, Next, Switch };

class Launcher {
 public:
  // Reads the discs and settings, opens the launcher's log, writes its start lines,
  // cleans up and tries the automatic rebuild; then the start page and the discs given.
  Launcher(LauncherStart start, LauncherEnv env);
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Whether the check for a newer release still runs.
  bool update_check_running() const { return update_check_.has_value(); }
  // One pass of the 150 ms poll; never waits.
  void poll();
  // Performs a control's action; a mouse click (not from navigation) hides the focus.
  void act(LauncherAction action, bool from_navigation);

  void start_build(std::vector<std::filesystem::path> paths, bool automatic);
  void start_game(std::uint8_t volume);
  void add_discs(const std::vector<std::filesystem::path>& paths);
  void auto_rebuild();
  void game_ended();
  void set_page(Page page);
  // The Database shows the volume, from its container in the build folder.
  void open_volume(std::uint8_t volume);
  void set_notice(std::string text, NoticeKind kind, std::string detail = {});
  // A line of the launcher's own log file, when it has one.
  void write_log(std::string_view line);
  void change_setting(LauncherAction action, SettingChangeKind change);
  // A value picked with the mouse (a segment, a bar cell, a stepper arrow): nothing while
  // a game runs; else the focus moves to the row, unshown, and the value is saved.
  void pick_setting_value(std::size_t index, SettingValue value);
  // A proposed save folder (none: the default) is checked; with saves to think about the
  // player is asked first, else it is used at once.
  void choose_save_folder(std::optional<std::filesystem::path> proposed);
  void apply_save_folder(std::optional<std::filesystem::path> proposed);
  const std::optional<PendingSaveFolder>& pending_save_folder() const { return pending_save_folder_; }
  std::filesystem::path default_save_folder() const { return effective_save_folder(LauncherSettings{}, data_dir_); }
  // One pass of the close task after StopAndClose: true once the window was closed.
  bool close_step();
  // The chooser's answer, as a dialog or a drop hands it over.
  void take_dialog_answer(ChooserKind kind, const std::vector<std::filesystem::path>& paths);
  void dialog_failed(std::string_view error);
  // A window close request: refused with the close prompt while a build runs.
  bool close_requested();
  // SIGINT or SIGTERM: a close request, except that while the close prompt is up it does
  // not ask again: the build is told to stop and the window may close at once.
  bool signal_close();
  // A mouse click on a control: the focus stays where it is but its highlight goes.
  void pointer_clicked();
  // The sidebar's repository link clicked: the repository's page, the highlight gone.
  void open_repository_clicked();
  // Clicks on the Database page that name what they were drawn for, past the actions'
  // payload limits: link n of the entry page, history row n, a link inside a history row.
  void follow_page_link_clicked(std::size_t number);
  void open_history_row_clicked(std::size_t row);
  void follow_history_link_clicked(const codex::CodexLink& link);

  std::optional<UpdateInfo> update_offer() const;
  std::optional<LauncherAction> default_focus() const;
  bool game_runs() const { return !std::holds_alternative<game_run::None>(game_); }
  // The volume byte of this launcher's own game child, none otherwise.
  std::optional<std::uint8_t> child_volume() const;
  std::filesystem::path save_folder() const { return effective_save_folder(launcher_settings_, data_dir_); }

  // Read by the pages' builders and by tests.
  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::optional<std::string>& data_dir_problem() const { return data_dir_problem_; }
  const DiscList& discs() const { return discs_; }
  const SettingsEditor& game_settings() const { return settings_; }
  const LauncherSettings& launcher_settings() const { return launcher_settings_; }
  Page current_page() const { return current_page_; }
  const std::optional<Notice>& notice() const { return notice_; }
  const std::optional<BuildJob>& build_job() const { return build_job_; }
  const std::optional<LastBuild>& last_build() const { return last_build_; }
  bool build_is_auto() const { return build_is_auto_; }
  bool build_again() const { return build_again_; }
  const GameRun& game() const { return game_; }
  const std::optional<std::filesystem::path>& log_path() const { return log_path_; }
  const std::optional<LauncherAction>& focused() const { return focused_; }
  bool focus_shown() const { return focus_shown_; }
  bool pad_hints_shown() const { return pad_hints_shown_; }
  const std::optional<SettingsGroup>& pending_reset() const { return pending_reset_; }
  ClosePrompt close_prompt() const { return close_prompt_; }
  const Database& database() const { return database_; }
  Database& database() { return database_; }
  bool closing() const { return closing_; }

  // Keyboard and pad navigation. The window hands over each key press and calls the
  // pad poll every 20 ms; a click on a control goes to act() as before.
  void navigate(NavKey nav);
  void on_key_down(const NavKeyEvent& event);
  void on_pad_poll(bool window_active);
  void set_focus(std::optional<LauncherAction> focus, bool shown);
  // The sidebar's repository link, which is focusable but performs no action.
  bool repo_link_focused() const;
  // Whether a control with this action draws the focus border (never while the finder
  // is open); the same for a sidebar page entry and the repository link.
  bool focus_highlight(LauncherAction action) const;
  bool page_entry_highlight(Page page) const;
  bool repo_link_highlight() const;
  // The row the page column or the finder's list should scroll to, once (the page
  // column's child index: 0 is its heading).
  std::optional<std::size_t> take_page_scroll();
  std::optional<std::size_t> take_finder_scroll();

  // The disc finder of Game Mode: open while its result is present.
  const std::optional<FinderResult>& finder() const { return finder_; }
  bool finder_searching() const { return finder_job_.has_value(); }
  // A found row clicked or activated: that disc is added, the overlay stays open.
  void add_found_disc(std::size_t index);
  void close_finder();
  // A found disc is one of the remembered four.
  bool found_disc_added(const FoundDisc& disc) const;
  void keep_update(UpdateInfo info) { update_answer_ = std::move(info); }
  // The bug report's facts, gathered now; the graphics adapter's text once the lookup
  // started with the launcher has answered.
  ReportFacts report_facts() const;
  // Copy: the report on the clipboard. RepoHost: the new-issue page carrying it.
  void copy_bug_report();
  void report_on_repository();

 private:
  void open_repository(std::string_view subpage);
  void save_launcher_settings();
  void open_folder(const std::filesystem::path& folder);
  void open_chooser(ChooserKind kind);
  void not_built_yet(std::string_view what);
  void act_database(LauncherAction action);
  // The history reader made, and the current volume opened, or the first built one.
  void open_database_volume();
  void focus_entry();
  void follow_page_link(std::size_t number);
  void close_word_list_focus(bool was_open, std::uint8_t choosing);
  bool database_key(const NavKeyEvent& event);
  bool database_nav(NavKey nav);
  void reset_group(SettingsGroup group);
  void answer_save_folder(LauncherAction::Tag answer);
  void confirm_reset(SettingsGroup group);
  void start_wanted_build();
  void poll_build(bool& changed);
  void poll_game(bool& changed);
  void poll_dialogs(bool& changed);
  void poll_finder(bool& changed);
  void poll_update(bool& changed);
  void poll_graphics(bool& changed);
  void open_finder();
  void navigate_page(NavKey nav);
  void navigate_finder(NavKey nav);
  void switch_page(NavKey nav);
  void focus_repo_link();
  void clear_focus();
  void redraw();

  LauncherEnv env_;
  std::filesystem::path data_dir_;
  std::filesystem::path exe_path_;
  std::optional<std::string> data_dir_problem_;
  DiscList discs_;
  SettingsEditor settings_;
  LauncherSettings launcher_settings_;
  Page current_page_ = Page::Library;
  std::optional<UpdateInfo> update_answer_;
  std::optional<std::future<UpdateAnswer>> update_check_;
  std::optional<std::future<std::string>> graphics_lookup_;
  std::optional<std::string> graphics_;
  std::optional<Notice> notice_;
  NoticeTimer notice_timer_;
  std::optional<BuildJob> build_job_;
  std::array<BuildProgress, 4> shown_progress_{};  // the build progress the last poll saw
  std::optional<LastBuild> last_build_;
  bool build_is_auto_ = false;
  bool build_again_ = false;
  GameRun game_;
  std::optional<LogFile> log_file_;
  std::optional<std::filesystem::path> log_path_;
  std::optional<LauncherAction> focused_;
  bool focus_shown_ = false;
  bool pad_hints_shown_ = false;
  bool repo_link_focused_ = false;  // counts only while no action is focused
  NavPos focus_cell_;
  std::optional<std::size_t> page_scroll_;
  std::optional<PadNav> pad_;
  std::optional<FinderResult> finder_;
  std::optional<std::size_t> finder_scroll_;
  std::optional<DiscFinderJob> finder_job_;
  std::optional<SettingsGroup> pending_reset_;
  std::optional<PendingSaveFolder> pending_save_folder_;
  ClosePrompt close_prompt_ = ClosePrompt::Hidden;
  bool closing_ = false;
  struct PendingDialog {
    ChooserKind kind;
    std::future<DialogAnswer> answer;
  };
  std::vector<PendingDialog> dialogs_;
  // Last, so its loads are asked to stop before anything they could touch goes.
  Database database_;
};

// The Library's title of a volume byte: "Saltwhirl" ... for 0-3, "the four-part
// selector" for any other.
std::string volume_title(std::uint8_t volume);
// The launcher's debug form of a state, as its log writes it: "NoDisc",
// "Moved(\"/a.iso\")", "NeedsRebuild(OtherVersion)".
std::string launcher_state_text(const VolumeState& state);
bool state_is_built(const VolumeState& state);

// The volume card's button: absent, or a label ("" for Play) and whether it is enabled.
struct VolumeButton {
  std::string label;
  bool enabled = false;
  bool operator==(const VolumeButton&) const = default;
};
std::optional<VolumeButton> volume_button(const Launcher& launcher, std::uint8_t volume);

}  // namespace tovel
