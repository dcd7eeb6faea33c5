#pragma once
// The texture lists of the game's QRS files, as the test card needs them: each texture's
// id and size, in file order. A stand-in for the renderer's asset store until it loads
// files itself: the same question ("which textures does this file hold?") answered from
// the disc's archive.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/error.h"

namespace tovel {

struct TextureInfo {
  std::uint64_t id = 0;
  std::uint32_t width = 0, height = 0;
  bool operator==(const TextureInfo&) const = default;
};

// The texture chunks of a QRS file outside its frame stream, in file order. A file that
// is no QRS file fails; the chunk list ends quietly at the first chunk that cannot be
// walked (a model chunk among them: its extent needs the model reader).
DataResult<std::vector<TextureInfo>> read_texture_list(ByteView qrs);

// The asset store of a running disc: the archive, and the texture lists asked for so
// far, each read once.
class GameAssets {
 public:
  explicit GameAssets(ArchiveRef archive) : archive_(std::move(archive)) {}
  GameAssets(GameAssets&&) = delete;

  const ArchiveRef& archive() const { return archive_; }
  // The file's texture list; none when the archive has no such file or it does not read
  // as a QRS file (logged once).
  std::shared_ptr<const std::vector<TextureInfo>> get(std::string_view name);

 private:
  ArchiveRef archive_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::vector<TextureInfo>>, std::less<>> loaded_;
};

}  // namespace tovel
