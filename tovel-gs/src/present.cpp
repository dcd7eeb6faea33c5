// Present and overlay: one full-viewport triangle for the picture, one for the overlay.
#include "tovel/gs/present.h"

#include <algorithm>
#include <cstring>

#include "present_program.glsl.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs {
namespace {

// Draws the finished frame as a centred 4:3 picture on a target and, when there is one, blends an
// overlay over it from the viewport's origin. The constructor builds both pipelines on one bind
// group layout; recording uploads one block of uniforms, sets the picture's viewport and puts both
// draws in a single pass. Both draws read that same block, so it holds the picture's and the
// overlay's values together. The command buffer is returned unsubmitted.
constexpr float kFourThirds = 1.3333334f;

std::shared_ptr<gpu::Sampler> make_sampler(gpu::Device& device, const char* label, gpu::FilterMode filter) {
  gpu::SamplerDesc d;
  d.label = label;
  d.mag = d.min = filter;
  d.lod_min = 0.0f;
  d.lod_max = 32.0f;
  return device.create_sampler(d);
}

}  // namespace

// The largest 4:3 rectangle that fits the window, centred. A 1920 x 1080 window gives 1440 x 1080
// at x = 240; a 1000 x 1000 one gives about 1000 x 750 at y = 125.
Placement picture_placement(std::uint32_t window_width, std::uint32_t window_height) {
  // A zero side counts as one pixel, which keeps the division below defined and the viewport from
  // being empty.
  const float w = float(std::max<std::uint32_t>(window_width, 1)), h = float(std::max<std::uint32_t>(window_height, 1));
  Placement p;
  if (w / h > kFourThirds) {
    p.width = h * kFourThirds;
    p.height = h;
  } else {
    p.width = w;
    p.height = w / kFourThirds;
  }
  p.x = (w - p.width) / 2.0f;
  p.y = (h - p.height) / 2.0f;
  return p;
}

// The order is that of the shader's PresentShift block: four floats for u_shift, then four for
// u_overlay. The merge share is nonzero only when no_merge is zero and the record asks for
// merging.
std::array<float, 8> present_uniforms(const DisplayRecord& display, std::uint8_t no_merge, std::uint32_t overlay_width,
                                      std::uint32_t overlay_height, std::uint32_t window_width,
                                      std::uint32_t window_height) {
  // One offset unit is one pixel of a 512 x 448 frame, whatever the frame's size or scale.
  const float merge = (no_merge == 0 && display.merge != 0) ? 127.0f / 255.0f : 0.0f;
  // 0.001953125 is 1/512, so an offset_x of 8 moves the picture by 0.015625 of its width. The
  // fourth value is the height of one line; the last two fill up the vec4.
  std::array<float, 8> u{display.offset_x * 0.001953125f, display.offset_y / 448.0f, merge, 1.0f / 448.0f, 1, 1, 0, 0};
  // The overlay's viewport is cut at the window's edge; the texture is cut with it rather
  // than squeezed into it.
  const std::uint32_t w = std::max<std::uint32_t>(window_width, 1), h = std::max<std::uint32_t>(window_height, 1);
  // An 800-wide overlay in a 600-wide window gives 0.75. A zero size keeps the share of 1 and
  // avoids a division by zero.
  if (overlay_width) u[4] = float(std::min(overlay_width, w)) / float(overlay_width);
  if (overlay_height) u[5] = float(std::min(overlay_height, h)) / float(overlay_height);
  return u;
}

