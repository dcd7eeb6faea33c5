#pragma once
// Model files of posed bodies built in code: a clip of any length, a two-node figure
// ("CMP_trall" of a hip and a right hand, each with a mesh) and a weapon file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qrs_builder.h"
#include "tovel/data/archive.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::test {

desktop::QrsFileRef parse_qrs(const QrsBuilder& q, std::string_view name = "t");

// Object chunk (id, parent, model); clump chunk (id, members).
void object_chunk(QrsBuilder& q, std::int32_t id, std::int32_t parent, std::int32_t model);
void clump_chunk(QrsBuilder& q, std::int32_t id, std::span<const std::int32_t> members);
void clump_chunk(QrsBuilder& q, std::int32_t id, std::initializer_list<std::int32_t> members);
void alias_chunk(QrsBuilder& q, std::int32_t from, std::int32_t to);

// A mesh of one square from the origin along +x and +y, facing up, in one vertex colour;
// `flags` are the model's record flags.
std::int32_t square_model(QrsBuilder& q, std::string_view name, std::uint16_t flags = 0, std::int16_t side = 100,
                          std::array<std::uint8_t, 3> colour = {0x80, 0x80, 0x80});

// A constant translation controller.
AnimBuilder& at(AnimBuilder& a, std::int32_t object, std::array<float, 3> position);

struct Figure {
  desktop::QrsFileRef file;
  std::int32_t clip = 0, body = 0, hip = 0, hand = 0;
};
// The hip at (100, 0, 0), the hand at (0, 50, 0) under it, both drawn; clip "ANM_pose".
Figure figure(std::uint16_t hip_flags = 0, std::uint16_t hand_flags = 0);

// "{name}.qrs" holding "MDL_{name}" (and the "r"/"l" forms asked) as drawn objects.
std::vector<std::uint8_t> weapon_file(std::string_view name, std::initializer_list<std::string_view> suffixes);
// "MDL_{name}" as a drawn object whose owner "OWN_{name}" casts the silhouette "SHD_{name}".
std::vector<std::uint8_t> shadowed_weapon_file(std::string_view name);
// "ctu1body": "CMP_trall" of a hip and both hands as flat squares, and one clip of each
// name the player's acts play but those in `without` (the stands, walk, run and down pose
// looping), each standing still; with `colours`, both two-colour objects.
std::vector<std::uint8_t> special_body_file(std::initializer_list<std::string_view> without = {},
                                            bool colours = true);
// The same file with the body as a small jointed figure about 180 tall in a texture of four colours: hip,
// body, head, arms with the hands on them, legs. Its walk and run swing the legs and the
// arms, its attacks and skills raise the right arm forward, its stands sway the arms a
// little.
std::vector<std::uint8_t> figure_body_file(std::initializer_list<std::string_view> without = {},
                                           bool colours = true);
// A foe's body file `name`: the jointed figure in a foe's colours, standing in one looping
// clip of the name `clip` that sways its arms.
std::vector<std::uint8_t> foe_body_file(std::string_view name, std::string_view clip);
// A member's body file: the two-node figure of `figure()` as the file `name`.
std::vector<std::uint8_t> member_body_file(std::string_view name);
ArchiveRef archive_of(std::initializer_list<std::pair<std::string, std::vector<std::uint8_t>>> files);

}  // namespace tovel::test
