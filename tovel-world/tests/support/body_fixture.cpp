#include "body_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "archive_builder.h"

namespace tovel::test {
namespace {

// Every clip the player's acts play.
constexpr std::string_view kSpecialClips[] = {
    "ANM_ctu1nut0", "ANM_ctu1nut1", "ANM_ctu1nut2", "ANM_ctu1nut3", "ANM_ctu1nut4", "ANM_ctu1run0",
    "ANM_ctu1wal0", "ANM_ctu1dmg0", "ANM_ctu1dmg1", "ANM_ctu1dwn0", "ANM_ctu1atc0", "ANM_ctu1atc1",
    "ANM_ctu1mag0", "ANM_ctu1mag1", "ANM_ctu1ski2", "ANM_ctu1ski3", "ANM_ctu1ski4", "ANM_ctu1hac4b"};
// The stands, the walk, the run and the down pose loop as the disc's do: a stand that
// ended would leave the player's clip-end flag up, and the world never lets a player
// whose clip has ended target anyone or open a menu.
constexpr std::string_view kLoopingClips[] = {"ANM_ctu1nut0", "ANM_ctu1nut2", "ANM_ctu1run0", "ANM_ctu1wal0",
                                              "ANM_ctu1dwn0"};

}  // namespace

desktop::QrsFileRef parse_qrs(const QrsBuilder& q, std::string_view name) {
  auto f = desktop::QrsFile::parse(name, q.build());
  if (!f) ADD_FAILURE() << f.error().display();
  return f ? *f : desktop::QrsFile::empty();
}

void object_chunk(QrsBuilder& q, std::int32_t id, std::int32_t parent, std::int32_t model) {
  q.chunk(0x0100, words({std::uint32_t(id), std::uint32_t(parent), std::uint32_t(model), 0}));
}

void clump_chunk(QrsBuilder& q, std::int32_t id, std::initializer_list<std::int32_t> members) {
  clump_chunk(q, id, std::span<const std::int32_t>(members.begin(), members.size()));
}

void clump_chunk(QrsBuilder& q, std::int32_t id, std::span<const std::int32_t> members) {
  std::vector<std::uint32_t> w{std::uint32_t(id), std::uint32_t(members.size())};
  for (const std::int32_t m : members) w.push_back(std::uint32_t(m));
  std::vector<std::uint8_t> body;
  for (const std::uint32_t v : w)
    for (int k = 0; k < 4; ++k) body.push_back(std::uint8_t(v >> (8 * k)));
  q.chunk(0x0900, std::move(body));
}

void alias_chunk(QrsBuilder& q, std::int32_t from, std::int32_t to) {
  q.chunk(0x0A00, words({std::uint32_t(from), 0, std::uint32_t(to)}));
}

std::int32_t square_model(QrsBuilder& q, std::string_view name, std::uint16_t flags, std::int16_t side,
                          std::array<std::uint8_t, 3> colour) {
  QrsModelPart p;
  p.positions = {{0, 0, 0}, {side, 0, 0}, {0, side, 0}, {side, side, 0}};
  p.normals = {{0, 0, 127, 1}, {0, 0, 127, 1}, {0, 0, 127, 0}, {0, 0, 127, 0}};
  p.colours.assign(4, {colour[0], colour[1], colour[2], 0x80});
  p.uvs.assign(4, 0);
  QrsModelSpec square;
  square.name = std::string(name);
  square.flags = flags;
  square.parts = {p};
  return q.model(square);
}

AnimBuilder& at(AnimBuilder& a, std::int32_t object, std::array<float, 3> position) {
  return a.controller(object, 1, {ctl::vec3(position)});
}

namespace {

// The figure's objects, meshes and clip into `q`; their ids.
Figure build_figure(QrsBuilder& q, std::uint16_t hip_flags, std::uint16_t hand_flags) {
  q.object("_");  // name 0 names nothing
  Figure f;
  f.clip = q.object("ANM_pose");
  f.body = q.object("CMP_trall");
  f.hip = q.object("OBJ_t0 hip");
  f.hand = q.object("OBJ_t0 r hand");
  const std::int32_t hip_mesh = square_model(q, "MSH_hip", hip_flags);
  const std::int32_t hand_mesh = square_model(q, "MSH_hand", hand_flags);
  object_chunk(q, f.hip, 0, hip_mesh);
  object_chunk(q, f.hand, f.hip, hand_mesh);
  clump_chunk(q, f.body, {f.hip, f.hand});
  AnimBuilder a(f.clip, 10);
  a.frame(0);
  at(a, f.hip, {100, 0, 0});
  at(a, f.hand, {0, 50, 0});
  q.anim(a);
  return f;
}

}  // namespace

Figure figure(std::uint16_t hip_flags, std::uint16_t hand_flags) {
  QrsBuilder q("c00");
  Figure f = build_figure(q, hip_flags, hand_flags);
  f.file = parse_qrs(q, "c00");
  return f;
}

namespace {

// A box from `low` to `high`, each face a strip of its own with the face's normal, every
// corner at the point (u, v) of the material's texture, in 1/256 of the texture.
QrsModelPart box_part(std::array<std::int16_t, 3> low, std::array<std::int16_t, 3> high, std::uint32_t material,
                      std::array<std::uint8_t, 2> texel) {
  QrsModelPart p;
  p.a = 1, p.b = material;
  const auto corner = [&](int x, int y, int z) {
    return std::array<std::int16_t, 3>{x ? high[0] : low[0], y ? high[1] : low[1], z ? high[2] : low[2]};
  };
  // Each face: its normal axis and sign, then its four corners in strip order.
  struct Face {
    std::array<std::int8_t, 3> normal;
    std::array<std::array<int, 3>, 4> corners;
  };
  static constexpr Face kFaces[] = {
      {{127, 0, 0}, {{{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}}},
      {{-127, 0, 0}, {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}}},
      {{0, 127, 0}, {{{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}}},
      {{0, -127, 0}, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}}},
      {{0, 0, 127}, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}}},
      {{0, 0, -127}, {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}}},
  };
  for (const Face& f : kFaces)
    for (std::size_t k = 0; k < 4; ++k) {
      p.positions.push_back(corner(f.corners[k][0], f.corners[k][1], f.corners[k][2]));
      p.normals.push_back({f.normal[0], f.normal[1], f.normal[2], static_cast<std::int8_t>(k < 2 ? 1 : 0)});
      p.colours.push_back({0x80, 0x80, 0x80, 0x80});
      p.uvs.push_back(std::uint32_t{texel[0]} | std::uint32_t{texel[1]} << 16);
    }
  return p;
}

