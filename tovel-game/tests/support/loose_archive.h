#pragma once
// A loose stream archive for the game's tests and the demonstration volume: gzip members
// on sectors, each a small stream file of one box moving for its frames, or for the
// demonstration three textured cubes turning before a camera under a light.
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
// A scene a player sees (the demonstration's): a group of three textured cubes turning
// before its camera, lit by a sun and an ambient light, for `frames` frames.
std::vector<std::uint8_t> shown_loose_scene(const std::string& name, std::uint32_t frames);
// Every stream's members in order, each a scene of `frames` frames, seen ones when `shown`.
std::vector<std::uint8_t> loose_archive(const std::vector<std::vector<std::string>>& streams, std::uint32_t frames,
                                        bool shown = false);

}  // namespace tovel::test
