#pragma once
// discs.txt: the disc image the player gave for each volume, checked, together with
// what the build folder holds, which gives every volume its state ("Not built yet",
// "Built", "Needs updating" ...) and the images a build or an automatic rebuild takes.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovel/build/disc.h"
#include "tovel/build/stamp.h"
#include "tovel/data/build_check.h"

namespace tovel {

struct SlotCheck {
  enum class Kind : std::uint8_t { Good, Missing, Bad };
  Kind kind = Kind::Missing;
  disc::DiscRecord record;  // Good
  std::string message;      // Bad: the check's own sentence
  std::string reason;       // Bad: why a damaged or unreadable image was judged so, else empty
};

struct DiscSlot {
  std::optional<std::filesystem::path> path;
  SlotCheck check;
};

namespace volume_state {
struct NoDisc {};
// The listed image is not there, not this volume's, or (unreadable) cannot be read as a disc.
struct Moved {
  std::filesystem::path path;
  bool unreadable = false;
};
struct WantsSaltwhirl {};
struct ReadyToBuild {};
struct NeedsRebuild {
  bool other_disc = false;  // false: another version made it (or no stamp record)
};
struct Ready {};
}  // namespace volume_state

using VolumeState = std::variant<volume_state::NoDisc, volume_state::Moved, volume_state::WantsSaltwhirl,
                                 volume_state::ReadyToBuild, volume_state::NeedsRebuild, volume_state::Ready>;
// The Library page's label: "No disc", "Disc moved", "Not built yet", ...
std::string state_label(const VolumeState& state);
// The log's form: "NoDisc", "Moved(\"/a.iso\")", "Unreadable(\"/a.iso\")", "NeedsRebuild(true)", ...
std::string state_debug_text(const VolumeState& state);
// The terminal's words for a slot's state: "no disc", "built", "needs a rebuild (...)",
// "the image is missing (/a.iso)", "not a disc of the series (/a.iso)" ...
std::string state_words(const VolumeState& state, const DiscSlot& slot);

namespace rebuild_plan {
struct Nothing {};
struct Rebuild {
  std::vector<std::filesystem::path> discs;
};
struct Blocked {
  std::vector<std::uint8_t> volumes;
};
}  // namespace rebuild_plan
using RebuildPlan = std::variant<rebuild_plan::Nothing, rebuild_plan::Rebuild, rebuild_plan::Blocked>;
// "Nothing", "Start([\"/a.iso\"])", "Waiting([Sal, Gle])".
std::string plan_debug_text(const RebuildPlan& plan);
// "not due", "due, from /a.iso and /b.iso", "waiting for the discs of Saltwhirl and Gleamrot".
std::string plan_words(const RebuildPlan& plan);

class DiscList {
 public:
  static DiscList load(const std::filesystem::path& data);

  struct Added {
    std::string message;
    std::uint8_t volume = 255;  // 255: not taken
    std::string reason;         // why a damaged image was judged so, else empty
  };
  // The image checked and, when it is a disc of the series, written into discs.txt; a
  // refusal, or a write that failed ("could not remember the disc: ..."), takes no slot
  // and leaves the list as it was.
  Added add(const std::filesystem::path& image);
  // What the build folder holds, its containers and the pack's length checked.
  void refresh_built();
  // The build folder checked to its every chunk.
  void verify_built();
  // What is wrong with the build folder, when something is.
  const std::optional<build_check::Damage>& damage() const { return damage_; }

  VolumeState volume_state(std::uint8_t v) const;
  bool any_buildable() const;
  std::size_t built_count() const;
  std::vector<std::filesystem::path> build_arguments() const;
  RebuildPlan rebuild_plan() const;
  std::string volume_line(std::uint8_t v) const;
  // What loading left out, one log line each ("discs.txt line 3 is not text ...").
  const std::vector<std::string>& load_notes() const { return notes_; }

  const DiscSlot& slot(std::uint8_t v) const { return slots_[v]; }
  // The file's text for the slots as they are.
  std::string file_text() const;

 private:
  bool good(std::uint8_t v) const;
  std::expected<void, std::string> write_file() const;

  std::filesystem::path data_;
  std::array<DiscSlot, 4> slots_{};
  std::optional<stamp::Stamp> stamp_;
  std::array<bool, 4> built_{};
  std::optional<build_check::Damage> damage_;
  std::vector<std::string> notes_;
};

}  // namespace tovel
