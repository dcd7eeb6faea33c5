#pragma once
// The renderer's asset store and the conversion of a frame's uploaded pictures.
//
// GsAssets maps file names to parsed QRS files, read from two archives: the volume's
// base archive and the current mode's file source. A loader thread parses every member
// of a newly installed mode source ahead of need and hands the files over a channel; a
// file asked for before it arrived is read and parsed at once on the asking thread, so a
// draw never waits for the loader.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/model.h"
#include "tovel/gs/frame.h"
#include "tovel/gs/model.h"

namespace tovel::gs {

// A model of a file with its parts made into the renderer's object records once, at load.
struct ModelAsset {
  model::Model model;
  std::vector<ModelObject> objects;  // one per part
};

// One parsed QRS file as the renderer uses it.
struct AssetFile {
  qrs::QrsIndex index;
  qrs::QrsObjects objects;
  std::unordered_map<std::int32_t, ModelAsset> models;  // by model id; the first of an id is kept
  std::vector<qrs::Texture> textures;  // file order
  std::unordered_map<std::int32_t, qrs::Palette> cluts;

  static DataResult<std::shared_ptr<const AssetFile>> parse(std::vector<std::uint8_t> bytes);
};

struct Rgba {
  std::vector<std::uint8_t> bytes;  // four per texel, rows top first
  std::uint32_t width = 0, height = 0;
};

struct LoaderChannel;

class GsAssets {
 public:
  // A store without archives: every file is absent (tests, and a game with no disc yet).
  GsAssets();
  explicit GsAssets(ArchiveRef base);
  GsAssets(GsAssets&&) noexcept;
  GsAssets& operator=(GsAssets&&) noexcept;
  ~GsAssets();

  // Installs the mode's file source; false (and nothing done) when it is the same shared
  // archive as now, or both are none. Otherwise the files are forgotten and a loader is
  // started for a present source.
  bool set_source(ArchiveRef mode);
  // A new volume's base archive: no mode source, no loader, no files.
  void reset_source(ArchiveRef base);
  // The volume's base archive.
  const ArchiveRef& base() const { return base_; }

  // The parsed file, or none when it cannot be read or parsed (warned once per name).
  std::shared_ptr<const AssetFile> get(std::string_view name);
  // Level 0 of the texture decoded with the CLUT (or the texture's own CLUT when the file
  // has no such CLUT); none when any of them is missing or does not decode.
  std::optional<Rgba> texture(std::string_view file, std::int32_t texture, std::int32_t clut);
  // The widest and tallest texture the device takes (0: no limit); a larger one in a
  // corrupt file is refused with an error instead of stopping the GPU.
  void set_texture_limit(std::uint32_t side) { texture_limit_ = side; }

  // Files held and their total size in bytes, for the renderer's statistics.
  std::uint64_t files_read() const;
  std::uint64_t bytes_read() const;

  // Blocks until the current loader has sent everything (tests and benchmarks only; the
  // renderer never waits).
  void wait_for_loader() const;

 private:
  void take_delivered();

  std::shared_ptr<LoaderChannel> channel_;
  ArchiveRef base_;
  std::unordered_map<std::string, std::shared_ptr<const AssetFile>> files_;
  ArchiveRef mode_;
  std::uint32_t texture_limit_ = 0;
};

// The picture's texels as RGBA with GS alpha turned into unorm alpha: 0x80 and above
// (bit 7 set) become 255, others double.
Rgba picture_rgba(const GsFileTexture& picture);

}  // namespace tovel::gs
