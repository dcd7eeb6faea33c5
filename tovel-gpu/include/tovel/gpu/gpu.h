#pragma once
// A small GPU API of the WebGPU kind over OpenGL 4.5 core. It offers exactly what the
// renderer uses: devices with limits and lost/error hooks, a queue with buffer and
// texture writes, textures, samplers, buffers (vertex, uniform, map-for-read), GLSL 4.50
// programs, bind groups, render pipelines and command encoders with render passes and
// copies. Conventions are WebGPU's: rows run top-down, depth runs 0 to 1, a pixel is
// covered by the top-left rule, and framebuffer coordinates (scissor, viewport,
// fragment position) start at the top-left corner.
//
// Objects are shared handles (std::shared_ptr); a command buffer keeps what it names
// alive until it has run. All calls belong to the thread that made the device, except
// the lost callback and error handler, which may be called from anywhere.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovel/gpu/context.h"

namespace tovel::gpu {

enum class TextureFormat : std::uint8_t {
  Rgba8Unorm, Depth32Float, R16Float, R8Unorm, Rgba8UnormSrgb, Bgra8Unorm, Bgra8UnormSrgb
};
// Whether writes to the format are encoded to sRGB (the format has a non-sRGB twin).
constexpr bool is_srgb(TextureFormat f) {
  return f == TextureFormat::Rgba8UnormSrgb || f == TextureFormat::Bgra8UnormSrgb;
}

namespace texture_usage {
inline constexpr std::uint32_t kCopySrc = 1, kCopyDst = 2, kTextureBinding = 4, kRenderAttachment = 16;
}
namespace buffer_usage {
inline constexpr std::uint32_t kMapRead = 1, kCopySrc = 4, kCopyDst = 8, kVertex = 32, kUniform = 64;
}

enum class LossReason : std::uint8_t { Unknown, Destroyed };
enum class ErrorKind : std::uint8_t { Validation, OutOfMemory, Internal };
const char* loss_reason_name(LossReason r);  // "Unknown", "Destroyed"

struct Limits {
  std::uint64_t max_buffer_size = 268435456;  // WebGPU's default
  std::uint32_t max_texture_dimension_2d = 8192;
};

// What a GPU driver may report of its memory; GL has no such report.
struct HeapReport {
  std::uint64_t allocations = 0, blocks = 0, allocated_bytes = 0, reserved_bytes = 0;
};

class Device;
struct DeviceCore;
struct Program;

struct TextureDesc {
  std::string label;
  std::uint32_t width = 1, height = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
};

class Texture {
 public:
  Texture(std::shared_ptr<DeviceCore> core, const TextureDesc& desc);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  std::uint32_t width() const { return desc_.width; }
  std::uint32_t height() const { return desc_.height; }
  TextureFormat format() const { return desc_.format; }
  const std::string& label() const { return desc_.label; }
  std::uint32_t gl_name() const { return name_; }

 private:
  std::shared_ptr<DeviceCore> core_;
  TextureDesc desc_;
  std::uint32_t name_ = 0;
};

// The default view of a whole texture, or the window surface (no texture) when the
// context has one; only surfaces draw with GL's own y direction.
struct TextureView {
  std::shared_ptr<Texture> texture;
  std::uint32_t surface_width = 0, surface_height = 0;
  bool is_surface() const { return !texture; }
  std::uint32_t width() const { return texture ? texture->width() : surface_width; }
  std::uint32_t height() const { return texture ? texture->height() : surface_height; }
};

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat };
struct SamplerDesc {
  std::string label;
  AddressMode address_u = AddressMode::ClampToEdge, address_v = AddressMode::ClampToEdge,
              address_w = AddressMode::ClampToEdge;
  FilterMode mag = FilterMode::Nearest, min = FilterMode::Nearest, mip = FilterMode::Nearest;
  float lod_min = 0.0f, lod_max = 32.0f;
};

class Sampler {
 public:
  Sampler(std::shared_ptr<DeviceCore> core, const SamplerDesc& desc);
  ~Sampler();
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;
  std::uint32_t gl_name() const { return name_; }

 private:
  std::shared_ptr<DeviceCore> core_;
  std::uint32_t name_ = 0;
};

struct BufferDesc {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
};

class Buffer {
 public:
  Buffer(std::shared_ptr<DeviceCore> core, const BufferDesc& desc);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  std::uint64_t size() const { return desc_.size; }
  std::uint32_t gl_name() const { return name_; }
  // Waits for the GPU work that writes the buffer, then gives its bytes; none when the
  // device is lost or the mapping fails. The span lives until unmap().
  std::optional<std::span<const std::uint8_t>> map_read();
  void unmap();

 private:
  std::shared_ptr<DeviceCore> core_;
  BufferDesc desc_;
  std::uint32_t name_ = 0;
  bool mapped_ = false;
};

