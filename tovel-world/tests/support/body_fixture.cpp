#include "body_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "archive_builder.h"

namespace tovel::test {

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

std::vector<std::uint8_t> special_body_file(std::initializer_list<std::string_view> without, bool colours) {
  static constexpr std::string_view kClips[] = {
      "ANM_ctu1nut0", "ANM_ctu1nut1", "ANM_ctu1nut2", "ANM_ctu1nut3", "ANM_ctu1nut4", "ANM_ctu1run0",
      "ANM_ctu1wal0", "ANM_ctu1dmg0", "ANM_ctu1dmg1", "ANM_ctu1dwn0", "ANM_ctu1atc0", "ANM_ctu1atc1",
      "ANM_ctu1mag0", "ANM_ctu1mag1", "ANM_ctu1ski2", "ANM_ctu1ski3", "ANM_ctu1ski4", "ANM_ctu1hac4b"};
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
  // The stands, the walk, the run and the down pose loop as the disc's do: a stand that
  // ended would leave the player's clip-end flag up, and the world never lets a player
  // whose clip has ended target anyone or open a menu.
  static constexpr std::string_view kLooping[] = {"ANM_ctu1nut0", "ANM_ctu1nut2", "ANM_ctu1run0", "ANM_ctu1wal0",
                                                   "ANM_ctu1dwn0"};
  for (const std::string_view clip : kClips) {
    if (std::ranges::find(without, clip) != without.end()) continue;
    AnimBuilder a(q.object(clip), 10);
    a.frame(0);
    at(a, hip, {0, 0, 0});
    if (std::ranges::find(kLooping, clip) != std::end(kLooping)) a.frame(0xFFFFFFFEu);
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