Present::Present(gpu::Device& device, gpu::TextureFormat surface_format) : format_(surface_format) {
  auto layout = std::make_shared<gpu::BindGroupLayout>();
  layout->label = "present";
  layout->entries = {{0, gpu::BindingKind::Texture}, {1, gpu::BindingKind::Sampler}, {2, gpu::BindingKind::UniformBuffer}};
  layout_ = layout;
  auto pipeline_layout = std::make_shared<gpu::PipelineLayout>();
  pipeline_layout->label = "present";
  pipeline_layout->groups = {layout_};
  auto module = std::make_shared<gpu::ShaderModule>("present", kPresentProgram);
  // An sRGB target encodes what is written to it, so its fragment entries apply the inverse curve
  // first and the stored values come out the same as on a plain target.
  const bool srgb = gpu::is_srgb(surface_format);

  gpu::RenderPipelineDesc d;
  d.label = "present";
  d.layout = pipeline_layout;
  d.module = module;
  d.vertex_entry = "vs";
  d.fragment_entry = srgb ? "fs_srgb" : "fs_plain";
  d.target = gpu::ColorTargetState{surface_format, std::nullopt, gpu::color_write::kAll};
  pipeline_ = device.create_render_pipeline(d);

  d.label = "overlay";
  d.fragment_entry = srgb ? "fs_overlay_srgb" : "fs_overlay_plain";
  using F = gpu::BlendFactor;
  // Colour is blended with straight alpha. The alpha factors leave the opaque background at 1: a +
  // 1 * (1 - a).
  d.target->blend = gpu::BlendState{{F::SrcAlpha, F::OneMinusSrcAlpha, gpu::BlendOperation::Add},
                                    {F::One, F::OneMinusSrcAlpha, gpu::BlendOperation::Add}};
  overlay_pipeline_ = device.create_render_pipeline(d);

  // The sharp filter shifts its coordinates between texel centres and leaves the mixing to the
  // sampler, so this one has to be linear.
  picture_sampler_ = make_sampler(device, "present", gpu::FilterMode::Linear);
  overlay_sampler_ = make_sampler(device, "overlay", gpu::FilterMode::Nearest);
  shift_ = device.create_buffer({"present shift", 32, gpu::buffer_usage::kUniform | gpu::buffer_usage::kCopyDst});
}

gpu::CommandBuffer Present::record(gpu::Device& device, gpu::Queue& queue, const gpu::TextureView& frame_buffer,
                                   std::uint8_t no_merge, const gpu::TextureView& target, std::uint32_t window_width,
                                   std::uint32_t window_height, const DisplayRecord& display, const Overlay* overlay) {
  // A null overlay and one with a zero side are both treated as none, so no empty texture is
  // created.
  const bool with_overlay = overlay && overlay->width && overlay->height;
  const auto u = present_uniforms(display, no_merge, with_overlay ? overlay->width : 0,
                                  with_overlay ? overlay->height : 0, window_width, window_height);
  std::uint8_t bytes[sizeof u];
  std::memcpy(bytes, u.data(), sizeof u);
  queue.write_buffer(*shift_, 0, bytes);

  auto picture = std::make_shared<const gpu::BindGroup>(
      gpu::BindGroup{layout_, {{0, frame_buffer}, {1, picture_sampler_}, {2, shift_}}});
  const Placement place = picture_placement(window_width, window_height);
  auto enc = device.create_command_encoder();
  // The clear also covers the bars beside the picture, which the viewport keeps the draw out of.
  auto pass = enc.begin_render_pass({"present", gpu::ColorAttachment{target, gpu::LoadOp::Clear, {0, 0, 0, 1}}, std::nullopt});
  pass.set_viewport(place.x, place.y, place.width, place.height, 0.0f, 1.0f);
  pass.set_pipeline(pipeline_);
  pass.set_bind_group(0, picture);
  // No vertex buffer is bound: the shader makes the corners (-1, -1), (3, -1) and (-1, 3) from the
  // vertex index, and the viewport cuts the triangle to a rectangle.
  pass.draw(3);

  if (with_overlay) {
    auto texture = device.create_texture({"overlay", overlay->width, overlay->height, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
    // Rows are tightly packed at four bytes a pixel, so rgba has to hold width * height * 4 bytes.
    queue.write_texture(*texture, 0, 0, overlay->width, overlay->height, overlay->rgba, overlay->width * 4);
    auto group = std::make_shared<const gpu::BindGroup>(
        gpu::BindGroup{layout_, {{0, gpu::TextureView{std::move(texture)}}, {1, overlay_sampler_}, {2, shift_}}});
    const std::uint32_t w = std::max<std::uint32_t>(window_width, 1), h = std::max<std::uint32_t>(window_height, 1);
    // The same cut as in present_uniforms, so one texel lands on one pixel: a share of 0.75 of 800
    // texels fills 600 pixels.
    pass.set_viewport(0, 0, float(std::min(overlay->width, w)), float(std::min(overlay->height, h)), 0.0f, 1.0f);
    pass.set_pipeline(overlay_pipeline_);
    pass.set_bind_group(0, group);
    pass.draw(3);
  }
  pass.end();
  return enc.finish();
}

gpu::CommandBuffer GsRenderer::present(Present& present, const gpu::TextureView& target, std::uint32_t window_width,
                                       std::uint32_t window_height, const DisplayRecord& display,
                                       const Overlay* overlay) {
  return present.record(*device_, *queue_, targets_.frame_view, no_merge_, target, window_width, window_height, display,
                        overlay);
}

}  // namespace tovel::gs
