// The area's stream starts until the cut-scene player exists, and the one step every
// stream of the area takes.
#include "tovel/game/area_streams.h"

#include <fmt/format.h>

namespace tovel {
namespace {

std::string unported(std::int32_t n) { return fmt::format("stream {}: the cut-scene player is not built yet", n); }

}  // namespace

AreaStreamStarts AreaStreamStarts::unported() {
  AreaStreamStarts s;
  s.book = [](const std::filesystem::path&, const ArchiveRef&, std::int32_t n, const world::WorldSaveRecord&,
              const BookSettings&, std::vector<ModeRequest>&) -> StreamResult {
    return std::unexpected(tovel::unported(n));
  };
  s.drain = [](const ArchiveRef&, const std::filesystem::path&, std::int32_t n, const world::WorldSaveRecord&,
               std::vector<ModeRequest>&) -> StreamResult { return std::unexpected(tovel::unported(n)); };
  s.gate = [](const std::filesystem::path&, std::int32_t a, std::int32_t, bool, const world::WorldSaveRecord&,
              std::int32_t, std::vector<ModeRequest>&) -> StreamResult { return std::unexpected(tovel::unported(a)); };
  return s;
}

std::optional<gs::GsFrame> step_stream(AreaStream& stream, const PadFrame& pad, std::vector<ModeRequest>& requests) {
  auto frame = stream.step(pad, requests);
  if (!frame) requests.emplace_back(request::MovieAudioStop{});
  return frame;
}

}  // namespace tovel
