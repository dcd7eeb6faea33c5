/*
 * Turns an area's ambient system descriptors into entries, steps them each frame and carries part
 * of their state through saves. An entry pairs a kind number with a variant state: code here first
 * picks by kind, then asks the variant for the type it expects, so an entry holding Inert passes
 * through every path without effect. build_system makes the entries, Systems::update leads them
 * through a schedule to step_entry, and the steps append draw commands to the list frame.commands
 * points at. Room and story events change entries between steps. save and restore must agree on
 * slot numbers and byte offsets, since nothing else records that layout.
 */
#include "tovel/world/systems/mod.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <fmt/core.h>

#include "tovel/data/anim.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/field/firefly.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/story_map/disc.h"
#include "tovel/world/systems/bird.h"
#include "tovel/world/systems/field.h"
#include "tovel/world/systems/field_water.h"
#include "tovel/world/systems/field_smoke.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/flare.h"
#include "tovel/world/systems/lake_sky.h"
#include "tovel/world/systems/leaves.h"
#include "tovel/world/systems/moving.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/room_pieces.h"
#include "tovel/world/systems/room_water.h"
#include "tovel/world/systems/route.h"
#include "tovel/world/systems/scenery.h"
#include "tovel/world/systems/scrolls.h"
#include "tovel/world/systems/sky.h"
#include "tovel/world/systems/snow.h"
#include "tovel/world/systems/statics.h"
#include "tovel/world/systems/tobj.h"
#include "tovel/world/systems/views.h"
#include "tovel/world/systems/water.h"

