#include "tovel/desktop/layers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <utility>

#include "gs_units.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/draw_room.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {
namespace {

// The most of each kind of room a thread keeps: more than a busy frame holds.
constexpr std::size_t kMostKept = 16384;

struct ThreadRoom {
  std::vector<std::unique_ptr<gs::ModelDraw>> model_draws;
  std::vector<Batch> batches;  // emptied
  std::vector<gs::GsItem> items;
  std::vector<std::map<std::int16_t, Layer>::node_type> layers;  // emptied
  std::vector<std::uint64_t> order, scratch;
};

ThreadRoom& thread_room() {
  thread_local ThreadRoom room;
  return room;
}

// The collector's layer of that number, made in a kept layer when it is new.
Layer& layer_of(std::map<std::int16_t, Layer>& layers, std::int16_t number) {
  const auto at = layers.lower_bound(number);
  if (at != layers.end() && at->first == number) return at->second;
  std::vector<std::map<std::int16_t, Layer>::node_type>& kept = thread_room().layers;
  if (kept.empty()) return layers.emplace_hint(at, number, Layer{})->second;
  std::map<std::int16_t, Layer>::node_type node = std::move(kept.back());
  kept.pop_back();
  node.key() = number;
  return layers.insert(at, std::move(node))->second;
}

void keep_batches(ThreadRoom& room, std::vector<Batch>& batches) {
  for (Batch& b : batches) {
    b.clear();
    if (b.capacity() > 0 && room.batches.size() < kMostKept) room.batches.push_back(std::move(b));
  }
  batches.clear();
}

// The IEEE total order of a depth with both zeros equal: negative NaNs first, then the
// numbers, then positive NaNs.
std::int32_t depth_key(float depth) {
  std::uint32_t b = std::bit_cast<std::uint32_t>(depth);
  if ((b & 0x7FFFFFFFu) == 0) b = 0;
  const std::uint32_t flip = static_cast<std::uint32_t>(static_cast<std::int32_t>(b) >> 31) >> 1;
  return static_cast<std::int32_t>(b ^ flip);
}

void append_batches(std::vector<gs::GsItem>& out, std::vector<Batch>& batches) {
  for (auto it = batches.rbegin(); it != batches.rend(); ++it)
    std::move(it->begin(), it->end(), std::back_inserter(out));
}

// Sorts the order words by their high half, keeping equal halves in their order: three
// counting passes of 11 bits, each skipped when every word falls in one bucket. Short
// lists take a plain sort of the whole words instead.
void sort_by_key(std::vector<std::uint64_t>& words, std::vector<std::uint64_t>& scratch) {
  if (words.size() < 64) {
    std::sort(words.begin(), words.end());
    return;
  }
  scratch.resize(words.size());
  for (int shift = 32; shift < 64; shift += 11) {
    std::array<std::uint32_t, 2048> start{};
    for (const std::uint64_t w : words) ++start[(w >> shift) & 0x7FF];
    if (std::find(start.begin(), start.end(), static_cast<std::uint32_t>(words.size())) != start.end()) continue;
    std::uint32_t at = 0;
    for (std::uint32_t& c : start) at += std::exchange(c, at);
    for (const std::uint64_t w : words) scratch[start[(w >> shift) & 0x7FF]++] = w;
    words.swap(scratch);
  }
}

// A layer's depth items in ascending depth, equal depths last-pushed first. Each item's
// key and its place counted from the last pushed are packed into one word, laid out in
// that order, so sorting the words by key alone, or whole, gives the drawing order, and
// the items then move once each. (Sorting the items
// themselves moved every one a dozen times, most of a big frame's cost.)
void append_depth_items(std::vector<gs::GsItem>& out, std::vector<std::pair<float, gs::GsItem>>& depth,
                        std::vector<std::uint64_t>& order, std::vector<std::uint64_t>& scratch) {
  const std::size_t n = depth.size();
  if (n > 0xFFFFFFFFu) fatal("a layer holds more depth items than its order words count");
  order.resize(n);
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t i = n - 1 - r;
    const std::uint32_t key = static_cast<std::uint32_t>(depth_key(depth[i].first)) ^ 0x80000000u;
    order[r] = (std::uint64_t{key} << 32) | static_cast<std::uint32_t>(r);
  }
  // Stages often push in depth order already; that needs no sort. The comparison is of
  // the keys alone: equal keys already stand last-pushed first.
  const auto by_key = [](std::uint64_t a, std::uint64_t b) { return (a >> 32) < (b >> 32); };
  if (!std::is_sorted(order.begin(), order.end(), by_key)) sort_by_key(order, scratch);
  for (const std::uint64_t word : order) out.push_back(std::move(depth[n - 1 - (word & 0xFFFFFFFFu)].second));
}

}  // namespace

