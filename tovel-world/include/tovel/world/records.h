#pragma once
// The small records the world hands between its parts and to its hosts: world events,
// the place the party enters at, references to characters, host requests and the
// world's own random generator.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/rng.h"

namespace tovel::world {

// One entry of the world's event queue, which the area host takes whole once a frame.
// The area's own events (tags 0 to 3) have the same twelve bytes.
struct WorldEvent {
  // Tags: 0, 1 and 3 pass an area event on; 4 reports a stage (the sub-kind in `first`);
  // 5 the town state changed; 6 the step asks for the host's set-up handshake; 7 set-up.
  static constexpr std::uint8_t kPlaceChanged = 5;
  static constexpr std::uint8_t kStage = 4;
  static constexpr std::uint8_t kHandshake = 6;
  static constexpr std::uint8_t kSetUp = 7;
  // Area events end their list at the first tag above this.
  static constexpr std::uint8_t kLastAreaTag = 3;

  std::uint8_t tag = 0;
  std::uint8_t byte = 0;
  std::uint16_t half = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;

  friend bool operator==(const WorldEvent&, const WorldEvent&) = default;
};

// Where the party enters an area: the player's point (x, y, z, 1.0), facing as a 16-bit
// angle, and the three members' points.
struct EntryPlace {
  ps2f::Vec4 position;
  std::uint32_t facing = 0;
  std::array<ps2f::Vec4, 3> members{};
  friend bool operator==(const EntryPlace&, const EntryPlace&) = default;
};

// A rectangle of the wrapping world, console floats: the area's own bounds, or the
// window positions are wrapped into.
struct Bounds {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// What a cast hands the world at the end of its frame (cast_output.h).
struct CastOutput;

// A camera shot a character asks the area host for: from the eye toward the look point,
// with the shot's view value.
struct CameraShot {
  ps2f::Vec4 eye, look;
  std::int32_t view = 0;
  friend bool operator==(const CameraShot&, const CameraShot&) = default;
};

// A request of the world to the area host; kind 0xFFFF ends a list.
struct HostRequest {
  static constexpr std::uint16_t kEnd = 0xFFFF;
  // Kind 0 carries a character's camera shot; kind 21 one output of the cast, its
  // sub-kind in `half` and, for a character's event, the character's id in `word`.
  static constexpr std::uint16_t kCameraShot = 0, kCastOutput = 21;
  std::uint16_t kind = kEnd;
  std::uint16_t half = 0;
  std::uint32_t word = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::optional<CameraShot> camera;
  std::shared_ptr<const CastOutput> cast;
  // Outputs compare by what they hold.
  friend bool operator==(const HostRequest& a, const HostRequest& b);
};

enum class CharTag : std::uint16_t { Member = 0, Scene = 1, Ride = 2, Npc = 3, Object = 4, None = 0xFFFF };

// A reference to something in the area: a party member by character id, a battle-scene
// slot, the rideable creature, a non-player character by id, or a world object by number.
class CharRef {
 public:
  constexpr CharRef() = default;
  static constexpr CharRef none() { return {}; }
  static constexpr CharRef member(std::int32_t id) { return {CharTag::Member, static_cast<std::uint32_t>(id)}; }
  static constexpr CharRef scene(std::uint64_t slot) { return {CharTag::Scene, slot}; }
  static constexpr CharRef ride() { return {CharTag::Ride, 0}; }
  static constexpr CharRef npc(std::int32_t id) { return {CharTag::Npc, static_cast<std::uint32_t>(id)}; }
  static constexpr CharRef object(std::int16_t number) { return {CharTag::Object, static_cast<std::uint16_t>(number)}; }

  // Event scripts name characters by a 32-bit code: the top byte the kind, the low 24
  // bits the value. Kind 1 a member (low 16 bits the id), 2 a scene slot (24 bits), 3 the
  // ride, 4 an object (low 16 bits), 5 an NPC (24 bits); any other kind names nothing.
  static std::optional<CharRef> from_event_code(std::uint32_t code);
  // The code a script would name this reference by; none for CharTag::None.
  std::optional<std::uint32_t> event_code() const;

  constexpr CharTag tag() const { return tag_; }
  constexpr bool is_none() const { return tag_ == CharTag::None; }
  // The id of a member or NPC, the slot of a scene entry, the number of an object.
  constexpr std::int32_t id() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(payload_)); }
  constexpr std::uint64_t slot() const { return payload_; }
  constexpr std::int16_t number() const { return static_cast<std::int16_t>(static_cast<std::uint16_t>(payload_)); }

  // Whether two references name the same target: equal tags, and equal ids, slots or
  // numbers; every ride reference names the one ride, every empty one nothing alike.
  static bool same_target(const CharRef& a, const CharRef& b);

 private:
  constexpr CharRef(CharTag tag, std::uint64_t payload) : tag_(tag), payload_(payload) {}
  CharTag tag_ = CharTag::None;
  std::uint64_t payload_ = 0;
};

// A point of a screen polygon; a point with `skip` set closes no triangle.
struct PolygonPoint {
  ps2f::Vec4 position;
  std::uint32_t colour = 0;
  bool skip = false;
};

}  // namespace tovel::world
