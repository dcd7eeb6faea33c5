#pragma once
// Ambient objects built from model files: objects that carry hit meshes, the town's
// chimney smoke, the se4_8 area's backdrop and floor, a body's seventh clip, the held
// item's draw, and the surface query that characters ask of the hit meshes.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/drift.h"
#include "tovel/world/props.h"

namespace tovel::chara {
// A posed object with its clips bound, as the characters build it.
struct Body;
}  // namespace tovel::chara

namespace tovel::world {

// What the characters build for the world out of a model file.
class ObjectServices {
 public:
  virtual ~ObjectServices() = default;
  virtual Made<std::shared_ptr<const chara::Body>> object_body(const QrsShare& file, std::int32_t object,
                                                               std::span<const std::string> clips,
                                                               std::uint8_t sqrt_sel) = 0;
  // The file's hit meshes in a hit set placed by the matrix; the hit reader's error.
  virtual Made<std::unique_ptr<chara::HitSet>> hit_set(const QrsShare& file, std::uint8_t sqrt_sel,
                                                       const ps2f::Mat4& placement);
  // The u16 of the first marker chunk of the named object; none without one.
  virtual std::optional<std::uint16_t> dummy_chunk_word(const QrsShare& file, std::string_view object) = 0;
};

// The characters' object services: bodies from the model files, marker words from
// their marker chunks.
std::unique_ptr<ObjectServices> make_object_services();

struct HitObject {
  std::shared_ptr<const chara::Body> body;
  std::unique_ptr<chara::HitSet> hits;
  QrsShare file;
};

// The object's body with the clips and the file's hit meshes; the object's name as the
// error when the file lacks it.
Made<HitObject> load_hit_object(const CachedLoader& load, ObjectServices& services, std::uint8_t sqrt_sel,
                                std::string_view file, std::string_view object, std::span<const std::string> clips,
                                const ps2f::Mat4& placement);

struct SmokeDescriptor {
  bool disabled = false;
  std::uint32_t first = 0, end = 0;
  // A town whose emitters are laid out on its first frame, from the area's generator.
  bool deferred = false;
  std::uint32_t count = 0;
};
// One chimney's smoke: where it rises.
struct SmokeEmitter {
  ps2f::Vec4 position;
};
struct SmokeSystem {
  std::uint16_t marker = 0;
  std::vector<DriftObject> objects;
  std::vector<SmokeEmitter> emitters;
  SmokeDescriptor descriptor;
  std::uint8_t started = 0;
};
// "town_z: EFF_srzsmo1" when the town file has no such marker.
Made<SmokeSystem> build_town_smoke(const CachedLoader& load, ObjectServices& services,
                                   const SmokeDescriptor& descriptor);

struct Se48System {
  QrsShare file;
  // The backdrop's clip, when the file has it.
  std::optional<std::size_t> backdrop;
  HitObject floor;
};
// "se4_8: CMP_se4_8f01" when the floor object is missing.
Made<Se48System> build_se4_8_system(const CachedLoader& load, ObjectServices& services, std::uint8_t sqrt_sel,
                                    const ps2f::Mat4& placement);

// A body's clip player.
struct ClipPlayer {
  std::size_t clip = 0;
  std::uint32_t time = 0;
  std::uint32_t speed = 256;
};
struct ClippedBody {
  QrsShare main;
  QrsShare second;
  std::vector<std::string> clips;
  std::array<std::optional<ClipPlayer>, 2> players{};
};
// The name with its eighth character made "x": the clip a second model plays.
std::string second_clip_name(std::string_view clip);
// The players of the body's seventh clip in its main model and, mapped, its second.
ClippedBody attach_seventh_clip(ClippedBody body);

struct HeldItem {
  // 1: the item has a model to draw.
  std::uint8_t model_flag = 0;
  // The transparency percent, a console float.
  std::uint32_t percent = 0;
  std::int32_t value = 0;
  std::shared_ptr<const chara::Body> model;
};
class ItemDrawer {
 public:
  virtual void draw_posed_item(const HeldItem& item, std::int16_t layer, std::optional<std::uint32_t> colour) = 0;

 protected:
  ~ItemDrawer() = default;
};
// (100 - percent) * 2.55 truncated and kept to 0..255, with the value in the bits above;
// none for a zero percent.
std::optional<std::uint32_t> held_item_colour(std::uint32_t percent, std::int32_t value);
void draw_held_item(ItemDrawer& drawer, const HeldItem& item);

// What a character's motion asks of the meshes around it.
struct SurfaceQueryRecord {
  ps2f::Vec4 from, to;
  std::uint32_t mode = 0;
};
struct SurfaceHit {
  bool hit = false;
  ps2f::Vec4 point, normal;
  std::uint32_t flags = 0;
};
class SurfaceQuery {
 public:
  virtual ~SurfaceQuery() = default;
  virtual SurfaceHit sweep(const SurfaceQueryRecord& query) const { (void)query; return {}; }
  virtual SurfaceHit at(const ps2f::Vec4& point) const { (void)point; return {}; }
  virtual SurfaceHit below(const ps2f::Vec4& point) const { (void)point; return {}; }
};
// Where nothing is to be hit.
class EmptySurface final : public SurfaceQuery {};

// World combat's sweep of a motion through a hit set's two mesh lists.
class MeshSweep {
 public:
  virtual SurfaceHit sweep(std::uint32_t mask, std::uint8_t flag_byte, const ps2f::Vec4& origin,
                           const SurfaceQueryRecord& motion) const = 0;

 protected:
  ~MeshSweep() = default;
};
class HitSetSurface final : public SurfaceQuery {
 public:
  HitSetSurface(const MeshSweep& sweep, std::uint32_t mask, std::uint8_t flag_byte, const ps2f::Vec4& origin)
      : sweep_(sweep), mask_(mask), flag_byte_(flag_byte), origin_(origin) {}
  SurfaceHit sweep(const SurfaceQueryRecord& query) const override {
    return sweep_.sweep(mask_, flag_byte_, origin_, query);
  }

 private:
  const MeshSweep& sweep_;
  std::uint32_t mask_;
  std::uint8_t flag_byte_;
  ps2f::Vec4 origin_;
};

}  // namespace tovel::world
