#pragma once
// The programs of the shadow passes. Each pass's text is the prelude (the uniform block
// and the full-target triangle) followed by its own.
namespace tovel::gs {

inline constexpr const char* kShadowPrelude = R"glsl(
layout(std140, binding = 1) uniform U {
  vec4 rect;      // x0, y0, x1, y1 in frame pixels
  vec2 size;      // the buffer's texels
  float alpha;    // the shadow's alpha, GS units
  float darkness; // 128 is full strength
  vec2 frame;
  float scale;
  float pad;
} u;
#ifdef TOVEL_ENTRY_vs_full
void main() {
  int i = gl_VertexID;
  gl_Position = tovel_position(vec4(float((i << 1) & 2) * 2.0 - 1.0, float(i & 2) * 2.0 - 1.0, 0.0, 1.0));
}
#endif
)glsl";

// The scene's Z, point-sampled at each buffer pixel's corner, as the buffer's depth.
inline constexpr const char* kShadowZCopy = R"glsl(
#ifdef TOVEL_ENTRY_fs
layout(binding = 0) uniform sampler2D z_scene;
void main() {
  vec2 s = (u.rect.zw - u.rect.xy) / u.size;
  vec2 t = floor((u.rect.xy + floor(gl_FragCoord.xy) * s) * u.scale);
  t = clamp(t, vec2(0.0), vec2(textureSize(z_scene, 0) - 1));
  gl_FragDepth = texelFetch(z_scene, ivec2(t), 0).r;
}
#endif
)glsl";

// Front faces add one, back faces take one away, where they lie in front of the scene.
inline constexpr const char* kShadowCount = R"glsl(
#ifdef TOVEL_ENTRY_vs
layout(location = 0) in vec4 a_clip;
layout(location = 1) in float a_sign;
flat out float v_sign;
void main() {
  gl_Position = tovel_position(a_clip);
  v_sign = a_sign;
}
#endif
#ifdef TOVEL_ENTRY_fs
flat in float v_sign;
layout(location = 0) out vec4 o_count;
void main() {
  o_count = vec4(v_sign, 0.0, 0.0, 0.0);
  // Back to the scene's scale of Z / 2^32; the vector unit held large Z at 2^31 - 1.
  gl_FragDepth = min(floor(gl_FragCoord.z * 8589934592.0), 2147483647.0) / 4294967296.0;
}
#endif
)glsl";

// Where the count says the scene lies inside the volume, the shadow's alpha.
inline constexpr const char* kShadowResolve = R"glsl(
#ifdef TOVEL_ENTRY_fs
layout(binding = 0) uniform sampler2D count;
layout(location = 0) out vec4 o_alpha;
void main() {
  if (texelFetch(count, ivec2(gl_FragCoord.xy), 0).r < 0.5) discard;
  o_alpha = vec4(u.alpha / 255.0, 0.0, 0.0, 0.0);
}
#endif
)glsl";

// The buffer's alpha filtered as the GS's bilinear texture read, modulated by the
// darkness and mixed with black; the source alpha goes to the frame buffer.
inline constexpr const char* kShadowComposite = R"glsl(
#ifdef TOVEL_ENTRY_fs
layout(binding = 0) uniform sampler2D shadow_alpha;
layout(location = 0) out vec4 o_colour;
float texel(ivec2 at) {
  ivec2 last = ivec2(u.size) - 1;
  return floor(texelFetch(shadow_alpha, clamp(at, ivec2(0), last), 0).r * 255.0 + 0.5);
}
void main() {
  vec2 corner = (gl_FragCoord.xy - 0.5) / u.scale;
  vec2 q = (corner - u.rect.xy) * u.size / (u.rect.zw - u.rect.xy) - 0.5;
  vec2 b = floor(q);
  vec2 w = q - b;
  ivec2 i = ivec2(b);
  float top = mix(texel(i), texel(i + ivec2(1, 0)), w.x);
  float bottom = mix(texel(i + ivec2(0, 1)), texel(i + ivec2(1, 1)), w.x);
  float ta = floor(mix(top, bottom, w.y));
  float a = floor(ta * u.darkness / 128.0);
  o_colour = vec4(0.0, 0.0, 0.0, clamp(a / 128.0, 0.0, 1.0));
}
#endif
)glsl";

}  // namespace tovel::gs
