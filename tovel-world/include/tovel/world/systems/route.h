#pragma once
// The marker route (kind 28): one animated model of the area's file that glides between
// the markers 69 to 72 and back, turns in place between legs, waits, and leaves wakes to
// its left and right, from the area's generator.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tovel/world/chara/pose.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct MarkerRoute {
  chara::Pose pose;
  std::uint64_t leg = 0;
  ps2f::Vec4 position, angles, delta;
  std::array<ps2f::Vec4, 4> markers;
  ps2f::Vec4 start, end;
  ps2f::Mat4 root = ps2f::Mat4::identity();
  std::uint32_t turn = 0, wait = 0;
  std::uint32_t progress = 0;  // f32, 0 to 1
  std::uint32_t wake = 1;
  std::shared_ptr<const desktop::QrsFile> file;
};

// A dummy's point (w 1.0), or the name as the error.
Built<ps2f::Vec4> marker_position(const desktop::QrsFile& file, std::string_view name);
Built<MarkerRoute> marker_route_build(std::shared_ptr<const desktop::QrsFile> file);
// One frame; the requests (wakes and the waiting sound) go to `requests`, the draws to
// `rng` (none: no wake is drawn).
void marker_route_update(MarkerRoute& s, Rng* rng, std::vector<world::EffectNote>* requests);

}  // namespace tovel::systems
