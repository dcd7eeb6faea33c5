// Devices and the objects they make, each an owner of one GL object.
#include <cstring>

#include <fmt/format.h>

#include "core.h"
#include "tovel/data/fatal.h"

namespace tovel::gpu {
namespace {

// Each thread has its own current GL context, so each keeps its own record of what activate() last
// made current. A context made current by another route leaves this stale; create_headless_device
// therefore sets it to null before it builds a device.
thread_local GlContext* current_context = nullptr;

// The Device constructor asks for synchronous output, so this and the error handler run on the
// calling thread, inside the GL call that went wrong. The user pointer is the DeviceCore
// registered there and holds no share of ownership.
void GLAPIENTRY on_gl_message(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                              const void* user) {
  if (type != GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  auto* core = static_cast<DeviceCore*>(const_cast<void*>(user));
  const bool oom = std::strstr(message, "OUT_OF_MEMORY") != nullptr || std::strstr(message, "out of memory") != nullptr;
  core->report_error(oom ? ErrorKind::OutOfMemory : ErrorKind::Validation, message);
}

GLenum gl_address(AddressMode m) { return m == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; }

}  // namespace

const char* loss_reason_name(LossReason r) { return r == LossReason::Destroyed ? "Destroyed" : "Unknown"; }

GlFormat gl_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::Rgba8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case TextureFormat::Depth32Float: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
    case TextureFormat::R16Float: return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
    case TextureFormat::R8Unorm: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
    case TextureFormat::Rgba8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    // GL has no sized BGRA storage, so the texture is stored as RGBA and only the transfer format
    // swaps the channels: the bytes 10, 20, 30, 255 arrive as red 30, green 20, blue 10.
    case TextureFormat::Bgra8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case TextureFormat::Bgra8UnormSrgb: return {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
  }
  fatal("gpu: unknown texture format");
}

// Textures, samplers, buffers and pipelines share ownership of the core, so this runs after the
// last of them, perhaps long after the Device. The GL names go here because the context member is
// destroyed only once this body ends.
DeviceCore::~DeviceCore() {
  activate();
  for (auto& [key, fbo] : framebuffers) glDeleteFramebuffers(1, &fbo);
  for (auto& [key, p] : programs) glDeleteProgram(p->name);
  for (auto& [key, vao] : vertex_arrays) glDeleteVertexArrays(1, &vao);
  // A later context may be allocated at the same address; a pointer left here would make
  // activate() skip make_current for it.
  if (current_context == context.get()) current_context = nullptr;
}

void DeviceCore::activate() {
  if (current_context == context.get()) return;
  // On failure the record keeps its old value, so the next call tries again. The caller gets no
  // result; the loss shows in lost and through the callback.
  if (!context->make_current()) {
    report_loss(LossReason::Unknown, "the GL context cannot be made current");
    return;
  }
  current_context = context.get();
}

void DeviceCore::report_error(ErrorKind kind, const std::string& message) {
  ErrorHandler handler;
  {
    std::lock_guard lock(hooks_mutex);
    // The handler is copied under the lock and called outside it, so it can set a new handler or
    // raise another error without blocking on the same mutex.
    handler = error_handler;
  }
  if (handler) handler(kind, message);
}

void DeviceCore::report_loss(LossReason reason, const std::string& message) {
  LostCallback callback;
  {
    std::lock_guard lock(hooks_mutex);
    lost = true;
    // Later reports stop here, so the callback hears the first reason only: after a loss in
    // mid-run, the report from ~Device is not passed on. The flag is set even without a callback,
    // so one installed later is not told of an earlier loss.
    if (loss_reported) return;
    loss_reported = true;
    callback = lost_callback;
  }
  if (callback) callback(reason, message);
}

// Finds or builds the framebuffer for a pair of textures, where 0 means no attachment on that
// side. The entry stays until forget_texture drops it or the core goes.
GLuint DeviceCore::framebuffer(GLuint colour, GLuint depth) {
  auto [it, fresh] = framebuffers.try_emplace({colour, depth}, 0);
  if (fresh) {
    glCreateFramebuffers(1, &it->second);
    // Without a colour texture the draw buffer is set to none, since a new framebuffer would
    // otherwise point at an empty colour attachment.
    if (colour) glNamedFramebufferTexture(it->second, GL_COLOR_ATTACHMENT0, colour, 0);
    else glNamedFramebufferDrawBuffer(it->second, GL_NONE);
    if (depth) glNamedFramebufferTexture(it->second, GL_DEPTH_ATTACHMENT, depth, 0);
  }
  return it->second;
}

void DeviceCore::forget_texture(GLuint name) {
  for (auto it = framebuffers.begin(); it != framebuffers.end();) {
    if (it->first.first == name || it->first.second == name) {
      glDeleteFramebuffers(1, &it->second);
      it = framebuffers.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// Both stages are compiled from the same module text; the define picks the entry, for example
// TOVEL_ENTRY_vs for the entry vs. The version line is added here and must come first in GLSL, so
// the module text must not bring its own.
GLuint compile_stage(DeviceCore& core, GLenum stage, const std::string& label, const std::string& define,
                     const std::string& text) {
  std::string source = "#version 450 core\n#define " + define + " 1\n";
  // A vertex entry has to send its position through tovel_position, or the sign has no effect:
  // with -1, a y of 0.5 becomes -0.5.
  if (stage == GL_VERTEX_SHADER) {
    source +=
        "uniform float tovel_y_sign;\n"
        "vec4 tovel_position(vec4 p) { return vec4(p.x, p.y * tovel_y_sign, p.z, p.w); }\n";
  }
  // This restarts the line count, so the numbers in the driver's log match the module's own text
  // and not the text with the lines added above.
  source += "#line 1\n" + text;
  GLuint shader = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // A failed shader is still returned; linking then fails too, and the caller gets a program
  // object all the same.
  if (!ok) {
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    core.report_error(ErrorKind::Validation, fmt::format("shader module \"{}\" ({}): {}", label, define, log));
  }
  return shader;
}

}  // namespace

std::shared_ptr<Program> DeviceCore::program(const ShaderModule& module, const std::string& vs, const std::string& fs) {
  // The key holds the text, not the module, so modules with equal text share a program; a message
  // about it names the label of the module that came first.
  auto key = std::make_tuple(module.text(), vs, fs);
  if (auto it = programs.find(key); it != programs.end()) return it->second;
  GLuint v = compile_stage(*this, GL_VERTEX_SHADER, module.label(), "TOVEL_ENTRY_" + vs, module.text());
  GLuint f = fs.empty() ? 0 : compile_stage(*this, GL_FRAGMENT_SHADER, module.label(), "TOVEL_ENTRY_" + fs, module.text());
  auto p = std::make_shared<Program>();
  p->name = glCreateProgram();
  glAttachShader(p->name, v);
  if (f) glAttachShader(p->name, f);
  glLinkProgram(p->name);
  GLint ok = 0;
  glGetProgramiv(p->name, GL_LINK_STATUS, &ok);
  // A program that does not link is still cached, so asking for it again returns it without a
  // second report.
  if (!ok) {
    char log[4096] = {};
    glGetProgramInfoLog(p->name, sizeof log, nullptr, log);
    report_error(ErrorKind::Validation, fmt::format("shader module \"{}\" does not link: {}", module.label(), log));
  }
  glDeleteShader(v);
  if (f) glDeleteShader(f);
  p->y_sign_location = glGetUniformLocation(p->name, "tovel_y_sign");
  programs.emplace(key, p);
  return p;
}

GLuint DeviceCore::vertex_array(const std::vector<VertexBufferLayout>& buffers) {
  std::vector<std::tuple<VertexFormat, std::uint32_t, std::uint32_t>> key;
  // The stride is left out of the key because GL takes it with the buffer binding, which is not
  // set up here. No buffers give an empty key and one vertex array without attributes, which a
  // core profile still needs for drawing.
  if (!buffers.empty())
    for (const auto& a : buffers[0].attributes) key.emplace_back(a.format, a.offset, a.location);
  auto [it, fresh] = vertex_arrays.try_emplace(std::move(key), 0);
  if (!fresh) return it->second;
  GLuint vao = 0;
  glCreateVertexArrays(1, &vao);
  if (!buffers.empty()) {
    for (const auto& a : buffers[0].attributes) {
      glEnableVertexArrayAttrib(vao, a.location);
      switch (a.format) {
        case VertexFormat::Float32: glVertexArrayAttribFormat(vao, a.location, 1, GL_FLOAT, GL_FALSE, a.offset); break;
        case VertexFormat::Float32x2: glVertexArrayAttribFormat(vao, a.location, 2, GL_FLOAT, GL_FALSE, a.offset); break;
        case VertexFormat::Float32x4: glVertexArrayAttribFormat(vao, a.location, 4, GL_FLOAT, GL_FALSE, a.offset); break;
        case VertexFormat::Uint32: glVertexArrayAttribIFormat(vao, a.location, 1, GL_UNSIGNED_INT, a.offset); break;
      }
      glVertexArrayAttribBinding(vao, a.location, 0);
    }
  }
  it->second = vao;
  return vao;
}

Texture::Texture(std::shared_ptr<DeviceCore> core, const TextureDesc& desc) : core_(std::move(core)), desc_(desc) {
  desc_.width = std::max<std::uint32_t>(desc_.width, 1);
  desc_.height = std::max<std::uint32_t>(desc_.height, 1);
  core_->activate();
  glCreateTextures(GL_TEXTURE_2D, 1, &name_);
  const GlFormat f = gl_format(desc_.format);
  glTextureStorage2D(name_, 1, f.internal, desc_.width, desc_.height);
  glTextureParameteri(name_, GL_TEXTURE_MAX_LEVEL, 0);
  // A new texture reads as zero until something writes it.
  glClearTexImage(name_, 0, f.format, f.type, nullptr);
  if (!desc_.label.empty()) glObjectLabel(GL_TEXTURE, name_, static_cast<GLsizei>(desc_.label.size()), desc_.label.data());
}

Texture::~Texture() {
  core_->activate();
  // This has to come before the delete: GL may hand the freed name to a new texture, which would
  // then find a framebuffer made for the old one.
  core_->forget_texture(name_);
  glDeleteTextures(1, &name_);
}

Sampler::Sampler(std::shared_ptr<DeviceCore> core, const SamplerDesc& d) : core_(std::move(core)) {
  core_->activate();
  glCreateSamplers(1, &name_);
  glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, gl_address(d.address_u));
  glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, gl_address(d.address_v));
  glSamplerParameteri(name_, GL_TEXTURE_WRAP_R, gl_address(d.address_w));
  glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, d.mag == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
  GLenum min = d.min == FilterMode::Linear ? (d.mip == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                           : (d.mip == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, min);
  glSamplerParameterf(name_, GL_TEXTURE_MIN_LOD, d.lod_min);
  glSamplerParameterf(name_, GL_TEXTURE_MAX_LOD, d.lod_max);
}

Sampler::~Sampler() {
  core_->activate();
  glDeleteSamplers(1, &name_);
}

Buffer::Buffer(std::shared_ptr<DeviceCore> core, const BufferDesc& desc) : core_(std::move(core)), desc_(desc) {
  core_->activate();
  glCreateBuffers(1, &name_);
  // The storage is immutable, so later uses are declared now: GL_DYNAMIC_STORAGE_BIT allows writes
  // by glNamedBufferSubData, and mapping fails without GL_MAP_READ_BIT.
  GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
  if (desc_.usage & buffer_usage::kMapRead) flags |= GL_MAP_READ_BIT;
  // GL refuses a buffer of 0 bytes, so at least 4 are allocated; desc_.size keeps the size asked
  // for.
  glNamedBufferStorage(name_, static_cast<GLsizeiptr>(std::max<std::uint64_t>(desc_.size, 4)), nullptr, flags);
}

Buffer::~Buffer() {
  core_->activate();
  if (mapped_) glUnmapNamedBuffer(name_);
  glDeleteBuffers(1, &name_);
}

// Returns a view into driver memory, valid until unmap() or the buffer's end. Since no
// unsynchronised flag is given, GL first waits for pending commands that write the buffer.
std::optional<std::span<const std::uint8_t>> Buffer::map_read() {
  if (core_->lost || !(desc_.usage & buffer_usage::kMapRead) || mapped_) return std::nullopt;
  core_->activate();
  void* p = glMapNamedBufferRange(name_, 0, static_cast<GLsizeiptr>(desc_.size), GL_MAP_READ_BIT);
  if (!p) return std::nullopt;
  mapped_ = true;
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(p), desc_.size);
}

void Buffer::unmap() {
  if (!mapped_) return;
  core_->activate();
  glUnmapNamedBuffer(name_);
  mapped_ = false;
}

RenderPipeline::RenderPipeline(std::shared_ptr<DeviceCore> core, RenderPipelineDesc desc,
                               std::shared_ptr<Program> program, std::uint32_t vao)
    : core_(std::move(core)), desc_(std::move(desc)), program_(program), vao_(vao) {}

RenderPipeline::~RenderPipeline() = default;  // the vertex array is the device's

Device::Device(std::unique_ptr<GlContext> context, const DeviceOptions& options) : core_(std::make_shared<DeviceCore>()) {
  core_->context = std::move(context);
  core_->label = options.label;
  core_->limits = options.limits;
  core_->activate();
  GLint max_texture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  // The wanted limit is lowered to the driver's but not raised: 16384 against a driver's 8192
  // gives 8192, and 4096 stays.
  if (max_texture > 0 && static_cast<std::uint32_t>(max_texture) < core_->limits.max_texture_dimension_2d)
    core_->limits.max_texture_dimension_2d = static_cast<std::uint32_t>(max_texture);
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(on_gl_message, core_.get());
  // WebGPU's depth range and a lower-left origin; texture targets turn clip y instead,
  // which keeps the top-left coverage rule of WebGPU on texture rows counted from the top.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glEnable(GL_SCISSOR_TEST);
  glDisable(GL_DITHER);
  // As in WebGPU, a target of an sRGB format encodes what is written to it; other
  // formats are not touched by this.
  glEnable(GL_FRAMEBUFFER_SRGB);
  // Rows are packed without padding. With GL's default of 4, an R8 row of 5 texels would take 8
  // bytes instead of 5.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  queue_ = std::make_shared<Queue>(core_);
}

Device::~Device() {
  // As WebGPU does, a device that goes away reports itself lost with the reason
  // "Destroyed" and no message.
  core_->report_loss(LossReason::Destroyed, "");
  // The core can outlive the Device through its resources, so the hooks are dropped to keep later
  // errors from calling into state the owner has freed. The lock is taken after report_loss, which
  // locks the same mutex.
  std::lock_guard lock(core_->hooks_mutex);
  core_->lost_callback = nullptr;
  core_->error_handler = nullptr;
}

const Limits& Device::limits() const { return core_->limits; }

std::string Device::adapter_name() const {
  core_->activate();
  const auto* r = glGetString(GL_RENDERER);
  return r ? reinterpret_cast<const char*>(r) : "unknown";
}

void Device::set_lost_callback(LostCallback cb) {
  std::lock_guard lock(core_->hooks_mutex);
  core_->lost_callback = std::move(cb);
}

void Device::set_error_handler(ErrorHandler handler) {
  std::lock_guard lock(core_->hooks_mutex);
  core_->error_handler = std::move(handler);
}

bool Device::lost() const { return core_->lost; }
void Device::inject_loss(LossReason reason, const std::string& message) { core_->report_loss(reason, message); }
void Device::inject_error(ErrorKind kind, const std::string& message) { core_->report_error(kind, message); }

bool Device::wait_idle() {
  if (core_->lost) return false;
  core_->activate();
  glFinish();
  // activate() can itself mark the device lost, so the flag is read again.
  return !core_->lost;
}

std::shared_ptr<Texture> Device::create_texture(const TextureDesc& desc) {
  if (desc.width > core_->limits.max_texture_dimension_2d || desc.height > core_->limits.max_texture_dimension_2d)
    core_->report_error(ErrorKind::Validation,
                        fmt::format("texture \"{}\" of {} x {} is beyond the device's limit of {}", desc.label,
                                    desc.width, desc.height, core_->limits.max_texture_dimension_2d));
  return std::make_shared<Texture>(core_, desc);
}

std::shared_ptr<Sampler> Device::create_sampler(const SamplerDesc& desc) { return std::make_shared<Sampler>(core_, desc); }

std::shared_ptr<Buffer> Device::create_buffer(const BufferDesc& desc) {
  if (desc.size > core_->limits.max_buffer_size)
    core_->report_error(ErrorKind::Validation, fmt::format("buffer \"{}\" of {} bytes is beyond the device's limit of {}",
                                                           desc.label, desc.size, core_->limits.max_buffer_size));
  return std::make_shared<Buffer>(core_, desc);
}

std::shared_ptr<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDesc& desc) {
  if (!desc.module) fatal("gpu: a render pipeline without a shader module");
  // program() and vertex_array() issue GL calls without activating the context themselves.
  core_->activate();
  auto program = core_->program(*desc.module, desc.vertex_entry, desc.fragment_entry);
  const GLuint vao = core_->vertex_array(desc.buffers);
  return std::make_shared<RenderPipeline>(core_, desc, std::move(program), vao);
}

std::expected<std::shared_ptr<Device>, std::string> create_headless_device(const DeviceOptions& options) {
  auto context = make_surfaceless_context();
  if (!context) return std::unexpected(context.error());
  // The context is current now; it must offer what the renderer uses.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 4.5 counts as 45 and 3.3 as 33. On refusal the context is destroyed with the local
  // that owns it.
  if (major * 10 + minor < 45) return std::unexpected(fmt::format("OpenGL {}.{} is below the 4.5 that is needed", major, minor));
  current_context = nullptr;  // the device makes it current through its own bookkeeping
  return std::make_shared<Device>(std::move(*context), options);
}

}  // namespace tovel::gpu
