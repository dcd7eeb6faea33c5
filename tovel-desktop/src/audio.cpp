/*
 * Runs the music and movie screen as a state machine: step moves between the mode menu, the two
 * lists and movie playback, filling sprites and pushing codes for sounds, music, movies and the
 * system menu. make loads the texts, build_lists picks the rows to show, and open sets the
 * viewport and the unlocked volume that the steps read. draw then flushes the sprites the steps
 * filled, while draw_fade runs the fade on its own counter. Both lists share one cursor and scroll
 * position, so entering either resets them.
 */
#include "tovel/desktop/audio.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/sjis.h"
#include "tovel/data/store.h"
#include "tovel/desktop/audio_list.h"
#include "tovel/desktop/content.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

constexpr std::int16_t kAudioLayer = 127, kAudioThumbLayer = 129;
constexpr std::int32_t kAudioRows = 10;
constexpr std::size_t kHelpLines = 11;
constexpr std::uint32_t kAudioBlack = 0x80000000u;

std::vector<std::uint8_t> audio_text(const std::optional<std::string_view>& s) {
  return s ? sjis::encode(*s) : std::vector<std::uint8_t>{};
}

// The bits lie in 32-bit words, lowest bit first: i = 50 is bit 18 of the word at base + 4.
bool audio_unlocked(const SaveData& save, std::size_t base, std::size_t i) {
  return (save.u32_at(base + 4 * (i / 32)) >> (i % 32) & 1u) != 0;
}

bool audio_parody(const SaveContext& ctx) { return ctx.save->u8_at(kParodyByte) != 0; }

}  // namespace

DataResult<AudioScreen> AudioScreen::make(const DesktopTables& tables, const DesktopAssets& files,
                                          const SaveContext& ctx) {
  if (tables.audio_lock.size() < kHelpLines)
    return std::unexpected(DataError::format(
        fmt::format("Desktop.audio_lock has {} lines, the audio screen needs {}", tables.audio_lock.size(), kHelpLines)));
  AudioScreen s;
  s.sound_mode_text = sjis::encode(tables.audio_snd_mode);
  s.movie_mode_text = sjis::encode(tables.audio_str_mode);
  s.help = sjis_encode_list(tables.audio_lock);
  for (const JukeboxRow& row : tables.waves) {
    AudioTrack t;
    t.title = audio_text(row.title);
    // Only the first two comment lines are kept, one for each of the two help rows; a missing line
    // stays empty.
    if (row.comment && !row.comment->empty()) t.first_comment = sjis::encode((*row.comment)[0]);
    if (row.comment && row.comment->size() > 1) t.second_comment = sjis::encode((*row.comment)[1]);
    t.values = {row.category, row.track, row.length, row.flag};
    s.tracks.push_back(std::move(t));
  }
  for (AudioListEntry& e : audio_list_entries(tables.streams))
    s.movies.push_back({std::move(e.name), std::move(e.first_text), std::move(e.second_text), e.value});
  s.stream_volumes = tables.stream_volumes;
  s.sheet = CursorSheet::of(*files.desk);
  // The saved byte is read as signed and negatives become 0, so a stored 200 reads as -56 and ends
  // as track value 0.
  s.current_music = std::max<std::int8_t>(static_cast<std::int8_t>(ctx.save->u8_at(kMusicByte)), 0);
  s.list_viewport = Viewport::make(130, 131, 155, 153, 1, 1);
  // files.volume counts from 0, while the movie bounds and the unlocked volume are compared with a
  // number that counts from 1.
  s.volume_number = std::uint32_t(files.volume) + 1;
  return s;
}

DataResult<AudioScreen> AudioScreen::load(const DesktopAssets& files, const SaveContext& ctx) {
  return make(store::desktop(Volume::from_index(files.volume)), files, ctx);
}

// Rows are appended without clearing the lists first, so this is meant to run once per screen; a
// second call would show every row twice.
void AudioScreen::build_lists(const SaveContext& ctx) {
  const SaveData& save = *ctx.save;
  // 1, 2. Volume 1 shows at most fifty tracks; track 50 always closes the list and no
  // track from 96 on has a bit.
  std::size_t rows = tracks.size();
  if (volume_number == 1) rows = std::min<std::size_t>(rows, 50);
  for (std::size_t r = 0; r < rows && r < 96; ++r)
    if (r != 50 && audio_unlocked(save, kTrackBits, r)) track_list.push_back(r);
  if (tracks.size() > 50) track_list.push_back(50);
  // 3. Each movie with the volume its bound gives.
  for (std::size_t j = 0; j < movies.size() && j < 160; ++j) {
    if (!audio_unlocked(save, kMovieBits, j)) continue;
    // Each bound is the first movie index past its volume. With bounds 10 and 25, movie 9 gives
    // volume 1 and movie 10 gives volume 2; an index past the last bound gets one more than the
    // number of bounds.
    const auto bound = std::find_if(stream_volumes.begin(), stream_volumes.end(),
                                    [&](std::int32_t b) { return b > std::int64_t(j); });
    movie_list.emplace_back(j, std::int32_t(bound - stream_volumes.begin()) + 1);
  }
}

