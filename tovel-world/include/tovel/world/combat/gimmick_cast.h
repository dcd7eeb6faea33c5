#pragma once
// The area's cast of the magic circle and the field gimmicks: the models battle code
// makes their bodies from, loaded kind by kind in the console's order when the area
// loads. A kind whose model does not load is left out and the next follows.
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/battle_rows.h"
#include "tovel/world/chara/gimmick.h"
#include "tovel/world/chara/query.h"
#include "tovel/world/combat/cast_records.h"

namespace tovel::combat {

// The object a gimmick kind's model is taken from; "gimmick row {kind}" for a kind of
// no gimmick model.
std::expected<std::string_view, std::string> gimmick_object(std::int32_t kind);

struct GimmickCast {
  // The circle's entry (kind 3) first when it loaded, then one entry (kind 4) a gimmick.
  std::vector<CastEntry> entries;
  std::vector<std::shared_ptr<const chara::GimmickProp>> records;
  std::shared_ptr<const chara::MagicCircle> circle;
};
// Kinds 0 to 14, 17, 22 to 44, then kind 20's two objects.
GimmickCast gimmick_cast(std::span<const qrGimmickTable> rows, const chara::ModelLoader& load);

}  // namespace tovel::combat
