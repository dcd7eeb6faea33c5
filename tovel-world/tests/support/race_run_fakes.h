#pragma once
// A flag race run's surroundings for tests: fades that stay busy a set number of checks,
// a world that records what the run asks of it, and race tables whose rows tell apart
// the towns and the Moggles.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/race_tables.h"
#include "tovel/data/savedata.h"
#include "tovel/world/cast.h"
#include "tovel/world/moggle/race.h"

namespace tovel::world::testing {

inline std::uint32_t race_run_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline ps2f::Vec4 race_run_point(float x, float y, float z, float w = 1.0f) {
  return {race_run_bits(x), race_run_bits(y), race_run_bits(z), race_run_bits(w)};
}

// Each fade started or faded in reads busy for `busy_checks` checks, then done.
// The cup file's clips the tables name, beside the idle clip.
inline std::vector<std::string> race_cup_anims() {
  return {"ANM_xpchnut0", "ANM_xpcup1", "ANM_xpcup2", "ANM_xpcup3", "ANM_xpplace1", "ANM_xpplace2", "ANM_xpplace3"};
}

class RecordingFades final : public FadeHost {
 public:
  int busy_checks = 0;
  std::vector<std::string> calls;

  std::int32_t start_fade(std::uint32_t frames, std::uint32_t colour) override {
    calls.push_back("start " + std::to_string(frames) + " " + std::to_string(colour));
    remaining_ = busy_checks;
    return ++last_id_;
  }
  void fade_in(std::int32_t id, std::uint32_t frames, std::int32_t mode) override {
    calls.push_back("in " + std::to_string(id) + " " + std::to_string(frames) + " " + std::to_string(mode));
    remaining_ = busy_checks;
  }
  bool fade_busy(std::int32_t) const override {
    if (remaining_ == 0) return false;
    --remaining_;
    return true;
  }
  void end_fade(std::int32_t id) override { calls.push_back("end " + std::to_string(id)); }
  std::int32_t last_id() const { return last_id_; }

 private:
  std::int32_t last_id_ = 0;
  mutable int remaining_ = 0;
};

class RecordingRaceWorld final : public moggle::RaceWorld {
 public:
  ps2f::Vec4 player_position;
  std::uint32_t facing = 0;
  bool locked = false;
  bool ride_begins = true;
  bool is_riding = false;
  std::optional<std::pair<ps2f::Vec4, ps2f::Vec4>> ridden;
  std::uint8_t selector = 0;
  std::array<moggle::RaceCamera, 3> cameras{};
  std::optional<std::array<std::uint32_t, 3>> orbit;
  std::optional<bool> town_racing;
  std::optional<ps2f::Vec4> merchant;
  struct Shown {
    std::uint32_t word;
    std::uint16_t count;
    std::optional<std::int32_t> value;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::vector<Shown> flags_shown;
  std::vector<chara::RaceRequest> outputs;
  SaveData block = SaveData::zeroed();

  void move_player(const ps2f::Vec4& position, std::uint32_t f) override {
    player_position = position;
    facing = f;
  }
  std::uint32_t player_facing() const override { return facing; }
  void lock_player(bool l) override { locked = l; }
  bool start_race_ride(std::int32_t) override {
    if (ride_begins) is_riding = true;
    return ride_begins;
  }
  bool riding() const override { return is_riding; }
  void place_ridden(const ps2f::Vec4& position, const ps2f::Vec4& rotation) override {
    ridden = std::pair{position, rotation};
  }
  std::uint8_t camera_selector() const override { return selector; }
  void set_camera_selector(std::uint8_t s) override { selector = s; }
  moggle::RaceCamera camera(std::size_t record) const override { return cameras.at(record); }
  void set_camera_view(std::size_t record, const ps2f::Vec4& eye, const ps2f::Vec4& look) override {
    cameras.at(record).eye = eye;
    cameras.at(record).look = look;
  }
  void set_follow_orbit(std::uint16_t yaw, std::uint16_t pitch, std::uint32_t distance) override {
    orbit = std::array<std::uint32_t, 3>{yaw, pitch, distance};
  }
  void set_town_race_flag(bool racing) override { town_racing = racing; }
  std::optional<ps2f::Vec4> merchant_point() const override { return merchant; }
  void show_flags(std::uint32_t word, std::uint16_t count, std::optional<std::int32_t> value) override {
    flags_shown.push_back({word, count, value});
  }
  void cast_output(const chara::RaceRequest& request) override { outputs.push_back(request); }
  SaveData& save() override { return block; }
};

// Five towns' rows and nine Moggles' rows; row k of a table holds k in its first value,
// a table's own number in its second, so a row read from the wrong table shows.
inline Race race_run_tables() {
  Race race;
  auto rows = [](std::size_t n, float table) {
    race::Vec4s out;
    for (std::size_t k = 0; k < n; ++k) out.push_back({float(k), table, 10.0f, 1.0f});
    return out;
  };
  race.coryl_pos = rows(5, 1);
  race.coryl_rot = {0, 4096, 8192, 16384, -16384};
  race.ride_kind = rows(9, 2);
  race.ride_server = rows(5, 3);
  race.intro_pos_kind = rows(9, 4);
  race.intro_view_kind = rows(9, 5);
  race.intro_pos_server = rows(5, 6);
  race.intro_view_server = rows(5, 7);
  race.count_height = {40, 41, 42, 43, 44};
  race.end_pos = rows(5, 8);
  race.ride_end_pos = rows(5, 9);
  race.ride_end_rot = rows(5, 10);
  race.finish_cam_pos = rows(5, 11);
  race.finish_cam_view = rows(5, 12);
  race.cup_height = {60, 61, 62, 63, 64};
  race.cup_anms = {"ANM_none", "ANM_xpcup1", "ANM_xpcup2", "ANM_xpcup3"};
  race.place_anms = {"ANM_none", "ANM_xpplace1", "ANM_xpplace2", "ANM_xpplace3"};
  for (std::int32_t k = 0; k < 8; ++k) race.timer_cells.push_back({300 + 16 * k, 10});
  return race;
}

}  // namespace tovel::world::testing
