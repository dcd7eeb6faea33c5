// The effects that run on scene actors: each actor's effect member found once a stream
// and drawn as a sprite where the actor stands.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/effect/sprite.h"
#include "tovel/stream/player.h"

namespace tovel::stream {

// Draws the running effects of a scene's actors from sprites built once and then reused.
// stream_sprite makes the template, leaving found at its default when there is no member.
// draw_actor_effects caches that result by file and object id, then copies it for each actor and
// fills in the actor's own values. Failed lookups are cached as well, so they are not repeated on
// later draws.
StreamSprite stream_sprite(const effect::EffectFiles& files, std::uint64_t file,
                           std::optional<std::pair<std::uint64_t, const effect::EffMember*>> member) {
  StreamSprite s;
  if (!member || member->second == nullptr) return s;
  s.found = kSpriteFound;
  s.sprite = effect::make_sprite(files.blends, file, member->first, *member->second, kStreamSpriteKind);
  s.sprite.position = {0, 0, 0, ps2f::kOne};
  return s;
}

void StreamPlayer::draw_actor_effects(desktop::Layers& layers) {
  if (!effects || !scene) return;
  const auto running = [](const SceneActor& a) { return a.effect_frame != -1; };
  // Leaves before any view or archive work when no actor has an effect running.
  if (std::ranges::none_of(scene->actors, running)) return;
  const auto view = host_view();
  for (const auto& actor : scene->actors) {
    if (!running(actor)) continue;
    const std::pair key{actor.effect.file, std::uint32_t(actor.effect.id)};
    auto cached = sprite_cache.find(key);
    if (cached == sprite_cache.end()) {
      // A file index past the loaded files is fatal, whereas an object id of 0 or less, or past
      // the object list, only caches a sprite that is never drawn.
      if (actor.effect.file >= files.size())
        fatal(fmt::format("stream {}: effect file {} past the {} loaded", stream, key.first, files.size()));
      const StreamFile& file = files[actor.effect.file];
      const auto& objects = file.qrs->index.objects;
      StreamSprite built;
      if (actor.effect.id > 0 && std::size_t(actor.effect.id) < objects.size()) {
        const std::string member(file.name.begin(), file.name.end());
        if (effects->files.load(*archive, member)) {
          if (const auto object = effects->files.find_object(member, objects[std::size_t(actor.effect.id)].name))
            built = stream_sprite(effects->files, object->first,
                                  effects->files.eff_member(object->first, object->second));
        }
      }
      cached = sprite_cache.emplace(key, std::move(built)).first;
    }
    if (cached->second.found != kSpriteFound) continue;
    const Mat4 parent = actor.parent ? scene->world_matrix(*actor.parent) : Mat4::identity();
    // Row 3 holds the translation, so the matrices supply only the position; scale and rotation
    // come from the actor's own fields.
    const auto at = Mat4::mul(parent, actor.matrix).rows[3];
    // A copy, so that one actor's values do not reach the cached sprite that others with the same
    // key use.
    effect::EffectSprite sprite = cached->second.sprite;
    sprite.position = {at.x, at.y, at.z, ps2f::kOne};
    sprite.scale_x = actor.scale[0];
    sprite.scale_y = actor.scale[1];
    sprite.rotation = actor.roll;
    sprite.alpha = actor.opacity;
    effect::draw_sprite(sprite, effects->files, layers, actor.layer, std::uint16_t(actor.effect_frame), view);
  }
}

}  // namespace tovel::stream
