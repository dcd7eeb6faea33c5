#pragma once
// The area's cast: the party's characters' bodies, then the magic circle's and the field
// gimmicks' models, which battle code makes their bodies from; the gimmicks are loaded
// kind by kind in the console's order when the area loads. A kind whose model does not
// load is left out and the next follows.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/battle_rows.h"
#include "tovel/world/chara/gimmick.h"
#include "tovel/world/chara/query.h"
#include "tovel/world/combat/cast_records.h"

namespace tovel::world {
struct CombatState;
}

namespace tovel::combat {

// The object a gimmick kind's model is taken from; "gimmick row {kind}" for a kind of
// no gimmick model.
std::expected<std::string_view, std::string> gimmick_object(std::int32_t kind);

// The area's cast as its load leaves it, for the member holder at the head of the combat
// state: the party's entries (kind 2) and prop records, then the circle's entry (kind 3)
// when it loaded, then one entry (kind 4) a gimmick, each gimmick's record, and the
// circle's record.
struct GimmickRecord {
  std::vector<CastEntry> entries;
  std::vector<PropRecord> props;
  std::vector<std::shared_ptr<const chara::GimmickProp>> records;
  std::shared_ptr<const chara::MagicCircle> circle;
};
// Kinds 0 to 14, 17, 22 to 44, then kind 20's two objects, after what `cast` holds.
void gimmick_cast(GimmickRecord& cast, std::span<const qrGimmickTable> rows, const chara::ModelLoader& load);
GimmickRecord gimmick_cast(std::span<const qrGimmickTable> rows, const chara::ModelLoader& load);

// The area's cast of the foes' bodies, the circle and the gimmicks from the volume's
// gimmick rows and the area's files; the party's characters are the character cast's.
// Each (foe kind, body file) gives an entry of kind 2 under the kind, whose clips the
// kind's entry names, so its record draws as a character's; a body that does not load
// is left out.
GimmickRecord load_area_cast(const Archive& assets, std::span<const qrGimmickTable> rows,
                             std::span<const std::pair<std::int32_t, std::string>> foe_bodies = {});

// One of the party's characters as the character cast takes it: its id, its body and the
// camera approach's two words.
struct CastCharacter {
  std::int32_t id = 0;
  std::shared_ptr<const chara::Prop> body;
  std::array<std::uint32_t, 2> words{};
};
// The character cast: for each character with a body, in order, its entry of kind 2 and
// its prop record (state 0, carrying nothing, no model of its own).
CharacterCast character_cast(std::span<const CastCharacter> characters);

// The area's cast into the member holder: the state's character cast first, then the cast
// entries, prop and gimmick records and the circle's record of the state's gimmick record
// (none without one). A reload of the gimmicks keeps the party where it was.
void install_area_cast(world::CombatState& state);

}  // namespace tovel::combat
