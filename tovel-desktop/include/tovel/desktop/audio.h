#pragma once
// The desktop's audio screen: a jukebox of the unlocked music, which switches the
// desktop's background music, and a player of the unlocked movies, which fades the screen
// out, asks the scene to play the movie and fades back in.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/error.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {

// The save's music number and unlock bits; the unlocked volume and Parody Mode are the
// bytes the save directory shows (savesys.h).
inline constexpr std::size_t kMusicByte = 8759, kTrackBits = 8772, kMovieBits = 8784;
// Code 5 asks for new desktop music: `b` the new number, `c` the previous one; code 6
// asks for a movie: `a` its stream number, `b` the music to come back to.
inline constexpr std::uint8_t kCodeMusic = 5, kCodeMovie = 6;

struct AudioTrack {
  std::vector<std::uint8_t> title, first_comment, second_comment;
  std::array<std::int32_t, 4> values{};  // the last is the track's music number
};

struct AudioMovie {
  std::vector<std::uint8_t> title, first_comment, second_comment;
  std::int32_t stream = 0;
};

// A full-screen fade the desktop draws: from one colour to the other over 30 frames.
struct AudioFade {
  std::int32_t flag = 0;
  std::uint32_t from = 0, to = 0;
  std::int32_t counter = 0;
};

class AudioScreen {
 public:
  static constexpr std::uint32_t kSetUp = 0, kSoundList = 1, kModeMenu = 2, kMovieList = 4, kMovie = 5,
                                 kClosing = 6;
  static constexpr std::int32_t kFadeFrames = 30;

  std::optional<std::size_t> picked_movie;
  std::vector<std::uint8_t> sound_mode_text, movie_mode_text;
  std::vector<std::vector<std::uint8_t>> help;
  std::vector<AudioTrack> tracks;
  std::vector<AudioMovie> movies;
  std::vector<std::int32_t> stream_volumes;
  std::vector<std::size_t> track_list;
  std::vector<std::pair<std::size_t, std::int32_t>> movie_list;  // (movie, volume 1-4)
  std::optional<Sprite> cursor_sprite, thumb_sprite;
  CursorSheet sheet;
  AudioFade fade;
  std::int64_t current_music = 0;
  Viewport list_viewport;
  std::uint32_t volume_number = 1;
  KeyRepeat repeat;
  std::int32_t unlocked_volume = 0, cursor = 0, top = 0;
  std::uint32_t state = kSetUp;
  std::int32_t movie_counter = -1, mode_choice = 1;
  std::uint8_t change_pending = 0, closing = 0;

  // Fails when the help list is short: "Desktop.audio_lock has {} lines, the audio screen
  // needs 11".
  static DataResult<AudioScreen> make(const DesktopTables& tables, const DesktopAssets& files,
                                      const SaveContext& ctx);
  static DataResult<AudioScreen> load(const DesktopAssets& files, const SaveContext& ctx);

  void build_lists(const SaveContext& ctx);
  void open(DesktopContext& context);
  std::int32_t step(DesktopContext& context, const PadState& pad);
  void draw(DesktopContext& context);
  // The desktop's part: the fade at layer 240, advanced a frame; a fade to clear ends
  // after 30, a fade to a colour holds it.
  void draw_fade(Layers& layers);

 private:
  bool navigate(DesktopContext& context, const PadState& pad, std::int32_t rows);
  void step_mode_menu(DesktopContext& context, const PadState& pad);
  void step_sound_list(DesktopContext& context, const PadState& pad);
  void step_movie_list(DesktopContext& context, const PadState& pad);
  void step_movie(DesktopContext& context);
  void draw_list(DesktopContext& context, bool movie_mode);
  void draw_help(DesktopContext& context, std::size_t first, std::size_t second);
  void draw_arrow(DesktopContext& context, float x, float y);
  bool movie_locked(std::size_t row) const;
};

}  // namespace tovel::desktop
