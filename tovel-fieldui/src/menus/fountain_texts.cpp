#include "tovel/data/fieldui.h"
#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/fieldui/menus/fountain.h"

namespace tovel::fieldui {

FountainTexts fountain_texts(const FieldUi& f) {
  FountainTexts t;
  for (const auto& entry : f.fountain_help) {
    std::array<Bytes, 3> lines;
    for (std::size_t i = 0; i < lines.size() && i < entry.size(); ++i) lines[i] = sjis::encode(entry[i]);
    t.help.push_back(std::move(lines));
  }
  t.answers = sjis::encode(f.fountain_answers);
  for (const std::string_view name : f.fountain_names) t.names.push_back(sjis::encode(name));
  t.green = {'#', 'G'};
  t.question_end = {'#', 'W', '?'};
  t.elements = f.fe_tbl;
  // A limit table of another length is not the servers' table: the fountains then take
  // nothing rather than read limits from the wrong rows.
  if (f.f_limit.size() == t.limits.size())
    for (std::size_t i = 0; i < t.limits.size(); ++i) t.limits[i] = static_cast<std::uint16_t>(f.f_limit[i]);
  return t;
}

FountainTexts fountain_texts(std::int32_t volume) {
  return fountain_texts(store::fieldui(Volume::from_index(static_cast<unsigned>(volume))));
}

}  // namespace tovel::fieldui
