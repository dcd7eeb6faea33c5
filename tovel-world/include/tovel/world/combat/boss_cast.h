#pragma once
// A boss fight's cast: the boss's model and named parts, its effect file, the animation
// names of both files with their lengths, the skill-name pictures the fight shows, and the
// model's dummy point. It is loaded once when the fight starts; a missing or broken model
// or effect file fails it as a whole, while a missing picture or part only leaves that
// entry out.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::battle {
struct BossDef;
}
namespace tovel::chara {
struct Prop;
}

namespace tovel::combat {

// An animation's length and whether it loops.
struct AnimLength {
  std::uint32_t frames = 0;
  std::uint8_t loops = 0;
  bool operator==(const AnimLength&) const = default;
};
using AnimNames = std::map<std::string, AnimLength, std::less<>>;

// A picture with the word its list entry carries.
struct CastTexture {
  desktop::ClutTexture texture;
  std::uint32_t word = 0;
};

// The boss model's file, and the node ids of each of its "CMP_ex21ef{i}{j}" objects.
struct BossEffectObjects {
  desktop::QrsFileRef file;
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> nodes;
};

struct BossCast {
  const battle::BossDef* def = nullptr;
  std::shared_ptr<const chara::Prop> model;
  std::vector<std::shared_ptr<const chara::Prop>> parts;
  std::optional<BossEffectObjects> effects;
  desktop::QrsFileRef xeffect;
  std::shared_ptr<const AnimNames> anims;
  // By the first list's entry index, and by the second list's key.
  std::map<std::uint32_t, CastTexture> first_textures;
  std::map<std::int32_t, CastTexture> second_textures;
  // "DMY_dummy1"'s position with w 1.0, or all zero without one.
  ps2f::Vec4 dummy;
  std::uint32_t boss = 0;
};

// The Combat table's two lists of skill-name pictures: by entry index, and by boss model
// and key.
struct BossTextureLists {
  std::span<const CinemaSkillName> first;
  std::span<const CinemaSkillRow> second;
};

// Steps 6 and 7 of the cast: the two lists' pictures through `load` (file, picture name),
// each key of a list's cache loaded once a call, a failed load not tried again.
using TextureLoad =
    std::function<std::optional<desktop::ClutTexture>(std::string_view file, std::string_view texture)>;
void load_boss_textures(BossCast& cast, std::string_view model_file, std::uint8_t volume, std::int32_t model,
                        const BossTextureLists& lists, const TextureLoad& load);

// The def whose every field is empty, which a boss number without a def of its own gets.
const battle::BossDef& default_boss_def();

// The cast from the def's model file ("x0{model - 8}" names the pictures' file for boss
// models 9 to 12); the volume byte 0 looks at the first list's entries 0 to 60, any other
// at 0 to 78.
std::expected<BossCast, std::string> load_boss_cast(const Archive& source, const battle::BossDef& def,
                                                    std::uint32_t boss, std::uint8_t volume, std::int32_t model,
                                                    const BossTextureLists& lists);
// The same with the boss number's def and the volume's Combat table.
std::expected<BossCast, std::string> load_boss_cast(const Archive& source, std::uint32_t boss, std::uint8_t volume,
                                                    std::int32_t model);

// The part of that object of the boss model; none when its file has no such object.
std::shared_ptr<const chara::Prop> cast_part(const chara::Prop& model, std::string_view object);

}  // namespace tovel::combat
