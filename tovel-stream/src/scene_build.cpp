// A scene built from its stream file: shadow lights, the groups' objects and actors with
// their parents, the layer lists, names, camera and lights. Nothing here fails: what a
// file leaves out gives none or the build's defaults.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene_links.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/effect/eff_member.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

namespace {

constexpr log::Target kBuildLog{"tovel_stream"};
constexpr std::uint16_t kObjectKind = 0x0100, kActorKind = 0x0E00;
constexpr std::uint32_t kThousand = 0x447A0000, kTwoThousand = 0x44FA0000;

// The 0a00 record is asked first and hides a 0100 record of the same id; the first value of either
// is the parent.
std::optional<std::int32_t> parent_id(const StreamFile& s, std::int32_t id) {
  if (const auto a = s.records_0a00.find(id); a != s.records_0a00.end()) return a->second[0];
  if (const auto r = s.records_0100.find(id); r != s.records_0100.end()) return r->second[0];
  return std::nullopt;
}

// A value of 0, or one that the slot table does not list, gives the fallback layer.
std::int16_t layer_of(const StreamFile& s, std::int32_t v, std::uint16_t fallback) {
  if (v != 0 && s.slot_table) {
    if (const auto slot = s.slot_table->class0.find(v); slot != s.slot_table->class0.end())
      return std::int16_t(slot->second);
  }
  return std::int16_t(fallback);
}

// True only for an object whose model can be followed to the end and has flag 8 set. Anything that
// fails to resolve on the way is kept, and so are actors.
bool drops_member(LoadedFiles files, std::uint64_t s, std::int32_t member) {
  const auto r = resolve_object(files, s, member);
  if (!r || r->kind != kObjectKind) return false;
  const auto key = resolve_object_by_key(files, r->file, r->id);
  if (!key) return false;
  const auto flags = model_flags(files, key->file, key->id);
  return flags && (*flags & 8) != 0;
}

// The model an object draws, and whether it has one.
std::optional<ObjectRef> model_of(LoadedFiles files, const ResolvedObject& r) {
  const StreamFile& f1 = files[std::size_t(r.file)];
  const auto record = f1.records_0100.find(r.id);
  if (record == f1.records_0100.end() || record->second[1] == 0) return std::nullopt;
  // The record's second value picks the model, 0 meaning none. If the name at that index starts
  // with "#", the model is searched for by that name through the links; otherwise it is that index
  // in the same file. A negative or too large index skips the name test and is passed on as it is.
  const std::int32_t k = record->second[1];
  const auto& names = f1.qrs->index.objects;
  if (k > 0 && std::size_t(k) < names.size() && !names[std::size_t(k)].name.empty() &&
      names[std::size_t(k)].name[0] == '#')
    return search_linked(files, r.file, names[std::size_t(k)].name);
  return ObjectRef{r.file, k};
}

// Parents are set only here, within one group; a chain that comes back to an object
// would make the world matrix and the opacity recurse without end, so it is cut at the
// object met again, which becomes a root.
void cut_parent_cycles(StreamScene& scene, std::size_t first, bool& warned) {
  // Assumes the group's objects run from first to the end of the list, so a parent less first is
  // an index into state.
  const std::size_t n = scene.objects.size() - first;
  std::vector<std::uint8_t> state(n, 0);  // 0 not seen, 1 on the walk, 2 done
  std::vector<std::size_t> walk;
  for (std::size_t o = 0; o < n; ++o) {
    walk.clear();
    std::size_t at = o;
    // Walks up the parents, marking as it goes. If 0 has parent 1, 1 has 2 and 2 has 1 again, the
    // walk from 0 meets 1 while it is still marked 1: object 1 loses its parent, and 0 and 2 both
    // hang from it. Reaching a parent marked 2 just ends the walk, as that chain was already
    // checked.
    while (state[at] == 0) {
      state[at] = 1;
      walk.push_back(at);
      const auto& parent = scene.objects[first + at].parent;
      if (!parent) break;
      const std::size_t p = *parent - first;
      if (state[p] == 1) {
        SceneObject& cut = scene.objects[first + p];
        // Logged before the parent is cleared, since the message reads it. The flag belongs to the
        // caller, so one scene gives at most one such line however many groups have cycles.
        if (!warned)
          kBuildLog.warn("stream {}: objects {} and {} name each other as parents", scene.stream, cut.id,
                         scene.objects[*cut.parent].id);
        warned = true;
        cut.parent.reset();
        break;
      }
      at = p;
    }
    // Done only after the walk is over; marking earlier would hide a cycle that comes back to the
    // object.
    for (const std::size_t w : walk) state[w] = 2;
  }
}

// Types 1, 2 and 3 give a directional, a cylinder and a cone light, and any other type a point
// light. The cylinder's inner and outer values are 1000.0 and 2000.0 as float bits.
SceneLight file_light(std::int32_t id, std::int16_t type) {
  SceneLight l;
  l.id = id;
  if (type == 1) {
    l.light = light::Light::directional(Mat4::identity(), Vec4{}, ps2f::kOne);
    return l;
  }
  l.light.intensity = ps2f::kOne;
  l.light.switch_byte = 0;
  if (type == 2) {
    l.light.kind = light::CylinderSpot;
    l.light.inner = kThousand;
    l.light.outer = kTwoThousand;
    l.light.matrix = Mat4::identity();
  } else if (type == 3) {
    l.light.kind = light::ConeSpot;
    l.light.matrix = Mat4::identity();
  } else {
    l.light.kind = light::Point;
    l.light.position = Vec4{0, 0, 0, ps2f::kOne};
  }
  return l;
}

}  // namespace

