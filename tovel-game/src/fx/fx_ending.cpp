// The staff-roll ending's host side: the ending's start and steps in the game's effect
// host, the roll's records and events turned into the host's commands and the area's
// music records, and the commands drawn over the field.
#include "tovel/game/fx_ending.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "tovel/data/anim.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"
#include "tovel/game/fx.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/chara/posed_model.h"

namespace tovel::fx {
namespace {

namespace ending_sr = effect::stfroll;

// Every warning and info line the ending writes goes through this one target.
constexpr log::Target kEndingLog{"tovel_game::fx"};
// Said once a run: the logo pages show nothing.
bool ending_said_logo = false;

// Everything of the ending stands on one layer over the field and its effects.
constexpr std::int16_t kEndingLayer = 129;
// An index from zero, so a font needs at least eight colours before this entry is used.
constexpr std::size_t kEndingColourEntry = 7;
// Shifted into the top byte of the packed colour, where 128 becomes 0x80000000.
constexpr std::uint32_t kEndingTextAlpha = 128;
// The pictures fill the design screen from a texture of 512 x 512.
constexpr float kEndingPictureWidth = 512, kEndingPictureHeight = 384;
// An integer because the sprite takes its texture height and cell size as whole texels, while the
// drawn size above is in floats.
constexpr std::int32_t kEndingTexture = 512;
// The book's record kind; every other model record is the ring.
constexpr std::uint16_t kEndingBookRecord = 258;
// The area's music records by kind.
constexpr std::int32_t kEndingEar = 0, kEndingMusicStart = 1, kEndingMusicStop = 2;

// The roll's line records hold their places as raw 32-bit words. This reinterprets the bits and
// converts no number: 0x3F800000 gives 1.0, not 1065353216.
float ending_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Draws one line of the roll. A scene may stand without a font, since the start goes on when the
// font fails to load; then the line is skipped and the rest of the frame still draws.
void ending_draw_text(StaffRollScene& scene, const EndingText& t, desktop::Layers& layers,
               const desktop::Viewport& viewport) {
  if (!scene.font) return;
  desktop::TextStyle style = desktop::TextStyle::make(3, 16);
  style.size_class = 3;
  style.x = t.x, style.y = t.y;
  // Kept when the font's colour table is too short to hold the entry.
  std::uint32_t colour = 0x808080u;
  if (scene.font->colours.size() > kEndingColourEntry) {
    const auto& c = scene.font->colours[kEndingColourEntry];
    // Red goes in the low byte: entry bytes 0x10, 0x20, 0x30 pack to 0x302010, and with the alpha
    // the style gets 0x80302010.
    colour = c[0] | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16;
  }
  style.colour = colour | kEndingTextAlpha << 24;
  const std::vector<std::uint8_t> text = sjis::encode(t.text);
  layers.draw_text(*scene.font, style, kEndingLayer, viewport, text, scene.names);
}

void ending_draw_picture(StaffRollScene& scene, const Archive& files, const EndingPicture& p, desktop::Layers& layers,
                  const desktop::Viewport& viewport) {
  if (!scene.file) return;
  // The scene keeps its pictures by name, so each is loaded on its first draw only. A failed load
  // is kept as well, which stops the files being read again every frame for a picture that is not
  // there.
  auto [at, fresh] = scene.pictures.try_emplace(p.name);
  if (fresh) at->second = desktop::ClutTexture::load_all(files, scene.file->name, p.name);
  if (!at->second) return;
  desktop::Sprite sprite;
  sprite.texture = at->second->tex_ref();
  sprite.tex_height = kEndingTexture;
  sprite.layer = kEndingLayer;
  sprite.x = p.offset, sprite.y = 0;
  sprite.width = kEndingPictureWidth, sprite.height = kEndingPictureHeight;
  sprite.cell_w = kEndingTexture, sprite.cell_h = static_cast<std::int32_t>(kEndingPictureHeight);
  sprite.draw_cell(0, viewport);
  sprite.flush(layers);
}

// The pose is made anew at each draw and set to the record's time, so nothing carries over between
// frames; the roll's step alone decides where the clip stands.
void ending_draw_model(const StaffRollScene& scene, const EndingModel& m, const ps2f::Mat4& screen,
                desktop::Layers& layers) {
  if (!scene.file) return;
  std::optional<chara::Pose> pose = chara::Pose::make(*scene.file, m.selector == 0 ? kRingClip : kBookClip);
  if (!pose) return;
  pose->time = pose->shown = m.value;
  chara::LayersTarget target(layers);
  chara::PosedModelInputs in;
  in.layer = kEndingLayer;
  in.view = screen;
  in.file = scene.file.get();
  // A pointer to the local pose, which must live until the draw call below returns.
  in.pose = &*pose;
  in.root = m.matrix;
  in.alpha = m.colour;
  chara::draw_posed_model(target, in);
}

}  // namespace

// Gives the roll a clip's length and loop flag, or nothing when the file lacks the clip or its
// index lies past the loaded animations. Zero is the ring and any other value the book, as with a
// model command's selector.
std::optional<effect::stfroll::ClipInfo> ending_clip(const desktop::QrsFile& file, std::uint8_t which) {
  const std::optional<std::size_t> at = file.find(which == 0 ? kRingClip : kBookClip);
  if (!at || *at >= file.anims.size()) return std::nullopt;
  const anim::Anim& a = file.anims[*at];
  // A negative frame count becomes 0; cast directly, -1 would turn into 4294967295 frames.
  return ending_sr::ClipInfo{a.frames > 0 ? static_cast<std::uint32_t>(a.frames) : 0u, a.loops};
}

// The logo records say which logo a page shows (the first, the second, the web address)
// but not which texture holds it, so the logo pages show nothing until the pictures are
// named.
std::optional<std::string> logo_picture(effect::stfroll::Logo) { return std::nullopt; }

// Keeps the order of the records, which is the order they are drawn in. A logo without a picture
// name adds nothing, so the result can be shorter than the input.
std::vector<EndingCommand> ending_commands(std::span<const effect::stfroll::SceneDraw> draws) {
  std::vector<EndingCommand> out;
  out.reserve(draws.size());
  for (const ending_sr::SceneDraw& d : draws) {
    if (const auto* line = std::get_if<ending_sr::LineRecord>(&d)) {
      out.emplace_back(EndingText{ending_float(line->x), ending_float(line->y), line->text});
    } else if (const auto* logo = std::get_if<ending_sr::LogoRecord>(&d)) {
      if (std::optional<std::string> name = logo_picture(logo->logo)) out.emplace_back(EndingPicture{0, *name});
    } else {
      // The last alternative: std::get throws if a record is neither a line, a logo nor a model.
      const auto& model = std::get<ending_sr::ModelRecord>(d);
      out.emplace_back(
          EndingModel{static_cast<std::uint8_t>(model.kind == kEndingBookRecord ? 1 : 0), model.time, model.matrix, model.alpha});
    }
  }
  return out;
}

std::vector<world::EffectResult> ending_music(std::span<const effect::stfroll::SceneEvent> events) {
  std::vector<world::EffectResult> out;
  out.reserve(events.size());
  for (const ending_sr::SceneEvent& e : events) {
    world::EffectResult r;
    switch (e.kind) {
      case 0:
        r.kind = kEndingMusicStart;
        r.value = static_cast<std::int32_t>(e.value);
        break;
      case 1: r.kind = kEndingMusicStop; break;
      case 2:
        r.kind = kEndingEar;
        r.block = e.first;
        r.value = static_cast<std::int32_t>(e.second.x);
        // The second word is the low half and the third the high half: 1 and 2 give 0x200000001.
        // The widening must come before the shift, as shifting a 32-bit value by 32 is undefined.
        r.word = std::uint64_t{e.second.y} | std::uint64_t{e.second.z} << 32;
        r.extra = static_cast<std::int32_t>(e.second.w);
        break;
      // Goes on with the loop, not just out of the switch, so an unknown kind adds no blank
      // record.
      default: continue;
    }
    out.push_back(r);
  }
  return out;
}

// Reads the commands without using them up, so the same picture is drawn again until the next step
// replaces them. The scene is not const because drawing fills its picture cache.
void draw_ending(StaffRollScene& scene, const Archive& files, const ps2f::Mat4& screen, desktop::Layers& layers) {
  const desktop::Viewport viewport = desktop::Viewport::full_screen();
  for (const EndingCommand& c : scene.commands) {
    if (const auto* t = std::get_if<EndingText>(&c)) ending_draw_text(scene, *t, layers, viewport);
    else if (const auto* p = std::get_if<EndingPicture>(&c)) ending_draw_picture(scene, files, *p, layers, viewport);
    else ending_draw_model(scene, std::get<EndingModel>(c), screen, layers);
  }
}

// Only a success is kept; after an error the next call reads the volume again. The pointer leads
// into this object's own member, so it must not outlive it.
std::expected<const effect::stfroll::StfRollTables*, std::string> GameFx::roll_tables() {
  if (!roll_tables_) {
    auto group = store::stfroll(Volume::from_index(volume_));
    if (!group) return std::unexpected(std::move(group.error()));
    roll_tables_ = effect::stfroll::tables_from(**group);
  }
  return &*roll_tables_;
}

// The ending's start: the scene file, the roll from the volume's tables, the volume's
// font when it loads. Without the file or the tables the ending is dropped, so the event
// host waiting on it goes on.
void GameFx::start_ending(desktop::PlayerNames names) {
  auto file = desktop::QrsFile::load(*files_, "ending");
  if (!file) {
    kEndingLog.warn("the staff roll's scene file: {}", file.error().display());
    return;
  }
  auto tables = roll_tables();
  if (!tables) {
    kEndingLog.warn("the staff roll's tables: {}", tables.error());
    return;
  }
  // Both clips are read here, before the file is moved into the scene below.
  auto started = effect::stfroll::start(**tables, ending_clip(**file, 0), ending_clip(**file, 1));
  if (!started) {
    kEndingLog.warn("{}", started.error());
    return;
  }
  auto scene = std::make_unique<StaffRollScene>();
  scene->state = std::move(started->scene);
  scene->file = std::move(*file);
  if (auto font = desktop::KanjiFont::load(volume_, *files_)) scene->font = std::move(*font);
  scene->names = std::move(names);
  scene->requests = ending_music(started->events);
  // Set last, so a start that fails on the way leaves any earlier scene as it was.
  scene_ = std::move(scene);
}

void GameFx::staff_roll() {
  // The exchange empties the request before the start is tried, so a failed start is not repeated
  // on the next call. The starting call returns without a step.
  if (std::optional<desktop::PlayerNames> names = std::exchange(ending_, std::nullopt)) {
    start_ending(std::move(*names));
    return;
  }
  if (!scene_) return;
  if (scene_->state.done) {
    // Leaves nothing to draw, but the scene stays, so requests still waiting can be taken.
    scene_->commands.clear();
    return;
  }
  // Each of these three is built from the one before, so their order matters.
  FxCallCx cx = call_cx();
  GameEffectHost host(cx);
  effect::EffectCx ecx = effects_.context(host);
  auto tables = roll_tables();
  if (!tables) return;
  const effect::stfroll::SceneFrame frame = effect::stfroll::step(scene_->state, effects_.elements, ecx, **tables);
  scene_->commands = ending_commands(frame.draws);
  if (!ending_said_logo && std::ranges::any_of(frame.draws, [](const auto& d) {
        const auto* logo = std::get_if<effect::stfroll::LogoRecord>(&d);
        return logo && !logo_picture(logo->logo);
      })) {
    ending_said_logo = true;
    kEndingLog.info("naming the staff roll's logo pictures is not built yet");
  }
  const std::vector<world::EffectResult> music = ending_music(frame.events);
  // Appended, not assigned: the start's events, or an earlier step's, may not have been taken yet
  // and must come out first.
  scene_->requests.insert(scene_->requests.end(), music.begin(), music.end());
  move_requests();
}

// Hands the waiting records over and leaves the list empty, so each is given out once.
std::vector<world::EffectResult> GameFx::take_results() {
  if (!scene_) return {};
  return std::exchange(scene_->requests, {});
}

}  // namespace tovel::fx
