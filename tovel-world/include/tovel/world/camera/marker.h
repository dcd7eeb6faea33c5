#pragma once
// Cameras driven by an animation whose objects mark where the camera stands, where it
// looks and where a character is: "OBJ_marker_cam1", "OBJ_marker_target0" and
// "OBJ_marker_man0" of the clip "ANM_str<name>0". World combat's scene code loads, steps,
// reads and resets such an animation through `MarkerCamera`. Beside it, the small
// questions other world code hands to generic lookups.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world {

// The marker objects, by index: the camera, its target, the character.
inline constexpr std::array<std::string_view, 3> kMarkerObjects{"OBJ_marker_cam1", "OBJ_marker_target0",
                                                                "OBJ_marker_man0"};

// A marker's point this frame: found (1) and where, w 1.0.
struct MarkerPoint {
  std::int32_t found = 0;
  ps2f::Vec4 point;
  friend bool operator==(const MarkerPoint&, const MarkerPoint&) = default;
};

class MarkerCamera {
 public:
  virtual ~MarkerCamera() = default;
  // A new player, bound to the clip when there is a file; whether a clip is bound.
  virtual bool load() = 0;
  // One frame; the player's answer (1 when a non-looping clip ended), 0 without a clip.
  virtual std::uint32_t step() = 0;
  // Marker 0 to 2 of the current frame.
  virtual MarkerPoint marker(std::size_t index) const = 0;
  // Drops the player.
  virtual void reset() = 0;
};

class MarkerAnimation final : public MarkerCamera {
 public:
  MarkerAnimation(desktop::QrsFileRef source, std::string name) : source_(std::move(source)), name_(std::move(name)) {}

  bool load() override;
  std::uint32_t step() override;
  MarkerPoint marker(std::size_t index) const override;
  void reset() override { player_.reset(); }

  // "ANM_str" + name + "0".
  std::string clip_name() const;
  const std::optional<desktop::AnimPlayer>& player() const { return player_; }

 private:
  std::optional<desktop::AnimPlayer> player_;
  desktop::QrsFileRef source_;
  std::string name_;
};

// Whether a node is drawn: its id is not in the hidden list.
bool not_hidden(std::span<const std::int32_t> hidden, std::int32_t node);
// The first list that holds the id, with the id; none when no list does.
std::optional<std::pair<std::int32_t, std::vector<std::int32_t>>> list_holding(
    std::span<const std::vector<std::int32_t>> lists, std::int32_t id);

}  // namespace tovel::world
