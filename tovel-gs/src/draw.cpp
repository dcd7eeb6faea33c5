// One frame from start to finish: uploads, the frame's one vertex list and its draws,
// pipelines, the vertex upload and the render passes, broken only where a frame-buffer
// copy or a shadow set needs the picture drawn so far.
#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "frame_work.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs {
namespace {

const log::Target kLog{"tovel_gs"};

// A 64-bit hash, stable across runs, of eight independent lanes so that long pictures
// hash near memory speed; equal records give equal keys.
class Hasher {
 public:
  static constexpr int kLanes = 8;
  void word(std::uint64_t w) { lanes_[0] = round(lanes_[0], w); }
  void bytes(const std::uint8_t* p, std::size_t n) {
    // The length goes in first, so moving bytes from the end of one run to the start of the next
    // changes the hash, and a zero-filled tail cannot pass for real zero bytes.
    word(n);
    std::size_t i = 0;
    // Each lane takes its own eight bytes of a 64-byte block and depends on no other lane, which
    // lets the processor overlap the multiplications. Reading through memcpy allows any alignment.
    for (; i + 8 * kLanes <= n; i += 8 * kLanes)
      for (int k = 0; k < kLanes; ++k) {
        std::uint64_t w;
        std::memcpy(&w, p + i + 8 * k, 8);
        lanes_[k] = round(lanes_[k], w);
      }
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      word(w);
    }
    std::uint64_t tail = 0;
    if (n > i) std::memcpy(&tail, p + i, n - i);
    word(tail);
  }
  std::uint64_t finish() const {
    std::uint64_t x = 0x27D4EB2F165667C5ull;
    // Folds the lanes in a fixed order. The shifts and the multiplication that follow spread the
    // high bits into the low ones, which pick the bucket in a hash table.
    for (int k = 0; k < kLanes; ++k) x = round(x ^ std::uint64_t(k), lanes_[k]);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return x;
  }

 private:
  static std::uint64_t round(std::uint64_t acc, std::uint64_t w) {
    return std::rotl(acc + w * 0xC2B2AE3D27D4EB4Full, 31) * 0x9E3779B185EBCA87ull;
  }
  std::uint64_t lanes_[kLanes] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// The texture function takes the two lowest bits and tcc the next one, so tfx = 1 with tcc = 1
// gives 5 plus kTextured. An untextured draw ignores both.
std::uint32_t params_for(bool textured, std::uint8_t tfx, std::uint8_t tcc, const std::optional<AlphaTest>& at) {
  std::uint32_t p = textured ? (std::uint32_t(tfx & 3) + 4 * std::uint32_t(tcc & 1) + param::kTextured) : 0;
  // The mask keeps the alpha test within bits 4 to 23, so no field of it can spill into the
  // texture bits below or the byte above.
  if (at)
    p |= ((std::uint32_t(at->fail) << param::kFailShift) + (std::uint32_t(at->reference) << param::kReferenceShift) +
          (std::uint32_t(at->method) << param::kMethodShift) + param::kAlphaTest) &
         0x00FFFFF0u;
  return p;
}

}  // namespace

std::size_t TexKeyHash::operator()(const TexKey& k) const {
  // The alternative's index is mixed in so that keys of different kinds spread apart; for a
  // previous-frame key it is the whole hash.
  std::size_t h = k.index() * 0x9E3779B97F4A7C15ull;
  if (const auto* n = std::get_if<texkey::Named>(&k))
    h ^= std::hash<std::string>{}(n->file) ^ (std::size_t(std::uint32_t(n->texture)) << 20) ^ std::size_t(std::uint32_t(n->clut));
  else if (const auto* u = std::get_if<texkey::Upload>(&k))
    h ^= u->hash;
  else if (const auto* c = std::get_if<texkey::Copy>(&k))
    h ^= c->index;
  return h;
}