namespace tovel::systems {
namespace {

const log::Target kSystemsLog{"tovel_world::systems"};

// The position in this table is the kind number, the same number the switches below use: "water"
// stands at 4 and "birds" at 20. An entry put in the middle would shift the names of all kinds
// after it, and too short a list would leave empty names at the end without a compile error.
constexpr std::array<std::string_view, kSystemKinds> kNames = {
    "statics objects",       "statics animated objects", "scrolls",
    "sky",                   "water",                    "town smoke",
    "lens flare",            "lift source",              "animated field object",
    "field fireflies",       "area fireflies",           "snow and embers",
    "field smoke",           "weather state",            "field air objects",
    "field water surface",   "rain",                     "thunder",
    "field layout objects",  "TOBJ",                     "birds",
    "room water",            "sparks",                   "room lights",
    "pieces",                "lake sky",                 "leaves",
    "zone switch",           "marker animation",         "stage effect",
    "effect points",         "save-bit probe",           "marker",
    "story switch",          "counter",                  "backdrop animation",
    "stage objects",         "rocks",                    "hit stage objects",
};

// Each stand-in says once per run that it does nothing yet, so a log shows which kinds a
// session met without repeating itself every area.
std::array<std::atomic<bool>, kSystemKinds> g_told{};

// What a stand-in lacks: for the kinds whose Part gives every step but one value or list
// of the record, that part; the rest lack the whole record.
std::string_view missing_record(std::uint64_t kind) {
  switch (kind) {
    case 9: return "its count and places come";
    case 14: return "its distance ahead of the view comes";
    case 15: return "the field's water record comes";
    case 36: return "its mode, clip and object names come";
    default: return "its parameters come";
  }
}

// kind indexes both g_told and kNames unchecked, so it must already be below kSystemKinds;
// build_system tests that first. exchange returns the old flag, so only the first call for a kind
// logs, even if two threads build at once. The entry keeps its real kind, which means find still
// returns it although its state is Inert.
SystemEntry stand_in(std::uint64_t kind) {
  if (!g_told[kind].exchange(true)) {
    kSystemsLog.info("ambient system {} ({}) is not ported yet: {} from the console program", kind, kNames[kind],
                     missing_record(kind));
  }
  return {kind, Inert{}};
}

// The message a field-only builder ends the build with outside a field, and a
// dungeon-only one outside a dungeon. The fireflies, the area fireflies and the lake sky
// also stand in story maps and lake dungeons, so what they need is their own builders'
// to say.
std::string_view field_only(std::uint64_t kind) {
  switch (kind) {
    case 11: return "a field's snow";
    case 16: return "a field's rain";
    case 17: return "a field's thunder";
    case 19: return "a field's TOBJ";
    case 20: return "a field's BIRD";
    // An empty text means the kind is not bound to a field; build_system tests for emptiness
    // before it looks at the context. dungeon_only below answers in the same way.
    default: return {};
  }
}
std::string_view dungeon_only(std::uint64_t kind) {
  switch (kind) {
    case 21: return "a dungeon's water";
    case 22: return "a dungeon's sparks";
    case 23: return "a dungeon's room lights";
    case 24: return "a dungeon's pieces";
    case 26: return "a dungeon's leaves";
    default: return {};
  }
}

// Null covers two cases, no record at all and a record that holds another type, so a builder
// treats a record of the wrong type just like a missing one.
template <class P>
const P* params_of(const ParamRecord* record) {
  return record ? std::get_if<P>(record) : nullptr;
}

// A pointer record's pointer, null when the descriptor has none.
template <class P>
P params_or_null(const ParamRecord* record) {
  // P is itself a pointer type here, so p points at the pointer held inside the record. The result
  // is null for a missing record, for a record of another type, and for a record whose own pointer
  // is null.
  const P* p = params_of<P>(record);
  return p ? *p : nullptr;
}

// Tests bit 11 of one save word per stage, with the words 20 bytes apart. The index is clamped to
// 0 to 4, so stage 2 reads at 0x504C + 40 = 0x5074 and an index of 9 reads the same word as 4.
// Without a stage or a save the answer is 0.
std::uint8_t probe_bit(const BuildContext& c) {
  if (!c.stage || !c.stage->save) return 0;
  const auto n = static_cast<std::size_t>(std::clamp(c.stage->index, 0, 4));
  return (c.stage->save->u32_at(0x504C + 20 * n) & 0x800u) != 0 ? 1 : 0;
}

// The view-bound systems read the view of the area they run in; without an area or a
// view they stay still.
std::optional<AmbientContext> view_context(const FrameContext& frame) {
  if (!frame.area || !frame.view) return std::nullopt;
  return ambient_context(ambient_view(frame.area->base(), *frame.view), frame.view->ground);
}

// The dungeon room's sparks, flames and pieces.
void step_room_furnishing(SystemEntry& entry, std::uint8_t operation, FrameContext& frame) {
  // The state is a variant, so at most one of these three tests succeeds, and none does for an
  // inert entry. The state type alone decides here; the caller has already narrowed the kind to
  // 22, 23 or 24.
  if (auto* sparks = std::get_if<Sparks>(&entry.state)) sparks_update(*sparks, operation, frame);
  if (auto* lights = std::get_if<RoomLights>(&entry.state)) room_lights_update(*lights, operation, frame);
  if (auto* pieces = std::get_if<Pieces>(&entry.state)) pieces_update(*pieces, operation, frame);
}

// The kinds handled before the kStep test near the end get every message, draw-only passes
// included, and pass the operation on or test it themselves. Kinds in the final switch run on
// kStep alone. A kind that must also act in other passes therefore belongs above that test, and
// each branch returns so that it can't fall through to the switch.
void step_entry(SystemEntry& entry, const UpdateMessage& m, FrameContext& frame, OtherSystems others) {
  // The zone filter reads its own passes.
  if (entry.kind == 27) {
    if (auto* zones = std::get_if<ZoneSwitch>(&entry.state)) zone_filter_update(*zones, m, frame, others);
    return;
  }
  if (entry.kind == 6) {
    if (auto* s = std::get_if<LensFlare>(&entry.state)) flare_update(*s, m.operation(), frame);
    return;
  }
  if (entry.kind == 9) {
    if (auto* s = std::get_if<std::shared_ptr<Fireflies>>(&entry.state); s && *s) {
      // Without an area or a view the update isn't called at all, so the swarm neither moves nor
      // uses the frame's random numbers in that pass.
      if (const auto view = view_context(frame)) fireflies_update(**s, m.operation(), *view, frame.rng, frame);
    }
    return;
  }
  if (entry.kind == 10) {
    if (auto* s = std::get_if<std::shared_ptr<AreaFireflies>>(&entry.state); s && *s) {
      if (const auto view = view_context(frame)) area_fireflies_update(**s, m.operation(), *view, frame.rng, frame);
    }
    return;
  }
  if (entry.kind == 11) {
    if (auto* s = std::get_if<std::shared_ptr<SnowState>>(&entry.state); s && *s) {
      // A function-local static: one object is handed to the update of every kind 11 entry, and it
      // outlives frames and areas. It is created when a snow entry with a state first gets here.
      static SnowParticles particles;
      if (const auto view = view_context(frame)) snow_update(**s, m.operation(), frame, *view, particles);
    }
    return;
  }
  if (entry.kind == 20) {
    auto* s = std::get_if<std::shared_ptr<Flock>>(&entry.state);
    // A flock in mode kFlockNone neither moves nor draws. Passes other than kStep leave here too,
    // so the birds' draw command is pushed only when they are stepped.
    if (!s || !*s || m.operation() != UpdateMessage::kStep || (*s)->mode == kFlockNone) return;
    if (const auto view = view_context(frame)) {
      flock_step(**s, *view);
      push_draw(frame, 20, 5, 0, 0);
    }
    return;
  }
  if (entry.kind == 12) {
    if (auto* s = std::get_if<std::shared_ptr<FieldSmoke>>(&entry.state); s && *s) {
      field_smoke_update(**s, m.operation(), frame);
    }
    return;
  }
  if (entry.kind == 16) {
    auto* s = std::get_if<RainState>(&entry.state);
    // Rain needs the camera position besides the ambient context, and view_context doesn't return
    // it. The two halves are therefore worked out here, under the same condition that area and
    // view are both present.
    if (!s || !frame.area || !frame.view) return;
    const AmbientView view = ambient_view(frame.area->base(), *frame.view);
    const AmbientContext c = ambient_context(view, frame.view->ground);
    // The ground pointer refers to the local c and is null when the context has no ground. It is
    // valid only during this call, so rain_update must not keep it.
    rain_update(*s, m.operation(), frame, {c.ground ? &*c.ground : nullptr, c.viewer, view.camera, c.box});
    return;
  }
  if (entry.kind == 17) {
    if (auto* s = std::get_if<std::shared_ptr<Thunder>>(&entry.state); s && *s) {
      if (const auto view = view_context(frame)) thunder_update(**s, m.operation(), frame, *view, others);
    }
    return;
  }
  if (entry.kind == 14) {
    if (auto* s = std::get_if<std::shared_ptr<AirLayer>>(&entry.state); s && *s) air_layer_update(**s, m.operation(), frame);
    return;
  }
  if (entry.kind == 28) {
    if (auto* s = std::get_if<std::shared_ptr<MarkerRoute>>(&entry.state); s && *s && m.operation() == UpdateMessage::kStep) {
      marker_route_update(**s, frame.rng, frame.requests);
    }
    return;
  }
  if (entry.kind == 15) {
    if (auto* s = std::get_if<std::shared_ptr<FieldWater>>(&entry.state); s && *s) {
      // Unlike snow or fireflies, the water is still updated when there is no area or view; it
      // then gets a default AmbientContext. The TOBJ and the statics below do the same.
      field_water_update(**s, m.operation(), frame, view_context(frame).value_or(AmbientContext{}));
    }
    return;
  }
  if (entry.kind == 25) {
    if (auto* s = std::get_if<std::shared_ptr<LakeSky>>(&entry.state); s && *s) {
      lake_sky_update(**s, m.operation(), frame.lake, frame);
    }
    return;
  }
  if (entry.kind == 19) {
    if (auto* s = std::get_if<std::shared_ptr<FieldObjectState>>(&entry.state); s && *s) {
      // As with the snow particles, one object is shared by all kind 19 entries and lives on
      // between frames.
      static TobjMoves moves;
      field_object_update(**s, m.operation(), frame, view_context(frame).value_or(AmbientContext{}), moves);
    }
    return;
  }
  if (entry.kind == 36) {
    // Only an entry built from a MovingParams record has a moving part. The counter of the other
    // stage objects isn't stepped here; it changes in story_event.
    if (auto* s = std::get_if<StageObjects>(&entry.state); s && s->moving) moving_object_update(*s->moving, m.operation());
    return;
  }
  if (entry.kind == 0) {
    if (const auto* s = std::get_if<StaticsObjects>(&entry.state)) {
      const auto view = view_context(frame);
      statics_step(*s, m, frame, view.value_or(AmbientContext{}));
    }
    return;
  }
  if (entry.kind == 3) {
    if (auto* s = std::get_if<std::shared_ptr<SkyState>>(&entry.state); s && *s) {
      // The camera-following models stand under the camera's eye.
      const ps2f::Vec4 eye =
          frame.area && frame.view ? ambient_view(frame.area->base(), *frame.view).camera : ps2f::Vec4{};
      sky_step(**s, m.operation(), eye, others, frame);
    }
    return;
  }
  if (entry.kind == 7) {
    if (auto* s = std::get_if<LiftSource>(&entry.state)) lift_source_step(*s, m.operation(), frame.rng);
    return;
  }
  if (entry.kind == 30) {
    if (auto* s = std::get_if<std::shared_ptr<FlickerPoints>>(&entry.state); s && *s) {
      flicker_points_step(**s, m.operation(), frame);
    }
    return;
  }
  // Both kinds need a view and share this path. The state type picks the call: WeatherState goes
  // to the bursts, LayoutObjects to the glitter.
  if (entry.kind == 13 || entry.kind == 18) {
    const auto view = view_context(frame);
    if (!view) return;
    if (auto* s = std::get_if<WeatherState>(&entry.state)) weather_bursts_step(*s, m.operation(), frame, *view);
    if (auto* s = std::get_if<LayoutObjects>(&entry.state)) layout_glitter_step(*s, m.operation(), frame, *view);
    return;
  }
  if (entry.kind == 34) {
    if (auto* s = std::get_if<Counter>(&entry.state)) counter_step(*s, m.operation(), frame, others);
    return;
  }
  if (entry.kind == 21) {
    if (auto* s = std::get_if<RoomWater>(&entry.state)) room_water_update(*s, m.operation(), frame);
    return;
  }
  if (entry.kind == 22 || entry.kind == 23 || entry.kind == 24) {
    step_room_furnishing(entry, m.operation(), frame);
    return;
  }
  if (entry.kind == 26) {
    // The dungeon's record keeps its leaf switch on: every room with a tree shows its leaves.
    if (auto* s = std::get_if<std::shared_ptr<DungeonLeaves>>(&entry.state); s && *s) {
      leaves_update(**s, m.operation(), true, frame.rng, frame);
    }
    return;
  }
  // From here on a pass that isn't a step does nothing, so these kinds neither advance nor push a
  // command in it.
  if (m.operation() != UpdateMessage::kStep) return;
  switch (entry.kind) {
    case 2:
      if (auto* scrolls = std::get_if<ScrollPhases>(&entry.state)) scrolls_step(*scrolls, m.operation());
      break;
    case 4:
      // Only a water whose record asked for a posed object has work here, and it needs the model
      // services, a view and a camera as well. If one of them is absent the object is left as it
      // was for this step.
      if (auto* w = std::get_if<WaterValue>(&entry.state); w && w->posed && w->models && frame.view &&
                                                         frame.view->camera) {
        posed_object_update(*w->posed, m, *frame.view->camera, *w->models, *frame.commands);
      }
      break;
    case 8:
      if (auto* clip = std::get_if<ClipPlayer>(&entry.state); clip && clip->clips) {
        // Tested before the clip is indexed, because operator[] on a vector makes no such check.
        // With 3 clips the last good index is 2, and a clip of 3 is already fatal.
        if (clip->clip >= clip->clips->size()) {
          fatal(fmt::format("an animated field object's clip {} is past the file's {} clips", clip->clip,
                            clip->clips->size()));
        }
        const anim::AdvanceResult r = (*clip->clips)[clip->clip].advance(clip->time, clip->speed);
        // previous has to take the old time before time is overwritten, or both would hold the new
        // one. When the clip didn't move, both keep their values, and the draw command below is
        // still pushed.
        if (r.moved) {
          clip->previous = clip->time;
          clip->time = r.time;
        }
        push_draw(frame, 8, 6, 0, 0);
      }
      break;
    case 37:
      if (auto* swarm = std::get_if<DiscSwarm>(&entry.state)) disc_swarm_update(*swarm, frame);
      break;
    case 38:
      if (auto* ref = std::get_if<DiscStageRef>(&entry.state); ref && ref->stage) disc_stage_update(*ref->stage, frame);
      break;
    case 33:
      if (const auto* s = std::get_if<StorySwitch>(&entry.state)) {
        // The command is the statics' (kind 0): layer 30 while the switch is off.
        push_draw(frame, 0, 3, s->on == 0 ? 30 : 0, 5);
      }
      break;
    default:
      break;
  }
}

// Copies bytes instead of casting the pointer, since a byte array promises no alignment for a
// 32-bit access. There is no bounds check: at + 4 must fit in the span, so 64 is the last valid
// offset in a Block. The bytes are in the machine's own order, which get_i32 reads back unchanged.
void put_i32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
std::uint32_t get_i32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The 68-byte weather block as the field keeps it: 16 words of state, then the value.
using Block = std::array<std::uint8_t, 68>;
// Word i goes to byte 4 * i and comes from row i / 4, column i % 4: word 6 is state[1][2] and
// lands at byte 24. The separate value follows the 16 words at byte 64.
Block block_of(const world::FieldSave& save) {
  Block b{};
  for (std::size_t i = 0; i < 16; ++i) put_i32(b, i * 4, save.state[i / 4][static_cast<int>(i % 4)]);
  put_i32(b, 64, static_cast<std::uint32_t>(save.value));
  return b;
}
// The exact inverse of block_of. The two must change together, or the entries' bytes would end up
// in other words of the field's save.
void store_block(world::FieldSave& save, const Block& b) {
  for (std::size_t i = 0; i < 16; ++i) save.state[i / 4][static_cast<int>(i % 4)] = get_i32(b, i * 4);
  save.value = static_cast<std::int32_t>(get_i32(b, 64));
}
// The callers use offsets 52 and 60, neither a multiple of eight, so the copy by memcpy is needed
// here as well. at + 8 must fit in the span.
void put_u64(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t v) { std::memcpy(bytes.data() + at, &v, 8); }
std::uint64_t get_u64(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t v = 0;
  std::memcpy(&v, bytes.data() + at, 8);
  return v;
}

// Kind 19's saved words: the stand-in's own, or the built object's.
template <class State>
auto tobj_words(State& s) -> decltype(std::get_if<TobjWords>(&s)) {
  if (auto* w = std::get_if<TobjWords>(&s)) return w;
  // save passes a const state, yet a const shared_ptr still leads to writable words. The declared
  // return type puts the const back, so save gets a read-only pointer and restore a writable one
  // from the same template.
  if (auto* o = std::get_if<std::shared_ptr<FieldObjectState>>(&s); o && *o) return &(*o)->words;
  return nullptr;
}

std::size_t value_slot(std::uint64_t slot) {
  // The slot comes from a record, so it is tested before it can index the saved values; a slot
  // equal to kSavedValues is already too large.
  if (slot >= kSavedValues) fatal(fmt::format("a water's save slot {} is past the {} values", slot, kSavedValues));
  return static_cast<std::size_t>(slot);
}

}  // namespace

// Takes any number, unlike stand_in, which needs a kind already known to be in range.
std::string_view kind_name(std::uint64_t kind) { return kind < kSystemKinds ? kNames[kind] : "unknown"; }

// Appends to whichever list frame.commands points at, which must not be null. run_area_frame may
// swap that pointer for a scratch list, so a step should come through here rather than hold on to
// the list. DrawCommand's field order differs from the parameter order: the kind goes last.
void push_draw(FrameContext& frame, std::uint8_t kind, std::uint16_t code, std::uint16_t argument, std::uint64_t index,
               const std::array<std::uint32_t, 4>& payload) {
  frame.commands->push_back({code, argument, index, payload, kind});
}

// skip_ is the position of the entry that is asking, so a system never finds itself, even when it
// looks for its own kind. The result points into the entries and goes stale once entries are added
// or replaced.
SystemEntry* OtherSystems::first_of(std::uint64_t kind) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i != skip_ && entries_[i].kind == kind) return &entries_[i];
  }
  return nullptr;
}

