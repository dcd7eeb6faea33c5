#pragma once
// What a random field keeps while the party walks it: the generated field and its three
// files, the placed objects with their hit meshes, the ground pieces and covers of the
// 40 x 40 cells, the fog and light, the ambient systems and the saved record; and the
// steps of one frame (which objects are near, how faded, what is drawn with which order
// key). The field repeats every 48000 units in x and y: every distance is taken to the
// nearest image of a thing around the focus.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/data/field/render.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/gs/frame.h"
#include "tovel/world/hit.h"
#include "tovel/world/map/field.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/systems/mod.h"
#include "tovel/world/systems/views.h"

namespace tovel::desktop {
class Layers;
}
namespace tovel::systems {
struct FieldTypeInfo;
}

namespace tovel::field {

template <class T>
using Built = std::expected<T, std::string>;

inline constexpr std::uint32_t kFieldSide = 0x473B8000u;  // 48000.0
inline constexpr std::size_t kCells = 40;
inline constexpr std::uint32_t kSiteSize = 0x44960000u;  // 1200.0, a cell's side
// The cells drawn around the focus: 12 columns by 12 rows.
inline constexpr std::size_t kVisibleCells = 144;
// The layer the field's models draw in.
inline constexpr std::int16_t kFieldLayer = 20;
// Order keys of the draw list: plain objects of kinds 0 and 1 draw before the rest,
// kind-6 objects before those.
inline constexpr std::uint16_t kKeyPlain = 0, kKeyNear = 0xFFF6, kKeyFirst = 0xFFEC;

struct ObjectAnim {
  std::size_t clip = 0;
  std::uint32_t time = 0;
  std::uint32_t speed = 256;
  bool ended = false;
};

// One object of the generated field as the area places it.
struct FieldObject {
  std::int32_t kind = 0;
  ps2f::Vec4 position;
  std::array<std::int32_t, 2> cell{};
  bool level = false;
  std::uint32_t scale = ps2f::kOne;
  // The model objects drawn for it, ascending and each once.
  std::vector<std::int32_t> ids;
  std::optional<ObjectAnim> anim;
  std::vector<std::size_t> hits;
  std::uint32_t first_anim = 0;

  // As the last visibility refresh left it.
  ps2f::Vec4 wrapped;
  std::uint32_t distance = 0;
  bool visible = false;
  std::uint32_t fade = ps2f::kOne;
};

struct FieldDraw {
  std::size_t object = 0;
  std::uint16_t key = kKeyPlain;
  friend bool operator==(const FieldDraw&, const FieldDraw&) = default;
};

// One cell's ground piece (index x * 40 + y): the cell piece drawn at its position, laid
// over the ground there when the piece's model could be read.
struct FieldPiece {
  bool present = false;
  ps2f::Vec4 position;
  std::shared_ptr<const gs::ModelOverlay> ground;
};

// A cover of the generated field: drawn (kind 1) with its own model of the scene file.
struct CoverPiece {
  std::uint8_t kind = 0;
  ps2f::Vec4 position;
  std::array<std::int32_t, 2> cell{};
  std::int32_t model = 0;
};

// What one frame draws: a model object at a matrix with its order key and fade, and what
// replaces its vertices' heights and colours (a ground piece's).
struct ModelDraw {
  std::int32_t model = 0;
  ps2f::Mat4 matrix;
  std::uint16_t key = 0;
  std::uint32_t fade = ps2f::kOne;
  const desktop::QrsFile* file = nullptr;
  std::shared_ptr<const gs::ModelOverlay> overlay;
};

struct FieldState {
  world::AreaCommon common;
  const systems::FieldTypeInfo* info = nullptr;
  std::uint32_t field_type = 0, variant = 0;
  std::int32_t selector = 0, value = 0;
  std::uint8_t volume = 0;  // the square root's selector

