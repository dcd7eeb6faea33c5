#pragma once
// The characters events place in an area: the town's people and the flag race, the
// non-player characters of fields and dungeons, or nobody. One interface of 17 slots
// with defaults; `NoCast` answers every one of them with its default.
//
// A cast is called with the world it lives in, so before such a call the caller takes it
// out: `CastGuard` moves it out of its holder, leaves `NoCast` in its place and puts it
// back on every way out, whatever the call did to the holder meanwhile.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/input/pad.h"
#include "tovel/world/records.h"

namespace tovel::light {
struct Light;
}
namespace tovel::chara {
struct LightSet;
}

namespace tovel::desktop {
class Layers;
}

namespace tovel::world {

class WorldState;
class NpcCast;

enum class CastType : std::uint8_t { None, Npc, FlagRace };

enum class CastSlot : std::uint8_t {
  TypeId, Npcs, NpcsEdit, Find, TalkTargets, OnEntry, Update, EffectBodies, FocusPoint,
  Draw, AddPartyMember, ActorCommand, HostCommand, ScriptSignal, IsRacing, NpcIds,
  DisplayList, Count
};

// Slot 3: the character a reference names, as the cast knows it.
struct CastFind {
  WorldState* world = nullptr;
  CharRef ref;
};

// Slot 3's answer: `tag` is the reference's kind when found, kAbsent when not.
struct FoundChara {
  static constexpr std::int32_t kAbsent = -2;
  std::int32_t tag = kAbsent;
  std::string name;
  ps2f::Vec4 position;
  std::uint32_t reach = 0;
  std::int32_t angle = 0;
  std::uint8_t present = 0;
  bool found() const { return tag != kAbsent; }
};

// One character the player could talk to, at its wrapped offset from the player, with
// what the talk step's filter reads of it: its group, its state word (anything but 0
// makes it unselectable), its four busy words and its action code. Kept to a multiple
// of eight bytes: casts fill the per-frame list by value, and the copies of a 52-byte
// record stalled on their own stores.
struct alignas(8) TalkTarget {
  std::uint16_t kind = 0;
  std::uint16_t sub_kind = 0;
  std::int32_t id = 0;
  ps2f::Vec4 offset;
  std::int32_t angle = 0;
  std::uint32_t radius = 0;
  std::uint32_t flags = 0;
  std::uint16_t group = 0;
  std::uint16_t state = 0;
  std::array<std::uint16_t, 4> busy{};
  std::uint16_t action_code = 0;
};

// Slot 4: the cast appends its candidates for the player at `player`.
struct TalkTargets {
  WorldState* world = nullptr;
  ps2f::Vec4 player;
  std::vector<TalkTarget> list;
};

// The fades a cast may run on the area host's screen.
class FadeHost {
 public:
  virtual std::int32_t start_fade(std::uint32_t frames, std::uint32_t colour) = 0;
  virtual void fade_in(std::int32_t id, std::uint32_t frames, std::int32_t mode) = 0;
  virtual bool fade_busy(std::int32_t id) const = 0;
  virtual void end_fade(std::int32_t id) = 0;

 protected:
  ~FadeHost() = default;
};

// Slot 6: one frame of the cast.
struct CastUpdate {
  WorldState* world = nullptr;
  const PadFrame* pad = nullptr;
  FadeHost* fades = nullptr;
};

// Slot 7: the frame's extra lights the cast adds (a race town's gate lights).
class LightSink {
 public:
  virtual void add(const light::Light& light) = 0;