// There are three outcomes. A usable descriptor gives a working entry, a missing or unsuitable
// record mostly gives an inert one through stand_in, and a builder's failure comes back as an
// error text. A kind out of range is fatal, and that test comes first because the kind indexes
// tables later.
Built<SystemEntry> build_system(const SystemDesc& desc, BuildContext& c) {
  const std::uint64_t k = desc.kind;
  if (k >= kSystemKinds) fatal(fmt::format("ambient system kind {} is past the {} kinds", k, kSystemKinds));
  // The cases for kinds 11, 16, 17 and 20 dereference c.field without testing it and rely on this
  // line. A kind taken out of field_only would need its own test there.
  if (const auto text = field_only(k); !text.empty() && !c.field) return std::unexpected(std::string(text));
  if (const auto text = dungeon_only(k); !text.empty() && !c.dungeon) return std::unexpected(std::string(text));
  switch (k) {
    case 0:
      if (const auto* p = params_of<StaticsParams>(desc.params)) {
        auto built = statics_build(*p, desc.params, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::move(*built)};
      }
      return stand_in(k);
    case 1:
      // Three ways through: a ride record with statics is built in full, another record is kept in
      // an entry with no objects, and no record gives an inert entry. link_stage copes with the
      // middle case, because it skips indices past the object list.
      if (const auto* p = params_of<RideParams>(desc.params); p && !p->statics.empty()) {
        auto built = animated_objects_build(*p, desc.params, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::move(*built)};
      }
      if (desc.params) return SystemEntry{k, AnimatedObjects{desc.params, {}}};
      return stand_in(k);
    case 2:
      if (desc.params) return SystemEntry{k, scrolls_build(desc.params)};
      return stand_in(k);
    case 3:
      if (const auto* p = params_of<const SkyParams*>(desc.params); p && *p) {
        auto built = sky_build(**p, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::make_shared<SkyState>(std::move(*built))};
      }
      return stand_in(k);
    case 4:
      if (const auto* p = params_of<WaterParams>(desc.params)) {
        (void)value_slot(p->slot);
        WaterValue water{desc.params, 0, nullptr, c.posed_models};
        if (p->posed) {
          if (!c.posed_models) fatal("a water's posed object is built without the area's model services");
          auto posed = system_posed_object(*p->posed, *c.posed_models);
          if (!posed) return std::unexpected(std::move(posed.error()));
          // Held by shared pointer inside the state, so copies of the entry would share one posed
          // object.
          water.posed = std::make_shared<PosedSystemObject>(std::move(*posed));
        }
        return SystemEntry{k, std::move(water)};
      }
      return stand_in(k);
    case 7: return SystemEntry{k, LiftSource{desc.params, 0, 0}};
    case 8:
      if (const auto* p = params_of<ClipParams>(desc.params)) {
        auto built = animated_object_build(*p, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::move(*built)};
      }
      return stand_in(k);
    case 6:
      if (const auto* p = params_of<const FlareParams*>(desc.params); p && *p) {
        auto built = flare_build(**p, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::move(*built)};
      }
      return stand_in(k);
    case 9:
      if (params_of<const FireflyParams*>(desc.params)) {
        auto built = fireflies_new(desc, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::make_shared<Fireflies>(std::move(*built))};
      }
      return stand_in(k);
    case 10: {
      // Unless the caller brings its own, the swarms are the field's own.
      const std::string effect = c.field_type ? std::string(c.field_type->effect) : "EFF_sfpfir_1";
      // The closure refers to effect, a local of this case, so it must not be called after the
      // case ends. It is used only when the caller gives no swarm_elements.
      const auto own = [&effect] { return std::make_shared<field::SwarmList>(effect); };
      auto built = c.swarm_elements ? area_fireflies_new(desc, c, c.swarm_elements) : area_fireflies_new(desc, c, own);
      if (!built) return std::unexpected(std::move(built.error()));
      return SystemEntry{k, std::make_shared<AreaFireflies>(std::move(*built))};
    }
    case 11:
      if (const auto* p = params_of<const SnowParams*>(desc.params); p && *p) {
        // The build places the flakes on the field's own heights.
        GroundSource ground;
        // Without a layout the tag is Current and ground.field stays empty; with one, the tag is
        // Map and the field is that layout. Tag and pointer are set from the same value so that
        // they agree.
        ground.tag = c.layout ? GroundSource::Map : GroundSource::Current;
        ground.field = c.layout;
        return SystemEntry{k, std::make_shared<SnowState>(snow_build(**p, *c.field, c.snow_groups, ground, c.rng))};
      }
      return stand_in(k);
    case 12: return SystemEntry{k, std::make_shared<FieldSmoke>(field_smoke_build(c.rng, c.assets.get()))};
    case 13: return SystemEntry{k, WeatherState{}};
    case 14:
      if (const auto* p = params_of<AirLayerParams>(desc.params)) {
        return SystemEntry{k, std::make_shared<AirLayer>(air_layer_build(*p, c))};
      }
      return stand_in(k);
    case 16: return SystemEntry{k, rain_build(*c.field, c.rng)};
    case 17: return SystemEntry{k, std::make_shared<Thunder>(thunder_build(*c.field))};
    // The rock fire points are the field's placed objects': the field builder fills
    // them in once its systems stand.
    case 18: return SystemEntry{k, LayoutObjects{}};
    case 20: {
      // A field without a start point circles from (0, 0).
      const ps2f::Vec4 start = c.layout ? ps2f::Vec4{c.layout->start_pos[0], c.layout->start_pos[1], 0, 0} : ps2f::Vec4{};
      return SystemEntry{k, std::make_shared<Flock>(flock_build(*c.field, c.effect_file, start))};
    }
    case 21: return SystemEntry{k, RoomWater{desc.params, c.dungeon, 0, nullptr}};
    // A missing record reaches this builder and the next two as a null pointer instead of giving
    // an inert entry. c.dungeon is present, because dungeon_only was tested above.
    case 22: return SystemEntry{k, sparks_build(params_or_null<const SparksDesc*>(desc.params), c.dungeon)};
    case 23: return SystemEntry{k, room_lights_build(params_or_null<const RoomLightsDesc*>(desc.params), c.dungeon)};
    case 24: return SystemEntry{k, pieces_build(params_or_null<const PiecesDesc*>(desc.params), c.dungeon)};
    case 25:
      if (const auto* p = params_of<const LakeSkyParams*>(desc.params); p && *p) {
        auto built = lake_sky_build(**p, c);
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, std::make_shared<LakeSky>(std::move(*built))};
      }
      return stand_in(k);
    case 26: {
      auto leaves = std::make_shared<DungeonLeaves>();
      leaves->dungeon = c.dungeon;
      return SystemEntry{k, std::move(leaves)};
    }
    case 27: return SystemEntry{k, ZoneSwitch{}};
    case 30: {
      // The se1_1 stage's model file, or the dungeon's rooms where a dungeon builds it; an
      // area with no model file to read stands in.
      const desktop::QrsFile* scene = c.scene ? c.scene.get() : (c.dungeon ? c.dungeon->rooms.get() : nullptr);
      if (!scene || scene->index.objects.empty()) {
        if (!g_told[k].exchange(true)) {
          kSystemsLog.info("ambient system {} ({}) is not ported yet: the area has no model file to read its points from",
                           k, kNames[k]);
        }
        return SystemEntry{k, Inert{}};
      }
      auto built = flicker_points_build(scene, c.rng);
      if (!built) return std::unexpected(std::move(built.error()));
      return SystemEntry{k, std::make_shared<FlickerPoints>(std::move(*built))};
    }
    case 15:
      // A field's water comes with its record; a field without water, or whose model file
      // lacks the water, has none.
      if (!c.water) return stand_in(k);
      if (auto water = field_water_build(c)) return SystemEntry{k, std::move(water)};
      // No message is logged here, unlike in the case above without a water record, as a field
      // whose water can't be built simply has none.
      return SystemEntry{k, Inert{}};
    case 19: return SystemEntry{k, std::make_shared<FieldObjectState>(tobj_build(c))};
    // The save bit is read once, during the build. step_entry does nothing for kind 31, so a later
    // change to the save doesn't reach this entry through a step.
    case 31: return SystemEntry{k, SaveBitProbe{0, c.field_ui, probe_bit(c)}};
    case 32: return SystemEntry{k, Inert{}};
    case 33: return SystemEntry{k, StorySwitch{}};
    case 34: return SystemEntry{k, Counter{}};
    case 28:
      // Only an area with its model file has a route to follow.
      if (c.scene) {
        auto route = marker_route_build(c.scene);
        if (!route) return std::unexpected(std::move(route.error()));
        return SystemEntry{k, std::make_shared<MarkerRoute>(std::move(*route))};
      }
      return stand_in(k);
    case 36:
      // A MovingParams record gives an object that step_entry moves; any other record is kept with
      // a counter at 0 and no moving part, for story_event to count; no record gives an inert
      // entry.
      if (const auto* moving = params_of<const MovingParams*>(desc.params); moving && *moving) {
        auto built = moving_object_build(**moving, {false, 0, 0, c.scene, c.volume});
        if (!built) return std::unexpected(std::move(built.error()));
        return SystemEntry{k, StageObjects{desc.params, 0, std::make_shared<MovingObject>(std::move(*built))}};
      }
      if (desc.params) return SystemEntry{k, StageObjects{desc.params, 0, nullptr}};
      return stand_in(k);
    case 37:
      if (params_of<DiscSwarmParams>(desc.params)) return build_disc_swarm(c);
      return stand_in(k);
    case 38:
      if (c.assets) return build_disc_stage(c);
      return stand_in(k);
    // Kinds 5, 29 and 35 have no case above and end here, whatever record they bring.
    default: return stand_in(k);
  }
}