// A, B, C, D and FIX of each mode; A, B, D: 0 Cs, 1 Cd, 2 zero; C: 0 As, 2 FIX.
const std::array<gs::Blend, 9> blend_modes = {{
    {0, 1, 0, 1, 0},    // (Cs - Cd) As + Cd
    {0, 2, 0, 1, 0},    // Cs As + Cd
    {2, 0, 0, 1, 0},    // Cd - Cs As
    {1, 2, 0, 0, 0},    // Cd As + Cs
    {1, 2, 0, 0, 0},    //
    {0, 1, 2, 1, 128},  // the source replaces
    {0, 2, 2, 1, 128},  // Cs + Cd
    {2, 0, 2, 1, 128},  // Cd - Cs
    {0, 1, 2, 1, 128},  //
}};

std::uint32_t blend_rgba(std::uint32_t from, std::uint32_t to, std::uint32_t t, std::uint32_t n) {
  const std::int64_t k = std::min(t, n);
  const std::int64_t d = std::max<std::uint32_t>(n, 1);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::int64_t a = (from >> shift) & 0xFF;
    const std::int64_t b = (to >> shift) & 0xFF;
    const std::int64_t c = a + (b - a) * k / d;
    out |= (static_cast<std::uint32_t>(c) & 0xFFu) << shift;
  }
  return out;
}

gs::GsBatch fade_quad(const ScreenRect& rect, std::uint32_t colour) {
  const Viewport vp = Viewport::full_screen();
  const auto [gx, gy] = vp.to_gs(rect.x, rect.y);
  const std::int64_t x0 = gx, y0 = gy;
  const std::int64_t w = trunc_i32(Ps2F32::mul(rect.width, vp.scale_x));
  const std::int64_t h = trunc_i32(Ps2F32::mul(rect.height, vp.scale_y));
  gs::GsBatch b;
  const auto rgba = rgba_bytes(colour);
  auto vertex = [&](std::int64_t x, std::int64_t y) {
    gs::GsVertex v;
    v.x = frame_x(x);
    v.y = frame_y(y);
    v.rgba = rgba;
    return v;
  };
  b.vertices = {vertex(x0, y0), vertex(x0, y0 + h), vertex(x0 + w, y0), vertex(x0 + w, y0 + h)};
  b.scissor = {0, 511, 0, 447};
  b.z_write = 0;
  b.z_test = gs::ztst::kAlways;
  b.blend = blend_modes[0];
  b.gouraud = 0;
  b.prim = 2;
  return b;
}

std::unique_ptr<gs::ModelDraw> reused_model_draw() {
  std::vector<std::unique_ptr<gs::ModelDraw>>& kept = thread_room().model_draws;
  // Every member of the record has its own initialiser: a new one is not zeroed first.
  if (kept.empty()) return std::make_unique_for_overwrite<gs::ModelDraw>();
  std::unique_ptr<gs::ModelDraw> d = std::move(kept.back());
  kept.pop_back();
  std::string file = std::move(d->file);
  std::vector<gs::Mat4> nodes = std::move(d->nodes);
  std::vector<gs::ModelPart> parts = std::move(d->parts);
  *d = gs::ModelDraw{};
  file.clear(), nodes.clear(), parts.clear();
  d->file = std::move(file);
  d->nodes = std::move(nodes);
  d->parts = std::move(parts);
  return d;
}

void keep_model_draw(std::unique_ptr<gs::ModelDraw> draw) {
  std::vector<std::unique_ptr<gs::ModelDraw>>& kept = thread_room().model_draws;
  if (!draw || kept.size() >= kMostKept) return;
  draw->overlay.reset();  // a kept draw holds nothing of the frame it was in
  kept.push_back(std::move(draw));
}

