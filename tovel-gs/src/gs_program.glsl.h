/*
 * Holds the GLSL text for both stages, with TOVEL_ENTRY_vs or TOVEL_ENTRY_fs choosing which one is
 * compiled. The vertex stage hands the parameter, fog and region words on unchanged, and the pixel
 * stage branches on them. There `texel` picks a plain lookup, a masked region or a reduced view of
 * the frame copy, and `main` carries the result through the texture function, fog and alpha test
 * to the output. GS_FEATURES and GS_FRAG_DEPTH have defaults here, so a pipeline that wants other
 * values must define them ahead of this text.
 */
#pragma once
// The "gs" program: the GS pixel pipeline's fixed sequence per pixel (texture lookup and
// its addressing, texture function, fog, alpha test, Z as an integer) on the state
// every vertex carries. Blending and the depth test are the pipeline's fixed state.
namespace tovel::gs {

// Alpha runs on the GS scale, where 128 is 1.0: texture alpha 128 times vertex alpha 64 gives 64,
// written as 0.5. With bit 21 the region word holds an AND mask low and an OR value high, so mask
// 63 and value 64 turn texel 130 into 66. For a reduced picture, 320 texels over a copy 640 wide
// read columns 1, 3, 5 and so on. In the alpha test, fail codes 0 and 2 drop a failing pixel,
// while bit 19 drops the passing ones, leaving a draw of only those that failed.
inline constexpr const char* kGsProgram = R"glsl(
#ifdef TOVEL_ENTRY_vs
layout(location = 0) in vec4 a_clip;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in uint a_params;
layout(location = 4) in uint a_fog;
layout(location = 5) in float a_fog_f;
layout(location = 6) in uint a_region;
out vec2 v_uv;
out vec4 v_colour;
flat out uint v_params;
flat out uint v_fog;
noperspective out float v_fog_f;
flat out uint v_region;
void main() {
  gl_Position = tovel_position(a_clip);
  v_uv = a_uv;
  v_colour = a_colour;
  v_params = a_params;
  v_fog = a_fog;
  v_fog_f = a_fog_f;
  v_region = a_region;
}
#endif

#ifdef TOVEL_ENTRY_fs
// A pipeline made for draws that use only some of the parameter bits names them here;
// the others read as clear, so llvmpipe, which runs both sides of every branch, does
// not pay for texturing, fog or the alpha test that the draw cannot reach.
#ifndef GS_FEATURES
#define GS_FEATURES 0xFFFFFFFFu
#endif
#ifndef GS_FRAG_DEPTH
#define GS_FRAG_DEPTH 1
#endif
layout(binding = 0) uniform sampler2D tex;
in vec2 v_uv;
in vec4 v_colour;
flat in uint v_params;
flat in uint v_fog;
noperspective in float v_fog_f;
flat in uint v_region;
layout(location = 0) out vec4 o_colour;

bool bit(uint n) { return (v_params & GS_FEATURES & (1u << n)) != 0u; }

// A texel of the reduced picture c (n texels across) read from the frame copy.
vec4 reduced_point(vec2 c, vec2 n, vec2 d) {
  vec2 t = min(floor((c + 0.5) / n * d), d - 1.0);
  return texelFetch(tex, ivec2(t), 0);
}

vec4 reduced(vec2 c, vec2 n, vec2 d, bool filtered) {
  c = clamp(c, vec2(0.0), n - 1.0);
  return filtered ? textureLod(tex, (c + 0.5) / n, 0.0) : reduced_point(c, n, d);
}

vec4 reduced_bilinear(vec2 n, vec2 d, bool filtered) {
  vec2 q = v_uv * n - 0.5;
  vec2 b = floor(q);
  vec2 w = q - b;
  vec4 c00 = reduced(b, n, d, filtered);
  vec4 c10 = reduced(b + vec2(1.0, 0.0), n, d, filtered);
  vec4 c01 = reduced(b + vec2(0.0, 1.0), n, d, filtered);
  vec4 c11 = reduced(b + vec2(1.0, 1.0), n, d, filtered);
  return mix(mix(c00, c10, w.x), mix(c01, c11, w.x), w.y);
}

vec4 texel() {
  vec4 t = texture(tex, v_uv);
  vec2 d = vec2(textureSize(tex, 0));
  if (bit(21u)) {
    uint m = v_region & 0xFFFFu;
    uint f = v_region >> 16;
    ivec2 c = ivec2(floor(v_uv * d));
    uvec2 r = (uvec2(c) & uvec2(m)) | uvec2(f);
    ivec2 limit = ivec2(d) - 1;
    t = texelFetch(tex, ivec2(min(r, uvec2(limit))), 0);
  } else if (bit(23u)) {
    vec2 n = vec2(float(v_region & 0xFFFFu), float(v_region >> 16));
    if (bit(24u)) {
      vec2 c = clamp(floor(v_uv * n), vec2(0.0), n - 1.0);
      t = reduced_point(c, n, d);
    } else {
      t = reduced_bilinear(n, d, false);
    }
  } else if (bit(22u)) {
    vec2 n = vec2(float(v_region & 0xFFFFu), float(v_region >> 16));
    t = reduced_bilinear(n, d, true);
  }
  return t;
}

void main() {
  // The GS interpolates alpha as an integer: a constant vertex alpha stays exact.
  float va = floor(v_colour.a + 1.0 / 32.0);
  vec3 rgb;
  float a;
  if (!bit(3u)) {
    rgb = v_colour.rgb / 255.0;
    a = va;
  } else {
    vec4 t = texel();
    float ta = t.a >= 1.0 ? 128.0 : t.a * 127.5;
    bool tcc = bit(2u);
    uint tfx = v_params & 3u;
    vec3 modulated = t.rgb * v_colour.rgb / 128.0;
    if (tfx == 1u) {
      rgb = t.rgb;
      a = tcc ? ta : va;
    } else if (tfx == 0u) {
      rgb = modulated;
      a = tcc ? ta * va / 128.0 : va;
    } else if (tfx == 2u) {
      rgb = modulated + v_colour.a / 255.0;
      a = tcc ? ta + va : va;
    } else {
      rgb = modulated + v_colour.a / 255.0;
      a = tcc ? ta : va;
    }
  }
  rgb = clamp(rgb, 0.0, 1.0);

  if (bit(18u)) {
    float f = bit(20u) ? floor(v_fog_f) : float(v_fog >> 24);
    vec3 fogcol = vec3(float(v_fog & 0xFFu), float((v_fog >> 8) & 0xFFu), float((v_fog >> 16) & 0xFFu)) / 255.0;
    rgb = (rgb * f + fogcol * (255.0 - f)) / 256.0;
  }

  if (bit(4u)) {
    float ai = floor(min(a, 255.0));
    float r = float((v_params >> 8) & 0xFFu);
    uint method = (v_params >> 5) & 7u;
    bool pass = method == 1u || (method == 2u && ai < r) || (method == 3u && ai <= r) || (method == 4u && ai == r) ||
                (method == 5u && ai >= r) || (method == 6u && ai > r) || (method == 7u && ai != r);
    uint fail = (v_params >> 16) & 3u;
    if (!pass && (fail == 0u || fail == 2u)) discard;
    if (pass && bit(19u)) discard;
  }

  o_colour = vec4(clamp(rgb, 0.0, 1.0), clamp(a / 128.0, 0.0, 1.0));
#if GS_FRAG_DEPTH
  // The GS keeps Z as an integer: surfaces less than one unit apart tie.
  gl_FragDepth = floor(gl_FragCoord.z * 4294967296.0) / 4294967296.0;
#endif
}
#endif
)glsl";

}  // namespace tovel::gs
