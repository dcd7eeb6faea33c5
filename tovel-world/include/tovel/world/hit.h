#pragma once
// The collision world of an area: the triangles of the model files' hit chunks with
// everything the queries need worked out at load, the placed copies of them that a
// dungeon piece puts down, and the set of meshes and moving bodies that answers where a
// segment meets the ground, how high the ground is, and how far a sphere or a body is
// pushed out. Console floats throughout, in the console's order, so a character stands
// and slides exactly where it stood and slid on the console.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs.h"
#include "tovel/world/chara/hits.h"

namespace tovel::hit {

// The chunk type of hit data.
inline constexpr std::uint16_t kHitChunk = 0x0B00;

// The surface classes in an attribute word's top three bits.
inline constexpr std::uint32_t kFloor = 0x20000000u, kWall = 0x40000000u, kCeiling = 0x80000000u;

// Minimum x, y, z, then maximum x, y, z.
struct Bounds {
  std::uint32_t min_x = 0, min_y = 0, min_z = 0, max_x = 0, max_y = 0, max_z = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// One collision triangle with its plane, edges and bounds.
struct HitTri {
  std::array<ps2f::Vec4, 3> p{};
  ps2f::Vec4 normal;
  // Edge k runs from vertex k to vertex (k + 1) mod 3.
  std::array<ps2f::Vec4, 3> edge{};
  std::uint32_t min_x = 0, min_y = 0, min_z = 0;
  std::uint32_t attribute = 0;
  std::uint32_t max_x = 0, max_y = 0, max_z = 0;
  // normal . p + d is 0 on the plane and positive in front of it.
  std::uint32_t d = 0;
  std::array<std::uint32_t, 3> length{};

  // Nine vertex values, the square-root selector and the group's attribute.
  static HitTri make(std::span<const std::uint32_t, 9> v, std::uint8_t sqrt_sel, std::uint32_t attribute);
  friend bool operator==(const HitTri&, const HitTri&) = default;
};

// The floor, wall or ceiling bits of a triangle with this normal, and of a normal's
// elevation in 16-bit angle units (0 to 65535).
std::uint32_t surface_class(const ps2f::Vec4& normal, std::uint8_t sqrt_sel);
std::uint32_t surface_class_of_elevation(std::uint32_t units);

// The bounds a mesh starts from: nothing can fall inside them.
Bounds empty_bounds();

struct TriGrid;
struct Reach;

// The collision geometry of one hit chunk. Copies share the triangle list.
struct HitMesh {
  std::shared_ptr<const std::vector<HitTri>> tris;
  // An index of a large mesh's triangles by x and y, made with the list; it only narrows
  // which triangles a query tests.
  std::shared_ptr<const TriGrid> grid;
  ps2f::Mat4 placement = ps2f::Mat4::identity();
  ps2f::Mat4 inverse = ps2f::Mat4::identity();
  std::int32_t first_id = 0, second_id = 0;
  Bounds bounds = empty_bounds();
  std::uint32_t placed = 0;
  std::int32_t key = 0;

