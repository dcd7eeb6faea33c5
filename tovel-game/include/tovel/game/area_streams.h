#pragma once
// The cut-scene streams an area plays over itself: a record book's cut-scene, a drain
// movie shown on a book page, and the gate's transition. The cut-scene player plays them;
// the area only starts, steps, hands on and drops them, through the starts below.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"
#include "tovel/world/save_record.h"

namespace tovel {

class AreaStream {
 public:
  virtual ~AreaStream() = default;
  // One frame: its picture, or none once it has ended. The requests it raises follow
  // the frame's.
  virtual std::optional<gs::GsFrame> step(const PadFrame& pad, std::vector<ModeRequest>& requests) = 0;
  // The stream's copy of the world's linear random state; the world goes on from it.
  virtual std::uint64_t random_state() const = 0;
  virtual ArchiveRef archive() const = 0;
  // The gate's stream: whether its scene wants to end (its end flag set, its picture
  // present and its last frame reached), and the request that it end.
  virtual bool wants_end() const { return false; }
  virtual void request_end() {}
};
using AreaStreamBox = std::unique_ptr<AreaStream>;
using StreamResult = std::expected<AreaStreamBox, std::string>;

// A book stream's settings, as the field UI hands them: the cover's palette.
using BookSettings = std::optional<std::vector<std::uint8_t>>;

struct AreaStreamStarts {
  std::function<StreamResult(const std::filesystem::path& source, const ArchiveRef& files, std::int32_t n,
                             const world::WorldSaveRecord& save, const BookSettings& settings,
                             std::vector<ModeRequest>& requests)>
      book;
  std::function<StreamResult(const ArchiveRef& files, const std::filesystem::path& source, std::int32_t n,
                             const world::WorldSaveRecord& save, std::vector<ModeRequest>& requests)>
      drain;
  std::function<StreamResult(const std::filesystem::path& source, std::int32_t target_a, std::int32_t target_b,
                             bool crisis, const world::WorldSaveRecord& save, std::int32_t kind,
                             std::vector<ModeRequest>& requests)>
      gate;
  // An event script's stream, with the extra files of `kind`; its music reaches the driver.
  std::function<StreamResult(const std::filesystem::path& source, const ArchiveRef& files, std::int32_t n,
                             const world::WorldSaveRecord& save, std::uint32_t kind,
                             std::vector<ModeRequest>& requests)>
      event;

  // The game's opens: the book's field stream, the drain's area stream and the gate's,
  // each seeded from the world's random state in the save record.
  static AreaStreamStarts make();
};

// One frame of a stream; pushes MovieAudioStop once it has ended.
std::optional<gs::GsFrame> step_stream(AreaStream& stream, const PadFrame& pad, std::vector<ModeRequest>& requests);

struct AreaScene;

// The field UI's stream stage: the drain movie in the book slot, then a book's cut-scene
// while it owns the picture. A stream's picture waits in the scene's pending output; an
// ended one hands the world back its random state and releases whoever waits for it.
void step_book_streams(AreaScene& scene, const PadFrame& pad);
// The gate's transition on the world's gate stage byte: opened at stage 1, stepped while
// it plays, and stage 3 once it ended or could not open.
void step_gate_stream(AreaScene& scene, const PadFrame& pad);
// The open book, when there is one, counts its stream as played.
void release_book(AreaScene& scene);
// A leave drops both streams; a book waiting for one counts it as played.
void stop_streams(AreaScene& scene);

}  // namespace tovel
