#pragma once
// The borrowed view of a world that start functions and kind steps are handed, and the
// helpers every effect reports and tests through.
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/host.h"
#include "tovel/effect/neighbours.h"

namespace tovel::effect {

class EffectFiles;
struct HitMarks;
class Tasks;
namespace particle {
class Particles;
}

struct EffectCx {
  EffectHost& host;
  EffectFiles& files;
  particle::Particles& particles;
  HitMarks& marks;
  Tasks& tasks;
  std::vector<HostRequest>& requests;
  std::vector<DrawItem>& draws;
};

// Handed to the host, then kept in the world's own list.
void push_request(EffectCx& cx, const HostRequest& request);
void push_request_4(EffectCx& cx, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
void push_request_7(EffectCx& cx, std::uint32_t value);
// The element's positional sound: only a mask with exactly one of bits 2 to 7 set has one.
void push_element_request(EffectCx& cx, const ps2f::Vec4& position, std::uint32_t mask);
// Within the camera's arc and nearer its eye than 2000.0.
bool on_screen(EffectCx& cx, const ps2f::Vec4& point);

}  // namespace tovel::effect
