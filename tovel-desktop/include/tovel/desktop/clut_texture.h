#pragma once
// A picture of a QRS file with the palette it is drawn with, in the form sprites take it:
// the file, the texture's and the palette's object indices and the texture's height.
// Screens load their pictures this way when they are built.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/data/archive.h"
#include "tovel/data/error.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

struct ClutTexture {
  std::string file;
  std::int32_t texture = 0;
  std::int32_t palette = 0;
  std::uint32_t height = 0;  // texels, a power of two

  // The picture whose object is named `texture_name`, with the palette named
  // `palette_name` (the texture's own when none is given or the file has no such name).
  // The archive's and the readers' errors pass through; a texture name the file does not
  // hold is NotFound with that name.
  static DataResult<ClutTexture> load(const Archive& archive, std::string_view file, std::string_view texture_name,
                                      std::optional<std::string_view> palette_name);
  // The message window's frame picture.
  static DataResult<ClutTexture> window_frame(const Archive& archive);
  // As load with the file name lower-cased (A to Z only), and always the own palette.
  static DataResult<ClutTexture> load_lowercase(const Archive& archive, std::string_view file,
                                                std::string_view texture_name);

  // A picture a screen names by its object alone: the picture of that name in the file
  // (its name lower-cased) with its own palette; none when the file, a reader or the name
  // fails, so a screen whose picture is missing draws without it.
  static std::optional<ClutTexture> load_all(const Archive& archive, std::string_view file,
                                             std::string_view picture_name);

  gs::TexRef tex_ref() const { return gs::texref::Named{file, texture, palette}; }
};

}  // namespace tovel::desktop