 protected:
  ~LightSink() = default;
};

// Slot 8: the race Moggle's ride parameters and the race-over byte; the world keeps it
// as world combat's focus point.
struct RideParams {
  std::uint32_t top_speed = 0;
  std::uint32_t acceleration = 0;
  std::uint32_t ease_in = 0;
  std::uint32_t ease_out = 0;
  std::int32_t race_over = 0;
  friend bool operator==(const RideParams&, const RideParams&) = default;
};

// Slot 9: the cast's drawing into the frame's draw collector.
struct CastDraw {
  WorldState* world = nullptr;
  const ps2f::Mat4* view = nullptr;
  // The cast's light set; none when the frame adds no light to the area's own set.
  const chara::LightSet* lights = nullptr;
  desktop::Layers* layers = nullptr;
};

// Slot 15's Moggle part: the first of the two references that names a Moggle of the cast,
// and what the host reads of that Moggle.
struct MoggleSnapshot {
  CharRef ref;
  // The character id of the Moggle's table row.
  std::int16_t moggle_class = 0;
  // The ground it stands on, and how far its view fade lets it be seen (a console float).
  std::uint32_t ground_bits = 0;
  std::uint32_t view_factor = 0;
  // The three race bytes: eating phase | mood << 8 | growth sequence << 16.
  std::uint32_t race_bytes = 0;
  // The mood alone.
  std::uint8_t second_race_byte = 0;
};

// Slot 15: the cast's ids for the area host.
struct NpcIds {
  static constexpr std::int32_t kMoggleFound = 3;
  std::vector<std::int32_t> ids;
  // kMoggleFound when `moggle` was found, else -1.
  std::int32_t marker = -1;
  std::optional<MoggleSnapshot> moggle;
  // rank << 24 | end mark << 16 | time, while a race runs.
  std::uint32_t race_status = 0;
  // 2 when no race runs.
  std::uint8_t timer_running = 2;
};

// Slot 16: up to three race flags shown on the party display.
struct FlagMarker {
  std::int32_t present = 0;
  ps2f::Vec4 position;
  std::int32_t value = 0;
};
struct FlagMarkers {
  std::array<FlagMarker, 3> slots{};
};

class Cast {
 public:
  virtual ~Cast() = default;

  virtual CastType type_id() const = 0;
  // The cast's non-player part.
  virtual const NpcCast* npcs() const { return nullptr; }
  virtual NpcCast* npcs_edit() { return nullptr; }
  virtual FoundChara find(const CastFind& query) const { (void)query; return {}; }
  virtual void talk_targets(TalkTargets& targets) { (void)targets; }
  virtual void on_entry(WorldState* world) { (void)world; }
  virtual void update(CastUpdate& frame) { (void)frame; }
  virtual void effect_bodies(LightSink& lights) { (void)lights; }
  virtual std::optional<RideParams> focus_point() const { return std::nullopt; }
  virtual void draw(CastDraw& draw) { (void)draw; }
  virtual bool add_party_member(WorldState* world, std::int32_t id) { (void)world; (void)id; return false; }
  virtual void actor_command(WorldState* world, const CharRef& ref, std::int32_t command, std::int32_t value) {
    (void)world; (void)ref; (void)command; (void)value;
  }
  // Whether the cast handled the command.
  virtual bool host_command(WorldState* world, std::uint64_t packed) { (void)world; (void)packed; return false; }
  virtual std::int32_t script_signal(WorldState* world, std::uint64_t packed) {
    (void)world; (void)packed;
    return 0;
  }
  virtual bool is_racing() const { return false; }
  virtual NpcIds npc_ids(const CharRef& current, const CharRef& previous) const {
    (void)current; (void)previous;
    return {};
  }
  virtual void display_list(FlagMarkers& markers) { (void)markers; }
};

// The cast of an area without characters, and the stand-in while the real cast runs.
class NoCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::None; }
  // Owns nothing, so every stand-in can be this one.
  static NoCast& shared();
};

// Where a world keeps its cast: `NoCast` whenever no cast of its own is in.
class CastHolder {
 public:
  CastHolder() = default;
  explicit CastHolder(std::unique_ptr<Cast> cast) { put(std::move(cast)); }

  Cast& get() const { return *current_; }
  // Moves the cast out, leaving NoCast; empty when none was in.
  std::unique_ptr<Cast> take();
  // Drops whatever cast is in and puts `cast` (NoCast for none) in its place.
  void put(std::unique_ptr<Cast> cast);

 private:
  std::unique_ptr<Cast> owned_;
  Cast* current_ = &NoCast::shared();
};

// Takes the cast out of its holder for the guard's life and puts it back on every way
// out. A cast taken out a second time from inside its own call is seen as NoCast.
class CastGuard {
 public:
  explicit CastGuard(CastHolder& holder) : holder_(holder), cast_(holder.take()) {}
  ~CastGuard() { holder_.put(std::move(cast_)); }
  CastGuard(const CastGuard&) = delete;
  CastGuard& operator=(const CastGuard&) = delete;

  // The cast taken out, or NoCast when the holder had none in.
  Cast& cast() const { return cast_ ? *cast_ : NoCast::shared(); }

 private:
  CastHolder& holder_;
  std::unique_ptr<Cast> cast_;
};

}  // namespace tovel::world
