#pragma once
// The ground of a random field: the scene file's cell piece is one flat tile, and each
// cell draws it laid over the generated ground there. Every vertex of the tile takes the
// height of the ground under it and the ground's lit colour there, so the 1600 cells make
// one surface with the hills and the light of the field, in the tile's own texture.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/gs/frame.h"

namespace tovel {
struct Field;
struct FieldRender;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::field {

// The cell piece's flat tile as its model holds it: for each rigid part (by its index in
// the model), the vertices' places in world units around the tile's centre and their own
// colours, and the model units of a world unit.
struct GroundTile {
  struct Vertex {
    float x = 0, y = 0;
    std::array<std::uint8_t, 3> colour{128, 128, 128};
  };
  struct Part {
    std::uint32_t object = 0;
    std::vector<Vertex> vertices;
  };
  std::vector<Part> parts;
  float model_units = 1.0f;

  // The tile of the scene file's object; none when the object has no model the file's
  // reader can read or the model has no rigid part with vertices.
  static std::optional<GroundTile> read(const desktop::QrsFile& scene, std::int32_t object);
};

// The ground's height under a point of the field (world units, wrapping every 48000) and
// its lit colour there (0.0 to 255.0 a channel), each between the four points of the
// height grid around it.
float ground_height(const Field& field, float x, float y);
std::array<float, 3> ground_colour(const FieldRender& render, float x, float y);

// The tile laid over the ground of the cell centred at (x, y): each vertex's height in
// model units and its colour, its own colour scaled by the lit colour (255, the ground in
// full light, keeps the vertex's own colour).
std::shared_ptr<const gs::ModelOverlay> ground_overlay(const GroundTile& tile, const Field& field,
                                                       const FieldRender& render, float x, float y);

}  // namespace tovel::field
