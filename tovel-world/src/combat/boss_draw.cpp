// The fight's records as world core draws them: the sway as the full-screen fill, the
// model copies as model instances, the draw items as scene objects, the wave marks as
// waves and the layer animation's frame flag.
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/scene.h"

namespace tovel::world {

namespace {

// A function that returns a reference needs something lasting to refer to when a kind 1 copy's
// index is out of range, hence the static empty model. object_of finds no object in it, and the
// copy is not drawn.
const BossFiles::Model& copy_file(const BossFiles& files, const ModelCopy& copy) {
  static const BossFiles::Model kNone;
  if (copy.kind != 1) return files.default_file;
  return copy.file < files.extra_files.size() ? files.extra_files[copy.file] : kNone;
}

std::optional<std::uint32_t> object_of(const BossFiles::Model& model, std::string_view name) {
  if (!model || !model->file) return std::nullopt;
  const std::optional<std::size_t> at = model->file->find(name);
  if (!at) return std::nullopt;
  return static_cast<std::uint32_t>(*at);
}

}  // namespace

// Comes before the things that add draws or marks: posed_draws empties the draws and puts the
// posed objects first, and the marks and the tint start empty. The flash flag is 1 in frames that
// carry a command of kind 15.
void start_frame_records(BossFight& fight, const BossBody& body, std::span<const battle::BattleCommand> commands) {
  fight.wave_marks.clear();
  fight.boss_tint.reset();
  fight.flash = has_command(commands, 15) ? 1 : 0;
  posed_draws(fight, body);
}

// Each list is emptied and built again from the fight's records, so calling this twice in a frame
// does not double anything. It must follow the passes that fill those records.
void publish_boss_draw(BossFight& fight) {
  fight.fill = fight.sway_item ? BossFill{1, fight.sway_item->scale, fight.sway_item->angle, fight.sway_item->colour}
                               : BossFill{};
  fight.instances.clear();
  if (fight.files) {
    for (const ModelCopy& c : fight.model_copies) {
      // Copies that are not alive, or whose object is not in their file, are left out, so an
      // instance's index need not match that of its model copy.
      if (c.alive == 0) continue;
      const std::optional<std::uint32_t> object = object_of(copy_file(*fight.files, c), c.name);
      if (!object) continue;
      fight.instances.push_back(BossInstance{.kind = static_cast<std::uint32_t>(c.kind),
                                             .object = *object,
                                             .file = static_cast<std::uint32_t>(c.file),
                                             .translation = c.position,
                                             .rotation = c.rotation,
                                             .scale = {c.scale[0], c.scale[1], c.scale[2], c.extra},
                                             .colour = c.display.colour,
                                             .transparency = c.display.transparency});
    }
  }
  fight.objects.clear();
  for (const BossDraw& d : fight.draws) {
    BossObject o{.matrix = d.transform};
    switch (d.tag) {
      case 0:
        o.kind = 0;
        o.colour_flag = d.tint ? 1 : 0;
        o.colour = d.tint.value_or(0);
        // A sprite hands on the first two of its three bytes; the third is not carried over.
        o.draw = {d.bytes[0], d.bytes[1]};
        break;
      case 1:
        o.kind = 1;
        o.layer = d.blend;
        o.scale = d.value;
        o.colour_flag = 1;
        o.colour = d.colour;
        // A name the default file lacks falls back to object 0, and the object is still drawn.
        if (fight.files) o.object = object_of(fight.files->default_file, d.name).value_or(0);
        break;
      case 2:
        o.kind = 2;
        o.slot = d.slot;
        // Here the value is a float's raw bits, as part_model_upkeep stores it; the cast changes
        // the type and keeps the bits.
        o.value = static_cast<std::int32_t>(d.value);
        break;
      case 3:
        o.kind = 3;
        o.object = static_cast<std::uint32_t>(d.object);
        break;
      // Within the switch, `continue` goes on to the loop's next draw, so an item with any other
      // tag skips the push below.
      default: continue;
    }
    fight.objects.push_back(o);
  }
  fight.waves.clear();
  for (const WaveMark& w : fight.wave_marks) {
    fight.waves.push_back(WaveObject{.matrix_type = w.mode, .value = static_cast<std::int32_t>(w.value),
                                     .vectors = {w.position, w.rotation},
                                     .draw_value = static_cast<std::uint32_t>(w.frame)});
  }
  // The flag holds for this frame, but the layer number goes on being published from the stored
  // animation after it stops playing. It is 0 when there has been none.
  fight.anim_show = fight.layer_played;
  fight.anim_layer = static_cast<std::int16_t>(fight.layer_anim ? fight.layer_anim->layer : 0);
}

}  // namespace tovel::world
