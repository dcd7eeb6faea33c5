// Loose stream archives made from the stream builders; each member keeps its file under
// the name plus ".tmp", as the loose archives do.
#include "loose_archive.h"

#include <array>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "stream_builders.h"
#include "tovel/stream/scene.h"

namespace tovel::test {

// The box is declared and placed before the frame count; each frame then opens with its mark,
// followed by its pose and perhaps a cue. At frame 10 the box is at x 10 with a second angle of
// 30.
std::vector<std::uint8_t> loose_scene(const std::string& name, std::uint32_t frames,
                                      std::optional<std::uint32_t> cue_at) {
  StreamFileBuilder f{name};
  const auto box = f.object("box");
  f.placed(box, 0, box);
  f.frames(std::int32_t(frames));
  for (std::uint32_t t = 0; t < frames; ++t) {
    f.mark(t);
    f.key(box, pose_words({float(t), 0, 0}, {0, float(t) * 3, 0}));
    // A cue_at equal to frames or beyond never matches t, so no cue is written.
    if (cue_at && t == *cue_at) f.cue(std::int32_t(t), 4, std::int32_t(t));
  }
  f.mark(stream::kEndMark);
  return f.build();
}

namespace {

// A cube of six quads with its normals, each face's corners in a colour of their own, whose
// texture spans each face once.
QrsModelPart textured_cube(std::int16_t h, std::int32_t material) {
  QrsModelPart p;
  p.a = 1;  // a textured part
  p.b = std::uint32_t(material);
  struct Face {
    std::array<std::int8_t, 3> normal;
    std::array<std::array<std::int16_t, 3>, 4> corners;
    QrsColour colour;
  };
  // The cube spans m to h on each axis, so its side is twice h.
  const std::int16_t m = std::int16_t(-h);
  const Face faces[] = {
      {{0, 0, 64}, {{{m, m, h}, {h, m, h}, {m, h, h}, {h, h, h}}}, {230, 120, 60, 0x80}},
      {{0, 0, -64}, {{{m, m, m}, {h, m, m}, {m, h, m}, {h, h, m}}}, {60, 140, 230, 0x80}},
      {{64, 0, 0}, {{{h, m, m}, {h, h, m}, {h, m, h}, {h, h, h}}}, {90, 220, 110, 0x80}},
      {{-64, 0, 0}, {{{m, m, m}, {m, h, m}, {m, m, h}, {m, h, h}}}, {220, 200, 70, 0x80}},
      {{0, 64, 0}, {{{m, h, m}, {h, h, m}, {m, h, h}, {h, h, h}}}, {200, 90, 200, 0x80}},
      {{0, -64, 0}, {{{m, m, m}, {h, m, m}, {m, m, h}, {h, m, h}}}, {120, 220, 220, 0x80}},
  };
  // Corners 0 to 3 get the texture coordinates (0,1), (1,1), (0,0) and (1,0), with u in the low
  // half of the word, v in the high half, and 0x100 standing for 1.
  for (const Face& f : faces)
    for (std::size_t i = 0; i < 4; ++i) {
      p.positions.push_back(f.corners[i]);
      // The fourth byte is 1 on a face's first two corners and 0 on its last two.
      p.normals.push_back({f.normal[0], f.normal[1], f.normal[2], std::int8_t(i < 2 ? 1 : 0)});
      p.colours.push_back(f.colour);
      // Texture widths in 8.8 fixed point.
      p.uvs.push_back((i & 1 ? 0x100u : 0u) | (i & 2 ? 0u : 0x100u << 16));
    }
  return p;
}

// Rings of light and dark around the centre, which each face's colour tints.
std::int32_t ring_material(QrsBuilder& q) {
  std::vector<std::uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // 31.5 is the middle of a 64-texel row, between texels 31 and 32, so the rings are
      // symmetrical.
      const double r = std::hypot(x - 31.5, y - 31.5);
      // The value stays within 50 to 250, so it fits a byte; the rings repeat about every 14
      // texels (2 pi / 0.45).
      px[std::size_t(y * 64 + x)] = std::uint8_t(150 + 100 * std::cos(r * 0.45));
    }
  std::vector<QrsColour> greys(256);
  // A straight ramp: index 150 is grey 150, so the pixel values above are brightnesses.
  for (int i = 0; i < 256; ++i) greys[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0x80};
  const auto [texture, clut] = q.indexed8("rings", 6, 6, std::move(px), std::move(greys));
  (void)clut;
  const std::int32_t material = q.object("MAT_rings");
  // The material's id, its texture and its opacity.
  q.chunk(0x0200, words({std::uint32_t(material), std::uint32_t(texture), std::bit_cast<std::uint32_t>(1.0f), 0}));
  return material;
}

}  // namespace

std::vector<std::uint8_t> shown_loose_scene(const std::string& name, std::uint32_t frames) {
  StreamFileBuilder f{name};
  const std::int32_t camera = f.object("camera"), sun = f.object("sun");
  // The material has to come before the model, whose part stores its id.
  const std::int32_t material = ring_material(f.qrs());
  const std::int32_t model = f.qrs().model({"MDL_cube", 4096.0f, 0, 0, 0, {textured_cube(100, material)}});
  std::vector<std::int32_t> cubes;
  for (int i = 0; i < 3; ++i) {
    cubes.push_back(f.object(fmt::format("cube{}", i)));
    f.placed(cubes.back(), 0, model);
  }
  f.group(9, cubes).camera(camera).light(sun, 0);
  f.frames(std::int32_t(frames));
  for (std::uint32_t t = 0; t < frames; ++t) {
    f.mark(t);
    // The camera and the lights are keyed at frame 0 alone, the cubes at every frame.
    if (t == 0) {
      f.camera_key(camera, 0, {0, 0, 0, 0, 0, 0, 0, 60});
      f.ambient(0x503018).directional(sun, true, {-35, 30, 0}, 0x60C0FF, 1.0f);
    }
    for (std::size_t i = 0; i < cubes.size(); ++i) {
      // Cube i turns by 2 + i a frame and stands at x -240, 0 or 240, the middle one offset by 40
      // in y. At frame 10 cube 2 has a turn of 40, so it is posed at (240, 0, -600) with angles
      // 60, 90 and 0.
      const float turn = float(t) * (2.0f + float(i)), x = (float(i) - 1.0f) * 240.0f;
      f.key(cubes[i], pose_words({x, 40.0f * float(i % 2), -600}, {turn + 20, turn * 1.5f + 30, 0}));
    }
  }
  f.mark(stream::kEndMark);
  return f.build();
}

// The streams are flattened into one run of members in the order given. The suffix goes on the
// member's name only; the scene inside is built with the plain name.
std::vector<std::uint8_t> loose_archive(const std::vector<std::vector<std::string>>& streams, std::uint32_t frames,
                                        bool shown) {
  StreamArchiveBuilder archive;
  for (const auto& members : streams)
    for (const auto& name : members)
      archive.add(stream_member(name + ".tmp", shown ? shown_loose_scene(name, frames) : loose_scene(name, frames)));
  return archive.bytes();
}

}  // namespace tovel::test
