#pragma once
// The loose-stream mode: the cut-scenes of one stream archive that no stream table
// describes, listed on standard output and played one after the other. Start moves to
// the next stream; a stream that ends starts again, so the mode plays until it is left.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/game/mode.h"
#include "tovel/game/scene_stream.h"
#include "tovel/stream/load.h"

namespace tovel {

class LooseMode final : public Mode {
 public:
  // Lists the archive's streams on standard output and opens stream n modulo their count.
  static std::expected<std::unique_ptr<LooseMode>, std::string> make(std::filesystem::path disc, std::string archive,
                                                                     std::uint64_t n);

  gs::GsFrame step(const PadFrame& pad) override;
  std::vector<ModeRequest> take_requests() override;
  std::uint32_t frame_divisor() const override { return 2; }
  ArchiveRef file_source() const override;
  std::string status_text() const override;
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }
  bool plays_once() const override { return true; }
  bool finished() const override { return finished_; }

  std::size_t index() const { return index_; }
  std::size_t group_count() const { return groups_.size(); }
  std::uint32_t frames() const { return frames_; }

 private:
  LooseMode() = default;
  // The stream of group `index_`; the playing one stays on failure.
  std::expected<void, std::string> open_group();
  std::string group_names(std::size_t i) const;

  std::optional<SceneStream> stream_;
  std::filesystem::path disc_;
  std::string archive_;
  std::vector<stream::LooseStream> groups_;
  std::vector<ModeRequest> requests_;
  std::size_t index_ = 0;
  std::optional<std::size_t> warned_;  // the group whose reopen last failed
  std::uint32_t frames_ = 0;
  bool finished_ = false;
};

}  // namespace tovel
