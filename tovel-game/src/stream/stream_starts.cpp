// The scenes' stream slots over the game's opens: a desktop or title slot keeps the
// stream word of the save copy it was started with, an area slot hands the world back
// the player's random state, and the gate's asks the player to cut its scene.
#include <utility>

#include <fmt/format.h>

#include "tovel/game/area_streams.h"
#include "tovel/game/desktop_scene.h"
#include "tovel/game/scene_stream.h"

namespace tovel {
namespace {

// Passes the step straight on, so at the stream's end the MovieAudioStop comes from step_stream
// itself, unlike in the area's slot below.
class DesktopSceneStream final : public DesktopStream {
 public:
  // The word is fixed at the start; later changes to the save context do not reach it.
  DesktopSceneStream(SceneStream s, std::uint64_t word) : s_(std::move(s)), word_(word) {}
  std::optional<gs::GsFrame> step(const PadFrame& pad, std::vector<ModeRequest>& requests) override {
    return tovel::step_stream(s_, pad, requests);
  }
  std::uint64_t stream_word() const override { return word_; }
  // The starts below widen a signed 32-bit number to 64 bits, and this cast undoes it: -1 goes in
  // as 2^64 - 1 and comes back as -1.
  std::int32_t number() const override { return std::int32_t(s_.number); }
  std::uint64_t frame() const override { return s_.player.shown_frame; }
  ArchiveRef archive() const override { return s_.player.archive; }

 private:
  SceneStream s_;
  std::uint64_t word_;
};

class AreaSceneStream final : public AreaStream {
 public:
  explicit AreaSceneStream(SceneStream s) : s_(std::move(s)) {}
  std::optional<gs::GsFrame> step(const PadFrame& pad, std::vector<ModeRequest>& requests) override {
    // The area's step adds the end's MovieAudioStop itself.
    if (s_.player.state == stream::kStreamEnded) return std::nullopt;
    return tovel::step_stream(s_, pad, requests);
  }
  std::uint64_t random_state() const override { return s_.player.rng; }
  ArchiveRef archive() const override { return s_.player.archive; }
  // True only while there is a scene that has ended and has also reached its last frame: with
  // last_frame 300, frame 299 is still false and frame 300 is true. Without a scene it is false.
  bool wants_end() const override {
    const auto& scene = s_.player.scene;
    return scene && scene->ended() && scene->frame >= scene->last_frame;
  }
  void request_end() override { s_.player.cut_scene(); }

 private:
  SceneStream s_;
};

// Turns an open's result into the slot's box. The error is passed on before the stream is touched,
// so a box always holds an opened stream.
std::expected<DesktopStreamBox, std::string> desktop_box(SceneStreamResult opened, std::uint64_t word) {
  if (!opened) return std::unexpected(opened.error());
  return std::make_unique<DesktopSceneStream>(std::move(*opened), word);
}

StreamResult area_box(SceneStreamResult opened) {
  if (!opened) return std::unexpected(opened.error());
  return std::make_unique<AreaSceneStream>(std::move(*opened));
}

// Returns a reference, so the stand-by for a missing save is static and outlives the call. Being
// all zeros, it gives no skip buttons, no parody and, unless there is a voice override, no second
// voice.
const SaveData& save_of(const desktop::SaveContext& save) {
  static const SaveData kNoSave = SaveData::zeroed();
  return save.save ? *save.save : kNoSave;
}

// The desktop and the title have no linear random state of their own to hand a stream.
inline constexpr std::uint64_t kSceneStreamSeed = 1;
// The area's event streams tell the sound driver they play in an area.
inline constexpr std::int32_t kAreaStreamStatus = 5;
// The title's stream games may skip any scene.
inline constexpr std::uint8_t kTitleSkipsAnyScene = 1;

}  // namespace

DesktopStreamStart desktop_stream_start() {
  return [](const std::filesystem::path& source, ArchiveRef archive, const desktop::SaveContext& save, std::uint32_t,
            std::int32_t n, std::vector<ModeRequest>& requests) -> std::expected<DesktopStreamBox, std::string> {
    // The open takes the archive by reference, so a null one has to be turned away before it is
    // dereferenced.
    if (!archive) return std::unexpected(fmt::format("stream {}: no DATA.BIN", n));
    return desktop_box(open_desktop_stream(source, *archive, std::uint64_t(n), save_of(save), kSceneStreamSeed, requests),
                       save.words[1]);
  };
}

// Ignores the archive it is given, so a title stream starts without one, and lets every scene be
// skipped through kTitleSkipsAnyScene.
DesktopStreamStart session_stream_start() {
  return [](const std::filesystem::path& source, ArchiveRef, const desktop::SaveContext& save, std::uint32_t,
            std::int32_t n, std::vector<ModeRequest>& requests) -> std::expected<DesktopStreamBox, std::string> {
    return desktop_box(open_session_stream(source, std::uint64_t(n), save_of(save), kTitleSkipsAnyScene,
                                           kSceneStreamSeed, requests),
                       save.words[1]);
  };
}

// Each start passes save.world_random as the seed; random_state later gives back the player's
// state for it.
AreaStreamStarts AreaStreamStarts::make() {
  AreaStreamStarts s;
  s.book = [](const std::filesystem::path& source, const ArchiveRef& files, std::int32_t n,
              const world::WorldSaveRecord& save, const BookSettings&, std::vector<ModeRequest>& requests) {
    if (!files) return StreamResult(std::unexpected(fmt::format("stream {}: no DATA.BIN", n)));
    // The book's streams take the extra files of kind 0.
    return area_box(open_field_stream(source, *files, std::uint64_t(n), 0, save.save, save.world_random, requests));
  };
  s.drain = [](const ArchiveRef& files, const std::filesystem::path& source, std::int32_t n,
               const world::WorldSaveRecord& save, std::vector<ModeRequest>& requests) {
    if (!files) return StreamResult(std::unexpected(fmt::format("stream {}: no DATA.BIN", n)));
    // No cover is given, so open_area_stream leaves the palettes alone.
    return area_box(
        open_area_stream(source, *files, std::uint64_t(n), save.save, std::nullopt, save.world_random, requests));
  };
  s.gate = [](const std::filesystem::path& source, std::int32_t town, std::int32_t arrival, bool crisis,
              const world::WorldSaveRecord& save, std::int32_t, std::vector<ModeRequest>& requests) {
    // Needs no archive, so there is no check for one. The bool becomes the 0 or 1 that the
    // player's gate open takes.
    return area_box(open_gate_stream(source, town, arrival, crisis ? 1 : 0, save.save, save.world_random, requests));
  };
  s.event = [](const std::filesystem::path& source, const ArchiveRef& files, std::int32_t n,
               const world::WorldSaveRecord& save, std::uint32_t kind, std::vector<ModeRequest>& requests) {
    // Passes the archive as a pointer because null is allowed here: start_stream then plays the
    // stream bare. The status goes into the music values, which end up in the StreamMusic
    // requests.
    return area_box(start_stream(source, files.get(), std::uint64_t(n), kind, save.save, {kAreaStreamStatus, 0},
                                 save.world_random, requests));
  };
  return s;
}

}  // namespace tovel
