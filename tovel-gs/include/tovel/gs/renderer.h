#pragma once
// GsRenderer: everything the GS imitation keeps on the GPU: the device and queue, the
// frame buffer and Z buffer standing for the console's GS memory, the "gs" program and
// its pipelines, the texture caches and the asset store. It draws one GsFrame at a time
// and reads the frame back as RGBA.
#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "tovel/gpu/gpu.h"
#include "tovel/gs/assets.h"
#include "tovel/gs/convert.h"
#include "tovel/gs/frame.h"
#include "tovel/gs/pipeline.h"
#include "tovel/gs/present.h"
#include "tovel/gs/shadow.h"

namespace tovel::gs {

struct RenderTargets {
  std::shared_ptr<gpu::Texture> frame_buffer;  // "frame buffer", rgba8unorm
  gpu::TextureView frame_view;
  gpu::TextureView z_view;
  std::shared_ptr<gpu::Texture> z_buffer;  // "z buffer", depth32float holding Z / 2^32
  std::uint32_t width = 0, height = 0;     // device pixels: frame size times render scale
};

RenderTargets make_targets(gpu::Device& device, std::uint32_t width, std::uint32_t height);

struct TextureEntry {
  std::array<std::shared_ptr<const gpu::BindGroup>, 4> bind_groups;  // one per sampler
  std::shared_ptr<gpu::Texture> texture;
  std::uint64_t last_used = 0;
  std::uint32_t width = 0, height = 0;

  static TextureEntry make(const std::array<std::shared_ptr<gpu::Sampler>, 4>& samplers,
                           const std::shared_ptr<const gpu::BindGroupLayout>& layout,
                           std::shared_ptr<gpu::Texture> texture, std::uint32_t width, std::uint32_t height);
};

namespace texkey {
struct Named {
  std::string file;
  std::int32_t texture = 0, clut = 0;
  bool operator==(const Named&) const = default;
};
struct Upload {
  std::uint64_t hash = 0;
  bool operator==(const Upload&) const = default;
};
struct Copy {
  std::uint64_t index = 0;
  bool operator==(const Copy&) const = default;
};
struct PreviousFrame {
  bool operator==(const PreviousFrame&) const = default;
};
}  // namespace texkey
using TexKey = std::variant<texkey::Named, texkey::Upload, texkey::Copy, texkey::PreviousFrame>;
struct TexKeyHash {
  std::size_t operator()(const TexKey& k) const;
};

struct CopyRequest {
  std::uint64_t draw = 0;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 1, height = 1;
};

struct DrawRecord {
  std::optional<TexKey> texture;
  std::uint64_t sampler = 0;
  std::array<std::uint16_t, 4> scissor{0, 511, 0, 447};
  std::uint32_t first = 0, count = 0;
  std::uint8_t z_write = 0;
  std::optional<Blend> blend;
  std::uint8_t z_test = ztst::kAlways;
  std::uint8_t fix = 0;
  std::uint32_t features = kAllFeatures;  // what the draw's vertices carry of kFeatureBits
  PipelineKey key() const { return {z_write, blend, z_test, features}; }
};

// Appends the record for the vertices added since record.first; an FB_ONLY alpha test
// that also writes Z is split into a colour-and-Z pass and a colour-only pass of the
// failing pixels.
void push_draw(std::vector<GpuVertex>& vertices, std::vector<DrawRecord>& draws, DrawRecord record,
               const std::optional<AlphaTest>& alpha_test);

// A draw record of a batch's or a model part's state, starting at vertex `first`.
DrawRecord start_draw(Wrap::Kind wrap, std::uint8_t bilinear, const std::array<std::uint16_t, 4>& scissor,
                      std::size_t first, std::uint8_t z_write, const std::optional<Blend>& blend, std::uint8_t z_test);

// push_draw, then each new record told which features its vertices use, so that its
// pipeline compiles only those.
void push_draw_with_features(std::vector<GpuVertex>& vertices, std::vector<DrawRecord>& draws, DrawRecord record,
                             const std::optional<AlphaTest>& alpha_test);

// The CLUT a draw's remap pairs give: each pair turns the current id into its `to` when
// the id equals its `from`, or, with bit 0 of mode set, when the texture id does.
std::uint32_t remap_clut(std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs, std::int32_t mode,
                         std::uint32_t texture, std::uint32_t clut);

// The 64-bit content hash that finds an uploaded picture again from frame to frame.
std::uint64_t hash_file_texture(const GsFileTexture& picture);

struct GsStats {
  std::optional<gpu::HeapReport> heap;
  std::uint64_t file_textures = 0, uploads = 0, upload_bytes = 0, frame_buffer_bytes = 0, vertex_buffer_bytes = 0,
                pipelines = 0, files_read = 0, bytes_read = 0;
  // Since the renderer was made: frame pictures converted and written to the GPU, and
  // those found again in the cache by their content hash.
  std::uint64_t uploads_written = 0, uploads_found = 0;
};
std::string stats_line(const GsStats& stats);

// What a device's hooks do for a renderer: log a loss (except a plain destruction) and
// set the flag; an out-of-memory error loses the device; other errors on a live device
// are broken invariants.
void install_device_hooks(gpu::Device& device, const std::shared_ptr<std::atomic<bool>>& lost);

class GsRenderer {
 public:
  GsRenderer(std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, GsAssets assets);
  GsRenderer(GsRenderer&&) noexcept;
  GsRenderer& operator=(GsRenderer&&) noexcept;
  ~GsRenderer();