  // A mesh at load: the triangles shared, the bounds widened over them, key = first id.
  static HitMesh make(std::vector<HitTri> tris, std::int32_t first_id, std::int32_t second_id);
  std::size_t size() const { return tris ? tris->size() : 0; }
};

struct HitFile {
  // The hit meshes of a model file in chunk order: every hit chunk before the file's first
  // stream chunk that names at least one group. "Hit chunk runs past the end at 0x..."
  // when a field would be read past the end of its chunk; nothing is kept then.
  static std::expected<std::vector<HitMesh>, std::string> read(std::uint8_t sqrt_sel, const qrs::QrsIndex& file);
};

// A copy of a mesh put down with a dungeon piece's matrix: the same triangles, the
// matrix and its rigid inverse, and the key (piece key << 20) | (piece index << 4) |
// the mesh's index within the piece.
HitMesh place_mesh(const HitMesh& mesh, const ps2f::Mat4& placement, std::int32_t piece_key, std::int32_t piece_index,
                   std::int32_t mesh_index);

// True unless the boxes overlap on all three axes; touching counts as overlap.
bool aabb_disjoint(const ps2f::Vec4& min1, const ps2f::Vec4& max1, const ps2f::Vec4& min2, const ps2f::Vec4& max2);

// One contact of the latest query.
struct HitRecord {
  ps2f::Vec4 point;
  ps2f::Vec4 world_normal;
  ps2f::Vec4 local_normal;
  std::uint64_t tri = 0;
  std::uint32_t distance = 0;
  // 0 segment, 1 face, 2 edge, 3 vertex.
  std::uint32_t kind = 0;
  // 0 for a face, else the edge's or vertex's number plus 1.
  std::uint32_t feature = 0;
  std::int32_t cluster = 0;
  std::uint32_t attribute = 0;
  std::uint32_t spare = 0;
  friend bool operator==(const HitRecord&, const HitRecord&) = default;
};

// The attribute the ground summary takes when no contact qualifies: the last hit's
// point x read as bits, AND 0xF0F0F0.
std::uint32_t ground_attribute_fallback(const HitRecord& last);

// The push of the other bodies on a point.
struct BodyPush {
  std::uint32_t pushed = 0;
  ps2f::Vec4 push;
  std::uint32_t masks = 0;
};

// Sums, over every body of another owner whose class bits meet the mask, the push that
// moves the point out of it. `out.masks` is the starting value, kept when nothing pushes.
void push_from_bodies(BodyPush& out, std::uint8_t sqrt_sel, const ps2f::Vec4& point, std::uint32_t radius,
                      std::uint32_t mask, std::span<const chara::HitEntry> bodies, std::int32_t own_id);

// The nearest hits of the latest query: at most 32 kept, every further one written over
// the last, the total counting them all.
inline constexpr std::size_t kHitCapacity = 32;

class HitSet final : public chara::HitSet {
 public:
  using GroundFunction = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;

  static HitSet make(std::uint8_t sqrt_sel, std::vector<HitMesh> meshes);
  // Made, moved and destroyed in hit.cpp, where the code for its lists and its ground
  // function is generated once instead of in every unit that holds a set; its copies stay
  // here, so only a unit that copies one pays for them.
  HitSet();
  HitSet(const HitSet&) = default;
  HitSet(HitSet&&) noexcept;
  HitSet& operator=(const HitSet&) = default;
  HitSet& operator=(HitSet&&) noexcept;
  ~HitSet() override;
  // Every mesh turned and every triangle walked, without the quick miss test or the
  // meshes' indexes: what the quick paths must answer exactly alike.
  static HitSet make_plain(std::uint8_t sqrt_sel, std::vector<HitMesh> meshes);

