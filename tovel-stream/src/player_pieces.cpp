// The pieces of the ending, the opening and volume 2's parts: effect sprites drawn with the
// one "EFF_x001" sprite of the special's effect file, and rock and part models drawn as
// stream objects are.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/effect/sprite.h"
#include "tovel/stream/draw.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

constexpr std::uint8_t kStr0710 = 21, kStr1070 = 31;
constexpr std::array<std::string_view, 4> kRocks{"OBJ_se1_6roa", "OBJ_se1_6rob", "OBJ_se1_6roc", "OBJ_se1_6rod"};
constexpr std::string_view kRockFile = "str0580e";

// Every kind without a file of its own here falls back to the rock file.
std::string_view piece_file(std::uint8_t kind) {
  if (kind == kStr1070) return "str1070e";
  if (kind == kStr0710) return "str0710e";
  return kRockFile;
}

// A loaded file's name with every "p" at its end taken off: the disc keeps variants of one
// effect file under names padded that way.
bool names_file(const Bytes& name, std::string_view wanted) {
  // For example "str0580epp" is compared as "str0580e". A wanted name must not itself end in "p",
  // as the loaded name would have lost that letter and never match.
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == 'p') --n;
  return std::string_view(reinterpret_cast<const char*>(name.data()), n) == wanted;
}

// The first match wins, and the result is an index into the list as it stands now.
std::optional<std::uint64_t> loaded_file(LoadedFiles files, std::string_view wanted) {
  for (std::size_t i = 0; i < files.size(); ++i)
    if (names_file(files[i].name, wanted)) return i;
  return std::nullopt;
}

}  // namespace

bool piece_file_matches(const Bytes& name, std::string_view wanted) { return names_file(name, wanted); }

// Draws nothing without a scene, whose camera and lighting state the models need. The draws are
// handled in order, each by its own kind, and a kind other than 0, 1 or 2 is passed over.
void StreamPlayer::draw_pieces(desktop::Layers& layers, std::uint8_t kind, std::span<const PieceDraw> draws) {
  if (draws.empty() || !scene) return;
  const std::string_view wanted = piece_file(kind);
  // The sprite is kept until a special with another file comes along. The file name is noted even
  // when the load or the lookup fails, so a missing sprite is not searched for on every frame.
  // Without effects nothing is noted, and a world set later still gets its load.
  if (piece_sprite_file != wanted && effects) {
    StreamSprite built;
    const std::string name(wanted);
    if (effects->files.load(*archive, name))
      if (const auto object = effects->files.find_object(name, "EFF_x001"))
        built = stream_sprite(effects->files, object->first, effects->files.eff_member(object->first, object->second));
    piece_sprite = std::move(built);
    piece_sprite_file = name;
  }
  // Rocks come from this file whatever kind the special is, so it is looked up apart from the
  // wanted file.
  const auto rock_file = loaded_file(files, kRockFile);
  const auto view = host_view();
  const desktop::View scene_camera = scene_view(*scene);
  // A name is turned into an object id and that into a model; if either step finds nothing, the
  // piece is left out.
  const auto draw_object = [&](std::uint64_t file, std::string_view object, const Mat4& world) {
    const auto id = files[std::size_t(file)].qrs->object_index(object);
    if (!id) return;
    const auto model = resolve_object_by_key(files, file, *id);
    if (!model) return;
    draw_model(layers, scene_camera, files, *scene, {.file = model->file, .model = model->id, .world = world});
  };
  for (const PieceDraw& d : draws) {
    if (d.kind == 0) {
      if (!effects || piece_sprite.found != kSpriteFound) continue;
      // A copy, so one draw's position, scale and colour do not stay in the kept sprite.
      effect::EffectSprite sprite = piece_sprite.sprite;
      sprite.position = d.position;
      sprite.scale_x = d.a;
      sprite.scale_y = d.b;
      sprite.colour = d.sprite;
      sprite.alpha = d.alpha;
      effect::draw_sprite(sprite, effects->files, layers, 0, d.variant, view);
    } else if (d.kind == 1) {
      if (!rock_file) continue;
      // The rock names are a fixed list, so an index of 4 or more stops the program instead of
      // being skipped.
      if (d.model >= kRocks.size()) fatal(fmt::format("stream {}: rock model {} is past the four rocks", stream, d.model));
      draw_object(*rock_file, kRocks[std::size_t(d.model)], d.matrix);
    } else if (d.kind == 2) {
      // The part names come from the volume's tables, so their number can vary and an index past
      // them is skipped, not fatal.
      if (d.model >= specials.str1070.chunks.size()) continue;
      const Bytes& chunk = specials.str1070.chunks[std::size_t(d.model)];
      if (const auto file = loaded_file(files, wanted))
        draw_object(*file, std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()), d.matrix);
    }
  }
}

}  // namespace tovel::stream