// The id is part of the hash along with size, format, pixels and palette, so the same picture
// under two ids gets two textures.
std::uint64_t hash_file_texture(const GsFileTexture& t) {
  Hasher h;
  h.word(std::uint32_t(t.id));
  h.word(t.width);
  h.word(t.height);
  h.word(std::uint8_t(t.format));
  h.bytes(t.data.data(), t.data.size());
  h.bytes(reinterpret_cast<const std::uint8_t*>(t.palette.data()), t.palette.size() * 4);
  return h.finish();
}

GsBatch picture_sprite(std::int32_t picture, float x0, float y0, float x1, float y1, float w, float h) {
  // The half-texel offset makes a sprite drawn at its own size sample texel centres: the pixel at
  // x0 reads u = 0.5. The colour 0x80 is the neutral value of 1.0 when it multiplies a texel.
  auto corner = [](float x, float y, float u, float v) {
    GsVertex out;
    out.x = x, out.y = y, out.u = u, out.v = v;
    out.rgba = {0x80, 0x80, 0x80, 0x80};
    return out;
  };
  GsBatch b;
  b.prim = 0;
  b.texture = texref::Picture{picture};
  b.tcc = 1;
  b.vertices = {corner(x0, y0, 0.5f, 0.5f), corner(x1, y1, w + 0.5f, h + 0.5f)};
  return b;
}

bool GsFrame::uses_previous_frame() const {
  for (const auto& item : items)
    if (const auto* b = std::get_if<GsBatch>(&item))
      if (b->texture && std::holds_alternative<texref::PreviousFrame>(*b->texture)) return true;
  return false;
}

// Closes the draw that began at record.first: its vertices are everything from there to the end of
// the list. Call it right after appending them, before another draw adds its own. A draw without
// vertices leaves no record.
void push_draw(std::vector<GpuVertex>& vertices, std::vector<DrawRecord>& draws, DrawRecord record,
               const std::optional<AlphaTest>& at) {
  const auto end = static_cast<std::uint32_t>(vertices.size());
  record.count = end - record.first;
  if (record.count == 0) return;
  // Every pixel fails this test and failing pixels write colour only, so one draw with Z writes
  // off is enough.
  if (at && at->fail == afail::kFbOnly && at->method == atst::kNever) {
    record.z_write = 0;
    draws.push_back(std::move(record));
    return;
  }
  // Passing pixels write colour and Z, failing ones colour only, and one draw has a single Z write
  // state, so the triangles are drawn twice. That is needless when Z is not written anyway or when
  // the test cannot fail, as with "at least 0".
  if (at && at->method != atst::kAlways && at->fail == afail::kFbOnly && record.z_write &&
      !(at->method == atst::kGequal && at->reference == 0)) {
    for (std::uint32_t i = record.first; i < end; ++i) {
      // Copied to a local first, because push_back may move the storage it would be reading from.
      // The end was fixed beforehand: vertices 100 to 105 are copied to 106 to 111, and the second
      // draw starts at 106.
      GpuVertex v = vertices[i];
      v.params |= param::kSecondPass;
      vertices.push_back(v);
    }
    // Must follow the copying: the second pass keeps its fail mode while the first pass loses it.
    for (std::uint32_t i = record.first; i < end; ++i) vertices[i].params &= ~param::kFailMask;
    DrawRecord second = record;
    second.first = end;
    second.z_write = 0;
    draws.push_back(std::move(record));
    draws.push_back(std::move(second));
    return;
  }
  draws.push_back(std::move(record));
}

// Call this before the draw's vertices are appended, since the list's current size becomes the
// draw's first vertex. The count is filled in later by push_draw.
DrawRecord start_draw(Wrap::Kind wrap, std::uint8_t bilinear, const std::array<std::uint16_t, 4>& scissor,
                      std::size_t first, std::uint8_t z_write, const std::optional<Blend>& blend, std::uint8_t z_test) {
  DrawRecord r;
  // Bit 0 is clamping and bit 1 bilinear filtering, so clamped bilinear is 3. record_draw uses the
  // number to pick one of an entry's four bind groups.
  r.sampler = (wrap == Wrap::Clamp ? 1 : 0) + 2 * (bilinear & 1);
  r.scissor = scissor;
  r.first = static_cast<std::uint32_t>(first);
  r.z_write = z_write;
  r.blend = blend;
  r.z_test = z_test;
  r.fix = blend ? blend->fix : 0;
  return r;
}

