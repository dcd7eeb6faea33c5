#pragma once
// Where a volume's executables come from: the disc registered for the volume (an ISO
// image or a converted container), else the developer folder of the source tree; and
// the carried symbol list that stands in for a stripped volume's symbol table.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/volume.h"

namespace tovel::source {

// Registers the volume's disc in the process-wide table of four slots, replacing an
// earlier registration (an empty path clears it). The build and a game that converts an
// image itself fill it.
void set_disc(Volume volume, std::filesystem::path path);
std::optional<std::filesystem::path> disc_path(Volume volume);

// The bytes of a file of the volume's disc ("SLUS_901.01", "DATA/GCMN.PRG"): from the
// registered disc, else from volume::repository_root()/work/<stem>/<path>.
std::expected<std::vector<std::uint8_t>, std::string> read_executable(Volume volume,
                                                                      std::string_view path);

// Makes a stripped volume's carried symbol list (the recovery's driver); installed by
// the recovery at start-up. Given a volume index 1 to 3.
using CarriedListFn = std::function<std::expected<std::string, std::string>(std::uint8_t)>;
void set_carried_list(CarriedListFn make);

// The carried list of a stripped volume: none for volume 1, none while this thread is
// making that volume's list already, none when no maker is installed; otherwise the
// text kept for this thread, made once. The maker's error is returned unchanged.
std::expected<std::optional<std::string>, std::string> carried_names(Volume volume);
// Whether this thread is making the volume's carried list right now.
bool making_carried_names(Volume volume);

// What the generators keep on a thread by volume (programs, read groups, seam answers,
// carried lists) is made once for the discs and answers in force. A caller that plays
// other discs or answers for the same volumes in one process (a test program run whole)
// empties the calling thread's first.
void forget_thread_caches();
// Adds a cache to those: `forget` empties the calling thread's copy. Returns true, for a
// static that registers it once.
bool keep_forgettable(void (*forget)());

}  // namespace tovel::source
