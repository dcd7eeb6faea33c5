#pragma once
// The game's side of a cut-scene: one open for each kind of caller, with the options,
// extra files, cover and effect world it hands the player, and the step every holder
// takes once a frame, which turns the player's sound requests into the frame loop's.
//
//   auto s = open_desktop_stream(disc, archive, 12, save, seed, requests);
//   while (auto frame = step_stream(*s, pad, requests)) show(*frame);
//
// Every open starts by silencing the voice and any movie sound (VoiceStop, then
// MovieAudioStop), and only when it succeeds. The disc is opened afresh from the path the
// game started with, so a holder keeps no disc of its own.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/audio/payloads.h"
#include "tovel/data/archive.h"
#include "tovel/data/savedata.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"
#include "tovel/stream/event.h"
#include "tovel/stream/player.h"

namespace tovel {

struct SceneStream {
  stream::StreamPlayer player;
  std::uint64_t number = 0;  // 0 for a loose stream
  // Whether the player's music requests reach the sound driver: only for event scripts'
  // streams and the gate's.
  bool music = false;
  StreamGame music_values;
  // The subtitle window, for a table stream with subtitles; it is drawn when the stream was
  // opened with the game's archive, which holds the font.
  std::optional<stream::StreamText> text;
  std::vector<desktop::MessageItem> text_items;  // the window's records of the last frame
  // The font of the opening's captions, for a stream that holds the opening.
  std::optional<desktop::KanjiFont> opening_font;
};
using SceneStreamResult = std::expected<SceneStream, std::string>;

// The extra files of each kind, loaded from the game's archive before the stream.
std::span<const std::string_view> extra_stream_files(std::uint32_t kind);
std::expected<std::vector<stream::StreamFile>, std::string> load_extra_files(const Archive& archive,
                                                                             std::uint32_t kind,
                                                                             std::uint64_t number);

// The options a save gives: the cancel mask, the voice language (the run's override
// first), Parody Mode; no cover.
stream::StreamOptions save_stream_options(const SaveData& save);
// The same with the cover "TEX_queldrain" of "xeffect" when the archive holds it.
stream::StreamOptions covered_stream_options(const SaveData& save, const Archive& archive);

// The palette a drain's cover takes: the extra file of that name has `object` (else
// `alternative`) drawn in its place.
struct CoverPalette {
  std::string file, object, alternative;
};

// The table stream `number` with the options and extra files given, and the disc's
// cut-scene effect world when the volume is known.
// With a save, the stream's subtitles from its table.
SceneStreamResult open_table_stream(const std::filesystem::path& disc, const Archive& archive, std::uint64_t number,
                                    const stream::StreamOptions& options, std::vector<stream::StreamFile> extra,
                                    std::uint64_t seed, std::vector<ModeRequest>& requests,
                                    const SaveData* save = nullptr);
SceneStreamResult open_area_stream(const std::filesystem::path& disc, const Archive& archive, std::uint64_t number,
                                   const SaveData& save, const std::optional<CoverPalette>& cover,
                                   std::uint64_t seed, std::vector<ModeRequest>& requests);
SceneStreamResult open_field_stream(const std::filesystem::path& disc, const Archive& archive, std::uint64_t number,
                                    std::uint32_t kind, const SaveData& save, std::uint64_t seed,
                                    std::vector<ModeRequest>& requests);
SceneStreamResult open_desktop_stream(const std::filesystem::path& disc, const Archive& archive,
                                      std::uint64_t number, const SaveData& save, std::uint64_t seed,
                                      std::vector<ModeRequest>& requests);
// An event script's stream: with the game's archive its extra files of `kind`, the cover
// and the effect world; without it the bare stream. Its music reaches the driver.
SceneStreamResult start_stream(const std::filesystem::path& disc, const Archive* archive, std::uint64_t number,
                               std::uint32_t kind, const SaveData& save, StreamGame music_values,
                               std::uint64_t seed, std::vector<ModeRequest>& requests);
SceneStreamResult open_session_stream(const std::filesystem::path& disc, std::uint64_t number,
                                      const SaveData& save, std::uint8_t session_flag, std::uint64_t seed,
                                      std::vector<ModeRequest>& requests);
// The gate murk's stream, 107 on the first volume and 113 on the others.
SceneStreamResult open_gate_stream(const std::filesystem::path& disc, std::int32_t town, std::int32_t arrival,
                                   std::uint8_t crisis, const SaveData& save, std::uint64_t seed,
                                   std::vector<ModeRequest>& requests);
SceneStreamResult open_loose_stream(const std::filesystem::path& disc, std::string_view archive_path,
                                    std::vector<stream::StreamTableEntry> group, std::vector<ModeRequest>& requests);

// The player's requests of one frame as the frame loop's: music (only with `music`), the
// samples, the movie sound's stop and a present music change (only with `music`).
void convert_stream_requests(std::vector<stream::StreamRequest> from, const SceneStream& stream,
                             std::vector<ModeRequest>& requests);
// One frame, or none once the stream has ended, which adds a MovieAudioStop on every call.
std::optional<gs::GsFrame> step_stream(SceneStream& stream, const PadFrame& pad, std::vector<ModeRequest>& requests,
                                       stream::SceneHook& hook);
std::optional<gs::GsFrame> step_stream(SceneStream& stream, const PadFrame& pad, std::vector<ModeRequest>& requests);

}  // namespace tovel