// GLSL 4.50 text holding the stages; an entry point "vs" becomes the vertex stage
// (#define TOVEL_VS_vs), "fs" the fragment stage, so one text serves a module with
// several entries. A vertex stage writes its position with tovel_position(p), which
// turns the y axis for texture targets.
class ShaderModule {
 public:
  ShaderModule(std::string label, std::string text) : label_(std::move(label)), text_(std::move(text)) {}
  const std::string& label() const { return label_; }
  const std::string& text() const { return text_; }

 private:
  std::string label_, text_;
};

enum class BindingKind : std::uint8_t { Texture, DepthTexture, UnfilterableTexture, Sampler, UniformBuffer };
struct BindGroupLayout {
  std::string label;
  std::vector<std::pair<std::uint32_t, BindingKind>> entries;  // binding number, kind
};
struct PipelineLayout {
  std::string label;
  std::vector<std::shared_ptr<const BindGroupLayout>> groups;
};

// In GL a texture at binding n reads through the texture unit n of its group, a sampler
// at binding n applies to the texture of binding n - 1, and a uniform buffer at binding
// n is uniform block binding n. Group g adds 8 g to every number.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<TextureView, std::shared_ptr<Sampler>, std::shared_ptr<Buffer>> resource;
};
struct BindGroup {
  std::shared_ptr<const BindGroupLayout> layout;
  std::vector<BindGroupEntry> entries;
};

enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x4, Uint32 };
struct VertexAttribute {
  VertexFormat format;
  std::uint32_t offset;
  std::uint32_t location;
};
struct VertexBufferLayout {
  std::uint32_t stride = 0;
  std::vector<VertexAttribute> attributes;
};

enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class BlendFactor : std::uint8_t {
  Zero, One, Src, OneMinusSrc, SrcAlpha, OneMinusSrcAlpha, Dst, OneMinusDst, DstAlpha, OneMinusDstAlpha,
  Constant, OneMinusConstant
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };
struct BlendComponent {
  BlendFactor src = BlendFactor::One, dst = BlendFactor::Zero;
  BlendOperation op = BlendOperation::Add;
  bool operator==(const BlendComponent&) const = default;
};
struct BlendState {
  BlendComponent color, alpha;
  bool operator==(const BlendState&) const = default;
};
namespace color_write {
inline constexpr std::uint8_t kRed = 1, kGreen = 2, kBlue = 4, kAlpha = 8, kAll = 15;
}

struct DepthStencilState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool write = false;
  CompareFunction compare = CompareFunction::Always;
};
struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  std::uint8_t write_mask = color_write::kAll;
};

struct RenderPipelineDesc {
  std::string label;
  std::shared_ptr<const PipelineLayout> layout;
  std::shared_ptr<const ShaderModule> module;
  std::string vertex_entry = "vs", fragment_entry = "fs";
  std::vector<VertexBufferLayout> buffers;  // at most one is used
  std::optional<DepthStencilState> depth;
  std::optional<ColorTargetState> target;  // none: a depth-only pipeline
};

class RenderPipeline {
 public:
  RenderPipeline(std::shared_ptr<DeviceCore> core, RenderPipelineDesc desc, std::shared_ptr<Program> program,
                 std::uint32_t vao);
  ~RenderPipeline();
  RenderPipeline(const RenderPipeline&) = delete;
  RenderPipeline& operator=(const RenderPipeline&) = delete;
  const RenderPipelineDesc& desc() const { return desc_; }
  Program& program() const { return *program_; }
  std::uint32_t vao() const { return vao_; }

 private:
  std::shared_ptr<DeviceCore> core_;
  RenderPipelineDesc desc_;
  std::shared_ptr<Program> program_;
  std::uint32_t vao_ = 0;
};

enum class LoadOp : std::uint8_t { Clear, Load };
struct ColorAttachment {
  TextureView view;
  LoadOp load = LoadOp::Clear;
  std::array<double, 4> clear{0, 0, 0, 0};
};
struct DepthAttachment {
  TextureView view;
  LoadOp load = LoadOp::Clear;
  float clear = 0.0f;
  bool read_only = false;
};
struct RenderPassDesc {
  std::string label;
  std::optional<ColorAttachment> color;
  std::optional<DepthAttachment> depth;
};

namespace cmd {
struct BeginPass { RenderPassDesc desc; };
struct EndPass {};
struct SetPipeline { std::shared_ptr<RenderPipeline> pipeline; };
struct SetBindGroup { std::uint32_t index; std::shared_ptr<const BindGroup> group; };
struct SetVertexBuffer { std::shared_ptr<Buffer> buffer; std::uint64_t offset; };
struct SetScissor { std::uint32_t x, y, w, h; };
struct SetViewport { float x, y, w, h, min_depth, max_depth; };
struct SetBlendConstant { std::array<float, 4> rgba; };
struct Draw { std::uint32_t count, instances, first, first_instance; };
struct CopyTextureToTexture {
  std::shared_ptr<Texture> src; std::uint32_t sx, sy;
  std::shared_ptr<Texture> dst; std::uint32_t dx, dy;
  std::uint32_t w, h;
};
struct CopyTextureToBuffer {
  std::shared_ptr<Texture> src;
  std::shared_ptr<Buffer> dst;
  std::uint64_t offset;
  std::uint32_t bytes_per_row, rows_per_image, w, h;
};
using Command = std::variant<BeginPass, EndPass, SetPipeline, SetBindGroup, SetVertexBuffer, SetScissor,
                             SetViewport, SetBlendConstant, Draw, CopyTextureToTexture, CopyTextureToBuffer>;
}  // namespace cmd