// The figure's clothes: a 16 x 16 texture of four colours in 8-texel blocks (skin, shirt,
// trousers, hair), which each box takes one of.
using FigureColours = std::array<std::array<std::uint8_t, 4>, 4>;
constexpr FigureColours kPlayerColours = {
    {{236, 196, 156, 0x80}, {200, 48, 40, 0x80}, {44, 64, 168, 0x80}, {72, 44, 24, 0x80}}};

std::uint32_t figure_material(QrsBuilder& q, const FigureColours& colours = kPlayerColours) {
  std::vector<std::uint8_t> pixels(16 * 16);
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 16; ++x) pixels[y * 16 + x] = static_cast<std::uint8_t>((y / 8) * 2 + x / 8);
  const std::int32_t texture =
      q.indexed8("figure", 4, 4, std::move(pixels), {colours[0], colours[1], colours[2], colours[3]}).first;
  const std::int32_t material = q.object("MAT_figure");
  q.chunk(0x0200, words({static_cast<std::uint32_t>(material), static_cast<std::uint32_t>(texture),
                         std::bit_cast<std::uint32_t>(1.0f), 0}));
  return static_cast<std::uint32_t>(material);
}

// The middle of each block.
constexpr std::array<std::uint8_t, 2> kSkin{64, 64}, kShirt{192, 64}, kTrousers{64, 192}, kHair{192, 192};

// The figure's nodes under "CMP_trall", each a box hanging from its joint: the hip (90
// above the feet), the body and the head on it, an arm and a hand each side (the hands
// the nodes weapons hang on) and the legs.
struct FigureNodes {
  std::int32_t hip = 0, body = 0, head = 0, right_arm = 0, right = 0, left_arm = 0, left = 0, right_leg = 0,
               left_leg = 0;
};