// All or nothing: the systems are built in a local, so on an error the entries made so far are
// dropped and the caller gets only the text.
Built<Systems> Systems::from_descs(std::span<const SystemDesc> descs, BuildContext& context) {
  Systems systems;
  if (auto built = systems.build(descs, context); !built) return std::unexpected(std::move(built.error()));
  return systems;
}

// Appends to the entries already present. On an error it stops at once and leaves the entries
// built before the failing descriptor in place, so a caller that needs the old state intact should
// go through from_descs, as replace_stage does.
Built<void> Systems::build(std::span<const SystemDesc> descs, BuildContext& context) {
  entries.reserve(entries.size() + descs.size());
  for (const SystemDesc& d : descs) {
    auto entry = build_system(d, context);
    if (!entry) return std::unexpected(std::move(entry.error()));
    entries.push_back(std::move(*entry));
  }
  return {};
}

// The stage's entries are the first stage_count ones; those behind them keep their order. With 10
// entries, 4 of them the stage's, a new stage of 3 leaves 9 entries and a stage_count of 3. The
// new stage is built before anything is erased, so a failed build leaves the old one standing.
// Pointers into entries taken earlier are invalid afterwards.
Built<void> Systems::replace_stage(std::span<const SystemDesc> descs, BuildContext& context) {
  auto stage = from_descs(descs, context);
  if (!stage) return std::unexpected(std::move(stage.error()));
  // The minimum keeps the erase inside the list should stage_count be larger than the number of
  // entries.
  const auto old = static_cast<std::ptrdiff_t>(std::min(stage_count, entries.size()));
  entries.erase(entries.begin(), entries.begin() + old);
  entries.insert(entries.begin(), std::make_move_iterator(stage->entries.begin()),
                 std::make_move_iterator(stage->entries.end()));
  // Moving the elements out leaves the vector's length as it was, so its size still gives the
  // number of new entries.
  stage_count = stage->entries.size();
  return {};
}