void AudioScreen::open(DesktopContext& context) {
  context.viewports[0] = Viewport::make(130, 131, 305, 153, 1, kWindowScaleY);
  unlocked_volume = static_cast<std::int8_t>(context.ctx.save->u8_at(kVolumeCounterByte));
}

// The row indexes movie_list unchecked, so callers pass only rows inside the list.
bool AudioScreen::movie_locked(std::size_t row) const { return movie_list[row].second > unlocked_volume; }

// Moves the cursor by one row with wrapping, scrolls the window after it and returns whether it
// moved. It needs at least one row. While a music change is pending the cursor stays put.
bool AudioScreen::navigate(DesktopContext& context, const PadState& pad, std::int32_t rows) {
  if (pad.pressed & cancel_mask(context.ctx)) repeat.clear();
  if (change_pending) return false;
  if (repeat.acts(kPadUp, pad)) {
    if (--cursor < 0) {
      // Wrapping up shows the last full page: with 25 rows the cursor goes to 24 and top to 15.
      cursor = rows - 1;
      top = rows > kAudioRows ? rows - kAudioRows : 0;
    } else if (top > 0 && cursor - top < 2) {
      --top;
    }
  } else if (repeat.acts(kPadDown, pad)) {
    if (++cursor > rows - 1) {
      cursor = 0, top = 0;
    } else if (cursor - top > 7 && top <= rows - 11) {
      ++top;
    }
  } else {
    return false;
  }
  context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  return true;
}

// Returns the state after this step, or -1 once the screen has closed. Closing takes two calls:
// the first only marks it, the second frees the sprites and resets the state so the screen can be
// set up again.
std::int32_t AudioScreen::step(DesktopContext& context, const PadState& pad) {
  switch (state) {
    case kSetUp:
      cursor_sprite = sheet.sprite(kAudioLayer);
      thumb_sprite = sheet.sprite(kAudioThumbLayer);
      state = kModeMenu;
      break;
    case kModeMenu: step_mode_menu(context, pad); break;
    case kSoundList: step_sound_list(context, pad); break;
    case kMovieList: step_movie_list(context, pad); break;
    case kMovie: step_movie(context); break;
    default:
      if (!closing) {
        closing = 1;
        break;
      }
      cursor_sprite.reset(), thumb_sprite.reset();
      repeat.clear();
      cursor = top = 0;
      state = kSetUp;
      closing = 0;
      return -1;
  }
  return static_cast<std::int32_t>(state);
}

void AudioScreen::step_mode_menu(DesktopContext& context, const PadState& pad) {
  if (pad.pressed & cancel_mask(context.ctx)) repeat.clear();
  if (repeat.acts(kPadUp, pad)) {
    if (--mode_choice < 1) mode_choice = 2;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  } else if (repeat.acts(kPadDown, pad)) {
    if (++mode_choice > 2) mode_choice = 1;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  }
  const Viewport& vp = context.viewports[0];
  const bool movie = mode_choice == 2;
  draw_desktop_text(context, kAudioLayer, vp, movie ? TextBytes(sound_mode_text) : TextBytes(with_green(sound_mode_text)),
                    1, 34, 60);
  draw_desktop_text(context, kAudioLayer, vp, movie ? TextBytes(with_green(movie_mode_text)) : TextBytes(movie_mode_text),
                    1, 34, 95);
  draw_arrow(context, 21, movie ? 100.0f : 65.0f);
  const bool parody = audio_parody(context.ctx);
  if (!movie) {
    draw_help(context, 5, 6);
  } else if (unlocked_volume < std::int64_t(volume_number)) {
    if (parody) {
      draw_help(context, 9, 10);
    } else {
      draw_desktop_text(context, kAudioLayer, vp, help[0], 1, 165, 140);
      // The line is built on a copy, because help[1] is used again on the next frame.
      std::vector<std::uint8_t> line = help[1];
      const auto digits = format_number(std::int32_t(volume_number), 1, 0);
      line.insert(line.end(), digits.begin(), digits.end());
      line.insert(line.end(), help[2].begin(), help[2].end());
      draw_desktop_text(context, kAudioLayer, vp, line, 1, 165, 157);
    }
  } else {
    draw_help(context, 3, 4);
  }
  if (pad.pressed & confirm_mask(context.ctx)) {
    // Refusal leaves the state and the cursor as they were, so the menu simply stays open.
    if (movie && parody) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundRefusal});
      return;
    }
    // The lists differ in length, so a cursor left over from one could index past the end of the
    // other.
    cursor = top = 0;
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    state = movie ? kMovieList : kSoundList;
  } else if (pad.pressed & cancel_mask(context.ctx)) {
    state = kClosing;
  }
}