FigureNodes figure_nodes(QrsBuilder& q, std::int32_t clump, const FigureColours& colours = kPlayerColours) {
  FigureNodes n;
  n.hip = q.object("OBJ_t0 hip");
  n.body = q.object("OBJ_t0 body");
  n.head = q.object("OBJ_t0 head");
  n.right_arm = q.object("OBJ_t0 r arm");
  n.right = q.object("OBJ_t0 r hand");
  n.left_arm = q.object("OBJ_t0 l arm");
  n.left = q.object("OBJ_t0 l hand");
  n.right_leg = q.object("OBJ_t0 r leg");
  n.left_leg = q.object("OBJ_t0 l leg");
  const std::uint32_t material = figure_material(q, colours);
  const auto mesh = [&](std::string name, std::array<std::int16_t, 3> low, std::array<std::int16_t, 3> high,
                        std::array<std::uint8_t, 2> texel) {
    QrsModelSpec model;
    model.name = std::move(name);
    model.parts = {box_part(low, high, material, texel)};
    return q.model(model);
  };
  object_chunk(q, n.hip, 0, mesh("MSH_hip", {-18, -10, -8}, {18, 10, 8}, kHair));
  object_chunk(q, n.body, n.hip, mesh("MSH_body", {-20, -12, 0}, {20, 12, 55}, kShirt));
  object_chunk(q, n.head, n.body, mesh("MSH_head", {-10, -11, 2}, {10, 11, 26}, kSkin));
  object_chunk(q, n.right_arm, n.body, mesh("MSH_rarm", {-5, -5, -46}, {5, 5, 0}, kShirt));
  object_chunk(q, n.right, n.right_arm, mesh("MSH_rhand", {-4, -5, -10}, {4, 5, 0}, kSkin));
  object_chunk(q, n.left_arm, n.body, mesh("MSH_larm", {-5, -5, -46}, {5, 5, 0}, kShirt));
  object_chunk(q, n.left, n.left_arm, mesh("MSH_lhand", {-4, -5, -10}, {4, 5, 0}, kSkin));
  object_chunk(q, n.right_leg, n.hip, mesh("MSH_rleg", {-6, -6, -82}, {6, 6, 0}, kTrousers));
  object_chunk(q, n.left_leg, n.hip, mesh("MSH_lleg", {-6, -6, -82}, {6, 6, 0}, kTrousers));
  clump_chunk(q, clump,
              {n.hip, n.body, n.head, n.right_arm, n.right, n.left_arm, n.left, n.right_leg, n.left_leg});
  return n;
}

// How a clip moves the figure: the legs and the arms swing about x, against each other,
// by their angles in degrees over the clip; the right arm raised forward to `strike` at
// the clip's middle and back.
struct Motion {
  float legs = 0, arms = 0, strike = 0;
};

Motion motion_of(std::string_view clip) {
  if (clip == "ANM_ctu1wal0") return {25, 20, 0};
  if (clip == "ANM_ctu1run0") return {45, 40, 0};
  if (clip.starts_with("ANM_ctu1atc") || clip.starts_with("ANM_ctu1ski") || clip == "ANM_ctu1hac4b") return {0, 0, 110};
  if (clip.starts_with("ANM_ctu1nut")) return {0, 4, 0};
  return {};
}

// The clip's controllers: every node at its joint, the swinging ones keyed at the clip's
// start, middle and end so a looping clip comes back to where it began.
void figure_clip(AnimBuilder& a, const FigureNodes& n, const Motion& m, std::uint32_t frames) {
  constexpr std::uint32_t kKeyedTurn = 1 | 2 << 3;
  const std::uint32_t middle = frames / 2;
  const auto swing = [&](std::int32_t node, std::array<float, 3> joint, float first, float second) {
    a.controller(node, kKeyedTurn,
                 {ctl::vec3(joint), ctl::vec3_keys({{0, {first, 0, 0}}, {middle, {second, 0, 0}}, {frames, {first, 0, 0}}})});
  };
  at(a, n.hip, {0, 0, 90});
  at(a, n.body, {0, 0, 8});
  at(a, n.head, {0, 0, 55});
  const float strike = -m.strike;
  swing(n.right_arm, {26, 0, 50}, m.arms, m.strike != 0 ? strike : -m.arms);
  at(a, n.right, {0, 0, -46});
  swing(n.left_arm, {-26, 0, 50}, -m.arms, m.arms);
  at(a, n.left, {0, 0, -46});
  swing(n.right_leg, {9, 0, -8}, -m.legs, m.legs);
  swing(n.left_leg, {-9, 0, -8}, m.legs, -m.legs);
}

}  // namespace