std::vector<gs::GsItem> reused_batch() {
  std::vector<Batch>& kept = thread_room().batches;
  if (kept.empty()) return {};
  Batch b = std::move(kept.back());
  kept.pop_back();
  return b;
}

void keep_frame_room(gs::GsFrame& frame) {
  ThreadRoom& room = thread_room();
  for (gs::GsItem& item : frame.items)
    if (auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) keep_model_draw(std::move(*m));
  frame.items.clear();
  if (frame.items.capacity() > room.items.capacity()) room.items = std::move(frame.items);
}

void Layers::push(std::int16_t layer, Batch batch) {
  if (batch.empty()) return;
  layer_of(layers, layer).batches.push_back(std::move(batch));
}

void Layers::push_depth(std::int16_t layer, gs::GsItem item, float depth) {
  layer_of(layers, layer).depth_items.emplace_back(depth, std::move(item));
}

void Layers::push_over(std::int16_t layer, Batch batch) {
  if (batch.empty()) return;
  layer_of(layers, layer).over.push_back(std::move(batch));
}

void Layers::fade_screen(std::int16_t layer, std::uint32_t from, std::uint32_t to, std::uint32_t t,
                         std::uint32_t n) {
  fade_rect(layer, {0, 0, 512, 384}, from, to, t, n);
}

void Layers::fade_rect(std::int16_t layer, const ScreenRect& rect, std::uint32_t from, std::uint32_t to,
                       std::uint32_t t, std::uint32_t n) {
  Batch batch;
  batch.emplace_back(fade_quad(rect, blend_rgba(from, to, t, n)));
  push(layer, std::move(batch));
}

void Layers::fade_screen_over(std::int16_t layer, std::uint32_t from, std::uint32_t to, std::uint32_t t,
                              std::uint32_t n) {
  Batch batch;
  batch.emplace_back(fade_quad({0, 0, 512, 384}, blend_rgba(from, to, t, n)));
  push_over(layer, std::move(batch));
}

void Layers::set_camera(const std::optional<ViewCamera>& camera) {
  if (camera) view.set_camera(*camera);
}

std::vector<std::pair<std::int16_t, std::uint64_t>> Layers::batch_counts() const {
  std::vector<std::pair<std::int16_t, std::uint64_t>> out;
  out.reserve(layers.size());
  for (const auto& [number, layer] : layers) out.emplace_back(number, layer.batches.size());
  return out;
}

std::vector<gs::GsItem> Layers::take_frame() {
  // 1. Shadows: one record per target, each a batch of one at its layer. They are
  // pushed last, so they come out first in their layer, over what lower layers drew.
  auto shadow_items = shadows.take_items();
  while (!shadow_items.empty()) {
    auto [layer, item] = std::move(shadow_items.back());
    shadow_items.pop_back();
    Batch batch;
    batch.push_back(std::move(item));
    layer_of(layers, layer).batches.push_back(std::move(batch));
  }
  std::size_t total = 0;
  for (const auto& [number, layer] : layers) {
    for (const auto& b : layer.batches) total += b.size();
    for (const auto& b : layer.over) total += b.size();
    total += layer.depth_items.size();
  }
  ThreadRoom& room = thread_room();
  std::vector<gs::GsItem> out = std::move(room.items);
  out.clear();
  out.reserve(total);
  for (auto& [number, layer] : layers) {
    append_batches(out, layer.batches);
    append_depth_items(out, layer.depth_items, room.order, room.scratch);
    append_batches(out, layer.over);
  }
  // The emptied layers and batches are kept for the thread's next frames.
  while (!layers.empty()) {
    std::map<std::int16_t, Layer>::node_type node = layers.extract(layers.begin());
    Layer& l = node.mapped();
    keep_batches(room, l.batches);
    keep_batches(room, l.over);
    l.depth_items.clear();
    if (room.layers.size() < kMostKept) room.layers.push_back(std::move(node));
  }
  return out;
}

gs::GsFrame Layers::into_frame() && {
  gs::GsFrame frame;
  frame.items = take_frame();
  frame.file_textures = std::move(textures);
  return frame;
}

}  // namespace tovel::desktop
