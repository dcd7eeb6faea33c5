#pragma once
// The "present" program: one triangle over the viewport; the picture through the
// display offset, the merge circuit and a sharp bilinear filter; the overlay as it is.
// Only interpolated coordinates are used, never gl_FragCoord, so the same text serves a
// window surface with GL's bottom-up rows and a texture target with top-down rows.

namespace tovel::gs {

inline constexpr const char* kPresentProgram = R"(
#ifdef TOVEL_ENTRY_vs
out vec2 v_uv;
void main() {
  float x = float((gl_VertexID & 1) * 4 - 1);
  float y = float((gl_VertexID >> 1) * 4 - 1);
  v_uv = vec2((x + 1.0) * 0.5, (1.0 - y) * 0.5);
  gl_Position = tovel_position(vec4(x, y, 0.0, 1.0));
}
#else
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(binding = 0) uniform sampler2D u_texture;
// x share, y share, merge share, line; the overlay texture's share of its viewport.
layout(std140, binding = 2) uniform PresentShift {
  vec4 u_shift;
  vec4 u_overlay;
};

// Each frame-buffer pixel becomes a solid block; only the one-window-pixel seam between
// blocks is blended. At a whole scale this samples texel centres, at scale 1 it is plain
// bilinear.
vec2 sharp_bilinear(vec2 c) {
  vec2 size = vec2(textureSize(u_texture, 0));
  vec2 t = c * size;
  vec2 rate = max(abs(vec2(dFdx(t.x), dFdy(t.y))), vec2(0.000001));
  vec2 scale = max(1.0 / rate, vec2(1.0));
  vec2 r = 0.5 - 0.5 / scale;
  vec2 d = fract(t) - 0.5;
  vec2 f = (d - clamp(d, -r, r)) * scale + 0.5;
  return (floor(t) + f) / size;
}

vec3 picture(vec2 c) {
  vec2 p = c - u_shift.xy;
  vec3 colour = textureLod(u_texture, sharp_bilinear(p), 0.0).rgb;
  bool inside = all(greaterThanEqual(p, vec2(0.0))) && all(lessThanEqual(p, vec2(1.0)));
  return inside ? colour : vec3(0.0);
}

// Each line mixed with the frame line above it, as the console's merge circuit did.
vec3 merged() {
  return (1.0 - u_shift.z) * picture(v_uv) + u_shift.z * picture(v_uv - vec2(0.0, u_shift.w));
}

// The value an sRGB surface encodes back to v.
vec3 for_srgb(vec3 v) {
  return mix(pow((v + 0.055) / 1.055, vec3(2.4)), v / 12.92, lessThanEqual(v, vec3(0.04045)));
}

vec4 overlay() { return textureLod(u_texture, v_uv * u_overlay.xy, 0.0); }

#ifdef TOVEL_ENTRY_fs_plain
void main() { o_colour = vec4(merged(), 1.0); }
#endif
#ifdef TOVEL_ENTRY_fs_srgb
void main() { o_colour = vec4(for_srgb(merged()), 1.0); }
#endif
#ifdef TOVEL_ENTRY_fs_overlay_plain
void main() { o_colour = overlay(); }
#endif
#ifdef TOVEL_ENTRY_fs_overlay_srgb
void main() {
  vec4 o = overlay();
  o_colour = vec4(for_srgb(o.rgb), o.a);
}
#endif
#endif
)";

}  // namespace tovel::gs