struct CommandBuffer {
  std::vector<cmd::Command> commands;
};

class CommandEncoder;

// Records into its encoder; ends with end() (or when the encoder begins something else).
class RenderPassEncoder {
 public:
  explicit RenderPassEncoder(CommandEncoder& enc) : enc_(&enc) {}
  void set_pipeline(const std::shared_ptr<RenderPipeline>& p);
  void set_bind_group(std::uint32_t index, const std::shared_ptr<const BindGroup>& g);
  void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& b, std::uint64_t offset = 0);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
  void set_viewport(float x, float y, float w, float h, float min_depth, float max_depth);
  void set_blend_constant(std::array<float, 4> rgba);
  void draw(std::uint32_t count, std::uint32_t instances = 1, std::uint32_t first = 0, std::uint32_t first_instance = 0);
  void end();

 private:
  CommandEncoder* enc_;
};

class CommandEncoder {
 public:
  RenderPassEncoder begin_render_pass(RenderPassDesc desc);
  void copy_texture_to_texture(const std::shared_ptr<Texture>& src, std::uint32_t sx, std::uint32_t sy,
                               const std::shared_ptr<Texture>& dst, std::uint32_t dx, std::uint32_t dy,
                               std::uint32_t w, std::uint32_t h);
  // bytes_per_row must be a multiple of 256, as WebGPU asks.
  void copy_texture_to_buffer(const std::shared_ptr<Texture>& src, const std::shared_ptr<Buffer>& dst,
                              std::uint64_t offset, std::uint32_t bytes_per_row, std::uint32_t rows_per_image,
                              std::uint32_t w, std::uint32_t h);
  CommandBuffer finish();
  void push(cmd::Command c) { buffer_.commands.push_back(std::move(c)); }
  // Room for this many commands, so that a long recording does not grow its list step by step.
  void reserve(std::size_t commands) { buffer_.commands.reserve(commands); }
  std::size_t recorded() const { return buffer_.commands.size(); }

 private:
  void close_pass();
  CommandBuffer buffer_;
  bool in_pass_ = false;
  friend class RenderPassEncoder;
};

class Queue {
 public:
  explicit Queue(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}
  void write_buffer(Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Rows of bytes_per_row bytes, top row first, into the texture's rectangle at (x, y).
  void write_texture(Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                     std::span<const std::uint8_t> bytes, std::uint32_t bytes_per_row);
  void submit(CommandBuffer buffer);

 private:
  std::shared_ptr<DeviceCore> core_;
};

using LostCallback = std::function<void(LossReason, const std::string&)>;
using ErrorHandler = std::function<void(ErrorKind, const std::string&)>;

struct DeviceOptions {
  std::string label;
  Limits limits;  // a test may ask for smaller limits than the GPU's
};

class Device {
 public:
  Device(std::unique_ptr<GlContext> context, const DeviceOptions& options);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const Limits& limits() const;
  const std::shared_ptr<Queue>& queue() const { return queue_; }
  std::optional<HeapReport> heap_report() const { return std::nullopt; }
  // The GL renderer string, e.g. for a start-up log line.
  std::string adapter_name() const;

  void set_lost_callback(LostCallback cb);
  void set_error_handler(ErrorHandler handler);
  bool lost() const;
  // Test hooks: behave as if the driver had lost the device or reported an error.
  void inject_loss(LossReason reason, const std::string& message);
  void inject_error(ErrorKind kind, const std::string& message);

  // Blocks until submitted work is done; false when the device is lost.
  bool wait_idle();

  std::shared_ptr<Texture> create_texture(const TextureDesc& desc);
  std::shared_ptr<Sampler> create_sampler(const SamplerDesc& desc);
  std::shared_ptr<Buffer> create_buffer(const BufferDesc& desc);
  std::shared_ptr<RenderPipeline> create_render_pipeline(const RenderPipelineDesc& desc);
  CommandEncoder create_command_encoder() { return CommandEncoder{}; }

  const std::shared_ptr<DeviceCore>& core() const { return core_; }

 private:
  std::shared_ptr<DeviceCore> core_;
  std::shared_ptr<Queue> queue_;
};

// A device on the headless EGL platform (Mesa's surfaceless display, which needs no GPU
// and no display server), or one line saying why there is none.
std::expected<std::shared_ptr<Device>, std::string> create_headless_device(const DeviceOptions& options = {});

}  // namespace tovel::gpu
