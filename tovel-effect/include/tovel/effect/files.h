#pragma once
// The effect files of a volume: the QRS files every effect model, sprite and clip comes
// from, their sprite definitions and shadow tables, and the effect rows that tie an
// effect number to a file's object. Files are only ever added, so a file's index is a
// handle that elements and draw items keep for the life of the world.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/eff_member.h"
#include "tovel/effect/particle/tables.h"

namespace tovel {
class Archive;
struct Effect;
}  // namespace tovel

namespace tovel::effect {

// One row of an effect table. Kinds 0 to 5 are kept; every other value draws nothing (6).
struct EffectRow {
  std::optional<std::string> file;
  std::optional<std::string> object;
  std::uint8_t kind = 6;
  friend bool operator==(const EffectRow&, const EffectRow&) = default;
};

struct EffectFile {
  std::string name;  // the name it was loaded under
  desktop::QrsFileRef qrs;
};

// The boss generator tables: generator rows and force fields by the addresses the second
// volume gave them (`boss::boss_tables` fills them when the files load).
struct BossGenerators {
  std::map<std::uint32_t, particle::GeneratorRow> rows;
  std::map<std::uint32_t, particle::ForceField> force_fields;
  std::uint8_t volume = 0;

  const particle::ForceField* force_field(std::uint32_t id) const {
    const auto it = force_fields.find(id);
    return it == force_fields.end() ? nullptr : &it->second;
  }
};

// Both effect-group tables the files read, handed in so that a world can be made from
// any group (the store's, or a test's).
struct EffectTables {
  const Effect& group;
  std::span<const std::uint64_t> alpha_blend;  // the Kanji group's alphaBlendTbl
};

class EffectFiles {
 public:
  std::vector<EffectFile> files;
  std::vector<std::map<std::int32_t, std::int32_t>> shadow_maps;
  std::vector<std::vector<EffMember>> members;
  std::vector<std::vector<MemberTexture>> member_textures;
  std::vector<EffectRow> rows;
  std::vector<EffectRow> rows2;
  std::vector<EffectRow> str_rows;
  particle::ParticleTables particle_tables;
  BossGenerators boss_generators;
  std::map<std::pair<std::uint64_t, std::int32_t>, std::uint64_t> member_index;
  std::array<std::uint64_t, 8> blends{};
  std::uint8_t volume = 0;

  // Every file of the group's list (names trimmed of ".QRS" and lower-cased), the rows
  // and the blends; the first file that fails to load fails the whole record.
  static DataResult<EffectFiles> load_effects(const Archive& archive, std::uint8_t volume);
  static DataResult<EffectFiles> load_effects(const EffectTables& tables, const Archive& archive,
                                              std::uint8_t volume);

  // The index of the file of that name, loading it first when no file of the name is
  // there; on failure nothing changes.
  DataResult<std::uint64_t> load(const Archive& archive, std::string_view name);

  std::optional<std::uint64_t> find(std::string_view name) const;
  std::optional<std::pair<std::uint64_t, std::int32_t>> find_object(std::string_view file,
                                                                    std::string_view object) const;
  // The member of that object (its index in the file's list) or none.
  std::optional<std::pair<std::uint64_t, const EffMember*>> eff_member(std::uint64_t file, std::int32_t object) const;
  // The node ids of the clump `object`, or NotFound with the object's name (empty for
  // object 0 and for one past the name table).
  DataResult<std::vector<std::int32_t>> clump_nodes(std::uint64_t file, std::uint32_t object) const;

  // The file at an index the engine handed out; a broken index stops the program.
  const desktop::QrsFile& file(std::uint64_t index) const;

 private:
  void append(std::string name, desktop::QrsFileRef qrs);
};

// ".QRS" taken off the end as often as it is there, then A to Z lower-cased.
std::string effect_file_name(std::string_view table_name);
// The row as the engine keeps it.
EffectRow effect_row(std::optional<std::string_view> file, std::optional<std::string_view> object,
                     std::int32_t kind);

}  // namespace tovel::effect
