#pragma once
// Foes' bodies: the prop a foe is drawn with and the names its model variants go by.
#include <expected>
#include <string>
#include <string_view>

#include "tovel/world/chara/body.h"

namespace tovel::chara {

// The foe's prop: no draw parameters, and its own blend flag 1 in place of each part's.
std::expected<Prop, std::string> foe_prop(QrsFileRef file, std::string_view object_name);

// The bytes up to the first '.', A to Z lowered.
std::string lower_name_before_dot(std::string_view name);
// The name with its fourth byte "X" (when it has more than three), lowered up to a dot.
std::string x_variant_name(std::string_view name);

}  // namespace tovel::chara
