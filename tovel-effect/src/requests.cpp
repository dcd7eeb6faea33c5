// The request helpers every effect reports through, and the on-screen test.
#include <bit>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect {
namespace {

// Sends effect requests to the host while keeping a list of them in the context, and tests whether
// a point is near and in view. The three helpers for screen, signal and element sound all end in
// push_request, so the host gets a request before it joins cx.requests.
constexpr std::uint32_t kOnScreenDistance = 0x44FA0000u;  // 2000.0
// The element letters' sound codes, by element bit 2 to 7.
constexpr char kElementSounds[] = "AB#CDE";

}  // namespace

void push_request(EffectCx& cx, const HostRequest& request) {
  cx.host.request(request);
  cx.requests.push_back(request);
}

void push_request_4(EffectCx& cx, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  push_request(cx, HostRequest{{tag::kScreen, a, b, c, d}});
}

void push_request_7(EffectCx& cx, std::uint32_t value) { push_request(cx, HostRequest{{tag::kSignal, value}}); }

void push_element_request(EffectCx& cx, const ps2f::Vec4& position, std::uint32_t mask) {
  const std::uint32_t m = mask & 0xFCu;
  // Only a single element bit passes. Mask 0x0B becomes 0x08 and goes on, while 0x0C keeps two
  // bits, so m & (m - 1) is 8 and nothing is sent.
  if (m == 0 || (m & (m - 1)) != 0) return;
  const int bit = std::countr_zero(m);
  // Bit 2 is index 0, 'A'; bit 4 is index 2, '#'.
  const auto code = std::uint32_t(std::uint8_t(kElementSounds[bit - 2]));
  push_request(cx, HostRequest{{tag::kSoundAt, position.x, position.y, position.z, position.w, code}});
}

bool on_screen(EffectCx& cx, const ps2f::Vec4& point) {
  const EffectView& view = cx.host.view();
  const ps2f::Vec4 subject = cx.host.subject_position();
  const ps2f::Vec4 bounds = cx.host.bounds();
  if (!in_view(point, subject, bounds, view.eye, view.target, kViewArc)) return false;
  const ps2f::Vec4 d = ps2f::Vec4::sub(view.eye, point);
  const std::uint32_t distance = libm::sqrtf_sel(cx.files.volume, ps2f::Vec4::dot3(d, d));
  return ps2f::lt(distance, kOnScreenDistance);
}

}  // namespace tovel::effect
