// Command recording and its replay on GL at submit. Recording only appends to a list,
// so a frame's thousands of draws cost little until they run; replay keeps the GL
// state of the current pipeline and skips what is already set.
#include <fmt/format.h>

#include "core.h"
#include "tovel/data/fatal.h"

namespace tovel::gpu {
namespace {

GLenum gl_compare(CompareFunction c) {
  switch (c) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Always: return GL_ALWAYS;
  }
  // Reached only by a value outside the enumerators, as are the final returns of the next two
  // functions.
  return GL_ALWAYS;
}

GLenum gl_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::Src: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return GL_DST_COLOR;
    case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    // The constant is the colour last given by a SetBlendConstant command.
    case BlendFactor::Constant: return GL_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  return GL_ONE;
}

GLenum gl_op(BlendOperation o) {
  switch (o) {
    case BlendOperation::Add: return GL_FUNC_ADD;
    case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    // GL ignores the blend factors for Min and Max, so only the operation matters there.
    case BlendOperation::Min: return GL_MIN;
    case BlendOperation::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// Replays one command buffer.
class Replay {
 public:
  // One object serves one submit: std::visit picks the operator() for each command's type, and the
  // members carry GL state from one command to the next.
  explicit Replay(DeviceCore& core) : core_(core) {}

  void operator()(const cmd::BeginPass& c) {
    const auto& d = c.desc;
    // A colour view without a texture means the window. A depth-only pass has no colour view, so
    // it counts as a texture target.
    const bool surface = d.color && d.color->view.is_surface();
    GLuint colour = d.color && d.color->view.texture ? d.color->view.texture->gl_name() : 0;
    GLuint depth = d.depth && d.depth->view.texture ? d.depth->view.texture->gl_name() : 0;
    // Framebuffer 0 is GL's default one. Otherwise the core supplies a framebuffer for this pair
    // of names, where 0 stands for an absent attachment.
    GLuint fbo = surface ? 0 : core_.framebuffer(colour, depth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    width_ = d.color ? d.color->view.width() : (d.depth ? d.depth->view.width() : 1);
    height_ = d.color ? d.color->view.height() : (d.depth ? d.depth->view.height() : 1);
    // Texture targets turn clip y so that row 0 of the texture is the top; GL's own
    // surface keeps its bottom-up rows.
    y_sign_ = surface ? 1.0f : -1.0f;
    surface_ = surface;
    has_depth_ = d.depth.has_value();
    depth_read_only_ = d.depth && d.depth->read_only;
    // GL clears obey the scissor test, so a rectangle left by an earlier pass would limit the
    // clear to part of the target.
    glDisable(GL_SCISSOR_TEST);
    if (d.color && d.color->load == LoadOp::Clear) {
      // Clears obey the write mask too: after a depth-only pipeline, whose mask is 0, the colour
      // clear would otherwise change nothing.
      glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      const float v[4] = {float(d.color->clear[0]), float(d.color->clear[1]), float(d.color->clear[2]),
                          float(d.color->clear[3])};
      glClearNamedFramebufferfv(fbo, GL_COLOR, 0, v);
    }
    if (d.depth && d.depth->load == LoadOp::Clear) {
      // A pipeline that does not write depth leaves this mask off, and the depth clear would then
      // have no effect.
      glDepthMask(GL_TRUE);
      glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &d.depth->clear);
    }
    glEnable(GL_SCISSOR_TEST);
    // Each pass starts with scissor and viewport covering the whole target, so nothing carries
    // over from a pass of another size.
    set_rect(0, 0, width_, height_, true);
    set_rect(0, 0, width_, height_, false);
    glDepthRangef(0.0f, 1.0f);
    // Forces the next SetPipeline to run in full even for the same pipeline, since the y sign, the
    // presence of depth and its read-only flag belong to the pass.
    pipeline_ = nullptr;
    // The clears above may have opened the masks.
    if (d.color && d.color->load == LoadOp::Clear) colour_mask_.reset();
    // Unlike the colour mask, which becomes unknown, the depth mask is recorded as on. If depth_
    // is still empty, the next SetPipeline sets the mask anyway.
    if (d.depth && d.depth->load == LoadOp::Clear && depth_) depth_->mask = GL_TRUE;
  }

  // A draw recorded after the pass ends now stops at the pipeline check. The cached GL state stays
  // valid, because ending a pass changes nothing in GL.
  void operator()(const cmd::EndPass&) { pipeline_ = nullptr; }

  void operator()(const cmd::SetPipeline& c) {
    // The early return is sound only because BeginPass clears pipeline_; within one pass the same
    // pipeline needs the same state.
    if (c.pipeline.get() == pipeline_) return;
    pipeline_ = c.pipeline.get();
    const auto& d = pipeline_->desc();
    Program& program = pipeline_->program();
    if (program.name != program_) {
      glUseProgram(program.name);
      program_ = program.name;
    }
    // A negative location means the program has no such uniform. The last sign is kept in Program,
    // not here, because GL stores uniform values in the program object, where they outlast this
    // replay.
    if (program.y_sign_location >= 0 && program.y_sign != y_sign_) {
      glProgramUniform1f(program.name, program.y_sign_location, y_sign_);
      program.y_sign = y_sign_;
    }
    if (pipeline_->vao() != vao_) {
      glBindVertexArray(pipeline_->vao());
      vao_ = pipeline_->vao();
    }
    // Must follow the update of vao_, as the vertex buffer is attached to that vertex array. This
    // also applies a buffer that was set before the pipeline.
    bind_vertex_buffer();
    // Pipelines that share a program and vertex layout mostly differ in one or two of
    // these; only what differs reaches the driver.
    DepthState depth{false, GL_ALWAYS, GL_FALSE};
    // The test runs only when both the pipeline and the pass have depth. A read-only attachment
    // overrides the pipeline: write = true still gives a mask of GL_FALSE.
    if (d.depth && has_depth_)
      depth = {true, gl_compare(d.depth->compare),
               static_cast<GLboolean>(d.depth->write && !depth_read_only_ ? GL_TRUE : GL_FALSE)};
    // Zero matches no GL compare function, so turning the test back on sends the function again.
    // Take Less, then no depth, then Always: a cached GL_ALWAYS would skip glDepthFunc and leave
    // GL_LESS in force.
    if (!depth.enabled) depth.func = 0;  // not set while the test is off
    if (depth_ != depth) {
      if (!depth_ || depth_->enabled != depth.enabled) depth.enabled ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
      if (depth.enabled && (!depth_ || depth_->func != depth.func)) glDepthFunc(depth.func);
      if (!depth_ || depth_->mask != depth.mask) glDepthMask(depth.mask);
      depth_ = depth;
    }
    // A depth-only pipeline has no target; it gets blending off here and a colour mask of 0 below.
    const std::optional<BlendState> blend = d.target ? d.target->blend : std::nullopt;
    if (!blend_known_ || blend_ != blend) {
      if (blend) {
        const auto& b = *blend;
        // Blending is enabled only when it was off or unknown; going from one blend state to
        // another changes just the factors and equations.
        if (!blend_known_ || !blend_) glEnablei(GL_BLEND, 0);
        glBlendFuncSeparatei(0, gl_factor(b.color.src), gl_factor(b.color.dst), gl_factor(b.alpha.src),
                             gl_factor(b.alpha.dst));
        glBlendEquationSeparatei(0, gl_op(b.color.op), gl_op(b.alpha.op));
      } else {
        glDisablei(GL_BLEND, 0);
      }
      blend_ = blend;
      blend_known_ = true;
    }
    const std::uint8_t m = d.target ? d.target->write_mask : 0;
    // An empty colour_mask_ differs from every value, so an unknown mask is always sent.
    if (colour_mask_ != m) {
      glColorMaski(0, (m & color_write::kRed) != 0, (m & color_write::kGreen) != 0, (m & color_write::kBlue) != 0,
                   (m & color_write::kAlpha) != 0);
      colour_mask_ = m;
    }
  }

  void operator()(const cmd::SetBindGroup& c) {
    // Each group owns eight numbers: binding 2 of group 1 is texture unit 10, and a sampler at
    // binding 3 of that group is 11 - 1, again unit 10.
    const std::uint32_t base = c.index * 8;
    for (const auto& e : c.group->entries) {
      const std::uint32_t unit = base + e.binding;
      if (const auto* view = std::get_if<TextureView>(&e.resource)) {
        glBindTextureUnit(unit, view->texture ? view->texture->gl_name() : 0);
        // Drops any sampler an earlier group left on the unit, so a texture without one uses its
        // own parameters. In a single loop this would also erase a sampler listed ahead of its
        // texture.
        glBindSampler(unit, 0);
      }
    }
    // Samplers after textures: a sampler applies to the texture one binding below it.
    for (const auto& e : c.group->entries) {
      const std::uint32_t unit = base + e.binding;
      if (const auto* s = std::get_if<std::shared_ptr<Sampler>>(&e.resource)) {
        // The subtraction below is unsigned, so unit 0 would wrap to a huge unit number.
        if (unit == 0) fatal("gpu: a sampler at binding 0 has no texture below it");
        glBindSampler(unit - 1, (*s)->gl_name());
      } else if (const auto* b = std::get_if<std::shared_ptr<Buffer>>(&e.resource)) {
        // Uniform buffer binding points are numbered apart from texture units, so the same number
        // in both does not clash.
        glBindBufferBase(GL_UNIFORM_BUFFER, unit, (*b)->gl_name());
      }
    }
  }

  void operator()(const cmd::SetVertexBuffer& c) {
    vertex_buffer_ = c.buffer->gl_name();
    vertex_offset_ = c.offset;
    // Without a pipeline there is no vertex array to attach to; the buffer and offset are
    // remembered and SetPipeline attaches them.
    if (pipeline_) bind_vertex_buffer();
  }

  void operator()(const cmd::SetScissor& c) { set_rect(c.x, c.y, c.w, c.h, true); }

  void operator()(const cmd::SetViewport& c) {
    // GL measures from the bottom of the window. On a surface 600 high, y = 0 with h = 200 becomes
    // 400. Texture targets are drawn with y turned, so there y is used as given.
    const float y = surface_ ? float(height_) - c.y - c.h : c.y;
    glViewportIndexedf(0, c.x, y, c.w, c.h);
    glDepthRangef(c.min_depth, c.max_depth);
  }

  void operator()(const cmd::SetBlendConstant& c) { glBlendColor(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]); }

  void operator()(const cmd::Draw& c) {
    if (!pipeline_) fatal("gpu: a draw without a pipeline");
    // Vertices are always read as a plain triangle list. The base instance shifts per-instance
    // attributes, but GL does not add it to gl_InstanceID.
    glDrawArraysInstancedBaseInstance(GL_TRIANGLES, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count),
                                      static_cast<GLsizei>(c.instances), c.first_instance);
  }

  void operator()(const cmd::CopyTextureToTexture& c) {
    // Copies level 0 texels as raw data, with no format conversion, so GL requires the two formats
    // to be compatible. No row is flipped, as both textures keep row 0 at the top.
    glCopyImageSubData(c.src->gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(c.sx), static_cast<GLint>(c.sy), 0,
                       c.dst->gl_name(), GL_TEXTURE_2D, 0, static_cast<GLint>(c.dx), static_cast<GLint>(c.dy), 0,
                       static_cast<GLsizei>(c.w), static_cast<GLsizei>(c.h), 1);
  }

  void operator()(const cmd::CopyTextureToBuffer& c) {
    const GlFormat f = gl_format(c.src->format());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, c.dst->gl_name());
    // GL counts the row length in pixels: a pitch of 1024 bytes at 4 bytes a pixel is 256.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(c.bytes_per_row / f.bytes));
    // The bytes left after the offset. The min keeps the unsigned subtraction from wrapping: an
    // offset past the end gives 0, and GL then refuses the read instead of writing outside the
    // buffer.
    const auto room = static_cast<GLsizei>(c.dst->size() - std::min<std::uint64_t>(c.offset, c.dst->size()));
    // While a pixel pack buffer is bound, GL takes the last argument as a byte offset into that
    // buffer, not as an address, and the call need not wait for the data.
    glGetTextureSubImage(c.src->gl_name(), 0, 0, 0, 0, static_cast<GLsizei>(c.w), static_cast<GLsizei>(c.h), 1,
                         f.format, f.type, room, reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.offset)));
    // Row length and pack buffer are context-wide; left set, they would redirect or misplace later
    // pixel reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }

 private:
  // The depth state as last sent to GL. SetPipeline compares it whole first, then field by field
  // to find which calls are needed.
  struct DepthState {
    bool enabled;
    GLenum func;
    GLboolean mask;
    bool operator==(const DepthState&) const = default;
  };

  // The current pipeline's vertex array reads the bound vertex buffer at its stride.
  void bind_vertex_buffer() {
    const auto& buffers = pipeline_->desc().buffers;
    // Nothing to attach until a buffer has been set, or when the pipeline takes no vertex buffer.
    if (!vertex_buffer_ || buffers.empty()) return;
    const VaoBinding b{vao_, vertex_buffer_, vertex_offset_, buffers[0].stride};
    // Only the latest attachment is remembered, so alternating between two vertex arrays attaches
    // again at each switch, which costs a call but never leaves a stale buffer.
    if (vao_binding_ == b) return;
    glVertexArrayVertexBuffer(vao_, 0, b.buffer, static_cast<GLintptr>(b.offset), static_cast<GLsizei>(b.stride));
    vao_binding_ = b;
  }

  void set_rect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, bool scissor) {
    // On the window, y is flipped to count from the bottom: with a height of 600, y = 10 and h =
    // 100 give 490. The min keeps the unsigned subtraction from wrapping when the rectangle
    // reaches below the window.
    const auto gy = static_cast<GLint>(surface_ ? height_ - std::min(height_, y + h) : y);
    if (scissor) glScissor(static_cast<GLint>(x), gy, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    else glViewport(static_cast<GLint>(x), gy, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
  }

  DeviceCore& core_;
  struct VaoBinding {
    GLuint vao, buffer;
    std::uint64_t offset;
    std::uint32_t stride;
    bool operator==(const VaoBinding&) const = default;
  };
  // Not owned: the command buffer being replayed holds the shared handle, so the pointer is good
  // for the length of the submit.
  RenderPipeline* pipeline_ = nullptr;
  // GL state this replay has set; unknown (empty) until it sets it.
  GLuint program_ = 0, vao_ = 0;
  std::optional<VaoBinding> vao_binding_;
  std::optional<DepthState> depth_;
  std::optional<BlendState> blend_;
  // Needed beside blend_ because an empty blend_ means blending is off, not that its state is
  // unknown.
  bool blend_known_ = false;
  std::optional<std::uint8_t> colour_mask_;
  // Zero means no buffer has been set yet. The choice carries over from one pass to the next
  // within a submit.
  GLuint vertex_buffer_ = 0;
  std::uint64_t vertex_offset_ = 0;
  std::uint32_t width_ = 1, height_ = 1;
  float y_sign_ = -1.0f;
  bool surface_ = false, has_depth_ = false, depth_read_only_ = false;
};

}  // namespace

