// Renderer set-up, the shared headless device, re-creation after a loss, statistics
// and read-back.
#include "tovel/gs/renderer.h"

#include "frame_work.h"

#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/log.h"

namespace tovel::gs {
namespace {

// Sets up the GPU objects a renderer needs and handles device loss, the move to a new device,
// usage figures and reading the frame back. A shared atomic flag links these: the device hooks set
// it, and headless construction tests it before reusing the process-wide device. Construction
// installs the hooks, where no flag was passed in, before it creates any resource, so that errors
// in set-up reach them. Moving to a new device runs the same construction again and carries over
// just the assets and the render scale.
const log::Target kLog{"tovel_gs::renderer"};

// The mutex guards both pointers. They are null until the first device is made and are replaced
// together, so lost is set whenever device is.
struct HeadlessDevice {
  std::mutex mutex;
  std::shared_ptr<gpu::Device> device;
  std::shared_ptr<std::atomic<bool>> lost;
};

// Initialising a function-local static is thread-safe, so concurrent first calls get the same
// slot; its fields still need the lock.
HeadlessDevice& headless_slot() {
  // Lives for the whole process: the GL driver's own teardown at exit must not find a
  // context of ours still in use.
  static HeadlessDevice* slot = new HeadlessDevice;
  return *slot;
}

// The most vertices one buffer can hold, kept within 32 bits and cut to whole triangles: room for
// 10 gives 9. Room for less than one triangle still gives 3.
std::uint64_t max_vertices_for(const gpu::Limits& limits) {
  std::uint64_t n = std::min<std::uint64_t>(limits.max_buffer_size / sizeof(GpuVertex), 4294967295u);
  n -= n % 3;
  return n < 4 ? 3 : n;
}

double mib(std::uint64_t bytes) { return double(bytes) / 1048576.0; }

}  // namespace

// Both callbacks hold the flag by shared pointer, so it stays valid however long the device keeps
// them. Relaxed order is enough because no other data is published through the flag.
void install_device_hooks(gpu::Device& device, const std::shared_ptr<std::atomic<bool>>& lost) {
  device.set_lost_callback([lost](gpu::LossReason reason, const std::string& message) {
    // A plain destruction without a message is not logged as an error, but it still marks the
    // device as lost.
    if (!(reason == gpu::LossReason::Destroyed && message.empty()))
      kLog.error("gs: the device is lost ({}): {}", gpu::loss_reason_name(reason), message);
    lost->store(true, std::memory_order_relaxed);
  });
  device.set_error_handler([lost](gpu::ErrorKind kind, const std::string& message) {
    // Running out of memory counts as a loss. Setting the flag before the test below turns this
    // error into a warning instead of a fatal stop.
    if (kind == gpu::ErrorKind::OutOfMemory) lost->store(true, std::memory_order_relaxed);
    if (lost->load(std::memory_order_relaxed)) {
      kLog.warn("gs: on a lost device: {}", message);
      return;
    }
    fatal(fmt::format("gs: GPU error: {}", message));
  });
}

// A zero side becomes 1. The frame buffer can be sampled for presenting and copied for read_frame;
// the Z buffer can be read by shaders as well as tested against.
RenderTargets make_targets(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  RenderTargets t;
  t.width = std::max<std::uint32_t>(width, 1);
  t.height = std::max<std::uint32_t>(height, 1);
  using namespace gpu::texture_usage;
  t.frame_buffer = device.create_texture(
      {"frame buffer", t.width, t.height, gpu::TextureFormat::Rgba8Unorm, kRenderAttachment | kTextureBinding | kCopySrc});
  t.z_buffer = device.create_texture(
      {"z buffer", t.width, t.height, gpu::TextureFormat::Depth32Float, kRenderAttachment | kTextureBinding});
  t.frame_view = {t.frame_buffer};
  t.z_view = {t.z_buffer};
  return t;
}

TextureEntry TextureEntry::make(const std::array<std::shared_ptr<gpu::Sampler>, 4>& samplers,
                                const std::shared_ptr<const gpu::BindGroupLayout>& layout,
                                std::shared_ptr<gpu::Texture> texture, std::uint32_t width, std::uint32_t height) {
  TextureEntry e;
  // One bind group per sampler, so a draw can choose a sampler by index without building a group.
  for (std::size_t i = 0; i < 4; ++i)
    e.bind_groups[i] = std::make_shared<gpu::BindGroup>(
        gpu::BindGroup{layout, {{0, gpu::TextureView{texture}}, {1, samplers[i]}}});
  // Moved only after the loop, since each group above takes its own reference from this pointer.
  e.texture = std::move(texture);
  e.width = width;
  e.height = height;
  return e;
}

GsRenderer::GsRenderer(std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, GsAssets assets)
    : GsRenderer(std::move(device), std::move(queue), std::move(assets), nullptr) {}

// A caller that passes a flag must already have installed the device's hooks with it; without one,
// the flag and the hooks are made here.
GsRenderer::GsRenderer(std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, GsAssets assets,
                       std::shared_ptr<std::atomic<bool>> lost)
    : assets_(std::move(assets)), device_(std::move(device)), queue_(std::move(queue)), lost_(std::move(lost)) {
  if (!lost_) {
    lost_ = std::make_shared<std::atomic<bool>>(false);
    install_device_hooks(*device_, lost_);
  }
  module_ = make_gs_module();
  texture_layout_ = make_texture_layout();
  layout_ = make_gs_layout(texture_layout_);
  samplers_ = make_samplers(*device_);
  auto white = device_->create_texture({"", 1, 1, gpu::TextureFormat::Rgba8Unorm,
                                        gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
  const std::uint8_t texel[4] = {255, 255, 255, 255};
  queue_->write_texture(*white, 0, 0, 1, 1, texel, 4);
  white_ = TextureEntry::make(samplers_, texture_layout_, std::move(white), 1, 1);
  shadows_ = ShadowPasses::make(*device_, gpu::TextureFormat::Rgba8Unorm);
  targets_ = make_targets(*device_, 512, 448);
  // Limits are taken from the device at hand, so a renderer made by recreate gets those of its new
  // device, and so do the assets it inherits.
  max_vertices_ = max_vertices_for(device_->limits());
  assets_.set_texture_limit(device_->limits().max_texture_dimension_2d);
}

// Defaulted here, where frame_work.h is included, because work_ owns a FrameWork and destroying it
// needs the complete type.
GsRenderer::GsRenderer(GsRenderer&&) noexcept = default;
GsRenderer& GsRenderer::operator=(GsRenderer&&) noexcept = default;
GsRenderer::~GsRenderer() = default;

// The lock is held through device creation, so two threads cannot both start a device.
std::expected<GsRenderer, std::string> GsRenderer::headless(GsAssets assets) {
  HeadlessDevice& slot = headless_slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.device || slot.lost->load(std::memory_order_relaxed)) {
    gpu::DeviceOptions options;
    options.label = "gs";
    auto device = gpu::create_headless_device(options);
    // A failure leaves the slot as it was, and the next call tries again.
    if (!device) return std::unexpected(device.error());
    auto lost = std::make_shared<std::atomic<bool>>(false);
    install_device_hooks(**device, lost);
    slot.device = std::move(*device);
    slot.lost = std::move(lost);
  }
  // Every renderer on the shared device shares its flag too, so a loss seen through any
  // of them makes the next headless construction start a new device.
  return GsRenderer(slot.device, slot.device->queue(), std::move(assets), slot.lost);
}

// Takes the old renderer by value and uses it up. Its textures, buffers and pipelines belong to
// the old device and are not carried over.
GsRenderer GsRenderer::recreate(GsRenderer old, std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue) {
  GsRenderer r(std::move(device), std::move(queue), std::move(old.assets_));
  r.render_scale_ = old.render_scale_;
  return r;
}

// Keeps the scale within 1 to 8: 0 gives 1 and 20 gives 8.
void GsRenderer::set_render_scale(std::uint32_t n) { render_scale_ = n == 0 ? 1 : std::min<std::uint32_t>(n, 8); }

// Memory figures are worked out from dimensions and formats, not measured; only the heap report
// comes from the device.
GsStats GsRenderer::stats() const {
  GsStats s;
  s.heap = device_->heap_report();
  for (const auto& [key, e] : textures_) {
    if (std::holds_alternative<texkey::Upload>(key)) ++s.uploads;
    else ++s.file_textures;
    // Four bytes a texel, for file textures as well as uploads. The 64-bit factor comes first so
    // the product cannot wrap at 32 bits.
    s.upload_bytes += 4ull * e.width * e.height;
  }
  for (const auto& e : copy_textures_) s.upload_bytes += 4ull * e.width * e.height;
  if (frame_copy_) s.upload_bytes += 4ull * frame_copy_->width * frame_copy_->height;
  // Eight bytes a pixel: four of RGBA8 colour and four of 32-bit depth. At 512 x 448 that is
  // 1835008 bytes.
  s.frame_buffer_bytes = 8ull * targets_.width * targets_.height;
  for (const auto& b : vertex_buffers_) s.vertex_buffer_bytes += b.size;
  s.pipelines = pipelines_.size();
  s.uploads_written = uploads_written_;
  s.uploads_found = uploads_found_;
  s.files_read = assets_.files_read();
  s.bytes_read = assets_.bytes_read();
  return s;
}

std::string stats_line(const GsStats& s) {
  std::string line = fmt::format(
      "gs: {} file textures, {} uploads ({:.1f} MB), frame buffer {:.1f} MB, vertices {:.1f} MB, {} pipelines; {} files "
      "read ({:.1f} MB)",
      s.file_textures, s.uploads, mib(s.upload_bytes), mib(s.frame_buffer_bytes), mib(s.vertex_buffer_bytes),
      s.pipelines, s.files_read, mib(s.bytes_read));
  if (s.heap)
    line += fmt::format("; gpu heap {} allocations, {:.1f} MB in {} blocks of {:.1f} MB", s.heap->allocations,
                        mib(s.heap->allocated_bytes), s.heap->blocks, mib(s.heap->reserved_bytes));
  else
    line += "; gpu heap not reported";
  return line;
}

// Returns tightly packed RGBA rows with alpha forced to 255, and waits for the GPU to get them. On
// any failure it gives an opaque black frame of the same size, so callers get no error to test.
std::vector<std::uint8_t> GsRenderer::read_frame() {
  const std::uint32_t w = targets_.width, h = targets_.height;
  const std::size_t row = std::size_t(w) * 4;
  const auto black = [&] {
    std::vector<std::uint8_t> out(row * h, 0);
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
  };
  if (is_lost()) return black();
  // Rows in the buffer start at multiples of 256 bytes, which is 64 pixels. A width of 500 needs
  // 2000 bytes and gets a pitch of 2048; the division has to come before the multiplication.
  const std::uint32_t pitch = (w + 63) / 64 * 256;
  if (!work_) work_ = std::make_unique<FrameWork>();
  std::shared_ptr<gpu::Buffer>& buffer = work_->readback;
  // The buffer is kept between calls and replaced only when the frame's size changes.
  if (!buffer || buffer->size() != std::uint64_t(pitch) * h)
    buffer = device_->create_buffer(
        {"readback", std::uint64_t(pitch) * h, gpu::buffer_usage::kMapRead | gpu::buffer_usage::kCopyDst});
  auto enc = device_->create_command_encoder();
  enc.copy_texture_to_buffer(targets_.frame_buffer, buffer, 0, pitch, h, w, h);
  queue_->submit(enc.finish());
  // The copy has to be finished before the buffer is mapped, or the bytes read could be those of
  // an earlier frame.
  if (!device_->wait_idle()) return black();
  auto bytes = buffer->map_read();
  if (!bytes) return black();
  // Two pixels a word, their alpha set on the way: a sanitized build checks each access,
  // and a byte at a time a frame was over a million of them.
  std::uint64_t opaque = 0;
  // Building the mask from bytes puts 255 on the alpha bytes whatever the machine's byte order.
  const std::uint8_t alpha[8] = {0, 0, 0, 255, 0, 0, 0, 255};
  std::memcpy(&opaque, alpha, sizeof opaque);
  std::vector<std::uint8_t> out(row * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    // The source advances by the padded pitch and the output by the bare row, which drops the
    // padding.
    const std::uint8_t* from = bytes->data() + std::size_t(y) * pitch;
    std::uint8_t* to = out.data() + std::size_t(y) * row;
    std::size_t x = 0;
    for (; x + 8 <= row; x += 8) {
      std::uint64_t two;
      std::memcpy(&two, from + x, sizeof two);
      two |= opaque;
      std::memcpy(to + x, &two, sizeof two);
    }
    // Takes the single pixel left over when the width is odd.
    for (; x < row; x += 4) {
      std::memcpy(to + x, from + x, 3);
      to[x + 3] = 255;
    }
  }
  // The buffer is reused, so it must not stay mapped when the next call copies into it.
  buffer->unmap();
  return out;
}

}  // namespace tovel::gs