void AudioScreen::step_sound_list(DesktopContext& context, const PadState& pad) {
  const bool cancel = (pad.pressed & cancel_mask(context.ctx)) != 0;
  // With no rows the cursor points at nothing, so only cancel is handled and neither navigation
  // nor drawing runs.
  if (track_list.empty()) {
    if (cancel) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
      state = kModeMenu;
    }
    return;
  }
  navigate(context, pad, std::int32_t(track_list.size()));
  draw_list(context, false);
  if (change_pending) {
    // The frame after a change ignores the pad and lets the system menu open again.
    change_pending = 0;
    context.codes.push_back({.code = kCodeMenuPermission, .flag = 1});
  } else if (pad.pressed & confirm_mask(context.ctx)) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    const AudioTrack& track = tracks[track_list[static_cast<std::size_t>(cursor)]];
    const std::int64_t music = std::max(track.values[3], 0);
    // Choosing the music that is already current gives the confirm sound and nothing else. A real
    // change sends the new value in b and the old one in c, which is why current_music is updated
    // only after the code is pushed.
    if (music != current_music) {
      context.codes.push_back({.code = kCodeMusic,
                               .b = static_cast<std::uint64_t>(music),
                               .c = static_cast<std::uint32_t>(current_music)});
      change_pending = 1;
      current_music = music;
      context.ctx.save->set_u8(kMusicByte, static_cast<std::uint8_t>(music));
      // Withdraws the menu permission that the next step gives back through change_pending.
      context.codes.push_back({.code = kCodeMenuPermission, .flag = 0});
    }
  } else if (cancel) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
    state = kModeMenu;
  }
}

void AudioScreen::step_movie_list(DesktopContext& context, const PadState& pad) {
  const bool cancel = (pad.pressed & cancel_mask(context.ctx)) != 0;
  if (movie_list.empty()) {
    if (cancel) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
      state = kModeMenu;
    }
    return;
  }
  // A counter of -1 means no movie is starting. From 1 upwards the fade to black is running, and
  // the pad is ignored until the state becomes kMovie.
  if (movie_counter == -1) {
    const auto row = static_cast<std::size_t>(cursor);
    if ((pad.pressed & confirm_mask(context.ctx)) && !movie_locked(row)) {
      picked_movie = movie_list[row].first;
      // The fields are the flag, the start colour, the end colour and the counter, so this fades
      // from nothing to black.
      fade = {1, 0, kAudioBlack, 0};
      context.codes.push_back({.code = kCodeMenuPermission, .flag = 0});
      movie_counter = 1;
    } else if (cancel) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
      state = kModeMenu;
    } else {
      navigate(context, pad, std::int32_t(movie_list.size()));
    }
  } else if (++movie_counter >= kFadeFrames) {
    state = kMovie;
  }
  draw_list(context, true);
}

// The counter enters at kFadeFrames and drops by one per call, so the movie code goes out only on
// the first call. The list returns after kFadeFrames + 1 calls, when the counter passes below 0.
void AudioScreen::step_movie(DesktopContext& context) {
  if (movie_counter == kFadeFrames) {
    // The screen is black: the scene plays the movie, then the fade comes back.
    if (cursor_sprite) cursor_sprite->pending.clear();
    if (thumb_sprite) thumb_sprite->pending.clear();
    const std::int32_t stream = picked_movie ? movies[*picked_movie].stream : 0;
    context.codes.push_back({.code = kCodeMovie,
                             .a = static_cast<std::uint32_t>(stream),
                             .b = static_cast<std::uint64_t>(current_music)});
    fade = {1, kAudioBlack, 0, 0};
  }
  draw_list(context, true);
  if (--movie_counter < 0) {
    movie_counter = -1;
    state = kMovieList;
    repeat.clear();
    context.codes.push_back({.code = kCodeMenuPermission, .flag = 1});
  }
}

