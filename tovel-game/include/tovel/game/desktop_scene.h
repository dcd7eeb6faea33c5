#pragma once
// The desktop scene: the in-game computer a new or loaded game arrives on. It runs the
// desktop's event scripts through their two set-up passes (showing only their message
// window, a name entry or an event stream), then starts the desktop screens and runs the
// scripts every frame against the desktop's event host. What the screens and the scripts
// ask for leaves as the frame's mode requests.
//
// The same record is the `desktop` mode of the command line and the session's desktop.
#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/mode.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {
class DesktopState;
class NameEntryScreen;
struct MessageSlot;
}  // namespace tovel::desktop

namespace tovel::event {
class EventVm;
}

namespace tovel {

class AnnouncementTexts;

// A cut-scene or movie playing inside the desktop.
class DesktopStream {
 public:
  virtual ~DesktopStream() = default;
  // The frame's picture, or none once the stream has ended.
  virtual std::optional<gs::GsFrame> step(const PadFrame& pad, std::vector<ModeRequest>& requests) = 0;
  // What the stream leaves in the save context's stream word when it ends.
  virtual std::uint64_t stream_word() const = 0;
  virtual std::int32_t number() const = 0;
  virtual std::uint64_t frame() const = 0;
  virtual ArchiveRef archive() const = 0;
};
using DesktopStreamBox = std::unique_ptr<DesktopStream>;

// Starts stream n of the volume; the start may push requests of its own.
using DesktopStreamStart = std::function<std::expected<DesktopStreamBox, std::string>(
    const std::filesystem::path& source, ArchiveRef archive, const desktop::SaveContext& save, std::uint32_t game_mode,
    std::int32_t n, std::vector<ModeRequest>& requests)>;
// The desktop's stream (with its three extra files), and the title's stream games (the
// bare stream, whose scenes any skip button may skip).
DesktopStreamStart desktop_stream_start();
DesktopStreamStart session_stream_start();

// The desktop's menu-sound conversion (also for the title's and the top page's menus).
std::optional<ModeRequest> desktop_request_to_mode(const desktop::MenuCode& request);

// A gate pick: the kind word (-1 none), the three keyword slots, then six place values.
struct StoryPick {
  std::uint16_t area = 0;
  std::array<std::uint32_t, 3> present{2, 0, 0};
  std::array<std::int32_t, 3> ids{};
  bool operator==(const StoryPick&) const = default;
};
struct GatePick {
  std::int32_t kind = -1;
  StoryPick pick;
  std::array<std::int16_t, 6> place{};
  bool operator==(const GatePick&) const = default;
};

// What the desktop's event host writes into; the scene reads it back.
struct DesktopCore {
  DesktopStreamBox event_stream;
  std::filesystem::path source_path;
  std::deque<std::string> trace_lines;
  std::vector<ModeRequest> requests;
  std::unique_ptr<desktop::NameEntryScreen> name_entry;
  std::optional<gs::GsFrame> name_entry_frame, stream_frame;
  std::optional<std::uint32_t> frame_rate_override;
  GatePick gate_pick;
  PadFrame pad{};
  ArchiveRef archive;
  std::shared_ptr<const AnnouncementTexts> announcement_texts;
  StoryPick story_pick;
  std::uint32_t game_mode = 2;
  bool name_entry_off = false;
  bool voice_playing = false;
  std::uint8_t pause_block = 2;  // 0 allow, 1 block, 2 no change
  // Frames left until the pause is allowed again after the staff roll ended.
  std::optional<std::uint32_t> staff_roll_release;
  DesktopStreamStart stream_start = desktop_stream_start();

  static DesktopCore make(std::uint32_t game_mode, std::filesystem::path source_path, ArchiveRef archive,
                          bool name_entry_on);
  DesktopCore();
  DesktopCore(DesktopCore&&) noexcept;
  DesktopCore& operator=(DesktopCore&&) noexcept;
  ~DesktopCore();
};

// The desktop's event machine: the volume's scripts with the desktop's mail fix-up,
// started for the volume over the save.
std::expected<std::unique_ptr<event::EventVm>, std::string> make_desktop_vm(const DiscSource& source,
                                                                            desktop::SaveContext& save);

class DesktopScene final : public Mode {
 public:
  struct Setup {
    std::uint32_t pass = 0, frames = 0;
    std::unique_ptr<desktop::SaveContext> save;
    std::unique_ptr<desktop::MessageSlot> window;
  };
  struct Running {
    std::unique_ptr<desktop::DesktopState> screens;
  };
  struct Left {
    std::unique_ptr<desktop::SaveContext> save;  // the context the screens were given
  };
  using Phase = std::variant<Setup, Running, Left>;

  // A failed set-up keeps the save context it was given.
  struct Failure {
    std::string error;
    std::optional<desktop::SaveContext> save;
  };
  using Made = std::expected<std::unique_ptr<DesktopScene>, Failure>;

  // The `desktop` mode: the scripts are always made (and their failure is the mode's), but
  // kept only with `events`.
  static Made make_mode(std::filesystem::path source_path, ArchiveRef archive, desktop::SaveContext save, bool events,
                        std::optional<std::filesystem::path> card_folder, bool name_entry);
  static Made make(std::filesystem::path source_path, ArchiveRef archive, desktop::SaveContext save,
                   std::unique_ptr<event::EventVm> events, std::optional<std::filesystem::path> card_folder,
                   bool name_entry, DesktopStreamStart stream_start = desktop_stream_start());
  ~DesktopScene() override;

  gs::GsFrame step(const PadFrame& pad) override;
  std::vector<ModeRequest> take_requests() override;
  std::uint32_t frame_divisor() const override;
  ArchiveRef file_source() const override;
  std::string status_text() const override;
  void sync_frame(std::uint32_t frame) override { session_frame_ = frame; }
  std::optional<bool> pause_block() override;
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }

  bool desktop_ready() const;
  // The save image the scene's game lives in: the running screens' or the set-up's.
  SaveData* save_image();
  void set_start_words(std::uint32_t a, std::uint32_t b);
  // The save context and the event machine, for the scene that follows.
  std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> leave();

  const Phase& phase() const { return phase_; }
  DesktopCore& core() { return core_; }
  event::EventVm* events() { return events_.get(); }
  bool leaving() const { return leaving_; }
  std::uint64_t frame_count() const { return frame_count_; }

 private:
  DesktopScene();
  std::expected<std::unique_ptr<desktop::DesktopState>, Failure> start_screens(desktop::SaveContext save);
  gs::GsFrame running_step(Running& run, const PadFrame& pad);
  gs::GsFrame setup_step(Setup& setup, const PadFrame& pad);
  void watch_staff_roll(desktop::DesktopState& screens);

  DesktopCore core_;
  DesktopStreamBox scene_stream_;
  std::int32_t scene_stream_port_ = 0;
  std::unique_ptr<event::EventVm> events_;
  std::filesystem::path source_path_;
  std::optional<std::filesystem::path> card_folder_;
  Phase phase_;
  std::optional<std::uint32_t> session_frame_;
  std::uint64_t frame_count_ = 0;
  bool leaving_ = false;
  bool staff_roll_seen_ = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> start_words_;
};

}  // namespace tovel
