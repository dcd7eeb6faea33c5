#pragma once
// The fixture volumes' codexes for other libraries' tests and benchmarks, behind a header
// that names none of the groups' own headers (some of whose names clash with theirs).
#include <filesystem>

#include "tovel/codex/codex.h"
#include "tovel/data/volume.h"

namespace tovel::codex::test {

enum class CaseVariant : std::uint8_t {
  Plain,
  // No word of position 2, and a story area on server 1 without words (code 21).
  NoThirdWords,
  // A word of position 0 whose fields are a lake (id 7, field kind 4).
  LakeWord,
};

// The case volume's codex, from groups kept for the process.
Codex case_codex(Volume volume, CaseVariant variant = CaseVariant::Plain);
// The full-size volume's codex (3000 item rows), from groups kept for the process.
Codex full_size_codex(Volume volume);
// The case volume's groups as a container in the folder (its one pack file beside it);
// `cut` shortens battle.bin by that many bytes.
// The full-size volume's groups as a container in the folder.
std::filesystem::path write_full_size_container(const std::filesystem::path& folder, Volume volume);
std::filesystem::path write_case_container(const std::filesystem::path& folder, Volume volume, std::size_t cut = 0);
// The case volume's groups with a field group the generator takes for every field kind,
// so each area of the Keywords tab has its field picture.
std::filesystem::path write_case_container_with_field(const std::filesystem::path& folder, Volume volume);

}  // namespace tovel::codex::test
