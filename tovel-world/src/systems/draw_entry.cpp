// Draw entries by kind: static objects, posed models node by node or with skin palettes
// and shadows, placed objects, effect requests and world sprites.
#include <variant>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/systems/items.h"

namespace tovel::systems {
namespace {

using chara::PartDraw;

// Only the part whose object matches receives the special record; the others keep the default.
void hand_special(PartDraw& part, const std::optional<chara::SpecialPart>& special) {
  if (special && special->object == part.object) part.record = special->record;
}

// Draws one object or a span of them, all with the item's single matrix, alpha and offsets. The
// part borrows the file as a raw pointer, which the item keeps alive during the call.
void draw_statics(chara::BodyTarget& target, const ps2f::Mat4& view, const ModelItem& item) {
  if (!item.file) return;
  const auto draw_one = [&](std::uint32_t object) {
    PartDraw part;
    part.file = item.file.get();
    part.object = static_cast<std::int32_t>(object);
    part.matrix = item.matrix;
    part.alpha = item.alpha;
    part.offsets = item.offsets;
    part.scrolls = item.scrolls;
    target.draw_part(item.layer, view, part, item.tint, {}, {});
  };
  if (const auto* one = std::get_if<std::uint32_t>(&item.objects)) {
    draw_one(*one);
  } else {
    for (const std::uint32_t object : std::get<std::span<const std::uint32_t>>(item.objects)) draw_one(object);
  }
}

// Optional inputs are handed on as pointers into the item, null when absent, so the inputs must
// not be kept beyond this call.
void draw_posed(chara::BodyTarget& target, const ps2f::Mat4& view, const PosedModelItem& item) {
  if (!item.file || !item.pose) return;
  chara::PosedModelInputs in;
  in.layer = item.layer;
  in.view = view;
  in.file = item.file.get();
  in.pose = &*item.pose;
  in.root = item.matrix;
  in.node_table = item.node_table ? &*item.node_table : nullptr;
  in.tint = item.tint;
  in.special = item.special ? &*item.special : nullptr;
  chara::draw_posed_model(target, in);
}

// Draws every posed node with its own skin palette, then the shadows from the same node list.
// Without a file or a pose neither is drawn.
void draw_skinned(chara::BodyTarget& target, const ps2f::Mat4& view, const WaterItem& item) {
  if (!item.file || !item.pose) return;
  const desktop::QrsFile& file = *item.file;
  const std::vector<chara::PosedNode> posed = item.pose->node_matrices(file, item.matrix);
  for (const chara::PosedNode& node : posed) {
    const auto [record, info] = file.object_by_id(node.object);
    // A node whose object the file does not describe has nothing to draw and is skipped, though it
    // stays in the list given to the shadows.
    if (!info) continue;
    PartDraw part;
    part.file = &file;
    part.object = node.object;
    part.matrix = node.matrix;
    // The item's fade and the node's own alpha multiply: 0.5 and 0.5 draw the part at 0.25.
    part.alpha = ps2f::mul(item.alpha, node.alpha);
    part.offsets = item.offsets;
    const std::vector<ps2f::Mat4> palette =
        chara::object_skin_palette(file, *item.pose, item.matrix, node.object, static_cast<std::int32_t>(record));
    part.palette = palette;
    hand_special(part, item.special);
    target.draw_part(item.layer, view, part, item.tint, {}, {});
  }
  if (item.shadow_switch != 1) return;
  // The entry's shadows take the second style; the value and level stay the entry's.
  const std::uint8_t was_switch = target.shadow_switch, was_style = target.shadow_style;
  target.shadow_value = item.shadow_value;
  target.shadow_level = item.shadow_level;
  target.shadow_switch = 1;
  target.shadow_style = 1;
  chara::draw_node_shadows(target, file, posed, item.alpha);
  // The target is shared by the entries that follow, so its switch and style are put back;
  // otherwise this entry's shadow settings would carry over to them.
  target.shadow_switch = was_switch;
  target.shadow_style = was_style;
}

// Unlike the static objects, each object here brings its own matrix; the values and tint are
// shared by the whole item.
void draw_placed(chara::BodyTarget& target, const ps2f::Mat4& view, const PiecesItem& item) {
  if (!item.file) return;
  for (const PlacedObject& o : item.objects) {
    PartDraw part;
    part.file = item.file.get();
    part.object = o.object;
    part.matrix = o.matrix;
    part.values = item.values;
    hand_special(part, item.special);
    target.draw_part(item.layer, view, part, item.tint, {}, {});
  }
}

void draw_sprites(chara::BodyTarget& target, const SpriteItem& item) {
  if (!item.sprite || item.cells.empty()) return;
  target.draw_sprites(*item.sprite, item.cells);
}

}  // namespace

// The kind is the position of the alternative in the DrawEntry variant, except for the end mark,
// which is 0xFFFF. Reordering the variant therefore changes the kinds, and std::get in draw_entry
// would throw for a case that no longer matches its type.
std::uint16_t entry_kind(const DrawEntry& entry) {
  return std::holds_alternative<ListEnd>(entry) ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(entry.index());
}

// Draws one entry on the target, except for effects, which are appended to requests for the caller
// to handle. An end mark or an unlisted kind does nothing.
void draw_entry(chara::BodyTarget& target, const ps2f::Mat4& view, const DrawEntry& entry,
                std::vector<EffectDraw>& requests) {
  switch (entry_kind(entry)) {
    case 0: draw_statics(target, view, std::get<ModelItem>(entry)); break;
    case 1: draw_posed(target, view, std::get<PosedModelItem>(entry)); break;
    case 2: requests.push_back(std::get<EffectItem>(entry).effect); break;
    case 3: draw_skinned(target, view, std::get<WaterItem>(entry)); break;
    case 4: draw_placed(target, view, std::get<PiecesItem>(entry)); break;
    case 5: draw_sprites(target, std::get<SpriteItem>(entry)); break;
    default: break;
  }
}

void draw_entries(chara::BodyTarget& target, const ps2f::Mat4& view, std::span<const DrawEntry> entries,
                  std::vector<EffectDraw>& requests) {
  for (const DrawEntry& e : entries) {
    // The end mark stops the whole list, so entries after it are neither drawn nor requested.
    if (std::holds_alternative<ListEnd>(e)) return;
    draw_entry(target, view, e, requests);
  }
}

namespace {

// An item that brings no tint of its own takes the area's fog.
void take_fog(DrawEntry& entry, const EmitFog& fog) {
  // The test for a tint member is made at compile time, so item types without one pass through
  // unchanged. A tint kind other than 0 counts as the item's own and is kept.
  std::visit(
      [&](auto& item) {
        if constexpr (requires { item.tint; }) {
          if (item.tint.kind != 0) return;
          item.tint.kind = 2;
          item.tint.slope = fog.slope;
          item.tint.intercept = fog.intercept;
          item.tint.far = fog.far;
          item.tint.near = fog.near;
          item.tint.colour = fog.colour;
        }
      },
      entry);
}

}  // namespace

// Makes an item for each command and passes it straight on, so the order of the commands is the
// order of drawing. The result counts the items made, including those that draw nothing; commands
// that yield no item are left out.
std::size_t Systems::emit(std::span<const DrawCommand> commands, const FrameContext& frame,
                          EmitCollector& out) const {
  std::size_t made = 0;
  for (const DrawCommand& c : commands) {
    std::optional<DrawEntry> item = make_draw_item(c, *this, frame);
    if (!item) continue;
    ++made;
    // The fog has to be filled in before the entry is drawn, since drawing reads the tint.
    if (out.fog) take_fog(*item, *out.fog);
    if (out.target != nullptr) {
      draw_entry(*out.target, out.view, *item, out.effects);
    } else if (const auto* e = std::get_if<EffectItem>(&*item)) {
      out.effects.push_back(e->effect);
    }
  }
  return made;
}

}  // namespace tovel::systems
