// The asset store, its loader thread and the conversion of uploaded pictures.
#include "tovel/gs/assets.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::gs {
namespace {
// Parses archive members into shared asset files, decodes their textures and turns frame pictures
// into RGBA. A detached loader walks the mode archive and pushes parsed files into a mutex-guarded
// channel; the store empties that channel at the start of a lookup, so its file map is touched
// only by the store's caller, not the loader. A lookup that finds nothing there reads on demand,
// from the mode archive first and then the base. Changing the source closes the old channel, which
// ends its loader at the next send.
const log::Target kAssetsLog{"tovel_gs::assets"};
}  // namespace

// An unbounded channel from one loader to the store. Either side may leave: the store
// closes it when it moves to another source, the loader when it has sent everything.
struct LoaderChannel {
  std::mutex mutex;
  std::condition_variable done_signal;
  std::deque<std::pair<std::string, std::shared_ptr<const AssetFile>>> queue;
  bool receiver_gone = false, sender_done = false;

  // False tells the loader that its store has moved on, and run_loader then stops reading the
  // archive.
  bool send(std::string key, std::shared_ptr<const AssetFile> file) {
    std::lock_guard lock(mutex);
    if (receiver_gone) return false;
    queue.emplace_back(std::move(key), std::move(file));
    return true;
  }
  void finish() {
    std::lock_guard lock(mutex);
    sender_done = true;
    done_signal.notify_all();
  }
  // Doesn't interrupt a file being read or parsed: the loader learns of the closing at its next
  // send. Undelivered files are dropped here.
  void close() {
    std::lock_guard lock(mutex);
    receiver_gone = true;
    queue.clear();
  }
};

