/*
 * Loads the textures the field UI draws with into one set, where a texture that fails to load
 * becomes an empty optional instead of ending the load. Users must therefore test each entry, and
 * loaded() tells how many are there.
 */
#include "tovel/fieldui/render.h"

namespace tovel::fieldui {

namespace {

// The error is dropped at this point, so the set cannot tell why a texture is absent.
std::optional<desktop::ClutTexture> present(DataResult<desktop::ClutTexture> texture) {
  if (!texture) return std::nullopt;
  return std::move(*texture);
}

std::optional<desktop::ClutTexture> texture(const Archive& archive, std::string_view file, std::string_view name) {
  return present(desktop::ClutTexture::load(archive, file, name, std::nullopt));
}

}  // namespace

TextureSet TextureSet::load(const Archive& archive, std::span<const std::pair<std::string, std::string>> faces,
                            std::optional<std::pair<std::string, std::string>> group_picture) {
  TextureSet set;
  set.window_frame = present(desktop::ClutTexture::window_frame(archive));
  set.icons = texture(archive, "xwindow", "TEX_xicon00");
  set.window_background = texture(archive, "xwin_bg", "TEX_xwin_bg0");
  set.gauge_window = texture(archive, "xwin_vir", "TEX_xwin_vir");
  set.ascii_font = texture(archive, "xasc00", "TEX_xasc00");
  set.faces.reserve(faces.size());
  // A face without a file or name, or one that fails, still takes its place. Faces are looked up
  // by index, so skipping one would shift all that follow.
  for (const auto& [file, name] : faces)
    set.faces.push_back(file.empty() || name.empty() ? std::nullopt : texture(archive, file, name));
  if (group_picture) set.group_picture = texture(archive, group_picture->first, group_picture->second);
  set.murk_screen = texture(archive, "xdhmurk", "TEX_xdhroma1");
  set.window_parts = texture(archive, "xwindow", "TEX_xwindo01");
  set.extra_sheet = texture(archive, "str8800e", "TEX_x800bac1");
  return set;
}

std::size_t TextureSet::loaded() const {
  std::size_t n = 0;
  // A texture added to the set must be listed here as well, or the count leaves it out.
  for (const auto* t : {&window_frame, &icons, &window_background, &gauge_window, &ascii_font, &group_picture,
                        &murk_screen, &window_parts, &extra_sheet})
    n += t->has_value() ? 1 : 0;
  for (const auto& f : faces) n += f.has_value() ? 1 : 0;
  return n;
}

}  // namespace tovel::fieldui