void RenderPassEncoder::set_pipeline(const std::shared_ptr<RenderPipeline>& p) { enc_->push(cmd::SetPipeline{p}); }
void RenderPassEncoder::set_bind_group(std::uint32_t index, const std::shared_ptr<const BindGroup>& g) {
  enc_->push(cmd::SetBindGroup{index, g});
}
// The slot is not recorded, as replay attaches the buffer to binding 0 whatever the number.
void RenderPassEncoder::set_vertex_buffer(std::uint32_t, const std::shared_ptr<Buffer>& b, std::uint64_t offset) {
  enc_->push(cmd::SetVertexBuffer{b, offset});
}
void RenderPassEncoder::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  enc_->push(cmd::SetScissor{x, y, w, h});
}
void RenderPassEncoder::set_viewport(float x, float y, float w, float h, float min_depth, float max_depth) {
  enc_->push(cmd::SetViewport{x, y, w, h, min_depth, max_depth});
}
void RenderPassEncoder::set_blend_constant(std::array<float, 4> rgba) { enc_->push(cmd::SetBlendConstant{rgba}); }
void RenderPassEncoder::draw(std::uint32_t count, std::uint32_t instances, std::uint32_t first, std::uint32_t first_instance) {
  enc_->push(cmd::Draw{count, instances, first, first_instance});
}
// Calling this twice is harmless: close_pass records an end only while a pass is open.
void RenderPassEncoder::end() { enc_->close_pass(); }

