#pragma once
// The payloads of the game's audio requests, as a mode writes them and the sound driver
// takes them: the listener of positional sounds, the scene that loads an area's music,
// the world state the music follows, and the cut-scene streams' music commands. They
// live with the audio engine so that it reads them without knowing the frame loop.
#include <cstdint>
#include <optional>
#include <variant>

#include "tovel/data/ps2f_vec.h"

namespace tovel {

struct Listener {
  ps2f::Vec4 pos, view;
  std::int32_t kind = 0;
  bool operator==(const Listener&) const = default;
};

namespace pg_bgm {
struct Init { bool operator==(const Init&) const = default; };
struct End { std::int32_t value = 0; bool operator==(const End&) const = default; };
struct Riding { bool on = false; bool operator==(const Riding&) const = default; };
struct InitTown { bool operator==(const InitTown&) const = default; };
struct RaceEnd { bool operator==(const RaceEnd&) const = default; };
}  // namespace pg_bgm
using PgBgmEvent = std::variant<pg_bgm::Init, pg_bgm::End, pg_bgm::Riding, pg_bgm::InitTown, pg_bgm::RaceEnd>;

struct SceneInput {
  std::optional<ps2f::Vec4> camera;
  ps2f::Vec4 coryl;
  std::int32_t block = 0;
  std::optional<std::int32_t> town;
  std::optional<ps2f::Vec4> breeder;
  bool operator==(const SceneInput&) const = default;
};

namespace sound_scene {
struct Toppage { bool operator==(const Toppage&) const = default; };
struct Desktop { bool operator==(const Desktop&) const = default; };
struct Title { bool operator==(const Title&) const = default; };
struct Town { std::uint8_t town = 0; bool crisis = false; bool operator==(const Town&) const = default; };
struct Field {
  std::uint8_t field_type = 0, bg = 0;
  bool hodrin = false;
  bool operator==(const Field&) const = default;
};
struct Dungeon { std::uint8_t dungeon_type = 0; bool operator==(const Dungeon&) const = default; };
struct Event {
  std::uint16_t field = 0;
  std::int32_t area_prev = 0;
  bool operator==(const Event&) const = default;
};
}  // namespace sound_scene
using SoundScene = std::variant<sound_scene::Toppage, sound_scene::Desktop, sound_scene::Title, sound_scene::Town,
                                sound_scene::Field, sound_scene::Dungeon, sound_scene::Event>;

struct BgmWorld {
  bool scene_replaced = false;
  std::int32_t town = 0;
  bool crisis = false;
  std::int32_t dt_bgm = 0;
  bool operator==(const BgmWorld&) const = default;
};

struct StreamGame {
  std::int32_t status = 0, field = 0;
  bool operator==(const StreamGame&) const = default;
};

struct StrBgm {
  std::int16_t sq = 0, sq2 = 0, time = 0;
  std::uint16_t vol = 0;
  std::int16_t cmd = 0;
  bool operator==(const StrBgm&) const = default;
};

}  // namespace tovel
