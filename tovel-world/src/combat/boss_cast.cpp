// A boss fight's cast, loaded in the console's order: the def, the model, its dummy point,
// the animation names of the model and of "xeffect", the effect file, the two lists of
// skill-name pictures, the named parts and the effect objects.
#include "tovel/world/combat/boss_cast.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include <fmt/format.h>

#include "tovel/battle/boss/body.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/body.h"

namespace tovel::combat {
namespace {

constexpr std::string_view kEffectFile = "xeffect";
constexpr std::string_view kDummy = "DMY_dummy1";
// The first list's entries a volume looks at.
constexpr std::size_t kFirstVolumeEntries = 61, kLaterVolumeEntries = 79;

// A missing file's error names it already; a broken one is named in front.
std::string file_error(std::string_view name, const DataError& e) {
  return e.is_not_found() ? e.display() : fmt::format("{}: {}", name, e.display());
}

// The file a picture entry names: boss models 9 to 12 take theirs from x01 to x04.
std::optional<std::string> entry_model(std::optional<std::string_view> own, std::int32_t model) {
  if (model >= 9 && model <= 12) return fmt::format("x0{}", model - 8);
  if (!own) return std::nullopt;
  return std::string(*own);
}

// Every named animation of the file, a later one of a name replacing the earlier.
void add_anim_names(const desktop::QrsFile& file, AnimNames& names) {
  const auto& table = file.index.objects;
  for (const anim::Anim& a : file.anims) {
    const auto at = static_cast<std::uint32_t>(a.id);
    if (at == 0 || at >= table.size()) continue;
    names.insert_or_assign(table[at].name, AnimLength{static_cast<std::uint32_t>(a.frames), a.loops ? std::uint8_t{1}
                                                                                                      : std::uint8_t{0}});
  }
}

ps2f::Vec4 dummy_point(const desktop::QrsFile& file) {
  if (!file.object_index(kDummy)) return {};
  const qrs::DummyPose p = qrs::named_object_pose({qrs::PoseQuery::Position, kDummy}, file.index, file.objects);
  // The position and 1.0, or all zero when the name is no dummy point either.
  return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2]),
          std::bit_cast<std::uint32_t>(p[3])};
}

// A picture is loaded once a call for each key, and a failed load is not tried again.
template <class Key>
using TextureCache = std::map<Key, std::optional<desktop::ClutTexture>>;

template <class Key>
const std::optional<desktop::ClutTexture>& cached_texture(TextureCache<Key>& cache, Key key, const TextureLoad& load,
                                                          std::string_view file, std::string_view texture) {
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::move(key), load(file, texture)).first;
  return it->second;
}

BossEffectObjects effect_objects(const desktop::QrsFileRef& file) {
  BossEffectObjects out{file, {}};
  for (int i = 0; i <= 2; ++i) {
    for (int j = 1; j <= 5; ++j) {
      std::string name = fmt::format("CMP_ex21ef{}{}", i, j);
      auto part = chara::prop_by_object_name(file, name);
      if (!part) continue;
      std::ranges::sort(part->nodes);
      out.nodes.emplace_back(std::move(name), std::move(part->nodes));
    }
  }
  return out;
}

}  // namespace