RenderPassEncoder CommandEncoder::begin_render_pass(RenderPassDesc desc) {
  close_pass();
  push(cmd::BeginPass{std::move(desc)});
  in_pass_ = true;
  // The returned encoder points back at this object, so this one must stay in place and alive
  // while the pass is recorded.
  return RenderPassEncoder(*this);
}

void CommandEncoder::close_pass() {
  if (!in_pass_) return;
  push(cmd::EndPass{});
  in_pass_ = false;
}

void CommandEncoder::copy_texture_to_texture(const std::shared_ptr<Texture>& src, std::uint32_t sx, std::uint32_t sy,
                                             const std::shared_ptr<Texture>& dst, std::uint32_t dx, std::uint32_t dy,
                                             std::uint32_t w, std::uint32_t h) {
  // Copies stand outside passes, so an open pass is ended first; anything drawn later needs a new
  // begin_render_pass.
  close_pass();
  push(cmd::CopyTextureToTexture{src, sx, sy, dst, dx, dy, w, h});
}

void CommandEncoder::copy_texture_to_buffer(const std::shared_ptr<Texture>& src, const std::shared_ptr<Buffer>& dst,
                                            std::uint64_t offset, std::uint32_t bytes_per_row,
                                            std::uint32_t rows_per_image, std::uint32_t w, std::uint32_t h) {
  close_pass();
  if (bytes_per_row % 256 != 0) fatal("gpu: a texture-to-buffer copy with a row pitch not a multiple of 256");
  push(cmd::CopyTextureToBuffer{src, dst, offset, bytes_per_row, rows_per_image, w, h});
}