// Returns the first match only, and compares just the low byte of the entry's kind, so a caller
// that depends on the exact kind has to test it again, as pieces_query does.
const SystemEntry* Systems::find(std::uint8_t kind) const {
  for (const SystemEntry& e : entries) {
    if ((e.kind & 0xFF) == kind) return &e;
  }
  return nullptr;
}

void Systems::update(std::span<const ScheduleStep> schedule, FrameContext& frame) {
  // walk gets the schedule and two callbacks: one hands an entry with its message and its fellow
  // systems to step_entry, the other pushes a separator command under kind 0.
  walk(
      schedule,
      [&](SystemEntry& entry, const UpdateMessage& m, OtherSystems others) { step_entry(entry, m, frame, others); },
      [&] { push_draw(frame, 0, DrawCommand::kSeparator, 0, 0); });
}

// A step runs the full schedule into a cleared command list. A frame without a step runs the
// draw-only schedule, also into a cleared list, unless the schedules keep the last commands. In
// that case the systems still run, but their output goes to scratch and the list from the previous
// frame stays as it was.
void run_area_frame(Systems& systems, const AreaSchedules& schedules, bool step, FrameContext& frame,
                    std::vector<DrawCommand>& scratch) {
  if (!step && schedules.keeps_last_commands) {
    std::vector<DrawCommand>* kept = frame.commands;
    scratch.clear();
    frame.commands = &scratch;
    systems.update(schedules.draw_only, frame);
    // Must follow the update: otherwise frame would go on pointing at scratch, and commands pushed
    // later would miss the caller's list.
    frame.commands = kept;
    return;
  }
  frame.commands->clear();
  systems.update(step ? schedules.full : schedules.draw_only, frame);
}

