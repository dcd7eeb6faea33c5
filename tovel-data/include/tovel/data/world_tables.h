#pragma once
// The world group's record: what the towns, the fields and the story read besides the
// battle's and the menus' tables, and its store accessor.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// A landmark of a town's navigation: where it is (four floats), a word and sixteen bytes.
using LandmarkBytes = std::array<std::uint8_t, 16>;
#define TOVEL_LANDMARK_MEMBERS(X) \
  X(float, e0) X(float, e1) X(float, e2) X(float, e3) X(std::uint32_t, e4) X(LandmarkBytes, e5)
TOVEL_STORE_RECORD(qrLandmark, TOVEL_LANDMARK_MEMBERS);

// A sign of a town map: nine words.
#define TOVEL_ICON_POS_MEMBERS(X)                                                                       \
  X(std::int32_t, e0) X(std::int32_t, e1) X(std::int32_t, e2) X(std::int32_t, e3) X(std::int32_t, e4) \
  X(std::int32_t, e5) X(std::int32_t, e6) X(std::int32_t, e7) X(std::int32_t, e8)
TOVEL_STORE_RECORD(ICONPOS, TOVEL_ICON_POS_MEMBERS);

// An icon of the field map: six words.
#define TOVEL_FIELD_MAP_ICON_MEMBERS(X) \
  X(std::int32_t, e0) X(std::int32_t, e1) X(std::int32_t, e2) X(std::int32_t, e3) X(std::int32_t, e4) X(std::int32_t, e5)
TOVEL_STORE_RECORD(FIELDMAPICON, TOVEL_FIELD_MAP_ICON_MEMBERS);

// A town map's signs: the volume-1 symbol's name, where the rows lie on this volume, the rows.
#define TOVEL_TOWN_ICONS_MEMBERS(X) X(std::string_view, name) X(std::uint32_t, va) X(std::vector<ICONPOS>, rows)
TOVEL_STORE_RECORD(TownIcons, TOVEL_TOWN_ICONS_MEMBERS);

using OptText = std::optional<std::string_view>;
using OptTexts = std::vector<OptText>;
// Four vectors of four floats: a camera's or a standing place's table by stage or server.
using Vectors4 = std::array<std::array<float, 4>, 4>;
using MarkEntry = std::array<std::int8_t, 4>;
using MarkPos = std::array<MarkEntry, 5>;
using MerchanNum = std::array<std::array<std::int8_t, 5>, 5>;
// By field type, the icons of one kind, absent where the type has none.
using FieldIcons = std::vector<std::optional<std::vector<FIELDMAPICON>>>;

#define TOVEL_WORLD_MEMBERS(X)                                                                             \
  X(std::vector<std::string_view>, markers) X(std::vector<std::string_view>, map_labels)                  \
  X(std::vector<std::string_view>, book) X(std::vector<std::int16_t>, navi_marks)                         \
  X(std::vector<std::vector<qrLandmark>>, navi_landmarks)                                                 \
  X(std::vector<std::vector<std::optional<std::vector<std::uint8_t>>>>, navi_lines)                       \
  X(OptTexts, navi_points) X(OptTexts, rtpc_qrs_names) X(OptTexts, rtpc_weapon_names)                    \
  X(OptTexts, tvpc_weapon_names) X(OptTexts, sign_weapon_names)                                           \
  X(std::vector<std::optional<std::vector<MarkEntry>>>, search_marks) X(OptTexts, search_dummies)         \
  X(std::vector<std::int32_t>, walk_extra_rows) X(std::vector<OptTexts>, rtpc_anms) X(OptTexts, rtpc_chat) \
  X(std::vector<OptTexts>, rtpc_chat_shop) X(std::vector<OptTexts>, rtpc_chat_mes)                        \
  X(std::vector<MarkPos>, mark_pos) X(MerchanNum, merchan_num) X(Vectors4, pg_cam_pos)                    \
  X(Vectors4, pg_cam_view) X(Vectors4, pg_inu_pos) X(Vectors4, pg_player_pos) X(OptTexts, pg_chat)        \
  X(Vectors4, breeder_cam_pos) X(Vectors4, breeder_cam_view) X(std::vector<TownIcons>, town_icons)        \
  X(FieldIcons, key_icons) X(FieldIcons, sub_icons) X(FieldIcons, base_icons) X(FieldIcons, tree_icons)   \
  X(FIELDMAPICON, fp_dungeon) X(OptTexts, field_minimap) X(OptTexts, level_str)
TOVEL_STORE_RECORD(World, TOVEL_WORLD_MEMBERS);

namespace store {

const World& world(Volume volume);
// The same, or the store's text when the volume's world group cannot be read.
std::expected<const World*, std::string> world_checked(Volume volume);

}  // namespace store
}  // namespace tovel
