#pragma once
// A dungeon room's model file built in code: the room's clip places its water object (named
// as a water object or not) and the water's clip moves a ripple, lit by one lamp on request.
#include <cstdint>

#include "body_fixture.h"

namespace tovel::test {

inline desktop::QrsFileRef water_room_file(bool with_water, bool lit = false) {
  QrsBuilder q;
  q.object("_");
  const std::int32_t room = q.object("OBJ_room");
  const std::int32_t water = q.object(with_water ? "OBJ_0paf0_pool" : "OBJ_0pa_pool");
  const std::int32_t clip = q.object("ANM_water");
  const std::int32_t ripple = q.object("OBJ_ripple");
  const std::int32_t lamp = lit ? q.object("LIT_lamp") : 0;
  AnimBuilder r(room, 1);
  r.frame(0);
  at(r, water, {100, 50, 5});
  q.anim(r);
  AnimBuilder w(clip, 30);
  w.frame(0);
  at(w, ripple, {0, 0, 1});
  if (lit) w.light(0, std::uint32_t(lamp), 1 << 6, {ctl::colour(0x000000FF)});
  q.anim(w);
  return parse_qrs(q);
}

}  // namespace tovel::test
