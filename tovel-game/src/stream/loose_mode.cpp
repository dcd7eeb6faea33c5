// The loose-stream mode: the archive scanned once for its streams, one of them played
// through the game's loose open, and Start or the stream's end opening the next or the
// same one again. Failures while playing are warnings; the mode goes on with what it has.
#include "tovel/game/loose_mode.h"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "stream_log.h"
#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

using stream_detail::kLooseLog;

}  // namespace

std::expected<std::unique_ptr<LooseMode>, std::string> LooseMode::make(std::filesystem::path disc,
                                                                       std::string archive, std::uint64_t n) {
  auto source = open_disc_source(disc);
  if (!source) return std::unexpected(fmt::format("{}: {}", disc.string(), source.error().display()));
  auto bytes = source->read(archive);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", archive, bytes.error().display()));
  auto members = stream::scan_loose_archive(*bytes);
  if (!members) return std::unexpected(fmt::format("{}: {}", archive, members.error()));
  std::unique_ptr<LooseMode> mode(new LooseMode());
  mode->groups_ = stream::group_loose_streams(*members);
  if (mode->groups_.empty()) return std::unexpected(fmt::format("{}: no gzip members", archive));
  mode->disc_ = std::move(disc);
  mode->archive_ = std::move(archive);
  for (std::size_t i = 0; i < mode->groups_.size(); ++i)
    fmt::print("{} stream {}: {}\n", mode->archive_, i, mode->group_names(i));
  std::fflush(stdout);
  mode->index_ = std::size_t(n % mode->groups_.size());
  if (auto opened = mode->open_group(); !opened) return std::unexpected(opened.error());
  return mode;
}

std::string LooseMode::group_names(std::size_t i) const {
  std::string out;
  for (const auto& e : groups_[i].entries) {
    if (!out.empty()) out += " + ";
    out += stream::latin1_name(e.name);
  }
  return out;
}

std::expected<void, std::string> LooseMode::open_group() {
  auto opened = open_loose_stream(disc_, archive_, groups_[index_].entries, requests_);
  if (!opened) return std::unexpected(opened.error());
  stream_ = std::move(*opened);
  frames_ = 0;
  warned_.reset();
  return {};
}

gs::GsFrame LooseMode::step(const PadFrame& pad) {
  if ((pad.pressed & stream::kStartButton) != 0) {
    index_ = (index_ + 1) % groups_.size();
    if (auto opened = open_group(); !opened) kLooseLog.warn("{}", opened.error());
  }
  if (!stream_) return gs::GsFrame{};
  if (auto frame = step_stream(*stream_, pad, requests_)) {
    frames_ += 1;
    return std::move(*frame);
  }
  finished_ = true;
  // A reopen that fails is tried again every frame; its warning is given once a group.
  if (auto opened = open_group(); !opened) {
    if (warned_ != index_) kLooseLog.warn("{}", opened.error());
    warned_ = index_;
  }
  return gs::GsFrame{};
}

std::vector<ModeRequest> LooseMode::take_requests() { return std::exchange(requests_, {}); }

ArchiveRef LooseMode::file_source() const { return stream_ ? stream_->player.archive : nullptr; }

std::string LooseMode::status_text() const {
  return fmt::format("{} stream {} of {}: {} - frame {}", archive_, index_, groups_.size(), group_names(index_),
                     frames_);
}

}  // namespace tovel