// Unnamed entries are skipped but still count, so from a first of 10 the names a, none, b map to
// 10 and 12. When a name occurs twice, the later one stays.
void build_name_index(std::unordered_map<std::string, std::size_t>& map,
                      std::span<const std::optional<std::string>> names, std::size_t first) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i]) map[*names[i]] = first + i;
}

// With repeated ids the last object wins here, while the parent search in build takes the first.
std::unordered_map<std::int32_t, std::size_t> object_index_map(std::span<const SceneObject> objects,
                                                              std::size_t first) {
  std::unordered_map<std::int32_t, std::size_t> map;
  map.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) map[objects[i].id] = first + i;
  return map;
}

// Works in numbered steps that lean on each other: the shadow lights must exist before objects
// look them up, a group's objects before their parents, and all the groups before the id map and
// the layer lists.
StreamScene StreamScene::build(LoadedFiles files, std::uint64_t file_index, std::uint16_t default_layer,
                               std::uint64_t stream) {
  if (file_index >= files.size()) fatal("stream scene: file index out of range");
  const StreamFile& s = files[std::size_t(file_index)];
  StreamScene scene;
  scene.stream = stream;
  scene.file_index = file_index;

  // 1 and 2: the default layer and the shadow lights, both from the slot table.
  if (s.slot_table && s.slot_table->class0_zero) default_layer = *s.slot_table->class0_zero;
  scene.default_layer = default_layer;
  if (s.slot_table) {
    std::vector<std::pair<std::uint32_t, const ShadowRecord*>> records;
    for (const auto& [id, r] : s.records_1800) records.emplace_back(std::uint32_t(id), &r);
    // Sorted because the order decides each light's index, which the objects store. Ids compare as
    // unsigned, so -1 comes after every positive id.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, r] : records) {
      const auto slot = s.slot_table->class1.find(std::int32_t(id));
      // A shadow record without a slot in the table makes no light, so indices follow the lights
      // made and not the records.
      if (slot == s.slot_table->class1.end()) continue;
      ShadowLight light;
      light.a = r->a;
      light.slot = std::int16_t(slot->second);
      light.b = std::int16_t(r->halves[2]);
      light.c = std::int16_t(r->halves[3]);
      light.d = r->d;
      light.e = r->e;
      // The size before the push is the index that the new light is about to get.
      scene.shadow_light_map[std::int32_t(id)] = scene.shadow_lights.size();
      scene.shadow_lights.push_back(light);
    }
  }

  // 3: the groups in id order, each one's members placed, then its parents.
  std::vector<const std::pair<std::int32_t, std::vector<std::int32_t>>*> groups;
  for (const auto& g : s.lists_0900) groups.push_back(&g);
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto* a, const auto* b) { return std::uint32_t(a->first) < std::uint32_t(b->first); });
  std::map<std::uint64_t, std::vector<effect::EffMember>> effect_members;  // read once a file
  std::vector<std::vector<std::optional<std::int16_t>>> group_actors;  // per member, an actor's layer
  bool warned_cycle = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Marks where this group begins in the two shared lists; parents are looked for only from
    // there on.
    const std::size_t first = scene.objects.size(), first_actor = scene.actors.size();
    std::vector<std::optional<std::size_t>> members;
    std::vector<std::optional<std::int16_t>> actors;
    for (const std::int32_t m : groups[g]->second) {
      // A dropped member leaves no trace, not even an empty place in the group's list.
      if (drops_member(files, file_index, m)) continue;
      std::array<std::int32_t, 4> values{};
      if (const auto r = s.records_2000.find(m); r != s.records_2000.end()) values = r->second;
      // A member without a 2000 record keeps four zeros: no flags, the default layer, and shadow
      // light id 0. Bit 2 means different things for an object and for an actor.
      const std::int32_t flags = values[0];
      const auto r = resolve_object(files, file_index, m);
      if (r && r->kind == kObjectKind) {
        SceneObject o;
        o.id = m;
        o.group = g;
        o.pair_key = values[1];
        o.inherits_opacity = (flags & 1) != 0;
        o.hidden_at_origin = (flags & 2) != 0;
        o.model = model_of(files, *r);
        o.draw_flags = o.model ? 3 : 0;
        const StreamFile& f1 = files[std::size_t(r->file)];
        if (const auto rec = f1.records_0100.find(r->id); rec != f1.records_0100.end() && rec->second[2] != 0)
          o.shadow = ObjectRef{r->file, rec->second[2]};
        o.layer = layer_of(s, values[2], default_layer);
        // An id without a light falls back to the light with id 0, and if that is missing too the
        // object is left without one.
        if (const auto l = scene.shadow_light_map.find(values[3]); l != scene.shadow_light_map.end())
          o.shadow_light = l->second;
        else if (const auto l0 = scene.shadow_light_map.find(0); l0 != scene.shadow_light_map.end())
          o.shadow_light = l0->second;
        // Each branch adds one place to both members and actors, which keeps the two in step; the
        // layer pass reads both at the same position.
        members.push_back(scene.objects.size());
        actors.emplace_back();
        scene.objects.push_back(std::move(o));
      } else if (r && r->kind == kActorKind) {
        SceneActor a;
        a.id = m;
        a.group = g;
        a.effect = ObjectRef{r->file, r->id};
        a.repeats_while_placed = (flags & 2) != 0;
        a.layer = layer_of(s, values[2], default_layer);
        // Many actors can draw on one file, so its effect members are read on first use and kept
        // for the rest of this build.
        auto cached = effect_members.find(r->file);
        if (cached == effect_members.end())
          cached = effect_members.emplace(r->file, effect::read_eff_members(files[std::size_t(r->file)].qrs->index)).first;
        for (const auto& e : cached->second) {
          if (e.object == r->id) {
            a.effect_frames = std::int16_t(std::uint16_t(e.frames.size()));  // the console kept an i16
            break;
          }
        }
        actors.emplace_back(a.layer);
        members.push_back(std::nullopt);
        scene.actors.push_back(a);
      } else {
        members.push_back(std::nullopt);
        actors.emplace_back();
      }
    }
    // 3.4 and 3.5: parents among this group's objects only.
    auto first_with_id = [&](std::int32_t id, std::optional<std::size_t> other_than) -> std::optional<std::size_t> {
      // An object that names itself as parent does not find itself, though another object of the
      // group with the same id would still be taken.
      for (std::size_t i = first; i < scene.objects.size(); ++i)
        if (i != other_than && scene.objects[i].id == id) return i;
      return std::nullopt;
    };
    for (std::size_t i = first; i < scene.objects.size(); ++i)
      if (const auto p = parent_id(s, scene.objects[i].id)) scene.objects[i].parent = first_with_id(*p, i);
    // Needs every object parent of the group in place. Actors are linked afterwards and cannot
    // close a cycle, because only objects are found as parents.
    cut_parent_cycles(scene, first, warned_cycle);
    for (std::size_t i = first_actor; i < scene.actors.size(); ++i)
      if (const auto p = parent_id(s, scene.actors[i].id)) scene.actors[i].parent = first_with_id(*p, std::nullopt);
    scene.group_members.push_back(std::move(members));
    group_actors.push_back(std::move(actors));
  }

  // 4: ids to objects.
  scene.id_to_index = object_index_map(scene.objects, 0);

  // 5: layers in the reverse order of their first use, each one's objects reversed.
  for (std::size_t g = 0; g < scene.group_members.size(); ++g) {
    const auto& members = scene.group_members[g];
    for (std::size_t m = 0; m < members.size(); ++m) {
      std::int16_t layer = 0;
      std::optional<std::size_t> object;
      if (members[m]) {
        object = *members[m];
        layer = scene.objects[*object].layer;
      } else if (group_actors[g][m]) {
        layer = *group_actors[g][m];
      } else {
        continue;
      }
      auto entry = std::find_if(scene.layer_lists.begin(), scene.layer_lists.end(),
                                [&](const auto& e) { return e.first == layer; });
      // An actor's layer gets an entry too, though no object goes into it, so actors also affect
      // the order of the layers.
      if (entry == scene.layer_lists.end()) {
        scene.layer_lists.emplace_back(layer, std::vector<std::size_t>{});
        entry = scene.layer_lists.end() - 1;
      }
      if (object) entry->second.push_back(*object);
    }
  }
  // With A on layer 2, B on 5 and C on 2, the lists are 2: A, C and 5: B. After both reversals
  // they read 5: B, then 2: C, A.
  std::reverse(scene.layer_lists.begin(), scene.layer_lists.end());
  for (auto& [layer, list] : scene.layer_lists) std::reverse(list.begin(), list.end());

  // 6: names.
  const auto& names = s.qrs->index.objects;
  for (const auto& o : scene.objects) {
    // An id that has no name still adds an empty place, so object_names stays aligned with the
    // objects and its positions can serve as indices in name_map.
    if (o.id == 0 || o.id < 0 || std::size_t(o.id) >= names.size()) scene.object_names.emplace_back();
    else scene.object_names.emplace_back(names[std::size_t(o.id)].name);
  }
  build_name_index(scene.name_map, scene.object_names, 0);

  // 7: the camera that the camera keys move.
  for (const std::int32_t id : s.ids_0500)
    if (!scene.active_camera || std::uint32_t(id) < std::uint32_t(*scene.active_camera)) scene.active_camera = id;

  // 8: lights from the last to the first, the directional ones last.
  for (std::size_t i = s.ids_0600.size(); i-- > 0;)
    scene.lights.push_back(file_light(s.ids_0600[i].first, s.ids_0600[i].second));
  // The sort is stable, so lights of equal level keep the last-to-first order they were just
  // given.
  std::stable_sort(scene.lights.begin(), scene.lights.end(),
                   [](const SceneLight& a, const SceneLight& b) { return a.level() > b.level(); });

  // 9: the rest of the build's values.
  scene.view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, ps2f::kOne, ps2f::kOne};
  // A count of 120 frames gives a last frame of 119. Zero is handled apart, as subtracting 1 from
  // it unsigned would wrap to the largest number.
  scene.last_frame = s.id_0005 == 0 ? 0 : std::uint32_t(s.id_0005) - 1;
  // 1000.0 as float bits; while playing, update sets it anew before each draw.
  scene.far_distance = kThousand;
  return scene;
}

// The scene's file index must still be valid in the list passed in, or this stops the program.
// next_scene calls it for resident-tagged scenes before their first advance.
void StreamScene::reset_seek_table(LoadedFiles files) {
  if (file_index >= files.size()) fatal("stream scene: file index out of range");
  const std::int32_t count = files[std::size_t(file_index)].id_0005;
  // The frame count is the file's own, so the table keeps only the marks it meets.
  SeekTable table;
  // A count of zero or less still gives a size of 1, which leaves room for the mark at frame 0 set
  // below.
  table.size = count <= 0 ? 1 : std::uint64_t(count);
  table.marks[0] = 0;
  seek_table = std::move(table);
}

}  // namespace tovel::stream
