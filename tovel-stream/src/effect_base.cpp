// The specials' shared record and lookups: the random draw, the key, the tables read at
// stream open, the scene queries, the fog set-up, and the base that draws the wash, the
// screen fade, the noise, the negative and the bands.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/lcg64.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/rng.h"
#include "tovel/data/sjis.h"
#include "tovel/data/utf8.h"
#include "tovel/stream/effect.h"

namespace tovel::stream {
namespace {

// The floats are carried over bit for bit, not converted, because the scene's arithmetic works on
// bit patterns.
Rotation rotation_bits(const Floats3& f) {
  return {std::bit_cast<std::uint32_t>(f[0]), std::bit_cast<std::uint32_t>(f[1]), std::bit_cast<std::uint32_t>(f[2])};
}

std::vector<Rotation> rotation_list(const Rotations& rows) {
  std::vector<Rotation> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(rotation_bits(r));
  return out;
}

Bytes encoded(const std::optional<std::string_view>& text) { return text ? sjis::encode(*text) : Bytes{}; }

// The first four lines of record 16 + k of the stream at index 31, empty where missing.
std::vector<Bytes> caption_lines(const Subtitles& list, std::size_t k) {
  // The result has four entries whatever the record holds: a shorter text leaves the rest empty
  // and lines past the fourth are dropped.
  std::vector<Bytes> lines(4);
  if (list.size() <= 31 || !list[31] || list[31]->size() <= 16 + k) return lines;
  const auto& text = (*list[31])[16 + k].str;
  if (!text) return lines;
  for (std::size_t i = 0; i < 4 && i < text->size(); ++i) lines[i] = sjis::encode((*text)[i]);
  return lines;
}

}  // namespace

// Each call moves the caller's state on, so the number and order of draws decide every later
// value.
std::uint32_t special_draw(std::uint64_t& state) { return lcg64_next(state); }

// Folds a stream name to the key shared by its variants. One trailing p goes first, and only then
// is the length tested, so "str7123p" becomes "str7100", "str8812" becomes "str8800" and "str8234"
// becomes "str8000", while "str712p" just loses its p.
std::string special_key(ByteView name) {
  Bytes b(name.begin(), name.end());
  if (!b.empty() && b.back() == 'p') b.pop_back();
  if (b.size() > 6) {
    if (b[3] == '7' && b[4] >= '0' && b[4] <= '4') {
      b[5] = b[6] = '0';
    } else if (b[3] == '8' && b[4] == '8') {
      b[5] = b[6] = '0';
    } else if (b[3] == '8' && b[4] >= '1' && b[4] <= '3') {
      b[4] = b[5] = b[6] = '0';
    }
  }
  return lossy_utf8(b);
}

// At the last frame itself the rule decides between 1 and the whole length, so the result there is
// not 0 unless last is 0. Frame 10 of 30 gives 20; the subtraction is unsigned, so callers keep
// frame at or below last.
std::uint32_t frames_to_end(std::uint32_t frame, std::uint32_t last, ToEnd rule) {
  if (frame == last) return rule == ToEnd::One ? 1 : last;
  return last - frame;
}

SpecialTables SpecialTables::build(const tovel::Stream& g) {
  SpecialTables t;
  t.hit_rot_0120a = rotation_list(g.hit_rot_0120a);
  t.hit_rot_0240 = rotation_list(g.hit_rot_0240);
  t.hit_rot_0880 = rotation_list(g.hit_rot_0880);
  t.hit_rot_0250 = rotation_bits(g.hit_rot_0250);
  t.hit_rot_0301 = rotation_bits(g.hit_rot_0301);
  t.ending_rows = g.event_objs;
  t.rock_scale = rotation_bits(g.rock_scale);
  // The second index tells the two subtitle lists apart: 0 for the ordinary one, 1 for the parody
  // one.
  for (std::size_t k = 0; k < 4; ++k) {
    t.str1040_texts[k][0] = caption_lines(g.subtitles, k);
    t.str1040_texts[k][1] = caption_lines(g.subtitles_parody, k);
  }
  t.str1070.blocks = g.part_params_1070;
  for (const auto& m : g.part_models_1070)
    t.str1070.models.push_back({std::max(m.chunk, 0), std::bit_cast<std::uint32_t>(m.scale)});
  // A missing chunk still gets an empty entry, so that positions in this list match those in the
  // source table.
  for (const auto& c : g.part_chunks_1070) {
    if (c) t.str1070.chunks.emplace_back(c->begin(), c->end());
    else t.str1070.chunks.emplace_back();
  }
  t.opening.rows = g.opening_events;
  for (std::size_t i = 0; i < 4; ++i) t.opening.texts[i] = encoded(g.opening_text[i]);
  t.opening_flag = 0;
  return t;
}

SpecialTables SpecialTables::build(Volume volume) { return build(store::stream(volume)); }

// Returns the lowest matching id, searching from 1; id 0 is never tried and doubles as the value
// given with false. Names that begin with # are passed over.
std::pair<bool, std::int32_t> find_scene_object(LoadedFiles files, std::uint64_t file, std::string_view name) {
  if (file >= files.size()) return {false, 0};
  const StreamFile& f = files[std::size_t(file)];
  const auto& names = f.qrs->index.objects;
  for (std::size_t id = 1; id < names.size(); ++id) {
    const std::string& own = names[id].name;
    if (!own.empty() && own[0] == '#') continue;
    const std::string* compared = &own;
    // An entry of this kind is compared by the name of the object it resolves to, but the id
    // returned is still its own. One that does not resolve is skipped.
    if (const auto kind = f.kinds.find(std::int32_t(id)); kind != f.kinds.end() && kind->second == 0x0A00) {
      const auto r = resolve_object(files, file, std::int32_t(id));
      if (!r) continue;
      const auto& target_names = files[std::size_t(r->file)].qrs->index.objects;
      if (r->id < 0 || std::size_t(r->id) >= target_names.size()) continue;
      compared = &target_names[std::size_t(r->id)].name;
    }
    if (*compared == name) return {true, std::int32_t(id)};
  }
  return {false, 0};
}

// Replaces the fog but only adds to fog_exempt, so exemptions from an earlier call stay. The set
// holds object indexes, which draw_scene tests, hence the step from id to index; names with no
// object in the scene are ignored.
void set_scene_fog(LoadedFiles files, StreamScene& scene, const SceneFog& fog, std::span<const std::string_view> names) {
  scene.fog = fog;
  scene.fog.present = true;
  for (const auto name : names) {
    const auto [found, id] = find_scene_object(files, scene.file_index, name);
    if (!found) continue;
    if (const auto at = scene.id_to_index.find(id); at != scene.id_to_index.end()) scene.fog_exempt.insert(at->second);
  }
}

std::pair<bool, std::int32_t> SceneObjectQueries::find_by_name(std::string_view name) const {
  if (!scene) return {false, 0};
  return find_scene_object(files, scene->file_index, name);
}

// Row 3 of the world matrix is the translation. Without a scene, or for an id it does not hold,
// the result is a default vector.
Vec4 SceneObjectQueries::position(std::int32_t object) const {
  if (!scene) return {};
  const auto at = scene->id_to_index.find(object);
  if (at == scene->id_to_index.end()) return {};
  return scene->world_matrix(at->second)[3];
}

// The cut to eight comes before the reversal, so ten cues give numbers 7 down to 0 and the last
// two are lost.
std::vector<StreamCue> cues_in_order(std::span<const StreamCue> cues) {
  const std::size_t n = std::min<std::size_t>(cues.size(), 8);
  std::vector<StreamCue> out(cues.begin(), cues.begin() + std::ptrdiff_t(n));
  std::reverse(out.begin(), out.end());
  return out;
}

// The base ----------------------------------------------------------------------------

SpecialBase SpecialBase::make(std::uint64_t& random, const desktop::ScreenRect& view) {
  SpecialBase b;
  b.view = view;
  const auto vp = desktop::ClippedViewport::clipped(view);
  StateRandom source(random);
  for (auto& block : b.blocks) block.block = desktop::NoiseBlock::make(vp.viewport, source);
  b.wash.scale = std::bit_cast<std::uint32_t>(1.015f);
  return b;
}

namespace {

// Four draws place block k anew: its row, its size, its drift and its life.
void restart_block(SpecialNoiseBlock& b, std::size_t k, const desktop::ClippedViewport& vp, std::uint64_t& random) {
  // The four draws are named first so that their order is fixed; r2 is used last although it is
  // drawn second.
  const std::uint32_t r1 = special_draw(random), r2 = special_draw(random);
  const std::uint32_t r3 = special_draw(random), r4 = special_draw(random);
  // Block k starts in rows 48k to 48k + 49, so neighbouring ranges overlap by two rows.
  b.base_row = std::int32_t(48 * k + r1 % 50);
  b.drift_sum = 0;
  // The drift, -16 to 15, is in sixteenths of a row per step: -16 moves the block one row each
  // step, 8 one row every two steps.
  b.drift = std::int32_t(r3 % 32) - 16;
  b.life = std::int32_t(r4 % 15) + 5;
  b.block.place(vp, b.base_row, std::int32_t(r2 % 11) + 2);
}

// Only the low eight bits of alpha are kept, so callers that can exceed 255 must clamp first.
std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}

void push_one(SpecialDraw& out, std::int16_t layer, gs::GsItem item) {
  desktop::Batch batch;
  batch.push_back(std::move(item));
  out.emplace_back(layer, std::move(batch));
}

}  // namespace