// Runs push_draw first, because that sets the count, may change the vertices' params and may add
// two records instead of one. Each new record then collects the feature bits found on its own
// vertices, so the two passes of a split draw can differ.
void push_draw_with_features(std::vector<GpuVertex>& vertices, std::vector<DrawRecord>& draws, DrawRecord record,
                             const std::optional<AlphaTest>& at) {
  const std::size_t first_draw = draws.size();
  push_draw(vertices, draws, std::move(record), at);
  for (std::size_t i = first_draw; i < draws.size(); ++i) {
    DrawRecord& d = draws[i];
    std::uint32_t features = 0;
    for (std::uint32_t v = d.first; v < d.first + d.count; ++v) features |= vertices[v].params;
    d.features = features & kFeatureBits;
  }
}

// Gives a texture's size, loading it on first use. Only file keys can be loaded here; an upload
// key is found only if upload_pictures has already stored it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> GsRenderer::named_texture(const TexKey& key) {
  if (auto it = textures_.find(key); it != textures_.end()) return std::pair{it->second.width, it->second.height};
  const auto* named = std::get_if<texkey::Named>(&key);
  if (!named || missing_.contains(key)) return std::nullopt;
  auto rgba = assets_.texture(named->file, named->texture, named->clut);
  if (!rgba) {
    // Once per key until the file source changes, not once per frame.
    kLog.warn("gs: no texture {} / clut {} in {}", named->texture, named->clut, named->file);
    missing_.insert(key);
    return std::nullopt;
  }
  // A GPU texture cannot have a zero side, so an empty picture gets a 1 x 1 texture and the pixel
  // write is skipped.
  auto texture = device_->create_texture({"", std::max<std::uint32_t>(rgba->width, 1),
                                          std::max<std::uint32_t>(rgba->height, 1), gpu::TextureFormat::Rgba8Unorm,
                                          gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
  if (rgba->width && rgba->height)
    queue_->write_texture(*texture, 0, 0, rgba->width, rgba->height, rgba->bytes, rgba->width * 4);
  textures_.emplace(key, TextureEntry::make(samplers_, texture_layout_, std::move(texture), rgba->width, rgba->height));
  return std::pair{rgba->width, rgba->height};
}

// Uploads stay, because their keys come from their contents and not from the file source. The list
// of missing textures is cleared too, since the new source may have them.
void GsRenderer::forget_named_textures() {
  std::erase_if(textures_, [](const auto& kv) { return std::holds_alternative<texkey::Named>(kv.first); });
  missing_.clear();
}

void GsRenderer::set_file_source(ArchiveRef mode) {
  // The cache survives when set_source reports no change; reset_file_source drops it in every
  // case.
  if (assets_.set_source(std::move(mode))) forget_named_textures();
}

void GsRenderer::reset_file_source(ArchiveRef base) {
  assets_.reset_source(std::move(base));
  forget_named_textures();
}

// Uploads are keyed by content, so a picture sent again in every frame is written to the GPU once.
// The frame's ids are then mapped to those keys for add_batch; if an id occurs twice, the later
// picture wins.
void GsRenderer::upload_pictures(const GsFrame& frame, FrameWork& work) {
  for (const auto& picture : frame.file_textures) {
    TexKey key = texkey::Upload{hash_file_texture(picture)};
    auto it = textures_.find(key);
    if (it != textures_.end()) ++uploads_found_;
    if (it == textures_.end()) {
      ++uploads_written_;
      Rgba rgba = picture_rgba(picture);
      auto texture = device_->create_texture({"", std::max<std::uint32_t>(rgba.width, 1),
                                              std::max<std::uint32_t>(rgba.height, 1), gpu::TextureFormat::Rgba8Unorm,
                                              gpu::texture_usage::kTextureBinding | gpu::texture_usage::kCopyDst});
      if (rgba.width && rgba.height) queue_->write_texture(*texture, 0, 0, rgba.width, rgba.height, rgba.bytes, rgba.width * 4);
      it = textures_.emplace(key, TextureEntry::make(samplers_, texture_layout_, std::move(texture), rgba.width, rgba.height)).first;
    }
    // Stamped for found and new entries alike, before the clean-up below, which would otherwise
    // drop a large picture this frame still needs.
    it->second.last_used = frame_count_;
    work.pictures.insert_or_assign(picture.id, key);
  }
  // Large pictures leave as soon as a frame does not use them, small ones after 300.
  std::erase_if(textures_, [&](const auto& kv) {
    const auto& [key, e] = kv;
    // File textures do not age; they leave only through forget_named_textures.
    if (!std::holds_alternative<texkey::Upload>(key) || e.last_used == frame_count_) return false;
    // 256 x 256 is 65536 and so counts as large. A small picture last used in frame 100 is dropped
    // in frame 400.
    return std::uint64_t(e.width) * e.height > 65535 || frame_count_ - e.last_used > 299;
  });
}

// Turns one batch into vertices and draw records. If its texture cannot be found the key stays
// empty, and the batch is drawn untextured, not skipped.
void GsRenderer::add_batch(const GsBatch& b, FrameWork& work) {
  std::optional<TexKey> key;
  TextureInfo info;
  if (b.texture) {
    // The index the batch's draw will get. A copy noted with it is made after all earlier draws
    // and before this one.
    const auto next_draw = work.draws.size();
    std::visit(
        [&](const auto& ref) {
          using T = std::decay_t<decltype(ref)>;
          if constexpr (std::is_same_v<T, texref::Named>) {
            TexKey k = texkey::Named{ref.file, ref.texture, ref.clut};
            if (auto size = named_texture(k)) {
              key = std::move(k);
              info = {true, float(size->first), float(size->second)};
            }
          } else if constexpr (std::is_same_v<T, texref::Picture>) {
            if (auto it = work.pictures.find(ref.id); it != work.pictures.end())
              if (auto size = named_texture(it->second)) {
                key = it->second;
                info = {true, float(size->first), float(size->second)};
              }
          } else if constexpr (std::is_same_v<T, texref::FrameRect>) {
            const std::uint32_t w = std::max<std::uint32_t>(ref.width, 1), h = std::max<std::uint32_t>(ref.height, 1);
            work.copies.push_back({next_draw, ref.x, ref.y, w, h});
            // The key is the copy's place in work.copies. encode builds copy_textures_ in the same
            // order, and the two must stay in step.
            key = texkey::Copy{work.copies.size() - 1};
            info = {true, float(w), float(h)};
          } else if constexpr (std::is_same_v<T, texref::PreviousFrame>) {
            key = texkey::PreviousFrame{};
            info = {true, float(work.frame_w), float(work.frame_h)};
          } else {
            // The remaining frame references copy the whole frame, yet texture coordinates are
            // divided by the size given in the reference, not by the frame's.
            work.copies.push_back({next_draw, 0, 0, work.frame_w, work.frame_h});
            key = texkey::Copy{work.copies.size() - 1};
            info = {true, float(std::max<std::uint16_t>(ref.width, 1)), float(std::max<std::uint16_t>(ref.height, 1))};
          }
        },
        *b.texture);
  }
  // The order matters here: start_draw notes the list's size before append_batch adds to it, and
  // the key is moved into the record only after params_for has looked at it.
  DrawRecord r = start_draw(b.wrap.kind, b.bilinear, b.scissor, work.vertices.size(), b.z_write, b.blend, b.z_test);
  append_batch(work.vertices, b, info, work.view, params_for(key.has_value(), b.tfx, b.tcc, b.alpha_test));
  r.texture = std::move(key);
  push_draw_with_features(work.vertices, work.draws, std::move(r), b.alpha_test);
}

void GsRenderer::draw(const GsFrame& frame) {
  // Checked here as well as in record, so that a lost device is not handed an empty command
  // buffer.
  if (is_lost()) return;
  queue_->submit(record(frame));
}

gpu::CommandBuffer GsRenderer::record(const GsFrame& frame) {
  if (is_lost()) return {};
  if (!work_) work_ = std::make_unique<FrameWork>();
  FrameWork& work = *work_;
  work.clear();
  work.frame_w = std::max<std::uint32_t>(frame.width, 1);
  work.frame_h = std::max<std::uint32_t>(frame.height, 1);
  work.view = {float(work.frame_w), float(work.frame_h), float(render_scale_)};
  const std::uint32_t tw = work.frame_w * render_scale_, th = work.frame_h * render_scale_;
  if (targets_.width != tw || targets_.height != th) targets_ = make_targets(*device_, tw, th);
  no_merge_ = frame.no_merge;
  // Raised before upload_pictures, which stamps entries with this number and measures their age
  // against it.
  ++frame_count_;
  upload_pictures(frame, work);

  for (const auto& item : frame.items) {
    if (const auto* b = std::get_if<GsBatch>(&item)) {
      add_batch(*b, work);
    } else if (const auto* s = std::get_if<std::unique_ptr<GsShadow>>(&item)) {
      if (*s) {
        // A shadow set is tied to the draw that would come next, so it darkens only what precedes
        // it. The pointer is borrowed from the frame, which must stay alive until encode is done.
        work.shadow_draws.push_back(work.draws.size());
        work.shadows.push_back(s->get());
      }
    } else if (const auto* m = std::get_if<std::unique_ptr<ModelDraw>>(&item); m && *m) {
      add_model(**m, work);
    }
  }

  // Every pipeline has to exist before encoding starts, because record_draw looks them up with
  // at(), which throws on an absent key.
  for (const auto& d : work.draws) {
    const PipelineKey k = d.key();
    if (!pipelines_.contains(k)) pipelines_.emplace(k, make_gs_pipeline(*device_, layout_, module_, k));
  }
  upload_vertices(work.vertices);
  return encode(frame, work);
}

// Spreads the vertex list over buffers of at most max_vertices_ each: vertex v lies in buffer v /
// max_vertices_ at place v % max_vertices_, and record_draw relies on the same rule. Draws are
// whole triangles, so the limit must be a multiple of three or a triangle would be cut at a
// buffer's end.
void GsRenderer::upload_vertices(const std::vector<GpuVertex>& vertices) {
  last_vertices_ = vertices.size();
  const std::uint64_t cap = max_vertices_ * sizeof(GpuVertex);
  std::size_t i = 0;
  for (std::uint64_t start = 0; start < vertices.size(); start += max_vertices_, ++i) {
    const std::uint64_t count = std::min<std::uint64_t>(max_vertices_, vertices.size() - start);
    const std::uint64_t bytes = count * sizeof(GpuVertex);
    if (i >= vertex_buffers_.size() || vertex_buffers_[i].size < bytes) {
      // Rounding up to a power of two, 3000 bytes to 4096 for example, spares a new buffer for
      // every slightly longer frame. The cap never falls below what this chunk needs.
      const std::uint64_t size = std::min(std::bit_ceil(bytes), cap);
      VertexBuffer vb{device_->create_buffer({"gs vertices", size, gpu::buffer_usage::kVertex | gpu::buffer_usage::kCopyDst}), size};
      if (i < vertex_buffers_.size()) vertex_buffers_[i] = std::move(vb);
      else vertex_buffers_.push_back(std::move(vb));
    }
    queue_->write_buffer(*vertex_buffers_[i].buffer, 0,
                         {reinterpret_cast<const std::uint8_t*>(vertices.data() + start), std::size_t(bytes)});
  }
}

// Any key that leads to no texture falls back to the white entry, so a draw always has something
// to bind.
const TextureEntry& GsRenderer::entry_for(const std::optional<TexKey>& key) const {
  if (!key) return white_;
  if (const auto* c = std::get_if<texkey::Copy>(&*key))
    return c->index < copy_textures_.size() ? copy_textures_[c->index] : white_;
  if (std::holds_alternative<texkey::PreviousFrame>(*key)) return frame_copy_ ? *frame_copy_ : white_;
  auto it = textures_.find(*key);
  return it != textures_.end() ? it->second : white_;
}

void GsRenderer::record_draw(gpu::RenderPassEncoder& pass, const DrawRecord& d, FrameWork& work) {
  const std::uint32_t s = render_scale_;
  // The scissor holds x0, x1, y0, y1 in frame pixels with both ends included, hence the + 1. At a
  // scale of 2, 0 to 639 becomes 0 to 1280, and the result is cut to the target's size.
  const std::uint32_t x0 = std::uint32_t(d.scissor[0]) * s, y0 = std::uint32_t(d.scissor[2]) * s;
  const std::uint32_t x1 = std::min((std::uint32_t(d.scissor[1]) + 1) * s, targets_.width);
  const std::uint32_t y1 = std::min((std::uint32_t(d.scissor[3]) + 1) * s, targets_.height);
  if (x1 <= x0 || y1 <= y0) return;
  // Remembers what the current pass has already been given, so that state is set only when it
  // changes.
  FrameWork::PassState& set = work.pass;
  const std::array<std::uint32_t, 4> rect{x0, y0, x1 - x0, y1 - y0};
  if (set.scissor != rect) {
    pass.set_scissor_rect(rect[0], rect[1], rect[2], rect[3]);
    set.scissor = rect;
  }
  const auto& pipeline = pipelines_.at(d.key());
  if (set.pipeline != pipeline.get()) {
    pass.set_pipeline(pipeline);
    set.pipeline = pipeline.get();
  }
  const auto& group = entry_for(d.texture).bind_groups[d.sampler & 3];
  if (set.bind_group != group.get()) {
    pass.set_bind_group(0, group);
    set.bind_group = group.get();
  }
  if (set.fix != d.fix) {
    // A fix of 128 stands for 1.0, so 64 blends by half and 255 by almost 2.
    const float f = float(d.fix) / 128.0f;
    pass.set_blend_constant({f, f, f, f});
    set.fix = d.fix;
  }
  std::uint64_t v = d.first;
  const std::uint64_t end = std::uint64_t(d.first) + d.count;
  // Cuts a draw where it crosses into the next buffer. With 3000 vertices per buffer, a draw of 12
  // from 2994 becomes 6 at place 2994 of buffer 0 and 6 at place 0 of buffer 1.
  while (v < end) {
    const std::uint64_t buffer = v / max_vertices_, local = v % max_vertices_;
    const std::uint64_t n = std::min(max_vertices_ - local, end - v);
    const auto& vb = vertex_buffers_.at(buffer).buffer;
    if (set.vertex_buffer != vb.get()) {
      pass.set_vertex_buffer(0, vb);
      set.vertex_buffer = vb.get();
    }
    pass.draw(std::uint32_t(n), 1, std::uint32_t(local), 0);
    v += n;
  }
}

gpu::CommandBuffer GsRenderer::encode(const GsFrame& frame, FrameWork& work) {
  auto enc = device_->create_command_encoder();
  // A draw mostly changes its pipeline and draws; what it shares with the one before
  // is not recorded again.
  enc.reserve(2 * work.draws.size() + 4 * (work.copies.size() + work.shadow_draws.size()) + 8);
  using namespace gpu::texture_usage;
  const std::uint32_t tw = targets_.width, th = targets_.height, s = render_scale_;

  // Has to come before the first render pass, which clears the frame buffer; until then it still
  // holds the previous picture.
  if (frame.uses_previous_frame()) {
    if (!frame_copy_ || frame_copy_->width != tw || frame_copy_->height != th) {
      auto t = device_->create_texture({"frame buffer copy", tw, th, gpu::TextureFormat::Rgba8Unorm, kTextureBinding | kCopyDst});
      frame_copy_ = TextureEntry::make(samplers_, texture_layout_, std::move(t), tw, th);
    }
    enc.copy_texture_to_texture(targets_.frame_buffer, 0, 0, frame_copy_->texture, 0, 0, tw, th);
  }

  copy_textures_.clear();
  for (const auto& c : work.copies) {
    const std::uint32_t w = c.width * s, h = c.height * s;
    auto t = device_->create_texture({"frame buffer copy", w, h, gpu::TextureFormat::Rgba8Unorm, kTextureBinding | kCopyDst});
    copy_textures_.push_back(TextureEntry::make(samplers_, texture_layout_, std::move(t), w, h));
  }

  // The draw indices at which the pass must be interrupted, sorted and without repeats. Copies at
  // 5 and 9 and a shadow set at 5 give 5 and 9, and so three passes.
  std::vector<std::uint64_t>& bounds = work.bounds;
  for (const auto& c : work.copies) bounds.push_back(c.draw);
  bounds.insert(bounds.end(), work.shadow_draws.begin(), work.shadow_draws.end());
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  const std::uint32_t cc = frame.clear_colour;
  std::size_t next = 0, next_bound = 0;
  bool first_pass = true;
  while (true) {
    gpu::RenderPassDesc pd;
    pd.label = "gs";
    // Only the first pass clears; later ones load what is there and carry on. Red is the low byte
    // of the clear colour.
    pd.color = gpu::ColorAttachment{targets_.frame_view, first_pass ? gpu::LoadOp::Clear : gpu::LoadOp::Load,
                                    {(cc & 0xFF) / 255.0, ((cc >> 8) & 0xFF) / 255.0, ((cc >> 16) & 0xFF) / 255.0, 0.0}};
    pd.depth = gpu::DepthAttachment{targets_.z_view, first_pass ? gpu::LoadOp::Clear : gpu::LoadOp::Load, 0.0f, false};
    first_pass = false;
    auto pass = enc.begin_render_pass(std::move(pd));
    // State set in one pass does not carry over to the next, so the memory of it is wiped as well.
    work.pass = {};
    // Without a bound left, the pass runs to the last draw. A bound of 0 makes a first pass
    // without draws, which still clears the targets before the shadow or copy.
    const std::uint64_t stop = next_bound < bounds.size() ? bounds[next_bound] : work.draws.size();
    for (; next < stop && next < work.draws.size(); ++next) record_draw(pass, work.draws[next], work);
    pass.end();
    if (next_bound >= bounds.size()) break;
    const std::uint64_t at = bounds[next_bound++];
    // The shadows darken what was drawn before them, and a copy made here sees them.
    for (std::size_t i = 0; i < work.shadows.size(); ++i)
      if (work.shadow_draws[i] == at)
        draw_shadows(shadows_, *device_, *queue_, enc, targets_.frame_view, targets_.z_view, tw, th, s, *work.shadows[i]);
    for (std::size_t i = 0; i < work.copies.size(); ++i) {
      const CopyRequest& c = work.copies[i];
      if (c.draw != at) continue;
      // A copy may reach past the frame, even to negative positions, so it is cut to the target
      // and its destination shifted by the same amount. At scale 1, x = -8 with a width of 32
      // copies 24 pixels from 0 to place 8 of the texture.
      const std::int64_t rx = std::int64_t(c.x) * s, ry = std::int64_t(c.y) * s;
      const std::int64_t sx0 = std::max<std::int64_t>(rx, 0), sy0 = std::max<std::int64_t>(ry, 0);
      const std::int64_t sx1 = std::min<std::int64_t>(rx + std::int64_t(c.width) * s, tw);
      const std::int64_t sy1 = std::min<std::int64_t>(ry + std::int64_t(c.height) * s, th);
      if (sx1 <= sx0 || sy1 <= sy0) continue;
      enc.copy_texture_to_texture(targets_.frame_buffer, std::uint32_t(sx0), std::uint32_t(sy0), copy_textures_[i].texture,
                                  std::uint32_t(sx0 - rx), std::uint32_t(sy0 - ry), std::uint32_t(sx1 - sx0),
                                  std::uint32_t(sy1 - sy0));
    }
  }
  return enc.finish();
}

}  // namespace tovel::gs
