// Loading the effect files and answering the engine's lookups in them.
#include "tovel/effect/files.h"

#include <fmt/format.h>

#include "tovel/data/archive.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/shadow.h"
#include "tovel/effect/boss/tables.h"

namespace tovel::effect {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::vector<EffectRow> rows_of(const std::vector<tovel::EffectRow>& table) {
  std::vector<EffectRow> out;
  out.reserve(table.size());
  for (const auto& r : table) out.push_back(effect_row(r.qrs, r.name, r.kind));
  return out;
}

}  // namespace

std::string effect_file_name(std::string_view table_name) {
  constexpr std::string_view kExt = ".QRS";
  while (table_name.ends_with(kExt)) table_name.remove_suffix(kExt.size());
  std::string out(table_name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

EffectRow effect_row(std::optional<std::string_view> file, std::optional<std::string_view> object,
                     std::int32_t kind) {
  EffectRow row;
  if (file) row.file = std::string(*file);
  if (object) row.object = std::string(*object);
  row.kind = kind >= 0 && kind <= 5 ? std::uint8_t(kind) : 6;
  return row;
}

DataResult<EffectFiles> EffectFiles::load_effects(const Archive& archive, std::uint8_t volume) {
  const Volume v = Volume::from_index(volume);
  const EffectTables tables{store::effect(v), store::kanji(v).alpha_blend_tbl};
  return load_effects(tables, archive, volume);
}

DataResult<EffectFiles> EffectFiles::load_effects(const EffectTables& tables, const Archive& archive,
                                                  std::uint8_t volume) {
  const Effect& group = tables.group;
  // 1. Every listed file, in table order; the first that fails fails the record, and
  // nothing half-built is kept.
  EffectFiles out;
  for (const auto& row : group.files) {
    if (row.fn.empty()) break;
    std::string name = effect_file_name(row.fn);
    auto qrs = desktop::QrsFile::load(archive, name);
    if (!qrs) return std::unexpected(qrs.error());
    out.append(std::move(name), std::move(*qrs));
  }
  // 2. The blend words: the first eight of the table, zero past its end.
  for (std::size_t i = 0; i < out.blends.size() && i < tables.alpha_blend.size(); ++i)
    out.blends[i] = tables.alpha_blend[i];
  // 3. The three effect tables.
  out.rows = rows_of(group.rows);
  out.rows2 = rows_of(group.rows2);
  out.str_rows = rows_of(group.str_rows);
  out.volume = volume;
  // 4. The particle tables, their objects found in the files just loaded.
  out.particle_tables = particle::particle_tables(group, out);
  // 5. The boss tables, under the ids the boss code names them by.
  out.boss_generators = boss::boss_tables(group, volume);
  return out;
}

void EffectFiles::append(std::string name, desktop::QrsFileRef qrs) {
  const std::uint64_t j = files.size();
  // A file whose shadow chunks do not read keeps an empty table: shadows are decoration.
  auto shadows = shadow::read_shadows(qrs->index);
  shadow_maps.push_back(shadows ? std::move(*shadows) : shadow::ShadowTable{});
  std::vector<EffMember> list = read_eff_members(qrs->index);
  // Of several members naming one object, the last one counts.
  for (std::uint64_t k = 0; k < list.size(); ++k) member_index[{j, list[k].object}] = k;
  member_textures.push_back(effect::member_textures(qrs->index, list));
  members.push_back(std::move(list));
  files.push_back({std::move(name), std::move(qrs)});
}

DataResult<std::uint64_t> EffectFiles::load(const Archive& archive, std::string_view name) {
  if (auto at = find(name)) return *at;
  auto qrs = desktop::QrsFile::load(archive, name);
  if (!qrs) return std::unexpected(qrs.error());
  append(std::string(name), std::move(*qrs));
  return files.size() - 1;
}

std::optional<std::uint64_t> EffectFiles::find(std::string_view name) const {
  for (std::uint64_t i = 0; i < files.size(); ++i)
    if (same_name(files[i].name, name)) return i;
  return std::nullopt;
}

std::optional<std::pair<std::uint64_t, std::int32_t>> EffectFiles::find_object(std::string_view file_name,
                                                                               std::string_view object) const {
  const auto at = find(file_name);
  if (!at) return std::nullopt;
  const auto index = files[*at].qrs->object_index(object);
  if (!index) return std::nullopt;
  return std::pair{*at, *index};
}

std::optional<std::pair<std::uint64_t, const EffMember*>> EffectFiles::eff_member(std::uint64_t file_index,
                                                                                  std::int32_t object) const {
  file(file_index);  // an index the engine never handed out stops here
  const auto it = member_index.find({file_index, object});
  if (it == member_index.end()) return std::nullopt;
  return std::pair{it->second, &members.at(file_index).at(it->second)};
}

DataResult<std::vector<std::int32_t>> EffectFiles::clump_nodes(std::uint64_t file_index, std::uint32_t object) const {
  const desktop::QrsFile& qrs = file(file_index);
  for (const auto& c : qrs.objects.clumps)
    if (std::uint32_t(c.id) == object) return c.members;
  const auto& names = qrs.index.objects;
  std::string name = object != 0 && object < names.size() ? names[object].name : std::string();
  return std::unexpected(DataError::not_found(std::move(name)));
}

const desktop::QrsFile& EffectFiles::file(std::uint64_t index) const {
  if (index >= files.size())
    fatal(fmt::format("effect file index {} is past the {} loaded files", index, files.size()));
  return *files[index].qrs;
}

}  // namespace tovel::effect