// Every block is placed anew before the noise is switched on, so none shows with the row or life
// of an earlier run.
void SpecialBase::start_noise(std::uint64_t& random) {
  const auto vp = desktop::ClippedViewport::clipped(view);
  for (std::size_t k = 0; k < blocks.size(); ++k) restart_block(blocks[k], k, vp, random);
  noise_on = true;
}

// The whole state is replaced, so nothing of an earlier wash carries over. The values are
// positional and must follow the field order of Wash. The flag wash_on is not touched, and step
// draws the wash only while it is set.
void SpecialBase::set_wash(std::uint32_t scale, std::uint32_t colour, std::int32_t hold, std::int32_t fade_frames,
                           std::int32_t fade_step) {
  wash = Wash{scale, 0, colour, hold, fade_frames, fade_step, 0, 0, 0, 1};
}

void SpecialBase::wash_off() {
  wash.mode = 0;
  wash.hold = 0;
  wash.fade_frames = 0;
}

// The count restarts at 0 and the fade stays active after its last frame.
void SpecialBase::screen_fade(std::uint32_t frames, std::uint32_t from, std::uint32_t to) {
  fade = ScreenFadeState{0, frames, from, to, true};
}

// The second band is a copy of the first with its depth multiplied by factor and its size code one
// lower, so code must be at least 1. Shown is the number of bands drawn, counted from the first;
// step caps it at the size of the list.
void SpecialBase::two_bands(std::uint32_t depth, std::uint32_t factor, std::uint32_t colour, std::uint8_t code,
                            std::uint64_t shown) {
  desktop::NoiseQuad first;
  first.scale = 1.0f;
  first.colour = colour;
  first.depth = std::bit_cast<float>(depth);
  first.reduced = 1;
  first.log2_width = first.log2_height = code;
  first.previous = 0;
  desktop::NoiseQuad second = first;
  second.depth = std::bit_cast<float>(ps2f::mul(depth, factor));
  second.log2_width = second.log2_height = std::uint8_t(code - 1);
  bands = {first, second};
  bands_shown = shown;
}

