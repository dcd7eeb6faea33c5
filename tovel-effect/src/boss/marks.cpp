// The ramp marks and the explosion piece of the boss modules.
#include "tovel/effect/boss/marks.h"

#include "floats.h"
#include "turned.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/host.h"

namespace tovel::effect::boss {
namespace {

using namespace floats;

}  // namespace

// The sound goes out at the ramp's origin on the steps where the ramp asks for it. True means the
// ramp is done, and the marks of that last step have been drawn by then.
bool step_marks(RampMarks& marks, battle::Ramp& ramp, EffectCx& cx) {
  if (ramp.step()) {
    const ps2f::Vec4& p = ramp.origin;
    push_request(cx, HostRequest{{tag::kSoundAt, p.x, p.y, p.z, p.w, marks.sound}});
  }
  draw_marks(marks, ramp, cx);
  return ramp.done != 0;
}

// Draws at most once per ramp step: a second call with the same step count adds nothing. The count
// is stored before the object is looked at, so a missing object uses up the step too.
void draw_marks(RampMarks& marks, const battle::Ramp& ramp, EffectCx& cx) {
  if (ramp.steps == marks.last_steps || !marks.enabled) return;
  marks.last_steps = ramp.steps;
  if (!marks.object.found) return;
  // A value of 50 gives 0.25, and negatives become zero. Despite its name it goes in as the third
  // component of turned_model's first vector, while the draw itself gets a constant one.
  std::uint32_t alpha = ps2f::div(ramp.value, kTwoHundred);
  if (ps2f::lt(alpha, 0)) alpha = 0;
  for (const ps2f::Vec4& spin : ramp.spins)
    cx.draws.push_back(ClumpDraw{turned_model({kHalf, kHalf, alpha, ps2f::kOne}, spin, ramp.origin), marks.object.file,
                                 std::uint32_t(marks.object.object), ps2f::kOne, {}, kLayer, 0});
}

// The two draws are independent: without the sprite the clump still appears. The sprite sits 100
// above the matrix's position row.
void explosion_sprite_and_clump(EffectCx& cx, const ExplosionPiece& piece) {
  const ps2f::Vec4& at = piece.matrix.rows[3];
  if (auto s = sprite_model(cx.files, "xeffect", "EFF_ex31exp2", 0)) {
    s->scale_x = s->scale_y = piece.sprite_scale;
    s->alpha = piece.opacity;
    s->position = {at.x, at.y, ps2f::add(at.z, kHundred), ps2f::kOne};
    cx.draws.push_back(SpriteDraw{*s, 0, kExplosionLayer});
  }
  const ObjectRef clump = object_ref(cx.files, "xeffect", "OBJ_ex31exp1");
  if (!clump.found) return;
  // The piece's scale goes on the diagonal of its own matrix, leaving the piece's matrix unchanged
  // for other uses.
  ps2f::Mat4 scale = ps2f::Mat4::identity();
  scale.rows[0].x = piece.scale.x;
  scale.rows[1].y = piece.scale.y;
  scale.rows[2].z = piece.scale.z;
  cx.draws.push_back(ClumpDraw{ps2f::Mat4::mul(piece.matrix, scale), clump.file, std::uint32_t(clump.object),
                               ps2f::kOne, {}, kExplosionLayer, 1});
}

}  // namespace tovel::effect::boss