// Hands the lift's current value to the objects that ride on it. For each kind 1 entry it takes
// the first lift source among the other entries and writes its value into the third component of
// the offset of every object the record lists. An entry without a ride record, or with no lift
// source to find, is left alone.
void Systems::link_stage(const FrameView& view) {
  (void)view;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const OtherSystems others(entries, i);
    if (entries[i].kind != 1) continue;
    auto* objects = std::get_if<AnimatedObjects>(&entries[i].state);
    const auto* ride = objects ? params_of<RideParams>(objects->params) : nullptr;
    const SystemEntry* source = others.first_of(7);
    const auto* lift = source ? std::get_if<LiftSource>(&source->state) : nullptr;
    if (!ride || !lift) continue;
    for (const std::uint64_t index : ride->objects) {
      // The indices come from the record and the objects from the build, so an index past the
      // built objects is passed over.
      if (index >= objects->objects.size()) continue;
      RidingObject& o = objects->objects[static_cast<std::size_t>(index)];
      o.offset = {0, 0, lift->value, 0};
      o.matrix = ps2f::Mat4::from_rotation_translation(o.offset, {});
    }
  }
}

void Systems::room_event(std::uint8_t filter, std::uint8_t phase, RoomEventContext& room) {
  // Kinds 10, 21, 22, 23, 24 and 26 take the event (filter 255 reaching every entry).
  Rng none{13, 0};
  // A caller without a generator gets the local one, which starts from the same values on every
  // call, so such an event draws the same numbers each time. The entries reached by one event
  // share the generator, which makes their order matter.
  Rng& rng = room.rng ? *room.rng : none;
  for (SystemEntry& e : entries) {
    if (filter != 255 && (e.kind & 0xFF) != filter) continue;
    if (e.kind == 21) {
      if (auto* s = std::get_if<RoomWater>(&e.state)) room_water_enter(*s, phase, room);
    }
    if (auto* s = std::get_if<Sparks>(&e.state); s && e.kind == 22) sparks_room_link(*s, phase, room, rng);
    if (auto* s = std::get_if<RoomLights>(&e.state); s && e.kind == 23) room_lights_room_link(*s, phase, room, rng);
    if (auto* s = std::get_if<Pieces>(&e.state); s && e.kind == 24) pieces_room_link(*s, phase, room, rng);
    if (e.kind == 26) {
      // The leaves take phases 0 and 1 only; later phases are dropped here, while the other kinds
      // receive the phase as it is. The room's point is optional and is passed on as null when
      // absent.
      if (auto* s = std::get_if<std::shared_ptr<DungeonLeaves>>(&e.state); s && *s && phase <= 1) {
        leaves_event(**s, phase, room.point ? &*room.point : nullptr, room.models, rng);
      }
    }
  }
}