  std::shared_ptr<const Field> field;
  // The ground the field's ambient systems stand their points on.
  systems::Heights heights;
  std::shared_ptr<const desktop::QrsFile> scene, ground, extra;
  FieldRender render;

  std::vector<FieldObject> objects;
  std::vector<hit::HitMesh> hits;
  std::vector<std::size_t> plain;
  // Per cell (x * 40 + y) the object of kinds 3 to 6 standing there, or -1.
  std::array<std::int32_t, kCells * kCells> cell_objects{};
  // Whether a hit mesh is near; the list of near ones in index order, which the world's
  // collision queries use.
  std::vector<std::uint8_t> active;
  std::vector<hit::HitMesh> active_meshes;
  // The set the field's characters walk on, over the near meshes: handed the list each
  // time it is rebuilt, it keeps the bodies registered in it.
  hit::HitSet hit_set;

  std::vector<FieldPiece> pieces;
  std::vector<CoverPiece> covers;
  std::optional<std::int32_t> piece_object;

  // The ground-mesh data's fog; the drawing takes no fog ramp from it yet.
  FieldFog fog;
  std::uint32_t colour = 0;
  ps2f::Vec4 start;

  // The model services the systems' posed objects are built and posed with; it outlives
  // the systems, which keep a pointer to it.
  std::shared_ptr<systems::PosedModels> posed_models;
  systems::Systems systems;
  std::vector<systems::DrawCommand> commands, scratch;
  // Effect notes the systems' build left, handed to the first frame.
  std::vector<world::EffectNote> pending;
  // The frame's emit pass: the layer settings the update registers and the effects its
  // systems' items asked for.
  systems::EmitCollector emit;
  // The scrolls' texture offsets of the last frame, which the systems' model items slide
  // their objects by.
  systems::ScrollOffsets scroll_offsets;

  world::FieldSave saved = world::FieldSave::fresh();
  std::uint32_t focus_x = 0, focus_y = 0;
  std::vector<FieldDraw> draws;
  std::vector<ModelDraw> plan;

  // The on-screen map, made once by the map load; the pulse of its arrow and marks.
  std::optional<map::FieldAreaMap> map;
  std::uint32_t map_pulse = 0;
};

// The field of a build, or the first failing step's text (the steps are the area's).
struct FieldBuild;
std::expected<std::unique_ptr<FieldState>, std::string> build_field_state(const FieldTable& table,
                                                                          const FieldBuild& build);

// ---- One frame ------------------------------------------------------------------------

// The 144 cells around a focus, columns outer, each index x * 40 + y.
std::array<std::uint32_t, kVisibleCells> visible_cells(std::uint32_t x, std::uint32_t y);
// The fade of a plain object at distance d (1.0 below 8600, none above 9600), and of a
// cell's object (1.0 below 6700 or for a distance that is no positive number).
std::optional<std::uint32_t> plain_fade(std::uint32_t distance);
std::uint32_t cell_fade(std::uint32_t distance);
// The object's nearest image around the view and the distance to it in x and y.
std::pair<ps2f::Vec4, std::uint32_t> nearest_image(std::uint8_t volume, const ps2f::Vec4& position,
                                                   const ps2f::Vec4& view);

// Rebuilds the draw list around the view: the cells' objects, then the plain list in
// three passes by order key, and the near hit meshes.
void refresh_visible(FieldState& field, const ps2f::Vec4& view);
void rebuild_active(FieldState& field);

// One frame: the focus copied, the draw list rebuilt on a step frame, the build's pending
// notes handed over and the systems run.
void update_field(FieldState& field, world::Area& owner, world::AreaFrame& frame);

// The first object of kind 0 put down: its hit meshes placed at its position and near.
void place_first_entrance(FieldState& field);
// Where the field's burning rocks throw their fire: for each cell in index order holding
// an animated object, its posed "OBJ_roc1fire" and "OBJ_roc3fire" nodes beside the
// object's position.
std::vector<ps2f::Vec4> rock_fire_points(const FieldState& field);

}  // namespace tovel::field