  // World core's interface.
  std::uint8_t selector() const override { return precision_; }
  std::uint32_t move_point(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ground_at(chara::HitEntry& body) override;
  void add_body(chara::HitEntry& body) override;
  void remove_body(chara::HitEntry& body) override;
  chara::SweepHit sweep(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool all_bits) override;

  // Moves `position` out of the meshes a sphere at `centre` touches; whether it touched.
  bool push_sphere(ps2f::Vec4& position, const ps2f::Vec4& centre, std::uint32_t radius, std::uint32_t mask,
                   bool all_bits, bool vertical);
  // The attribute summary of the latest query.
  std::uint32_t ground_attributes() const override;
  // Moves the scroll offset, wrapping it in the rectangle; the new scroll y.
  std::uint32_t shift(std::uint32_t dx, std::uint32_t dy);
  struct WrappedPoint {
    ps2f::Vec4 point;
    bool changed = false;
  };
  WrappedPoint wrap_point(const ps2f::Vec4& point) const;

  // The area's set-up.
  // The meshes swapped in place, as an area does when the meshes near it change: the
  // registered bodies, the wrap, the scroll, the ground function and what the latest
  // query left stay; each mesh's remembered turned normal and its quick miss data go with
  // the old meshes, so the set answers as one made afresh over the new ones (a plain set
  // stays plain).
  void set_meshes(std::vector<HitMesh> meshes);
  // Swaps in the list only when it differs from the set's own; whether it did. An area
  // calls it whenever its list may have changed, and mostly it has not.
  bool follow_meshes(std::span<const HitMesh> meshes);
  // How many times the meshes were swapped since the set was made.
  std::uint64_t mesh_swaps() const { return mesh_swaps_; }
  void set_wrap(std::uint32_t min_x, std::uint32_t min_y, std::uint32_t max_x, std::uint32_t max_y);
  // Whether the set carries its own wrap box (bit 0), and the box (min x, min y, max x,
  // max y).
  std::uint32_t wrap_flag() const { return wrap_; }
  ps2f::Vec4 wrap_box() const { return {wrap_min_x_, wrap_min_y_, wrap_max_x_, wrap_max_y_}; }
  void set_ground(GroundFunction function, std::uint32_t mode, std::uint32_t attribute_bits);
  void set_suppress(bool suppress) { suppress_ = suppress ? 1 : 0; }

  // The state the latest query left.
  std::span<const HitRecord> hits() const { return {hits_.data(), hit_count_}; }
  std::uint32_t hit_total() const { return hit_total_; }
  const HitRecord& last_hit() const { return last_hit_; }
  std::uint32_t body_class_bits() const { return body_class_bits_; }
  std::span<const chara::HitEntry> bodies() const { return bodies_; }
  // Writes over a listed body in its place.
  void set_body(std::size_t index, const chara::HitEntry& body) { bodies_[index] = body; }
  std::span<const HitMesh> meshes() const { return meshes_; }
  std::uint32_t scroll_x() const { return scroll_x_; }
  std::uint32_t scroll_y() const { return scroll_y_; }
  // The ground function alone at the wrapped point: 0.0 without one or while suppressed.
  std::uint32_t ground_function_at(const ps2f::Vec4& point) const;

 private:
  // The quick miss data of the meshes, or none for a plain set (whose meshes keep no index).
  void index_meshes();
  void reset_hits();
  void record(const HitRecord& r);
  void settle_last_hit();
  // normalize3 of a segment's direction, and a mesh's normal turned into the world.
  ps2f::Vec4 unit_direction(const ps2f::Vec4& v);
  ps2f::Vec4 world_normal(std::size_t mesh, const ps2f::Vec4& n);

  struct Memo {
    bool known = false;
    ps2f::Vec4 from, to;
  };

  std::vector<HitMesh> meshes_;
  // Each mesh's quick miss test, and the candidate list a query over several cells fills.
  std::shared_ptr<const std::vector<Reach>> reaches_;
  std::vector<std::uint32_t> scratch_;
  Memo direction_;
  std::vector<Memo> normals_;  // one a mesh, filled as the queries meet them
  std::array<HitRecord, kHitCapacity> hits_{};
  std::size_t hit_count_ = 0;
  std::vector<chara::HitEntry> bodies_;
  GroundFunction ground_;
  std::uint32_t scroll_x_ = 0, scroll_y_ = 0;
  HitRecord last_hit_;
  std::uint32_t wrap_ = 0;
  std::uint32_t wrap_min_x_ = 0, wrap_min_y_ = 0, wrap_max_x_ = 0, wrap_max_y_ = 0;
  std::uint32_t ground_mode_ = 0;
  std::uint32_t ground_bits_ = 0;
  std::uint32_t hit_total_ = 0;
  std::uint32_t body_class_bits_ = 0;
  std::uint8_t suppress_ = 0;
  std::uint8_t precision_ = 0;
  bool plain_ = false;
  std::uint64_t mesh_swaps_ = 0;
};

// The battle code's three questions of a hit set, in its order.
struct BattleProbe {
  // A segment through the meshes of mask 4, any bit matching.
  static chara::SweepHit segment(HitSet& set, const ps2f::Vec4& from, const ps2f::Vec4& to);
  // The ground function alone at the wrapped point.
  static std::uint32_t ground(const HitSet& set, const ps2f::Vec4& point);
  // How far a sphere of radius 25.0 at the point is pushed (vertical pushes kept): mask
  // 1 on the first volume, 4 on the others.
  static ps2f::Vec4 push(HitSet& set, const ps2f::Vec4& point);
};

}  // namespace tovel::hit