void AudioScreen::draw_help(DesktopContext& context, std::size_t first, std::size_t second) {
  draw_desktop_text(context, kAudioLayer, context.viewports[0], help[first], 1, 165, 140);
  draw_desktop_text(context, kAudioLayer, context.viewports[0], help[second], 1, 165, 157);
}

void AudioScreen::draw_arrow(DesktopContext& context, float x, float y) {
  if (!cursor_sprite) return;
  cursor_sprite->alpha = pulse_alpha(context.frame_counter, context.frame_rate_mode);
  draw_sheet_cell(*cursor_sprite, context.viewports[0], 14, 11, 208, 0, x, y, 14, 11);
  // The pulse applies to this one draw; the sprite goes back to 128 for whatever uses it next.
  cursor_sprite->alpha = 128;
}

// Draws up to ten rows from top, then the comments and arrow for the cursor's row, then the scroll
// thumb. Rows are 17 units apart, so the third visible row sits at y = 5 + 17 * 2 = 39.
void AudioScreen::draw_list(DesktopContext& context, bool movie_mode) {
  const Viewport& vp = context.viewports[0];
  const auto rows = static_cast<std::int32_t>(movie_mode ? movie_list.size() : track_list.size());
  for (std::int32_t k = 0; k < kAudioRows && top + k < rows; ++k) {
    const auto row = static_cast<std::size_t>(top + k);
    const float y = float(5 + 17 * k);
    const bool on_cursor = top + k == cursor;
    const std::vector<std::uint8_t>& title =
        movie_mode ? movies[movie_list[row].first].title : tracks[track_list[row]].title;
    if (movie_mode && movie_locked(row)) {
      // A locked movie keeps its grey even under the cursor.
      draw_desktop_text_colour(context, kAudioLayer, vp, title, 1, 32, y, desktop_colour(context, 0));
    } else {
      draw_desktop_text(context, kAudioLayer, vp, on_cursor ? TextBytes(with_green(title)) : TextBytes(title), 1, 32, y);
    }
  }
  if (cursor >= 0 && cursor < rows) {
    const auto row = static_cast<std::size_t>(cursor);
    if (movie_mode && movie_locked(row)) {
      draw_help(context, 7, 8);
    } else {
      const auto& first = movie_mode ? movies[movie_list[row].first].first_comment : tracks[track_list[row]].first_comment;
      const auto& second =
          movie_mode ? movies[movie_list[row].first].second_comment : tracks[track_list[row]].second_comment;
      draw_desktop_text(context, kAudioLayer, vp, first, 1, 165, 140);
      draw_desktop_text(context, kAudioLayer, vp, second, 1, 165, 157);
    }
    draw_arrow(context, 20, float(5 + 17 * (cursor - top) + 6));
  }
  // An empty list has no thumb, and leaving here also avoids dividing by zero rows below.
  if (!thumb_sprite || rows == 0) return;
  // The thumb shrinks with the share of rows in view: 20 rows give 138 * 160 / 320 = 69, and ten
  // rows or fewer keep the full 138.
  const float length = std::min(138.0f, F::mul(138.0f, F::div(160.0f, F::from_i32(16 * rows))));
  float offset = 0;
  if (cursor == rows - 1) {
    offset = F::sub(138.0f, length);
  } else {
    // The free track is split over the possible scroll positions. With 20 rows and top at 5 the
    // offset is (138 - 69) / 10 * 5 = 34.5.
    offset = F::mul(F::div(F::sub(138.0f, length), F::from_i32(rows - kAudioRows)), F::from_i32(top));
  }
  draw_sheet_cell(*thumb_sprite, list_viewport, 7, 7, 0, 368, 147, F::add(8.0f, offset), 5, length);
}

void AudioScreen::draw(DesktopContext& context) {
  if (cursor_sprite) cursor_sprite->flush(context.layers);
  if (thumb_sprite) thumb_sprite->flush(context.layers);
}

// The fade advances once per call here, while movie_counter advances in step, so the two stay
// together only if both run once per frame.
void AudioScreen::draw_fade(Layers& layers) {
  if (fade.flag != 1) return;
  layers.fade_screen(240, fade.from, fade.to, std::uint32_t(fade.counter), std::uint32_t(kFadeFrames));
  // The counter stops at kFadeFrames + 1, so a finished fade to black keeps drawing its last state
  // until step_movie replaces it.
  if (fade.counter < kFadeFrames + 1) ++fade.counter;
  // A fade to black stays while the movie plays; the fade back ends after its 30 frames.
  if (fade.to == 0 && fade.counter > kFadeFrames) fade.flag = 0;
}

}  // namespace tovel::desktop
