#pragma once
// Where a 2-D screen's drawing lands. Screens are laid out in the console game's
// 512 x 384 design space; a Viewport maps it onto the 512 x 448 GS frame in GS
// coordinates (1/16 pixel, the frame's top-left at pixel (1792, 1824)) and carries the
// GS scissor of its rectangle. A View is the camera of the 3-D objects those screens
// show. Every step computes with the console's float operations, so layouts land on the
// same pixels as on the console; plain values, no allocation.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/data/ps2f_vec.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// A rectangle of the design space with the pivot and scales its owner draws it with.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  float pivot_x = 0, pivot_y = 0;
  float scale_x = 0, scale_y = 0;

  // The whole design space, pivot in its middle: (0, 0, 512, 384, 256, 192, 1, 1).
  static constexpr ScreenRect make_default() { return {0, 0, 512, 384, 256, 192, 1, 1}; }

  // The GS pixel position of the pivot; the default rectangle's is (2048, 2048).
  std::pair<float, float> gs_centre() const;
  // x0, y0, x1, y1 in GS pixels as whole numbers; a bound not above 0 gives 0.
  std::array<float, 4> gs_bounds() const;
};

struct Viewport {
  // SCAX0 in bits 0-10, SCAX1 in 16-26, SCAY0 in 32-42, SCAY1 in 48-58 (frame pixels,
  // inclusive).
  std::uint64_t scissor = 0;
  float scale_x = 0, scale_y = 0;    // GS units per design unit
  float offset_x = 0, offset_y = 0;  // GS coordinates of design (0, 0)

  static Viewport make(float x, float y, float width, float height, float scale_x, float scale_y);
  static Viewport full_screen() { return make(0, 0, 512, 384, 1, 1); }
  static Viewport from_rect(const ScreenRect& r) { return make(r.x, r.y, r.width, r.height, r.scale_x, r.scale_y); }
  static Viewport from_scissor(std::uint64_t scissor, float scale_x, float scale_y, float offset_x, float offset_y);

  // GS coordinates (1/16 pixel) of a design-space point.
  std::pair<std::int32_t, std::int32_t> to_gs(float x, float y) const;
  // The scissor as a batch carries it: SCAX0, SCAX1, SCAY0, SCAY1.
  std::array<std::uint16_t, 4> gs_scissor() const;
};

struct ViewParams {
  float centre_x = 2048, centre_y = 2048;  // GS pixels of the projection centre
  float scale_x = 1.0f, scale_y = 1.0f;
  float z_far = 1.0f;            // depth of points on the far plane
  float z_near = 268435456.0f;   // depth of points on the near plane (larger is nearer)
  float near = 8.0f, far = 1048576.0f;

  static ViewParams from_rect(const ScreenRect& r);
  // The perspective of a field of view (degrees) onto the GS screen.
  static ps2f::Mat4 projection(float fov, const ViewParams& p);
};

// The eight values of an animation's camera key: position x, y, z; three rotation values
// in degrees; one value nothing reads; the field of view in degrees.
using CameraKeyValues = std::array<float, 8>;

struct ViewCamera {
  // Flag of a camera key that keeps the current camera's field of view.
  static constexpr std::uint32_t kKeepFov = 0x100;

  ps2f::Mat4 view;  // world to camera, row vectors
  std::array<float, 3> position{};
  std::array<float, 3> angles{};  // radians, about x, y, z
  float fov = 45.0f;              // degrees

  // At the origin, unturned, 45 degrees.
  static ViewCamera make_default();
  // The camera whose placement goes through the base matrix first (scene transforms).
  static ViewCamera relative_to(const ViewCamera& camera, const ps2f::Mat4& base);
  static ViewCamera from_key(const ViewCamera& current, std::uint32_t flags, const CameraKeyValues& key);
};

struct View {
  ps2f::Mat4 matrix;  // world to screen: the camera's view times the projection
  ViewParams params;
  ViewCamera camera;

  // The default view: the default rectangle's parameters and camera at 45 degrees.
  View();
  static View from_matrix(const ps2f::Mat4& matrix);
  static View from_camera(const ViewParams& params, const ViewCamera& camera);
  void set_camera(const ViewCamera& camera);

  // model x matrix, moved so that the GS screen's top-left is the origin: model points
  // to frame pixels, in host arithmetic.
  gs::Mat4 transform(const ps2f::Mat4& model) const;
  // The depth value of a world point, or of the matrix's own fourth column without one.
  float depth(const std::optional<std::array<float, 3>>& point = std::nullopt) const;
};

// Names other screens use for the same cameras.
inline ViewCamera default_camera() { return ViewCamera::make_default(); }
inline ViewCamera camera_from_euler(const ViewCamera& current, std::uint32_t flags, const CameraKeyValues& key) {
  return ViewCamera::from_key(current, flags, key);
}

}  // namespace tovel::desktop
