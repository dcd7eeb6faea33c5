#pragma once
// Mode: whatever the frame loop runs. Stepped once per game frame with the frame's pad
// state, it answers with that frame's drawing; a few queries and notifications let the
// frame loop, the capture loop, the console and the journal reach it. The frame loop
// owns one mode at a time and replaces it whole on a disc switch.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/savedata.h"
#include "tovel/events/journal.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"

namespace tovel {

class Mode {
 public:
  virtual ~Mode() = default;

  virtual gs::GsFrame step(const PadFrame& pad) = 0;
  // A frame step returned, handed back once drawn so later frames are built in its room;
  // a mode that builds every frame anew lets it go. Only its storage is read.
  virtual void recycle(gs::GsFrame&&) {}
  // The requests gathered since the last call; the mode's own list is left empty.
  virtual std::vector<ModeRequest> take_requests() { return {}; }
  // Vertical blanks of the 59.94 Hz field one game frame lasts.
  virtual std::uint32_t frame_divisor() const { return 1; }
  // Where the renderer's loader reads file textures from.
  virtual ArchiveRef file_source() const { return nullptr; }
  // One line saying where the mode is.
  virtual std::string status_text() const = 0;
  virtual void set_hud_scale(float) {}
  // Between a session and its scenes only.
  virtual void sync_frame(std::uint32_t) {}
  virtual bool pause_allowed() const { return false; }
  virtual std::optional<bool> pause_block() { return std::nullopt; }
  // A named action of a press schedule; false when the mode does not know it now.
  virtual bool press_action(std::string_view) { return false; }
  virtual std::string console_command(std::string_view line) = 0;
  // The mode's journal sinks, to which install_journal adds the journal; none for a mode
  // that keeps no journal.
  virtual events::JournalSinks* journal_sinks() { return nullptr; }
  // The running game's own vibration option, when it holds one.
  virtual std::optional<bool> vibration() const { return std::nullopt; }
  // A mode that ends by itself, so a capture may stop at its end.
  virtual bool plays_once() const { return false; }
  virtual bool finished() const { return false; }
  virtual std::optional<SaveData> snapshot() const { return std::nullopt; }
  // The save snapshot() copies, read where it is (a capture hashes it every frame); only
  // until the mode is next stepped.
  virtual const SaveData* save_in_place() const { return nullptr; }
};

// What a mode is built from; kept for every later disc switch.
struct ModeOptions {
  std::filesystem::path disc;
  std::vector<std::uint64_t> mail, news;
  std::optional<std::filesystem::path> card;
  std::optional<std::filesystem::path> settings;
  // 0 at program start, 3 for a disc switch.
  std::uint32_t start_phase = 0;
  bool events = true;
  bool name_entry = true;
};

// The reply of a mode that has no console commands of its own.
inline constexpr std::string_view kNoConsoleCommands = "no console commands here";

}  // namespace tovel