namespace {

// The loader's key of a member: ASCII lower case, cut at its last ".".
std::string member_key(std::string_view name) {
  // Without a dot rfind gives npos, and min turns that into the whole name; "AB.C.QRS" becomes
  // "ab.c".
  std::string key(name.substr(0, std::min(name.rfind('.'), name.size())));
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

void run_loader(std::shared_ptr<LoaderChannel> channel, ArchiveRef archive) {
  for (const ArchiveMember& member : archive->members()) {
    const std::string key = member_key(member.name);
    auto bytes = archive->read(key);
    // Members that fail to read or parse are skipped silently; a later get of that name tries
    // again and logs the reason.
    if (!bytes) continue;
    auto file = AssetFile::parse(std::move(*bytes));
    if (!file) continue;
    if (!channel->send(key, std::move(*file))) break;
  }
  // The archive reference is let go before the finish, so a thread woken by wait_for_loader
  // doesn't find this loader still holding it.
  archive.reset();
  channel->finish();
}

std::shared_ptr<LoaderChannel> start_loader(ArchiveRef archive) {
  auto channel = std::make_shared<LoaderChannel>();
  try {
    // Detached, so nothing joins it: the thread holds its own references to channel and archive
    // and may outlive the store.
    std::thread(run_loader, channel, std::move(archive)).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
  return channel;
}

}  // namespace

DataResult<std::shared_ptr<const AssetFile>> AssetFile::parse(std::vector<std::uint8_t> bytes) {
  auto index = qrs::QrsIndex::read(std::move(bytes));
  if (!index) return std::unexpected(index.error());
  auto objects = qrs::read_objects(*index);
  if (!objects) return std::unexpected(objects.error());
  auto models = model::read_models(*index);
  if (!models) return std::unexpected(models.error());
  auto set = qrs::read_textures(*index);
  if (!set) return std::unexpected(set.error());
  auto file = std::make_shared<AssetFile>();
  for (auto& m : *models) {
    ModelAsset asset;
    for (std::size_t part = 0; part < m.parts.size(); ++part)
      asset.objects.push_back(model_object(m, part, *objects, set->textures));
    // Moved only after the loop above, since model_object reads m for each part. When two models
    // share an id, the first one stays.
    asset.model = std::move(m);
    file->models.try_emplace(asset.model.id, std::move(asset));
  }
  file->index = std::move(*index);
  file->objects = std::move(*objects);
  file->textures = std::move(set->textures);
  for (auto& [id, palette] : set->palettes) file->cluts.emplace(id, std::move(palette));
  return std::shared_ptr<const AssetFile>(std::move(file));
}

GsAssets::GsAssets() = default;
GsAssets::GsAssets(ArchiveRef base) : base_(std::move(base)) {}
GsAssets::GsAssets(GsAssets&&) noexcept = default;
// Unlike the defaulted move constructor, this may replace a running loader's channel, which must
// be closed first or that loader would go on parsing the whole archive.
GsAssets& GsAssets::operator=(GsAssets&& other) noexcept {
  if (this != &other) {
    if (channel_) channel_->close();
    channel_ = std::move(other.channel_);
    base_ = std::move(other.base_);
    files_ = std::move(other.files_);
    mode_ = std::move(other.mode_);
    texture_limit_ = other.texture_limit_;
  }
  return *this;
}
GsAssets::~GsAssets() {
  if (channel_) channel_->close();
}

// Returns true only when the source changed, so the caller can drop what it derived from the old
// files. An empty mode starts no loader and leaves lookups to the base archive.
bool GsAssets::set_source(ArchiveRef mode) {
  if (mode == mode_) return false;
  if (channel_) channel_->close();
  channel_.reset();
  mode_ = std::move(mode);
  if (mode_) channel_ = start_loader(mode_);
  files_.clear();
  return true;
}

void GsAssets::reset_source(ArchiveRef base) {
  if (channel_) channel_->close();
  channel_.reset();
  base_ = std::move(base);
  mode_.reset();
  files_.clear();
}

void GsAssets::take_delivered() {
  if (!channel_) return;
  std::deque<std::pair<std::string, std::shared_ptr<const AssetFile>>> delivered;
  {
    // Swapping the whole queue out keeps the lock short, so the loader isn't held up while the map
    // is filled.
    std::lock_guard lock(channel_->mutex);
    delivered.swap(channel_->queue);
  }
  // A file loaded meanwhile on this thread wins over the loader's late copy.
  for (auto& [key, file] : delivered) files_.try_emplace(std::move(key), std::move(file));
}

// The name is looked up as given, so it matches a loader's delivery only when already in
// member_key's form: lower case, no extension.
std::shared_ptr<const AssetFile> GsAssets::get(std::string_view name) {
  take_delivered();
  const std::string key(name);
  if (auto it = files_.find(key); it != files_.end()) return it->second;
  DataResult<std::vector<std::uint8_t>> bytes = std::unexpected(DataError::not_found(key));
  if (mode_) bytes = mode_->read(name);
  // The base is tried only when the mode's read fails; a mode file that reads but doesn't parse
  // has no such fallback.
  if (!bytes && base_) bytes = base_->read(name);
  std::shared_ptr<const AssetFile> file;
  if (bytes) {
    auto parsed = AssetFile::parse(std::move(*bytes));
    if (parsed) file = std::move(*parsed);
    else kAssetsLog.warn("{}: {}", name, parsed.error().display());
  } else {
    kAssetsLog.warn("{}: {}", name, bytes.error().display());
  }
  // A failure is stored as null, so the same name is neither read nor warned about again until the
  // source changes.
  files_.emplace(key, file);
  return file;
}

std::optional<Rgba> GsAssets::texture(std::string_view name, std::int32_t texture, std::int32_t clut) {
  const auto file = get(name);
  if (!file) return std::nullopt;
  const qrs::Texture* t = nullptr;
  for (const auto& candidate : file->textures)
    if (candidate.id == texture) {
      t = &candidate;
      break;
    }
  if (!t) return std::nullopt;
  auto palette = file->cluts.find(clut);
  // An unknown clut id falls back to the palette the texture itself names.
  if (palette == file->cluts.end()) palette = file->cluts.find(t->palette_id);
  if (palette == file->cluts.end()) return std::nullopt;
  const std::uint32_t width = qrs::level_side(t->width_log2, 0), height = qrs::level_side(t->height_log2, 0);
  // A limit of 0 means none; the test comes before decoding so that an oversized picture costs no
  // work.
  if (texture_limit_ != 0 && (width > texture_limit_ || height > texture_limit_)) {
    kAssetsLog.error("{}: texture {} is {} x {}, more than this graphics device takes ({}); drawn without it", name,
                     texture, width, height, texture_limit_);
    return std::nullopt;
  }
  auto rgba = qrs::decode_texture(*t, palette->second.entries, 0);
  if (!rgba) {
    // The renderer's own warning names the key; this one says why it has no texture.
    kAssetsLog.warn("{}: texture {}: {}", name, texture, rgba.error().display());
    return std::nullopt;
  }
  return Rgba{std::move(*rgba), qrs::level_side(t->width_log2, 0), qrs::level_side(t->height_log2, 0)};
}

// Counts files already taken into the map: those still queued and remembered failures are left
// out.
std::uint64_t GsAssets::files_read() const {
  std::uint64_t n = 0;
  for (const auto& [name, file] : files_) n += file ? 1 : 0;
  return n;
}

std::uint64_t GsAssets::bytes_read() const {
  std::uint64_t n = 0;
  for (const auto& [name, file] : files_) n += file ? file->index.bytes.size() : 0;
  return n;
}

void GsAssets::wait_for_loader() const {
  if (!channel_) return;
  std::unique_lock lock(channel_->mutex);
  // The predicate covers a loader that finished before the wait began. Its files remain queued
  // until the next get.
  channel_->done_signal.wait(lock, [&] { return channel_->sender_done; });
}

Rgba picture_rgba(const GsFileTexture& p) {
  Rgba out;
  out.width = p.width;
  out.height = p.height;
  const std::size_t n = std::size_t(p.width) * p.height;
  // Zero filling makes transparent black the result for pixels that direct data or the palette
  // doesn't reach.
  out.bytes.assign(n * 4, 0);
  if (p.format == PixelFormat::Direct32) {
    for (std::size_t i = 0; i < n && i * 4 + 3 < p.data.size(); ++i) {
      for (int c = 0; c < 3; ++c) out.bytes[i * 4 + c] = p.data[i * 4 + c];
      out.bytes[i * 4 + 3] = qrs::unorm_alpha(p.data[i * 4 + 3]);
    }
    return out;
  }
  std::vector<std::array<std::uint8_t, 4>> palette = p.palette;
  for (auto& e : palette) e[3] = qrs::unorm_alpha(e[3]);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t index = 0;
    if (p.format == PixelFormat::Indexed4) {
      const std::size_t byte = i / 2;
      // The low nibble comes first: byte 0x21 gives index 1, then 2. Pixels are counted across the
      // whole picture, so a row of odd width ends mid-byte and the next begins there.
      if (byte < p.data.size()) index = (i % 2 == 0) ? (p.data[byte] & 0x0F) : (p.data[byte] >> 4);
    } else if (i < p.data.size()) {
      // Past the end of the data the index stays 0, so missing indexed pixels take the palette's
      // first entry.
      index = p.data[i];
    }
    if (index < palette.size())
      for (int c = 0; c < 4; ++c) out.bytes[i * 4 + c] = palette[index][c];
  }
  return out;
}

}  // namespace tovel::gs