CommandBuffer CommandEncoder::finish() {
  close_pass();
  // Moving the list out leaves this encoder empty, with no pass open.
  return std::move(buffer_);
}

// Runs at once instead of being recorded, so command buffers already submitted see the old bytes,
// and one recorded earlier but submitted later sees the new ones.
void Queue::write_buffer(Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (core_->lost || bytes.empty()) return;
  if (offset + bytes.size() > buffer.size()) {
    core_->report_error(ErrorKind::Validation, fmt::format("a write of {} bytes at {} runs past a buffer of {} bytes",
                                                           bytes.size(), offset, buffer.size()));
    return;
  }
  core_->activate();
  glNamedBufferSubData(buffer.gl_name(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()), bytes.data());
}

void Queue::write_texture(Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                          std::span<const std::uint8_t> bytes, std::uint32_t bytes_per_row) {
  // The h == 0 exit also protects the size check below, where h - 1 would wrap.
  if (core_->lost || w == 0 || h == 0) return;
  const GlFormat f = gl_format(texture.format());
  // The last row needs only its pixels, not a full pitch: 3 by 2 pixels of 4 bytes at a pitch of
  // 16 need 16 + 12 = 28 bytes. The pitch must be whole pixels because GL takes the row length in
  // pixels.
  if (bytes_per_row % f.bytes != 0 || std::uint64_t(bytes_per_row) * (h - 1) + std::uint64_t(w) * f.bytes > bytes.size()) {
    core_->report_error(ErrorKind::Validation, "a texture write with too few bytes for its rectangle");
    return;
  }
  core_->activate();
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / f.bytes));
  glTextureSubImage2D(texture.gl_name(), 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                      static_cast<GLsizei>(h), f.format, f.type, bytes.data());
  // Back to tightly packed rows, as this setting is context-wide and would skew the next upload
  // that relies on the default.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Queue::submit(CommandBuffer buffer) {
  // On a lost device the commands are dropped without an error, as the two write calls above also
  // do.
  if (core_->lost) return;
  core_->activate();
  // Starts with no GL state assumed, so the first pipeline sets what it needs whatever ran on the
  // context since the last submit.
  Replay replay(*core_);
  // The visitor is passed as an lvalue, so the same object, with its cached state, handles every
  // command in recorded order.
  for (const auto& c : buffer.commands) std::visit(replay, c);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Unbinding keeps later GL calls from changing the last pipeline's vertex array by accident.
  glBindVertexArray(0);
  // Hands the work to the driver without waiting for it to finish.
  glFlush();
}

}  // namespace tovel::gpu
