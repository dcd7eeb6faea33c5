#pragma once
// The build: disc images (and the volumes already in the build folder) become the
// build folder the game plays from: chunks.pak, one container per volume, build.txt and
// stamp.txt. The previous build is replaced only once the new pack and every new
// container are complete on disk; until then a cancel or a failure leaves it as it was.
//
//   build::BuildOptions options{.discs = images, .folder = folder, .verify = true};
//   auto result = build::build_in_folder(options, sink);
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/build/disc.h"
#include "tovel/build/port_data.h"
#include "tovel/build/stamp.h"
#include "tovel/data/pack.h"
#include "tovel/data/volume.h"

namespace tovel::build {

enum class BuildStage : std::uint8_t { Files = 0, PortData = 1, Verify = 2 };
// "files", "port-data", "verify": how the build job names a stage.
std::string_view stage_name(BuildStage stage);

struct ProgressEvent {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint8_t volume = 0;  // index 0 to 3
  BuildStage stage = BuildStage::Files;
  bool operator==(const ProgressEvent&) const = default;
};

// Where the build reports; called only from the thread that runs the build.
class BuildProgress {
 public:
  virtual ~BuildProgress() = default;
  virtual void line(std::string_view text) = 0;
  virtual void progress(const ProgressEvent& event) = 0;
  // Turns true once a cancel was asked (from any thread) and never back.
  virtual bool cancel_requested() = 0;
};

struct BuildOptions {
  // Disc image files, or folders whose .iso files are taken.
  std::vector<std::filesystem::path> discs;
  std::filesystem::path folder;
  // A folder for per-volume symbol lists; the build job leaves it empty.
  std::optional<std::filesystem::path> symbols;
  // Read every container back after the build.
  bool verify = false;
  // The port data maker; none means port::production().
  const port::PortData* port = nullptr;
};

struct BuildDisc {
  std::filesystem::path path;  // the image given, or the kept volume's container
  bool kept = false;
  Volume volume;
};

struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};
struct Failed {
  std::string text;
  bool operator==(const Failed&) const = default;
};
using BuildError = std::variant<Cancelled, Failed>;
using BuildResult = std::expected<void, BuildError>;

// The build with chunks.pak.part as its scratch file; no .part file of the build is
// left behind, whatever the outcome.
BuildResult build_in_folder(const BuildOptions& options, BuildProgress& progress);
// The whole build with the given scratch path for the new pack.
BuildResult build(const BuildOptions& options, const std::filesystem::path& scratch, BuildProgress& progress);

// Reads every file of a container written from `pack` back and compares its digest.
// `cancel_noted` is one flag for the whole build: the late cancel is reported once.
BuildResult verify(const std::filesystem::path& container, const Pack& pack, BuildProgress& progress,
                   bool& cancel_noted);

// stamp.txt for the build's discs: kept volumes carry the previous stamp's record,
// given images are identified now.
std::expected<void, std::string> write_stamp(const std::filesystem::path& folder, const std::vector<BuildDisc>& discs);
// The same with the previous stamp read earlier.
std::expected<void, std::string> save_stamp(const std::filesystem::path& folder, const std::vector<BuildDisc>& discs,
                                            const std::optional<stamp::Stamp>& previous);
// The stamp those two save: versions 35 and 2, the records sorted by volume.
stamp::Stamp stamp_for(const std::vector<BuildDisc>& discs, const std::optional<stamp::Stamp>& previous);
// A volume's record in the new stamp, or none.
std::optional<disc::DiscRecord> disc_record(const BuildDisc& disc, const std::optional<stamp::Stamp>& previous);

// True for a path whose first component is "tovel" in any ASCII case: the port's own
// folder, never carried over from a disc or an older build.
bool is_port_path(std::string_view path);

// The container's scratch name: "saltwhirl.disc.part".
std::filesystem::path container_part(const std::filesystem::path& folder, Volume volume);

}  // namespace tovel::build
