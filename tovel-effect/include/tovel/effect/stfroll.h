#pragma once
// The fourth volume's staff roll: a first logo page, the credits scrolling up while a ring
// turns, comets trailing particles along splines, a book that opens, the end pages, and a
// "finished" event. The scene computes everything that moves; its host draws the line,
// logo and model records it is handed and acts on its events. Floats are console bits.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/particle/tables.h"

namespace tovel {
struct StfRoll;
}
namespace tovel::effect {
class EffectHost;
class Elements;
struct EffectCx;
}  // namespace tovel::effect

namespace tovel::effect::stfroll {

struct StfRollLine {
  std::optional<std::string> text;  // none ends its table
  std::uint32_t x = 0, y = 0;
};

// The staff roll's tables as the volume's group gives them.
struct StfRollTables {
  std::vector<particle::GeneratorRow> gens;
  std::uint32_t gens_va = 0;
  std::vector<particle::ForceField> ffs;
  std::uint32_t ffs_va = 0;
  std::vector<std::uint32_t> rand_x, rand_y, rand_y2;
  std::vector<StfRollLine> lines, end_lines;
};

// The tables from the store's group: rows named by their console addresses, floats as bits.
StfRollTables tables_from(const StfRoll& group);

// A clip of the scene file: its frame count and whether it loops.
struct ClipInfo {
  std::uint32_t frames = 0;
  bool loops = false;
};

struct SceneClip {
  std::uint32_t time = 0;  // 1/256 frames
  std::uint32_t alpha = ps2f::kOne;
  std::uint16_t speed = 256;
  bool present = false;
};

// Which picture the logo record shows; the host names the textures.
enum class Logo : std::uint8_t { kFirst, kSecond, kWebAddress };

struct Comet {
  std::vector<std::int32_t> started;
  std::uint32_t main_flag = 0;
  std::int32_t main = 0;
  std::array<ps2f::Vec4, 4> path{};
  ps2f::Vec4 position;
  std::uint32_t anchor = 0;
  std::uint32_t t = 0;
  std::uint32_t segment = 0;
  std::uint32_t speed = 0;
  std::int32_t delay = 0;
  std::uint32_t own_main = 0, done = 0, finish_mode = 0;
  std::int32_t linger = 0;
};

struct StaffRollScene {
  std::array<std::vector<StfRollLine>, 2> tables;
  std::vector<std::pair<std::size_t, std::uint8_t>> active;
  std::vector<Comet> comets;
  std::uint32_t follow = 0, follow_anchor = 0;
  std::pair<std::uint32_t, std::int32_t> glow0{}, glow1{};
  SceneClip ring_clip, book_clip;
  std::optional<ClipInfo> ring_info, book_info;
  Logo logo = Logo::kFirst;
  ps2f::Vec4 followed_pos, start_point0, start_point1, place, turn;
  std::uint64_t line_counter = 0;
  std::int32_t line_gap = 20, line_gap2 = 5;
  std::uint32_t scroll = 0;
  std::int32_t countdown = 0, book_wait = 0;
  bool book_drawn = false;
  std::int32_t mode = 0, state = 0;
  std::uint32_t fade_step = 0, alpha = 0;
  std::int32_t phase_frame = 0, comet_timer = 0, comets_launched = 0, comets_max = 0;
  bool ring_done = false;
  std::int32_t page_delay = 0, end_countdown = 0, comet_serial = 0;
  bool done = false, lines_ended = false;
};

struct LineRecord {
  std::uint32_t x = 0, y = 0;
  std::size_t number = 0;
  std::string text;
};
struct LogoRecord {
  std::uint32_t alpha = 0;
  Logo logo = Logo::kFirst;
};
struct ModelRecord {
  std::uint16_t kind = 2;  // 2 the ring, 258 the book
  std::uint32_t time = 0;
  ps2f::Mat4 matrix;
  std::uint32_t alpha = 0;
};
using SceneDraw = std::variant<LineRecord, LogoRecord, ModelRecord>;

struct SceneEvent {
  std::uint32_t kind = 0;  // 0 a page is over (value 2), 1 finished, 2 the start's two points
  std::uint32_t value = 0;
  ps2f::Vec4 first, second;
  friend bool operator==(const SceneEvent&, const SceneEvent&) = default;
};

struct SceneFrame {
  std::vector<SceneDraw> draws;
  std::vector<SceneEvent> events;
};

struct Started {
  StaffRollScene scene;
  std::vector<SceneEvent> events;
};

// The scene, or "the staff roll's tables: ..." when its tables break what it relies on
// (at least 16 credit lines, each table ending with a row without text).
std::expected<Started, std::string> start(const StfRollTables& tables, std::optional<ClipInfo> ring,
                                          std::optional<ClipInfo> book);
// One frame. The comets' anchors live in the pool's anchor map.
SceneFrame step(StaffRollScene& scene, Elements& pool, EffectCx& cx, const StfRollTables& tables);

void add_line(StaffRollScene& scene, std::size_t n, std::uint8_t table);
Comet spawn_comet(StaffRollScene& scene, EffectHost& host, const StfRollTables& tables, std::uint32_t kind);
void finish_comet(EffectCx& cx, Comet& comet);
ps2f::Vec4 spline_point(std::uint32_t t, const std::array<ps2f::Vec4, 4>& points);
// One frame of a clip; true when it ended.
bool advance_clip(SceneClip& clip, const ClipInfo& info);

}  // namespace tovel::effect::stfroll
