#pragma once
// The title: the volume's boot logos, opening movie and title menu, from which a new or a
// loaded game starts. It owns the save a new game begins with, with the player's settings
// already written into it, and the desktop's event machine, which the desktop takes over
// when the game goes on.
//
// Each frame one of three players makes the picture: a stream game when one plays, else a
// movie, else the title sequence, whose requests become the frame loop's.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/savedata.h"
#include "tovel/demo/request.h"
#include "tovel/desktop/card_access.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/desktop_scene.h"
#include "tovel/game/mode_request.h"
#include "tovel/game/movie.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"

namespace tovel {

class DiscSource;
class Settings;
struct SessionState;

// The card the title gives its sequence when the session has no card folder. It keeps no
// state, and its seven operations answer in slot order: 1 (no card), none, false, false,
// false, false, none: whatever the sequence asks, there is no card. With a card folder the
// sequence gets that folder's card instead, so a game can be loaded from it.
using DemoHost = desktop::NoCard;

// What the title sequence starts from: its card, the save image a new game begins with,
// the boot logos already shown and whether it is the session's first title.
struct TitleDemoOptions {
  std::shared_ptr<desktop::CardAccess> card;
  SaveData save = SaveData::zeroed();
  std::uint32_t logos_shown = 0;
  bool first = false;
};

// The title sequence the scene plays.
class TitleDemo {
 public:
  virtual ~TitleDemo() = default;
  virtual gs::GsFrame tick(const PadFrame& pad) = 0;
  // While a stream game plays the sequence is not ticked: it watches the stream instead,
  // with the pad and the stream's frame number (its fades may start on a stream's frame),
  // and its screen fade is drawn over the stream's picture.
  virtual void watch_stream(const PadFrame& pad, std::uint64_t frame) = 0;
  virtual void draw_fade(gs::GsFrame& frame) = 0;
  // The movie it asked for ended because the player skipped it.
  virtual void movie_skipped() {}
  // The requests raised since the last call; the list is left empty.
  virtual demo::DemoRequests take_requests() = 0;
  // The image the sequence works on: the new game's, or the one a game was loaded into.
  virtual SaveData& save() = 0;
  // The card and slot a game was loaded from.
  virtual std::pair<std::uint32_t, std::uint32_t> start_words() const = 0;
  virtual std::string status_text() const = 0;
};
using TitleDemoBox = std::unique_ptr<TitleDemo>;
using TitleDemoMaker =
    std::function<std::expected<TitleDemoBox, std::string>(const DiscSource&, ArchiveRef, TitleDemoOptions)>;
// The volume's title sequence from power-on (demo::Demo); its set-up's failure reads as
// the sequence's own text, which the scene reports as "title: {}".
TitleDemoMaker title_demo();

// Starts a movie of the disc at `source`; errors read "{path}: {error}".
using TitleMovieStart = std::function<std::expected<MoviePlayback, std::string>(
    const std::filesystem::path& source, std::string_view path, bool audio, std::vector<ModeRequest>& requests)>;
TitleMovieStart default_title_movie_start();

// What the title plays its sequence, movies and stream games with.
struct TitleSeams {
  TitleDemoMaker demo = title_demo();
  TitleMovieStart movie = default_title_movie_start();
  DesktopStreamStart stream = session_stream_start();
};

class TitleScene {
 public:
  using Seams = TitleSeams;
  // The title's game mode for the stream games it starts.
  static constexpr std::uint32_t kGameMode = 0;

  // Every failure is the set-up's own text; nothing made so far is kept.
  static std::expected<std::unique_ptr<TitleScene>, std::string> make(const SessionState& session, bool first,
                                                                      TitleSeams seams = TitleSeams());
  ~TitleScene();

  // One frame of the title: its picture. The frame loop's requests go into `requests`, a
  // change of mode (the last one asked wins) into `mode_change`. `settings` are the
  // session's adopted values, written into a loaded game's image when a settings file is
  // kept.
  gs::GsFrame step(const PadFrame& pad, const SessionState& session, std::vector<ModeRequest>& requests,
                   std::optional<std::uint32_t>& mode_change);

  desktop::SaveContext& save() { return save_; }
  TitleDemo& demo() { return *demo_; }
  event::EventVm* events() { return events_.get(); }
  bool movie_playing() const { return movie_.has_value(); }
  bool stream_playing() const { return stream_ != nullptr; }
  bool movie_skipped() const { return movie_skipped_; }
  // The save context with the sequence's current image in place of its own, and the
  // event machine, for the desktop that follows.
  std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> leave();

 private:
  TitleScene(desktop::SaveContext save, Seams seams);
  void handle(demo::DemoRequest& r, const SessionState& session, std::vector<ModeRequest>& requests,
              std::optional<std::uint32_t>& mode_change);

  desktop::SaveContext save_;
  Seams seams_;
  TitleDemoBox demo_;
  std::unique_ptr<event::EventVm> events_;
  std::optional<MoviePlayback> movie_;
  DesktopStreamBox stream_;
  bool movie_skipped_ = false;
};

}  // namespace tovel