void load_boss_textures(BossCast& cast, std::string_view model_file, std::uint8_t volume, std::int32_t model,
                        const BossTextureLists& lists, const TextureLoad& load) {
  // 6. The first list: entries of the def's own file, by index.
  TextureCache<std::string> first;
  const std::size_t limit = std::min(lists.first.size(), volume == 0 ? kFirstVolumeEntries : kLaterVolumeEntries);
  for (std::size_t i = 0; i < limit; ++i) {
    const CinemaSkillName& e = lists.first[i];
    const std::optional<std::string> name = entry_model(e.file, model);
    if (!name || *name != model_file || !e.tex) continue;
    const auto& texture = cached_texture(first, std::string(*e.tex), load, model_file, *e.tex);
    if (texture) {
      cast.first_textures.insert_or_assign(static_cast<std::uint32_t>(i),
                                           CastTexture{*texture, static_cast<std::uint32_t>(e.row)});
    }
  }
  // 7. The second list: the boss model's entries from any file, by key, the later winning.
  TextureCache<std::pair<std::string, std::string>> second;
  for (const CinemaSkillRow& e : lists.second) {
    if (e.field != model) continue;
    const std::optional<std::string> name = entry_model(e.file, model);
    if (!name || !e.tex) continue;
    const auto& texture = cached_texture(second, std::pair{*name, std::string(*e.tex)}, load, *name, *e.tex);
    if (texture) cast.second_textures.insert_or_assign(e.sid, CastTexture{*texture, static_cast<std::uint32_t>(e.row)});
  }
}

const battle::BossDef& default_boss_def() {
  static const battle::BossDef kEmpty{};
  return kEmpty;
}

std::shared_ptr<const chara::Prop> cast_part(const chara::Prop& model, std::string_view object) {
  if (!model.file) return nullptr;
  auto part = chara::prop_by_object_name(model.file, object);
  if (!part) return nullptr;
  return std::make_shared<const chara::Prop>(std::move(*part));
}

std::expected<BossCast, std::string> load_boss_cast(const Archive& source, const battle::BossDef& def,
                                                    std::uint32_t boss, std::uint8_t volume, std::int32_t model,
                                                    const BossTextureLists& lists) {
  BossCast cast;
  cast.def = &def;
  cast.boss = boss;
  // 2. The model, with its composite object.
  auto file = desktop::QrsFile::load(source, def.model_prefix);
  if (!file) return std::unexpected(file_error(def.model_prefix, file.error()));
  auto part = chara::prop_by_object_name(*file, def.composite);
  if (!part) return std::unexpected(std::move(part.error()));
  cast.model = std::make_shared<const chara::Prop>(std::move(*part));
  // 3.
  cast.dummy = dummy_point(**file);
  // 4, 5. The animation names, the effect file's winning over the model's. The model's
  // file went through the same readers as step 4 reads it with, so its animations are the
  // ones read above; "xeffect" is read once for both steps, its readers running in step
  // 4's order before step 5's.
  auto names = std::make_shared<AnimNames>();
  add_anim_names(**file, *names);
  auto effect = desktop::QrsFile::load(source, kEffectFile);
  if (!effect) return std::unexpected(file_error(kEffectFile, effect.error()));
  add_anim_names(**effect, *names);
  cast.anims = std::move(names);
  cast.xeffect = std::move(*effect);
  // 6, 7. The pictures.
  load_boss_textures(cast, def.model_prefix, volume, model, lists,
                     [&](std::string_view file, std::string_view texture) -> std::optional<desktop::ClutTexture> {
                       auto loaded = desktop::ClutTexture::load(source, file, texture, std::nullopt);
                       if (!loaded) return std::nullopt;
                       return std::move(*loaded);
                     });
  // 8. The named parts the model has.
  for (const std::string& name : def.part_composites) {
    if (auto p = cast_part(*cast.model, name)) cast.parts.push_back(std::move(p));
  }
  // 9.
  if (def.part_flag != 0) cast.effects = effect_objects(*file);
  return cast;
}

std::expected<BossCast, std::string> load_boss_cast(const Archive& source, std::uint32_t boss, std::uint8_t volume,
                                                    std::int32_t model) {
  const battle::BossDef* def = boss <= 0xFFFF ? battle::boss_def(static_cast<std::uint16_t>(boss)) : nullptr;
  const std::optional<Volume> v = Volume::try_index(volume);
  if (!v) return std::unexpected(fmt::format("volume byte {} names no volume", volume));
  const Combat& tables = store::combat(*v);
  return load_boss_cast(source, def ? *def : default_boss_def(), boss, volume, model,
                        {tables.cinema_skill_names, tables.cinema_skill_rows});
}

}  // namespace tovel::combat