// Asks the first entry that find returns for this kind. Any kind but 24, or an entry without built
// pieces, gives an empty list rather than an error.
std::vector<hit::HitMesh> Systems::pieces_query(std::uint8_t kind, std::uint64_t a, std::uint64_t b) const {
  const SystemEntry* e = find(kind);
  const auto* pieces = e && e->kind == 24 ? std::get_if<Pieces>(&e->state) : nullptr;
  if (!pieces) return {};
  return pieces_hits(*pieces, a, b);
}

// An event's tag picks the kind it reaches: 0 for kind 33, 1 for 35 and 2 for 36. Kind 38 is
// tested first, so it gets every tag, but only while the context has an active part.
void Systems::story_event(const StoryEvent& event, StoryContext& context) {
  for (SystemEntry& e : entries) {
    if (e.kind == 38) {
      // The disc stage hears every signal.
      const auto* ref = std::get_if<DiscStageRef>(&e.state);
      if (ref && ref->stage && context.active) disc_stage_signal(*ref->stage, event, *context.active);
    } else if (event.tag == 0 && e.kind == 33) {
      // Flips between 0 and 1, so two such events bring the switch back to where it started.
      if (auto* s = std::get_if<StorySwitch>(&e.state)) s->on ^= 1;
    } else if (event.tag == 1 && e.kind == 35) {
      if (auto* s = std::get_if<Backdrop>(&e.state)) s->value = event.value;
    } else if (event.tag == 2 && e.kind == 36) {
      // The story raises the stage's counter up to the record's count; a record of mode
      // 2, or one without a count, is not counted by the story.
      auto* s = std::get_if<StageObjects>(&e.state);
      const auto* p = s ? params_of<CountParams>(s->params) : nullptr;
      // With a count of 3 the counter goes 1, 2, 3 and then stays at 3 however many events follow.
      if (p && p->first != 2 && p->count != 0) s->counter = std::min(s->counter + 1, p->count);
    }
  }
}

