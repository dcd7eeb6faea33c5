#pragma once
// A race town's gate for tests: the gate file with its wave and circle objects, their
// clips (each with one point light) and a town file holding the gate's dummy point.
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world::testing {

// What the gate file leaves out, and how long the opening and closing run.
struct GateFileSet {
  bool wave_object = true;
  std::vector<std::string> clips{"ANM_xmgtcir1", "ANM_xmgtcir2", "ANM_xmgtcir3", "ANM_xmgtcir4"};
  std::int32_t opening_frames = 40;
  std::int32_t closing_frames = 12;
};

std::vector<std::uint8_t> gate_file(const GateFileSet& file_set = {});
// The archive with "tugate.qrs".
ArchiveRef gate_archive(const GateFileSet& file_set = {});
// A town file with "DMY_gate" at (1000, 2000, 30), or only the name without the point.
desktop::QrsFileRef gate_town_file(bool with_point = true);

}  // namespace tovel::world::testing