std::vector<std::uint8_t> figure_body_file(std::initializer_list<std::string_view> without, bool colours) {
  QrsBuilder q("ctu1body");
  q.object("_");
  const std::int32_t body = q.object("CMP_trall");
  const FigureNodes nodes = figure_nodes(q, body);
  if (colours) {
    q.object("CLT_ctu1body");
    q.object("CLT_ctu1bodyc1");
  }
  for (const std::string_view clip : kSpecialClips) {
    if (std::ranges::find(without, clip) != without.end()) continue;
    const bool looping = std::ranges::find(kLoopingClips, clip) != std::end(kLoopingClips);
    const std::uint32_t frames = clip == "ANM_ctu1run0" ? 12 : clip == "ANM_ctu1wal0" ? 20 : 16;
    AnimBuilder a(q.object(clip), static_cast<std::int32_t>(frames));
    a.frame(0);
    figure_clip(a, nodes, motion_of(clip), frames);
    if (looping) a.frame(0xFFFFFFFEu);
    q.anim(a);
  }
  return q.build();
}

std::vector<std::uint8_t> foe_body_file(std::string_view name, std::string_view clip) {
  // Grey hide, a moss-green body, bark-brown legs and a pale crest.
  static constexpr FigureColours kFoeColours = {
      {{150, 150, 140, 0x80}, {60, 140, 60, 0x80}, {110, 80, 40, 0x80}, {230, 230, 200, 0x80}}};
  QrsBuilder q{std::string(name)};
  q.object("_");
  const std::int32_t body = q.object("CMP_trall");
  const FigureNodes nodes = figure_nodes(q, body, kFoeColours);
  AnimBuilder a(q.object(clip), 16);
  a.frame(0);
  figure_clip(a, nodes, Motion{.legs = 0, .arms = 10, .strike = 0}, 16);
  a.frame(0xFFFFFFFEu);
  q.anim(a);
  return q.build();
}

std::vector<std::uint8_t> special_body_file(std::initializer_list<std::string_view> without, bool colours) {
  QrsBuilder q("ctu1body");
  q.object("_");
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t right = q.object("OBJ_t0 r hand");
  const std::int32_t left = q.object("OBJ_t0 l hand");
  object_chunk(q, hip, 0, square_model(q, "MSH_hip"));
  object_chunk(q, right, hip, square_model(q, "MSH_rhand"));
  object_chunk(q, left, hip, square_model(q, "MSH_lhand"));
  clump_chunk(q, body, {hip, right, left});
  if (colours) {
    q.object("CLT_ctu1body");
    q.object("CLT_ctu1bodyc1");
  }
  for (const std::string_view clip : kSpecialClips) {
    if (std::ranges::find(without, clip) != without.end()) continue;
    AnimBuilder a(q.object(clip), 10);
    a.frame(0);
    at(a, hip, {0, 0, 0});
    if (std::ranges::find(kLoopingClips, clip) != std::end(kLoopingClips)) a.frame(0xFFFFFFFEu);
    q.anim(a);
  }
  return q.build();
}

std::vector<std::uint8_t> member_body_file(std::string_view name) {
  QrsBuilder q(std::string{name});
  build_figure(q, 0, 0);
  return q.build();
}

std::vector<std::uint8_t> weapon_file(std::string_view name, std::initializer_list<std::string_view> suffixes) {
  QrsBuilder q(std::string{name});
  q.object("_");
  for (const std::string_view s : suffixes) {
    const std::int32_t object = q.object("MDL_" + std::string(name) + std::string(s));
    const std::int32_t mesh = square_model(q, "MSH_" + std::string(name) + std::string(s), 0, 40);
    object_chunk(q, object, 0, mesh);
  }
  return q.build();
}

std::vector<std::uint8_t> shadowed_weapon_file(std::string_view name) {
  const std::string n(name);
  QrsBuilder q(n);
  q.object("_");
  const std::int32_t object = q.object("MDL_" + n);
  const std::int32_t owner = q.object("OWN_" + n);
  const std::int32_t mesh = square_model(q, "MSH_" + n, 0, 40);
  QrsModelPart solid;
  solid.positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
  solid.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  const std::int32_t shadow = q.model({"SHD_" + n, 4096.0f, 0x8, 0, 0, {solid}});
  object_chunk(q, object, 0, mesh);
  object_chunk(q, owner, 0, object);
  q.shadow(owner, shadow);
  return q.build();
}

ArchiveRef archive_of(std::initializer_list<std::pair<std::string, std::vector<std::uint8_t>>> files) {
  ArchiveBuilder b;
  for (const auto& [name, bytes] : files) b.add(name, bytes);
  auto archive = Archive::open(b.build());
  if (!archive) ADD_FAILURE() << archive.error().display();
  return archive ? *archive : nullptr;
}

}  // namespace tovel::test
