#pragma once
// The play journal's records: what the game hands over when something happens in play
// (a volume started, a place entered, a fight, an item got, a save), the journal line
// that carries one of them with its volume, frame and wall-clock time, and that line's
// JSON text. Lines are written in one fixed compact form; a reader also takes the looser
// forms a person editing the file, or another JSON writer, would produce.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/data/volume.h"

namespace tovel::events {

// Where an item came from; written by name, in this index order.
enum class ItemSource : std::uint8_t { Chest, TrappedChest, Idol, Shop, Drop, Trade, Gift, Drain, Event };
enum class Server : std::uint8_t { Delta, Theta, Lambda, Sigma, Omega };
enum class Town : std::uint8_t { SelVarin, BraeTolland, OrlaTenmire, HoldVarn, SernIvel };

struct Item {
  std::uint8_t category = 0;
  std::uint16_t id = 0;
  // The console game's item code: not negative and below 0x100000 gives id = the low 16
  // bits and category = bits 16 to 19; any other code is no item.
  static std::optional<Item> from_code(std::int32_t code);
  bool operator==(const Item&) const = default;
};

struct Floor {
  std::uint8_t dungeon = 0;
  std::uint8_t floor = 0;
  bool operator==(const Floor&) const = default;
};

struct Foe {
  enum class Kind : std::uint8_t { Enemy, Boss };
  Kind kind = Kind::Enemy;
  std::uint16_t id = 0;
  bool operator==(const Foe&) const = default;
};

// An area reached by its server and the three keyword ids of its gate address.
struct Area {
  Server server = Server::Delta;
  std::array<std::int32_t, 3> words{};
  std::optional<std::uint16_t> story;
  bool operator==(const Area&) const = default;
};
struct Story {
  std::uint16_t number = 0;
  bool operator==(const Story&) const = default;
};
using Place = std::variant<Town, Area, Story>;

struct VolumeStarted {
  Volume volume;
  bool operator==(const VolumeStarted&) const = default;
};
struct Entered {
  Place place;
  std::optional<Floor> floor;
  bool operator==(const Entered&) const = default;
};
struct FloorChanged {
  Floor floor;
  bool operator==(const FloorChanged&) const = default;
};
struct Fought {
  Foe foe;
  bool operator==(const Fought&) const = default;
};
struct Defeated {
  Foe foe;
  bool operator==(const Defeated&) const = default;
};
struct ProtectBroken {
  Foe foe;
  bool operator==(const ProtectBroken&) const = default;
};
struct Drained {
  Foe foe;
  std::vector<Item> got;
  bool operator==(const Drained&) const = default;
};
struct GotItem {
  Item item;
  std::uint16_t n = 0;
  ItemSource from = ItemSource::Chest;
  bool operator==(const GotItem&) const = default;
};
struct Gave {
  std::uint8_t member = 0;
  Item item;
  bool operator==(const Gave&) const = default;
};
struct LearnedSkill {
  std::uint8_t member = 0;
  std::uint16_t skill = 0;
  bool operator==(const LearnedSkill&) const = default;
};
struct LevelUp {
  std::uint8_t member = 0;
  std::uint8_t level = 0;
  bool operator==(const LevelUp&) const = default;
};
struct Saved {
  std::uint8_t slot = 0;
  bool operator==(const Saved&) const = default;
};

// The twelve kinds, in index order.
using Event = std::variant<VolumeStarted, Entered, FloorChanged, Fought, Defeated, ProtectBroken, Drained, GotItem,
                           Gave, LearnedSkill, LevelUp, Saved>;

// The kind's name as the journal writes it ("GotItem").
std::string_view kind_name(const Event& event);

// One journal line.
struct Entry {
  Volume volume;
  // The session's frame counter when the frame's events were handed over.
  std::uint64_t at = 0;
  // Whole seconds since 1970; 0 when the clock reads earlier.
  std::uint64_t time = 0;
  Event event;
  bool operator==(const Entry&) const = default;
};

// The line's bytes, without its line feed, appended to `out`.
void write_entry(const Entry& entry, std::string& out);
std::string write_entry(const Entry& entry);

// One line (surrounding JSON whitespace allowed) as an entry, or why it does not read.
// The reason is never shown to the player: a line that does not read is skipped.
std::expected<Entry, std::string> read_entry(std::string_view line);

}  // namespace tovel::events
