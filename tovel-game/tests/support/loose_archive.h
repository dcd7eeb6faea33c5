#pragma once
// A loose stream archive for the game's tests and the demonstration volume: gzip members
// on sectors, each a small stream file of one box moving for its frames.
//
//   auto strt = test::loose_archive({{"str0100e", "str0100"}, {"str0200"}, {"str0300"}}, 30);
//   tree.file("STREAM/STRT.BIN", strt);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovel::test {

// One stream file of `frames` frames; it ends with the end mark. With `cue_at`, that
// frame carries a music cue (track 4).
std::vector<std::uint8_t> loose_scene(const std::string& name, std::uint32_t frames,
                                      std::optional<std::uint32_t> cue_at = std::nullopt);
// Every stream's members in order, each a scene of `frames` frames.
std::vector<std::uint8_t> loose_archive(const std::vector<std::vector<std::string>>& streams, std::uint32_t frames);

}  // namespace tovel::test
