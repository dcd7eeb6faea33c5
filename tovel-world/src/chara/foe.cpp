#include "tovel/world/chara/foe.h"

namespace tovel::chara {

std::expected<Prop, std::string> foe_prop(QrsFileRef file, std::string_view object_name) {
  auto prop = prop_by_object_name(std::move(file), object_name);
  if (!prop) return prop;
  prop->draw_params.clear();
  prop->draw_flags = {8, 1};
  return prop;
}

std::string lower_name_before_dot(std::string_view name) {
  std::string out(name.substr(0, name.find('.')));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string x_variant_name(std::string_view name) {
  std::string variant(name);
  if (variant.size() > 3) variant[3] = 'X';
  return lower_name_before_dot(variant);
}

}  // namespace tovel::chara
