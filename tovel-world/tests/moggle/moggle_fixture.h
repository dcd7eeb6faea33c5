#pragma once
// Small worlds for the Moggle's tests: model files holding only named clips, markers by
// name and a Moggle table whose rows differ per camera index.
#include <bit>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "body_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/moggle/mod.h"

namespace tovel::moggle::testing {

inline std::uint32_t f(float v) { return std::bit_cast<std::uint32_t>(v); }
inline ps2f::Vec4 point(float x, float y, float z = 0.0f) { return {f(x), f(y), f(z), f(1.0f)}; }

// A prop whose file holds the clips named, in order, and nothing else.
inline PropRef clip_prop(std::initializer_list<std::string_view> clips) {
  test::QrsBuilder q("cdog");
  q.object("_");
  for (const std::string_view name : clips) {
    test::AnimBuilder a(q.object(name), 10);
    a.frame(0);
    q.anim(a);
  }
  auto prop = std::make_shared<chara::Prop>();
  prop->file = test::parse_qrs(q, "cdog");
  return prop;
}

class MapMarkers final : public MoggleMarkers {
 public:
  std::map<std::string, ps2f::Vec4, std::less<>> points;
  std::optional<ps2f::Vec4> marker(std::string_view name) const override {
    const auto it = points.find(name);
    if (it == points.end()) return std::nullopt;
    return it->second;
  }
};

// Row n of the table: form n; per camera index i the eye (i, 1), look (i, 2), ride
// position (100 i, 0) and ride look (100 i, 100).
inline MoggleTableRef sample_table() {
  auto t = std::make_shared<MoggleTable>();
  for (std::int16_t n = 0; n < 13; ++n) t->rows.push_back({"cdg" + std::to_string(n), "", "", n, {n, n}});
  for (int i = 0; i < 4; ++i) {
    const auto x = static_cast<float>(i);
    t->eyes[static_cast<std::size_t>(i)] = point(x, 1);
    t->looks[static_cast<std::size_t>(i)] = point(x, 2);
    t->ride_positions[static_cast<std::size_t>(i)] = point(100 * x, 0);
    t->ride_looks[static_cast<std::size_t>(i)] = point(100 * x, 100);
  }
  return t;
}

// What makes a grown adult of the sample table in slot 1 (stage 3, growth 29, written
// into the save block), placed as row 200 with its small body and adult models.
inline MoggleInputs grown_adult_inputs(SaveData& save, const MoggleMarkers& markers, chara::HitSet& hits,
                                       const ArchiveRef& files, PropRef body, PropRef adult) {
  save.set_u16(saved_offset(1), 3);
  save.set_u16(saved_offset(1) + 2, 29);
  MoggleInputs in;
  in.table = sample_table();
  in.markers = &markers;
  in.hits = &hits;
  in.save = &save;
  in.slot = 1;
  in.row.id = 200;
  in.files = files;
  in.body = std::move(body);
  in.adult = std::move(adult);
  return in;
}

}  // namespace tovel::moggle::testing
