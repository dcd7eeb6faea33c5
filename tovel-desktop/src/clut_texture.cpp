/*
 * Looks up a texture by name in an archive file and returns the file, the texture's object index,
 * a palette index and the height. The public loaders differ in how they spell the file name,
 * whether they accept a palette name and whether they report the error; `load_from` does the work
 * for all of them.
 */
#include "tovel/desktop/clut_texture.h"

#include <string>

#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"

namespace tovel::desktop {

namespace {

// own_palette: the lower-casing loader never takes a palette by name.
DataResult<ClutTexture> load_from(const Archive& archive, std::string file, std::string_view texture_name,
                                  std::optional<std::string_view> palette_name) {
  auto bytes = archive.read(file);
  if (!bytes) return std::unexpected(bytes.error());
  auto index = qrs::QrsIndex::read(std::move(*bytes));
  if (!index) return std::unexpected(index.error());
  // The name gives an object index, and the texture is then found by comparing ids with it, not by
  // its position in the list.
  const auto object = qrs::object_index(*index, texture_name);
  if (!object) return std::unexpected(DataError::not_found(std::string(texture_name)));
  auto set = qrs::read_textures(*index);
  if (!set) return std::unexpected(set.error());
  for (const auto& t : set->textures) {
    if (t.id != *object) continue;
    std::int32_t palette = t.palette_id;
    if (palette_name) {
      // A palette name that is not in the file is no error: the texture's own palette stays.
      if (auto named = qrs::object_index(*index, *palette_name)) palette = *named;
    }
    // Only the low five bits of the stored log2 count, as the console's shift took them.
    return ClutTexture{std::move(file), *object, palette, 1u << (t.height_log2 & 31u)};
  }
  // The name exists in the index, but no texture carries its id.
  return std::unexpected(DataError::not_found(std::string(texture_name)));
}

}  // namespace

DataResult<ClutTexture> ClutTexture::load(const Archive& archive, std::string_view file, std::string_view texture_name,
                                          std::optional<std::string_view> palette_name) {
  return load_from(archive, std::string(file), texture_name, palette_name);
}

DataResult<ClutTexture> ClutTexture::window_frame(const Archive& archive) {
  return load(archive, "xwindow", "TEX_xwindo00", "CLT_xwindo00");
}

DataResult<ClutTexture> ClutTexture::load_lowercase(const Archive& archive, std::string_view file,
                                                    std::string_view texture_name) {
  std::string lower(file);
  // Changes ASCII letters only: "XWindow" becomes "xwindow".
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return load_from(archive, std::move(lower), texture_name, std::nullopt);
}

// For callers that can do without the picture: the reason for a failure is dropped.
std::optional<ClutTexture> ClutTexture::load_all(const Archive& archive, std::string_view file,
                                                 std::string_view picture_name) {
  auto loaded = load_lowercase(archive, file, picture_name);
  if (!loaded) return std::nullopt;
  return std::move(*loaded);
}

}  // namespace tovel::desktop
