#pragma once
// Whether a build folder is whole: its containers read as containers, the chunk pack is
// as long as they need, and (on a full check) every chunk they name matches its digest.
// The game's start and the launcher's status ask before a build is trusted.
#include <filesystem>
#include <optional>
#include <string>

namespace tovel::build_check {

struct Damage {
  std::string file;  // the folder's file at fault: "chunks.pak", "saltwhirl.disc"
  std::string what;  // what is wrong with it
  bool operator==(const Damage&) const = default;
};

enum class Depth : unsigned char {
  Lengths,  // the containers read and the pack's length: no chunk is read
  Chunks,   // and every chunk read and checked against its digest
};

// The first damage found in the folder's build; none when it is whole, or holds no
// container at all (no build is no damaged build).
std::optional<Damage> check(const std::filesystem::path& folder, Depth depth);

// "the build in {folder} is damaged ({file}: {what}); run `tovel-quodle --build` to remake it"
std::string damage_text(const std::filesystem::path& folder, const Damage& damage);

}  // namespace tovel::build_check