  // A renderer on the process's shared headless device (made on first use, and again
  // after it was lost), or the reason there is none.
  static std::expected<GsRenderer, std::string> headless(GsAssets assets);
  // A fresh renderer on a new device, keeping the old one's asset store and render scale.
  static GsRenderer recreate(GsRenderer old, std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue);

  bool is_lost() const { return lost_->load(std::memory_order_relaxed); }
  void set_render_scale(std::uint32_t n);
  std::uint32_t render_scale() const { return render_scale_; }

  // The frame is only read: its owner may hand it back to the mode that made it.
  void draw(const GsFrame& frame);
  // Everything of draw but the submission: the frame's uploads and its recorded
  // commands (empty when the device is lost). draw submits what this returns.
  gpu::CommandBuffer record(const GsFrame& frame);
  // The frame buffer as RGBA rows, top first, alpha 255, at the targets' size; black
  // when the device is lost or the read fails.
  std::vector<std::uint8_t> read_frame();

  GsStats stats() const;
  std::string stats_line() const { return gs::stats_line(stats()); }

  // The size of the texture cached under the key, loading a named texture first.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> named_texture(const TexKey& key);

  // The mode's file source, installed before every draw; a new one forgets the named
  // textures (frame uploads stay).
  void set_file_source(ArchiveRef mode);
  // Another volume's base archive: the same forgetting, always.
  void reset_file_source(ArchiveRef base);

  // The frame buffer shown in a window of the given size (Present).
  gpu::CommandBuffer present(Present& present, const gpu::TextureView& target, std::uint32_t window_width,
                             std::uint32_t window_height, const DisplayRecord& display, const Overlay* overlay);

  const RenderTargets& targets() const { return targets_; }
  const std::shared_ptr<gpu::Device>& device() const { return device_; }
  const std::shared_ptr<gpu::Queue>& queue() const { return queue_; }
  std::uint64_t frame_count() const { return frame_count_; }
  std::uint64_t last_vertex_count() const { return last_vertices_; }
  std::uint64_t max_vertices() const { return max_vertices_; }
  std::uint8_t no_merge() const { return no_merge_; }
  std::size_t vertex_buffer_count() const { return vertex_buffers_.size(); }
  GsAssets& assets() { return assets_; }

 private:
  struct VertexBuffer {
    std::shared_ptr<gpu::Buffer> buffer;
    std::uint64_t size = 0;
  };
  struct FrameWork;
  GsRenderer(std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, GsAssets assets,
             std::shared_ptr<std::atomic<bool>> lost);

  void upload_pictures(const GsFrame& frame, FrameWork& work);
  void forget_named_textures();
  void add_batch(const GsBatch& batch, FrameWork& work);
  void add_model(const ModelDraw& draw, FrameWork& work);
  void upload_vertices(const std::vector<GpuVertex>& vertices);
  gpu::CommandBuffer encode(const GsFrame& frame, FrameWork& work);
  void record_draw(gpu::RenderPassEncoder& pass, const DrawRecord& d, FrameWork& work);
  const TextureEntry& entry_for(const std::optional<TexKey>& key) const;

  GsAssets assets_;
  std::array<std::shared_ptr<gpu::Sampler>, 4> samplers_;
  TextureEntry white_;
  std::vector<TextureEntry> copy_textures_;
  std::vector<VertexBuffer> vertex_buffers_;
  std::optional<TextureEntry> frame_copy_;
  RenderTargets targets_;
  std::shared_ptr<gpu::Device> device_;
  std::shared_ptr<gpu::Queue> queue_;
  std::shared_ptr<const gpu::ShaderModule> module_;
  std::shared_ptr<const gpu::PipelineLayout> layout_;
  std::shared_ptr<const gpu::BindGroupLayout> texture_layout_;
  std::unordered_map<PipelineKey, std::shared_ptr<gpu::RenderPipeline>, PipelineKeyHash> pipelines_;
  ShadowPasses shadows_;
  std::unordered_map<TexKey, TextureEntry, TexKeyHash> textures_;
  std::unordered_set<TexKey, TexKeyHash> missing_;
  std::shared_ptr<std::atomic<bool>> lost_;
  std::uint64_t frame_count_ = 0;
  std::uint64_t last_vertices_ = 0;
  std::uint64_t max_vertices_ = 3;
  std::uint64_t uploads_written_ = 0, uploads_found_ = 0;
  std::unique_ptr<FrameWork> work_;  // the lists of one frame, kept for their capacity
  std::uint32_t render_scale_ = 1;
  std::uint8_t no_merge_ = 0;
};

}  // namespace tovel::gs