// Advances one frame and returns the items in drawing order. Holding stops the wash counters and
// the noise, and takes no random draws, but the screen fade and the band fade run on.
SpecialDraw SpecialBase::step(bool held, std::uint64_t& random) {
  SpecialDraw out;
  const auto vp = desktop::ClippedViewport::clipped(view);
  const auto wash_item = [&] {
    desktop::NoiseQuad q;
    q.scale = std::bit_cast<float>(wash.scale);
    q.angle = std::bit_cast<float>(wash.angle);
    q.colour = wash.colour;
    q.pivot_x = q.pivot_y = q.offset_x = 0;
    q.offset_y = std::bit_cast<float>(wash.offset);
    q.depth = std::bit_cast<float>(wash.depth);
    q.reduced = 0;
    q.previous = 1;  // the whole screen picture
    push_one(out, wash_layer, desktop::Noise::block_item(q, vp));
  };
  // 1: the wash.
  if (wash.mode == 1) {
    if (wash_on) wash_item();
    // A hold of 0 means no time limit. A hold of 3 shows the wash for three steps and then hands
    // over to the fade.
    if (wash.hold != 0 && !held) {
      wash.hold -= 1;
      if (wash.hold == 0) wash.mode = 2;
    }
  } else if (wash.mode == 2) {
    if (!held) {
      // The count drops before the alpha is worked out, so with 4 frames, a base of 0 and a step
      // of 32 * 4096 the alphas are 96, 64, 32 and 0.
      wash.fade_frames = std::int32_t(std::uint32_t(wash.fade_frames) - 1u);
      if (wash.fade_frames == 0) {
        wash.mode = 0;
        wash.hold = 0;
        wash.fade_frames = 0;
        // With a base alpha left to show, the wash returns to mode 1 with hold at 0 and so stays
        // until it is changed.
        if (wash.base_alpha != 0) wash.mode = 1;
      }
    }
    const std::int32_t product = std::int32_t(std::uint32_t(wash.fade_frames) * std::uint32_t(wash.fade_step));
    const std::int32_t alpha = std::clamp<std::int32_t>(wash.base_alpha + (product >> 12), 0, 255);
    wash.colour = with_alpha(wash.colour, std::uint32_t(alpha));
    if (wash_on) wash_item();
  }
  // 2: the screen fade, holding its end colour once run.
  if (fade.active) {
    desktop::Layers layers;
    // Drawn before the count moves: a fade of 3 frames is drawn at 0, 1 and 2, then at 3 from
    // there on.
    layers.fade_rect(kFadeLayer, view, fade.from, fade.to, fade.frame, fade.frames);
    out.emplace_back(kFadeLayer, layers.take_frame());
    fade.frame = std::min(fade.frame + 1, fade.frames);
  }
  // 3: the noise; held, the blocks stay where they are but still show.
  if (noise_on) {
    if (!held) {
      StateRandom source(random);
      for (std::size_t k = 0; k < blocks.size(); ++k) {
        auto& b = blocks[k];
        b.block.jitter(vp.viewport, 20, source);
        b.drift_sum = std::int32_t(std::uint32_t(b.drift_sum) + std::uint32_t(b.drift));
        // The shift drops the sixteenths and rounds down for negative sums too, so the offset is
        // taken from the base row afresh and no rounding error builds up.
        b.block.set_row(vp, (b.drift_sum >> 4) + b.base_row);
        b.life = std::int32_t(std::uint32_t(b.life) - 1u);
        // A block whose life runs out is placed again in the same step, so its new position is
        // what gets drawn below.
        if (b.life <= 0) restart_block(b, k, vp, random);
      }
    }
    for (const auto& b : blocks) push_one(out, kSpecialLayer, b.block.item(vp));
  }
  // 4: the negative.
  if (negative) push_one(out, kSpecialLayer, desktop::Noise::negative_item(vp));
  // 5: the bands, the last shown first.
  const std::size_t n = std::size_t(std::min<std::uint64_t>(bands_shown, bands.size()));
  // The countdown is used before it drops, so the last step still adds one share of the fade to
  // the base: a countdown of 4, a step of 8 * 65536 and a base of 16 give 48, 40, 32 and 24. Only
  // the shown bands are recoloured, but the countdown runs regardless.
  if (band_fade.countdown != 0) {
    const std::int32_t product = std::int32_t(std::uint32_t(std::int32_t(band_fade.countdown)) * std::uint32_t(band_fade.step));
    const auto alpha = std::uint16_t(std::uint16_t(product >> 16) + band_fade.base);
    for (std::size_t i = 0; i < n; ++i) bands[i].colour = with_alpha(bands[i].colour, alpha);
    band_fade.countdown = std::int16_t(band_fade.countdown - 1);
  }
  for (std::size_t i = n; i-- > 0;) push_one(out, kSpecialLayer, desktop::Noise::block_item(bands[i], vp));
  return out;
}

}  // namespace tovel::stream