// Water and scroll state goes into the numbered values; rain, weather and TOBJ state goes into the
// shared 68-byte block. The fixed slots 19, 20, 22 and 23 must match those in restore. If two
// entries use the same slot, the later one wins.
void Systems::save(const SaveTarget& t) const {
  std::optional<Block> block;
  // The block starts from what the field already holds, so the parts whose system isn't present
  // keep their old bytes. Rain owns bytes 0 to 19, the weather state 20 to 51 and the TOBJ words
  // 52 to 67, which fills all 68 without overlap.
  if (t.weather) block = block_of(*t.weather);
  for (const SystemEntry& e : entries) {
    const SystemState& s = e.state;
    switch (e.kind) {
      case 2:
        if (const auto* p = std::get_if<ScrollPhases>(&s)) scrolls_save(*p, t);
        break;
      case 4:
        if (const auto* w = std::get_if<WaterValue>(&s)) {
          if (const auto* p = params_of<WaterParams>(w->params)) t.values[value_slot(p->slot)] = w->saved;
        }
        break;
      case 15:
        if (const auto* v = std::get_if<SurfaceValue>(&s)) {
          // One 64-bit value is split over two slots, the low half in 22 and the high half in 23:
          // 0x0000000200000005 is saved as 5 and 2.
          t.values[22] = static_cast<std::int32_t>(v->value & 0xFFFFFFFFu);
          t.values[23] = static_cast<std::int32_t>(v->value >> 32);
        }
        if (const auto* w = std::get_if<std::shared_ptr<FieldWater>>(&s); w && *w) {
          t.values[22] = static_cast<std::int32_t>((*w)->phase_u);
          t.values[23] = static_cast<std::int32_t>((*w)->phase_v);
        }
        break;
      case 21:
        if (const auto* w = std::get_if<RoomWater>(&s)) t.values[19] = w->saved;
        break;
      case 25:
        if (const auto* v = std::get_if<LakeSkyValue>(&s)) t.values[20] = v->saved;
        if (const auto* v = std::get_if<std::shared_ptr<LakeSky>>(&s); v && *v) t.values[20] = (*v)->saved;
        break;
      case 16:
        if (const auto* rain = std::get_if<RainState>(&s); rain && block) {
          const ThunderFields* th = &rain->thunder;
          // The optional flash takes two words, a flag and a value, so that a flash of 0 can be
          // told from no flash at all.
          put_i32(*block, 0, th->flash ? 1 : 0);
          put_i32(*block, 4, th->flash.value_or(0));
          put_i32(*block, 8, static_cast<std::uint32_t>(th->roll));
          put_i32(*block, 12, static_cast<std::uint32_t>(th->echo));
          put_i32(*block, 16, th->echo_pending ? 1 : 0);
        }
        break;
      case 13:
        // The weather state goes in with its last 16 bytes first.
        if (const auto* w = std::get_if<WeatherState>(&s); w && block) {
          std::memcpy(block->data() + 20, w->bytes.data() + 16, 16);
          std::memcpy(block->data() + 36, w->bytes.data(), 16);
        }
        break;
      case 19:
        if (const TobjWords* w = tobj_words(s); w && block) {
          put_u64(*block, 52, w->words[1]);
          // Word 0 covers bytes 60 to 67 and so runs across the end of the 16 state words: its
          // last four bytes are what store_block puts in the separate value.
          put_u64(*block, 60, w->words[0]);
        }
        break;
      default: break;
    }
  }
  // Written back once, after all entries have added their part. The block exists only if t.weather
  // was given, so the dereference holds.
  if (block) store_block(*t.weather, *block);
}

// Fills entries that are already built and creates none, so it has to run after the build; a saved
// value without a matching entry is ignored. The block is only read here and the source stays
// unchanged.
void Systems::restore(const RestoreSource& r) {
  std::optional<Block> block;
  if (r.weather) block = block_of(*r.weather);
  for (SystemEntry& e : entries) {
    SystemState& s = e.state;
    switch (e.kind) {
      case 2:
        if (auto* p = std::get_if<ScrollPhases>(&s)) scrolls_restore(*p, r);
        break;
      case 4:
        if (auto* w = std::get_if<WaterValue>(&s)) {
          if (const auto* p = params_of<WaterParams>(w->params)) w->saved = r.values[value_slot(p->slot)];
        }
        break;
      case 15:
        if (auto* v = std::get_if<SurfaceValue>(&s)) {
          // Each half goes through an unsigned 32-bit type before it is widened. Without that, a
          // saved -1 in slot 22 would extend its sign and overwrite the whole upper half with
          // ones.
          v->value = std::uint64_t{static_cast<std::uint32_t>(r.values[22])} |
                     std::uint64_t{static_cast<std::uint32_t>(r.values[23])} << 32;
        }
        if (auto* w = std::get_if<std::shared_ptr<FieldWater>>(&s); w && *w) {
          (*w)->phase_u = static_cast<std::uint32_t>(r.values[22]);
          (*w)->phase_v = static_cast<std::uint32_t>(r.values[23]);
        }
        break;
      case 21:
        if (auto* w = std::get_if<RoomWater>(&s)) w->saved = r.values[19];
        break;
      case 25:
        if (auto* v = std::get_if<LakeSkyValue>(&s)) v->saved = r.values[20];
        if (auto* v = std::get_if<std::shared_ptr<LakeSky>>(&s); v && *v) (*v)->saved = r.values[20];
        break;
      case 16:
        if (auto* rain = std::get_if<RainState>(&s); rain && block) {
          ThunderFields* th = &rain->thunder;
          // The flag at byte 0 decides; when it is 0 the value at byte 4 is ignored and the flash
          // is empty.
          th->flash = get_i32(*block, 0) != 0 ? std::optional(get_i32(*block, 4)) : std::nullopt;
          th->roll = static_cast<std::int32_t>(get_i32(*block, 8));
          th->echo = static_cast<std::int32_t>(get_i32(*block, 12));
          th->echo_pending = get_i32(*block, 16) != 0 ? 1 : 0;
        }
        break;
      case 13:
        // Only 20 of the 32 bytes come back; the rest restart at 0, 0.5 and 0.
        if (auto* w = std::get_if<WeatherState>(&s); w && block) {
          // Undoes the swap made in save: the first 16 bytes come from offset 36, and the next 4
          // from offset 20. Bytes 24 to 35 of the block are saved but not read back.
          std::memcpy(w->bytes.data(), block->data() + 36, 16);
          std::memcpy(w->bytes.data() + 16, block->data() + 20, 4);
          put_i32(w->bytes, 20, 0);
          put_i32(w->bytes, 24, 0x3F000000u);
          put_i32(w->bytes, 28, 0);
        }
        break;
      case 19:
        if (TobjWords* w = tobj_words(s); w && block) {
          // The offsets mirror save, with word 0 at 60 and word 1 at 52; reading them in index
          // order from 52 would exchange the two words.
          w->words[0] = get_u64(*block, 60);
          w->words[1] = get_u64(*block, 52);
        }
        break;
      default: break;
    }
  }
}

// An area that isn't also a SystemsOwner makes the cast return null and is left untouched, so
// callers may pass any kind of area.
void restore_area_systems(world::Area& area, const RestoreSource& source) {
  if (auto* owner = dynamic_cast<SystemsOwner*>(&area)) owner->ambient_systems().restore(source);
}

}  // namespace tovel::systems
