// The game's opens of a cut-scene, one for each kind of caller. They differ in the player
// open they take, the extra files, the cover and whether the effect world is made; each
// appends VoiceStop and MovieAudioStop only once the stream is open.
#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "stream_log.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/stream_tables.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/effect/world.h"
#include "tovel/game/scene_stream.h"

namespace tovel {
namespace {

using stream_detail::kStreamLog;

// The places in the save are byte offsets: the skip buttons are read there as 16 bits, the two
// switches below as single bytes that count as on when they are not zero.
inline constexpr std::size_t kSkipButtonsAt = SaveData::kCancelMask;  // 33808
inline constexpr std::size_t kStreamParodyAt = 33835, kStreamVoiceAt = 33836;
// A loose stream is opened without a save, so its skip button is fixed here instead of being read
// from one.
inline constexpr std::uint32_t kLooseSkipButtons = 0x0020;  // Circle

// The extra files by kind; a list's order is also the order load_extra_files reads and returns
// them in.
constexpr std::array<std::string_view, 2> kExtraKind0{"str8000e", "str8800e"};
constexpr std::array<std::string_view, 2> kExtraKind1{"str8000e", "str8001e"};
constexpr std::array<std::string_view, 3> kExtraKind2{"str8000e", "str8001e", "str8800e"};

// "stream N: " and the error, the stream named once: the player's own errors already
// begin with it.
std::string stream_error(std::uint64_t number, const DataError& error) {
  // With number 12, an error text "no row" comes out as "stream 12: " and the error's display. A
  // not-found error whose text is already "stream 12: no row" loses that beginning, gets its kind
  // put in front of the rest and becomes "stream 12: not found: no row".
  const std::string prefix = fmt::format("stream {}: ", number);
  if (!error.text().starts_with(prefix)) return prefix + error.display();
  std::string inner = error.text().substr(prefix.size());
  if (error.is_not_found()) inner = "not found: " + inner;
  if (error.is_format()) inner = "format: " + inner;
  return prefix + inner;
}

// Gives each open a disc source of its own, so that a caller only needs to keep the path. On
// failure the text carries the path, since no stream has been touched yet that could be named.
std::expected<DiscSource, std::string> reopen_disc(const std::filesystem::path& disc) {
  auto source = open_disc_source(disc);
  if (!source) return std::unexpected(fmt::format("{}: {}", disc.string(), source.error().display()));
  return std::move(*source);
}

// A failed open has to leave the caller's requests as they were. The opens therefore call this
// after their last step that can fail, which for the streams with subtitles includes loading the
// text.
void push_stream_start(std::vector<ModeRequest>& requests) {
  requests.emplace_back(request::VoiceStop{});
  requests.emplace_back(request::MovieAudioStop{});
}

// With music false, convert_stream_requests drops the stream's Music and MusicChange requests,
// while its samples and the audio stop still go through. open_gate_stream passes true here;
// start_stream sets the flag and its values afterwards.
SceneStream scene_stream_of(stream::StreamPlayer player, std::uint64_t number, bool music = false,
                            StreamGame values = {}) {
  return SceneStream{std::move(player), number, music, values};
}

// The cut-scene effect world of the disc's volume, or a warning and none.
void give_stream_effects(const DiscSource& source, const Archive& archive, stream::StreamPlayer& player) {
  // Nothing here can fail the open: the function returns no result, and on either warning the
  // player is left without a world being set.
  auto volume = source.volume();
  if (!volume) {
    kStreamLog.warn("the stream's effects: {}", volume.error().display());
    return;
  }
  auto world = effect::StreamEffects::make(archive, volume->index());
  if (!world) {
    kStreamLog.warn("the stream's effects: {}", world.error().display());
    return;
  }
  player.set_effects(std::move(*world));
}

// The stream's subtitles from its volume's table; a stream without a row has none.
std::expected<void, std::string> give_stream_text(const DiscSource& source, const SaveData& save, SceneStream& s) {
  // Needs s.number to be set already, since both the table row and the error texts go by it.
  auto volume = source.volume();
  if (!volume) return std::unexpected(stream_error(s.number, volume.error()));
  auto tables = store::stream_checked(*volume);
  // This error is plain text already, not a DataError, so the stream's name is put in front
  // directly.
  if (!tables) return std::unexpected(fmt::format("stream {}: {}", s.number, tables.error()));
  auto text = stream::StreamText::make(**tables, s.number, save);
  if (!text) return std::unexpected(stream_error(s.number, text.error()));
  // An error has returned above, so what arrives here may still be empty. That is how a stream
  // without a row looks, and attach_stream_text and step_stream both test s.text before using it.
  s.text = std::move(*text);
  return {};
}

// The subtitles with what draws them: the game font and the window's frame (none when the
// archive lacks it), and the second font the opening's captions are drawn in.
std::expected<void, std::string> attach_stream_text(const DiscSource& source, const Archive& archive,
                                                    const SaveData& save, SceneStream& s) {
  // The text comes first because the font and the frame are stored inside it. Without a text
  // neither is loaded.
  if (auto text = give_stream_text(source, save, s); !text) return text;
  auto volume = source.volume();
  if (!volume) return std::unexpected(stream_error(s.number, volume.error()));
  if (s.text) {
    auto font = desktop::KanjiFont::load(volume->index(), archive);
    if (!font) return std::unexpected(stream_error(s.number, font.error()));
    s.text->font = std::move(*font);
    // A font that fails to load ends the open, but a missing frame is simply passed over.
    if (auto frame = desktop::ClutTexture::window_frame(archive)) s.text->frame = std::move(*frame);
  }
  // The captions do not depend on the subtitles, so this font is loaded even when s.text is empty.
  // It is a load of its own because the other font has been moved into the text. step_stream hands
  // it to draw_captions, or null when it was not loaded.
  if (stream::has_opening_scene(s.player.scenes)) {
    auto font = desktop::KanjiFont::load(volume->index(), archive);
    if (!font) return std::unexpected(stream_error(s.number, font.error()));
    s.opening_font = std::move(*font);
  }
  return {};
}

// The player of an event script's stream read from the game's archive: the table open
// with the effect world.
SceneStreamResult open_tabled(const DiscSource& source, const Archive& archive, std::uint64_t number,
                              const stream::StreamOptions& options, std::vector<stream::StreamFile> extra,
                              std::uint64_t seed, const SaveData* save) {
  // The order matters: the effect world is set on the player before the player is moved into the
  // SceneStream, and the text comes last because it needs the SceneStream's number and the
  // player's scenes. No requests are appended here; that is left to the callers.
  auto player = stream::StreamPlayer::open_with(source, number, options, seed, std::move(extra));
  if (!player) return std::unexpected(stream_error(number, player.error()));
  give_stream_effects(source, archive, *player);
  SceneStream s = scene_stream_of(std::move(*player), number);
  // A null save means no subtitles and no caption font, and the stream still opens.
  if (save)
    if (auto text = attach_stream_text(source, archive, *save, s); !text) return std::unexpected(text.error());
  return s;
}

}  // namespace

// A kind above 2 gives an empty span, which load_extra_files turns into an empty list and not into
// an error. The spans point at constants that live as long as the program, so they may be kept.
std::span<const std::string_view> extra_stream_files(std::uint32_t kind) {
  switch (kind) {
    case 0: return kExtraKind0;
    case 1: return kExtraKind1;
    case 2: return kExtraKind2;
    default: return {};
  }
}

std::expected<std::vector<stream::StreamFile>, std::string> load_extra_files(const Archive& archive,
                                                                             std::uint32_t kind,
                                                                             std::uint64_t number) {
  // All or nothing: the first file that fails ends the load, and the files read before it are
  // dropped with the list.
  std::vector<stream::StreamFile> files;
  for (const std::string_view name : extra_stream_files(kind)) {
    auto file = stream::load_stream_file(archive, name);
    if (!file) return std::unexpected(stream_error(number, file.error()));
    files.push_back(std::move(*file));
  }
  return files;
}

stream::StreamOptions save_stream_options(const SaveData& save) {
  stream::StreamOptions o;
  o.skip_buttons = save.u16_at(kSkipButtonsAt);
  // An override decides whenever there is one: if it is false, the result is 0 even with 1 in the
  // save. Without an override any non-zero byte counts, so a 2 in the save gives 1.
  o.second_voice = voice_override().value_or(save.u8_at(kStreamVoiceAt) != 0) ? 1 : 0;
  o.parody = save.u8_at(kStreamParodyAt) != 0 ? 1 : 0;
  return o;
}

// The save's options with the cover picture added. If the archive does not yield the cover, the
// stream opens all the same and picture_found keeps its default.
stream::StreamOptions covered_stream_options(const SaveData& save, const Archive& archive) {
  stream::StreamOptions o = save_stream_options(save);
  if (auto cover = desktop::ClutTexture::load(archive, "xeffect", "TEX_queldrain", std::nullopt)) {
    o.picture_found = 1;
    o.picture = {cover->texture, cover->palette, std::int32_t(cover->height)};
  }
  return o;
}

// The common end of the area, field and desktop opens, which load their extra files first and
// differ in the options they pass. The requests are appended only if the whole open succeeded,
// subtitles included.
SceneStreamResult open_table_stream(const std::filesystem::path& disc, const Archive& archive, std::uint64_t number,
                                    const stream::StreamOptions& options, std::vector<stream::StreamFile> extra,
                                    std::uint64_t seed, std::vector<ModeRequest>& requests, const SaveData* save) {
  auto source = reopen_disc(disc);
  if (!source) return std::unexpected(source.error());
  auto opened = open_tabled(*source, archive, number, options, std::move(extra), seed, save);
  if (opened) push_stream_start(requests);
  return opened;
}

SceneStreamResult open_area_stream(const std::filesystem::path& disc, const Archive& archive, std::uint64_t number,
                                   const SaveData& save, const std::optional<CoverPalette>& cover,
                                   std::uint64_t seed, std::vector<ModeRequest>& requests) {
  auto extra = load_extra_files(archive, 0, number);
  if (!extra) return std::unexpected(extra.error());
  // The palette is swapped in the loaded file, before the files are moved on to the player. Only
  // the files of kind 0 loaded above can be reached.
  if (cover) {
    // Stays false when no file has the cover's name and when replace_object reports no swap.
    // Either case is only a warning, and the stream is opened anyway.
    bool swapped = false;
    for (auto& file : *extra) {
      if (std::string(file.name.begin(), file.name.end()) != cover->file) continue;
      swapped = file.replace_object(cover->object, cover->alternative);
      // Only the first file of that name is tried, whether or not its swap worked.
      break;
    }
    if (!swapped)
      kStreamLog.warn("the cover's palette: no {}::{} or {}", cover->file, cover->object, cover->alternative);
  }
  return open_table_stream(disc, archive, number, covered_stream_options(save, archive), std::move(*extra), seed,
                           requests, &save);
}

// Like the area's open, but the caller chooses the kind of extra files and there is no palette to
// swap.
SceneStreamResult open_field_stream(const std::filesystem::path& disc, const Archive& archive, std::uint64_t number,
                                    std::uint32_t kind, const SaveData& save, std::uint64_t seed,
                                    std::vector<ModeRequest>& requests) {
  auto extra = load_extra_files(archive, kind, number);
  if (!extra) return std::unexpected(extra.error());
  return open_table_stream(disc, archive, number, covered_stream_options(save, archive), std::move(*extra), seed,
                           requests, &save);
}

// Takes the save's options without the cover, and the longest list of extra files, kind 2.
SceneStreamResult open_desktop_stream(const std::filesystem::path& disc, const Archive& archive,
                                      std::uint64_t number, const SaveData& save, std::uint64_t seed,
                                      std::vector<ModeRequest>& requests) {
  auto extra = load_extra_files(archive, 2, number);
  if (!extra) return std::unexpected(extra.error());
  return open_table_stream(disc, archive, number, save_stream_options(save), std::move(*extra), seed, requests,
                           &save);
}

SceneStreamResult start_stream(const std::filesystem::path& disc, const Archive* archive, std::uint64_t number,
                               std::uint32_t kind, const SaveData& save, StreamGame music_values,
                               std::uint64_t seed, std::vector<ModeRequest>& requests) {
  auto source = reopen_disc(disc);
  if (!source) return std::unexpected(source.error());
  // Starts out holding an empty SceneStream, not an error; both branches below replace it before
  // it is looked at.
  SceneStreamResult opened;
  // A null archive is allowed. This branch calls open_tabled itself, since the source is already
  // open and the requests have to wait until the music is set.
  if (archive) {
    auto extra = load_extra_files(*archive, kind, number);
    if (!extra) return std::unexpected(extra.error());
    opened = open_tabled(*source, *archive, number, covered_stream_options(save, *archive), std::move(*extra), seed,
                         &save);
  } else {
    // Without the archive the stream plays bare, with its subtitle window but no font.
    if (auto volume = source->volume(); !volume)
      return std::unexpected(stream_error(number, volume.error()));
    // The bare open makes no use of kind: no extra files, no effect world and no cover.
    auto player = stream::StreamPlayer::open(*source, number, save_stream_options(save), seed);
    if (!player) return std::unexpected(stream_error(number, player.error()));
    opened = scene_stream_of(std::move(*player), number);
    if (auto text = give_stream_text(*source, save, *opened); !text) return std::unexpected(text.error());
  }
  // Only the archive branch can bring an error this far; the other one has returned its errors
  // already.
  if (!opened) return opened;
  // Both branches leave music off, so it is turned on here, together with the values each
  // StreamMusic request will carry.
  opened->music = true;
  opened->music_values = music_values;
  push_stream_start(requests);
  return opened;
}

SceneStreamResult open_session_stream(const std::filesystem::path& disc, std::uint64_t number,
                                      const SaveData& save, std::uint8_t session_flag, std::uint64_t seed,
                                      std::vector<ModeRequest>& requests) {
  auto source = reopen_disc(disc);
  if (!source) return std::unexpected(source.error());
  stream::StreamOptions options = save_stream_options(save);
  // The one option that does not come from the save. With no archive parameter, this open also has
  // no extra files, effect world or fonts, only the subtitle text.
  options.skip_any_scene = session_flag;
  auto player = stream::StreamPlayer::open(*source, number, options, seed);
  if (!player) return std::unexpected(stream_error(number, player.error()));
  SceneStream s = scene_stream_of(std::move(*player), number);
  if (auto text = give_stream_text(*source, save, s); !text) return std::unexpected(text.error());
  push_stream_start(requests);
  return s;
}

SceneStreamResult open_gate_stream(const std::filesystem::path& disc, std::int32_t town, std::int32_t arrival,
                                   std::uint8_t crisis, const SaveData& save, std::uint64_t seed,
                                   std::vector<ModeRequest>& requests) {
  auto source = reopen_disc(disc);
  if (!source) return std::unexpected(source.error());
  auto volume = source->volume();
  // open_gate is not given this number; it serves the error text and the SceneStream. A volume
  // index other than 0 gives 113. Index 0 gives 107, and so does a volume that cannot be read,
  // which is not reported here.
  const std::uint64_t number = volume && volume->index() != 0 ? 113 : 107;
  auto player = stream::StreamPlayer::open_gate(*source, town, arrival, crisis, save_stream_options(save), seed);
  if (!player)
    return std::unexpected(fmt::format("stream {} (the gate murk): {}", number, player.error().display()));
  push_stream_start(requests);
  // Music is on with default values, and no subtitles are loaded.
  return scene_stream_of(std::move(*player), number, true);
}

SceneStreamResult open_loose_stream(const std::filesystem::path& disc, std::string_view archive_path,
                                    std::vector<stream::StreamTableEntry> group, std::vector<ModeRequest>& requests) {
  auto source = reopen_disc(disc);
  if (!source) return std::unexpected(source.error());
  // With no save to read, the options are fixed: the one skip button and the second voice.
  stream::StreamOptions options;
  options.skip_buttons = kLooseSkipButtons;
  options.second_voice = 1;
  auto player = stream::StreamPlayer::open_loose(*source, archive_path, options, std::move(group));
  // There is no stream number to name, so the error carries the archive's path, and the
  // SceneStream gets number 0.
  if (!player) return std::unexpected(fmt::format("{}: {}", archive_path, player.error().display()));
  push_stream_start(requests);
  return scene_stream_of(std::move(*player), 0);
}

}  // namespace tovel
