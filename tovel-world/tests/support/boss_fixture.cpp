/*
 * Writes a two-node figure with two clips into a model file in memory, parses it and hands out its
 * part by name.
 */
#include "boss_fixture.h"

#include "body_fixture.h"
#include "tovel/data/fatal.h"

namespace tovel::test {

std::shared_ptr<const chara::Prop> boss_model(const char* name) {
  QrsBuilder q(name);
  q.object("_");
  const std::int32_t stand = q.object("ANM_stand");
  const std::int32_t kick = q.object("ANM_kick");
  const std::int32_t body = q.object("CMP_boss");
  const std::int32_t hip = q.object("OBJ_hip");
  const std::int32_t hand = q.object("OBJ_hand");
  object_chunk(q, hip, 0, square_model(q, "MSH_hip"));
  // The hand hangs under the hip, so its clip offset (0, 50, 0) puts it at (100, 50, 0).
  object_chunk(q, hand, hip, square_model(q, "MSH_hand"));
  clump_chunk(q, body, {hip, hand});
  // Both clips hold the same still pose; only their names differ.
  for (const std::int32_t clip : {stand, kick}) {
    AnimBuilder a(clip, 10);
    a.frame(0);
    at(a, hip, {100, 0, 0});
    at(a, hand, {0, 50, 0});
    q.anim(a);
  }
  auto prop = chara::prop_by_object_name(parse_qrs(q, name), "CMP_boss");
  if (!prop) tovel::fatal("the boss fixture's part is missing");
  return std::make_shared<const chara::Prop>(std::move(*prop));
}

}  // namespace tovel::test
