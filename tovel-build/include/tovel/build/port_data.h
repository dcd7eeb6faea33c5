#pragma once
// The port's own data stored in each volume's container under "TOVEL/" (or beside a bare
// image in its port folder): the version file, the event scripts and one table file per
// table group and placement. The build asks for it through this one interface, so tests
// can hand in a few small files without the driver changing.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/disc_source.h"
#include "tovel/data/volume.h"

namespace tovel::port {

struct PortEntry {
  std::string path;  // "TOVEL/VERSION"
  std::vector<std::uint8_t> bytes;
};

class PortData {
 public:
  virtual ~PortData() = default;
  // Nothing, or why the volume's data cannot be made (volumes 2 to 4 need volume 1's
  // executable registered with the program model).
  virtual std::expected<void, std::string> need_volume_one(Volume volume) const = 0;
  // The volume's port data files in the order they are stored.
  virtual std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source) const = 0;
};

// The port data version once every maker exists.
inline constexpr unsigned kPortDataVersion = 35;

// One maker of port data: the event scripts, a table group, or a placement.
struct Maker {
  std::string_view name;
  bool built;
};
// The 31 makers: "events", the 23 written table groups in the manifest's order and the
// six placements, in the order their files are stored, then "stripped placements", the
// placements run on volumes 2 to 4 too, which stores no file of its own.
std::span<const Maker> makers();
// "35" once all makers exist, else "35+partial.{n}" with n the number that exist: the
// text of TOVEL/VERSION (with a line feed) and of the stamp's data line. A program with
// another count takes the data as another version and makes it again.
const std::string& data_version();

const PortData& production();

// Where the demonstration image keeps the answers of the finders not ported yet.
inline constexpr std::string_view kDemonstrationFinders = "DEMO/FINDERS.TXT";
// Installs those answers when `source` is the demonstration; nothing for any other disc.
std::expected<void, std::string> install_demonstration_finders(const DiscSource& source);
// When `source` is the demonstration, its DEMO/ANSWERS.TXT as the port data's
// TOVEL/ANSWERS.TXT (tovel/data/demo_answers.h), once it reads; none for any other disc.
// A missing or unreadable file is "the demonstration's DEMO/ANSWERS.TXT: {why}".
std::expected<std::optional<PortEntry>, std::string> demonstration_answers(const DiscSource& source);

std::expected<void, std::string> need_volume_one(Volume volume);
// VERSION, EVENTS.EVS, then the built makers' files in order (a missing maker is skipped),
// then the demonstration's answers on the demonstration.
// Scripts that do not decode end it with "{title}'s scripts: {why}", the first failing
// group with that group's text unchanged.
std::expected<std::vector<PortEntry>, std::string> make_port_data(const DiscSource& source);

// Registers the image as the disc of the volume (index 0 to 3) for the program model.
void register_disc(std::uint8_t volume, const std::filesystem::path& image);
// The port data of a bare image, made once into its port folder: true when made now,
// false when the image is a container or its data is current. Files are stored last to
// first, each under its "part" name and then renamed, so VERSION comes last and a run
// cut short leaves data that is made again. Failures are "{image}: {why}".
std::expected<bool, std::string> make_port_folder(const std::filesystem::path& image);

}  // namespace tovel::port
