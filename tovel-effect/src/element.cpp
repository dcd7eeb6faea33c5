// The element pool's reset, links and per-frame step.
#include "tovel/effect/element.h"

#include <utility>

#include <fmt/format.h>

#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

// Fully seen up to 3000 units from the camera, faded out by 5000, cut at 7000.
constexpr std::uint32_t kFadeSpan = 0x44FA0000u, kFadeEnd = 0x459C4000u, kFadeCut = 0x45DAC000u;
constexpr std::uint16_t kDefaultLayer = 20;
constexpr EffectId kMarkingHit = 170;
// Sprites of the effect rows draw textured and blended.
constexpr std::uint16_t kRowSpriteOption = 84;

bool negative(EffectId id) { return std::int16_t(id) < 0; }

std::uint8_t row_kind(const std::vector<EffectRow>& rows, EffectId id) {
  return negative(id) || id >= rows.size() ? 6 : rows[id].kind;
}

ps2f::Mat4 placement(const Element& e, const ps2f::Vec4& position) {
  return e.rotation_order == 1 ? ps2f::Mat4::from_srt_zyx(position, e.rotation, e.scale)
                               : ps2f::Mat4::from_srt_xyz(position, e.rotation, e.scale);
}

// The row that gives the element its drawable and the kind it is built as; none when
// the id has no row in this pool.
struct RowChoice {
  const EffectRow* row = nullptr;
  std::uint8_t kind = 6;
};

RowChoice choose_row(const Elements& pool, const EffectFiles& files, EffectId id) {
  if (pool.stream_rows) {
    if (id >= files.str_rows.size()) return {};
    return {&files.str_rows[id], files.str_rows[id].kind};
  }
  const bool in_rows = id < files.rows.size();
  const std::uint8_t kind = in_rows ? files.rows[id].kind : 6;
  if (!pool.uses_rows2) return in_rows ? RowChoice{&files.rows[id], kind} : RowChoice{};
  if (id >= files.rows2.size()) return {};
  return {&files.rows2[id], kind};
}

ElementDrawable drawable_of(const EffectFiles& files, const RowChoice& choice) {
  const EffectRow& row = *choice.row;
  if (row.kind == 6 || !row.file || row.file->empty() || !row.object) return NoDrawable{};
  const auto file = files.find(*row.file);
  if (!file) return NoDrawable{};
  const desktop::QrsFile& qrs = files.file(*file);
  const auto object = qrs.object_index(*row.object);
  if (!object) return NoDrawable{};
  const auto obj = std::uint32_t(*object);
  switch (choice.kind) {
    case 0:
      return ClumpDrawable{*file, obj};
    case 1: {
      const auto& names = qrs.index.objects;
      const std::string_view name = obj != 0 && obj < names.size() ? std::string_view(names[obj].name) : "";
      auto pose = chara::Pose::make(qrs, name);
      if (!pose) return NoDrawable{};
      return PosedDrawable{std::move(*pose), *file, obj, ps2f::Mat4::identity()};
    }
    case 2:
    case 3:
    case 4:
    case 5: {
      const auto member = files.eff_member(*file, *object);
      if (!member) return NoDrawable{};
      return SpriteDrawable{make_sprite(files.blends, *file, member->first, *member->second, kRowSpriteOption)};
    }
    default:
      return NoDrawable{};
  }
}

// Two cells a step: a play-once sheet dies at its end, a loop starts over, a hold
// stays on its last cell.
void advance_cells(Element& e, std::uint8_t kind) {
  auto* s = std::get_if<SpriteDrawable>(&e.drawable);
  if (s == nullptr) return;
  const std::uint16_t n = s->sprite.cell_count;
  for (int k = 0; k < 2; ++k) {
    switch (kind) {
      case 3:
        ++e.frame;
        if (e.frame >= n) e.dead = 1;
        break;
      case 4:
        ++e.frame;
        if (e.frame >= n) e.frame = 0;
        break;
      case 5:
        ++e.frame;
        if (e.frame >= n) e.frame = n == 0 ? 0 : std::uint16_t(n - 1);
        break;
      default:
        return;
    }
  }
}

// Only a clump draws at the step's own matrix (a posed model keeps the one its pose was
// placed with, a sprite faces the camera), so only a clump pays for building it.
template <class Matrix>
void draw(Element& e, const Matrix& matrix, const ps2f::Vec4& sprite_position, std::uint32_t alpha,
          std::uint16_t layer, std::vector<DrawItem>& out) {
  if (!e.visible) return;
  if (const auto* c = std::get_if<ClumpDrawable>(&e.drawable)) {
    std::optional<ClutSwap> swap;
    if (e.clut_swap.present) swap = ClutSwap{e.clut_swap.base, e.clut_swap.swap};
    out.emplace_back(ClumpDraw{matrix(), c->file, c->object, alpha, swap, layer, e.fogged});
  } else if (const auto* p = std::get_if<PosedDrawable>(&e.drawable)) {
    out.emplace_back(PosedDraw{p->pose, p->file, p->object, p->matrix, alpha, {}, layer, e.fogged});
  } else if (auto* s = std::get_if<SpriteDrawable>(&e.drawable)) {
    s->sprite.position = sprite_position;
    s->sprite.alpha = alpha;
    out.emplace_back(SpriteDraw{s->sprite, e.frame, layer});
  }
}

void count_life(Element& e) {
  ++e.age;
  if (e.life == -1) return;
  const auto old = std::int16_t(e.elapsed);
  ++e.elapsed;
  if (e.life < old) e.dead = 1;
}

}  // namespace

Element empty_element() { return Element{}; }

Elements Elements::world_pool(std::size_t n) {
  Elements pool;
  pool.slots.assign(n, empty_element());
  pool.uses_rows2 = 1;
  return pool;
}

Elements Elements::stream_pool(std::size_t n) {
  Elements pool;
  pool.slots.assign(n, empty_element());
  pool.stream_rows = 1;
  return pool;
}

Element& Elements::at(std::size_t i) {
  if (i >= slots.size()) fatal(fmt::format("element slot {} is past the pool of {}", i, slots.size()));
  return slots[i];
}

const Element& Elements::at(std::size_t i) const {
  if (i >= slots.size()) fatal(fmt::format("element slot {} is past the pool of {}", i, slots.size()));
  return slots[i];
}

std::optional<std::size_t> Elements::free_slot() const {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].live == 0) return i;
  return std::nullopt;
}

void Elements::reset_slot(EffectCx& cx, std::size_t i, EffectId id) {
  // 1. The serial first: a start that reuses its own slot still gets a new one.
  const std::uint32_t s = serial++;
  Element& e = at(i);
  // 2. The reset values; fields a start sets itself keep what the slot held.
  e.offset = e.rotation = e.motion = {};
  e.scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, 0};
  e.follows = 0;
  e.marked = 0;
  e.position_link.kind = link::kNone;
  e.rotation_link.kind = link::kNone;
  e.words = {};
  e.work = {};
  e.clut_swap.present = 0;
  e.own_priority_flag = 0;
  e.alpha = ps2f::kOne;
  e.serial = s;
  e.effect_id = id;
  e.live = 1;
  e.life = -1;
  e.elapsed = e.age = e.frame = 0;
  e.distance_fade = 1;
  e.visible = 1;
  e.hidden = 0;
  e.dead = 0;
  e.rotation_order = 1;
  e.fogged = 0;
  e.variant = 0;
  e.drawable = NoDrawable{};
  // 3. Code-only elements have no row; 4 to 7. the others draw what their row names.
  if (negative(id)) return;
  const RowChoice choice = choose_row(*this, cx.files, id);
  if (choice.row != nullptr) e.drawable = drawable_of(cx.files, choice);
}

ps2f::Vec4 Elements::resolve_link(EffectHost& host, const EffectLink& l) const {
  switch (l.kind) {
    case link::kObject:
      return host.object_position(std::uint32_t(l.id));
    case link::kPosition:
      return at(l.index).position;
    case link::kRotation:
      return at(l.index).rotation;
    case link::kAnchor:
      return at(l.index).anchor;
    case link::kPoint:
      return host.chara_point(std::uint32_t(l.id), l.sub);
    case link::kPoolAnchor: {
      const auto it = anchors.find(l.id);
      return it == anchors.end() ? kUnitW : it->second;
    }
    default:
      return host.chara_position(std::uint32_t(l.id));
  }
}

void Elements::step(EffectCx& cx, std::size_t i) {
  Element& e = at(i);
  // 1. A dead element is freed, its last step uncounted.
  if (e.dead) {
    e.live = 0;
    e.drawable = NoDrawable{};
    return;
  }
  // 2. Links, then 3. the followed element.
  if (e.position_link.set()) e.position = resolve_link(cx.host, e.position_link);
  if (e.rotation_link.set()) e.rotation = resolve_link(cx.host, e.rotation_link);
  if (e.follows) {
    const Element& f = at(e.followed);
    e.position = f.position;
    e.rotation = f.rotation;
  }
  // 4 to 6. The pool's own path; 7. the life count.
  if (stream_rows)
    step_stream(cx, i);
  else
    step_world(cx, i);
  count_life(at(i));
}

void Elements::step_stream(EffectCx& cx, std::size_t i) {
  // 1. The two kind steps of this path.
  const EffectId id = at(i).effect_id;
  if (id == 1 && cutscene_steps->slash.kind != nullptr && cutscene_steps->slash.kind(*this, cx, i)) return;
  if (id == 2 && cutscene_steps->stream_ring.kind != nullptr) (void)cutscene_steps->stream_ring.kind(*this, cx, i);
  // 2. The row kind and the layer; 3. the pose, the draw and the cells.
  Element& e = at(i);
  const std::uint8_t kind = row_kind(cx.files.str_rows, id);
  const std::uint16_t layer = (e.own_priority_flag & 0xFFu) != 0 ? e.own_priority : default_priority;
  const auto matrix = [&e] { return ps2f::Mat4::from_srt_zyx(e.position, e.rotation, e.scale); };
  if (!e.hidden) {
    if (auto* p = std::get_if<PosedDrawable>(&e.drawable)) {
      p->matrix = matrix();
      if (p->pose.advance(cx.files.file(p->file))) e.dead = 1;
    }
    draw(e, matrix, e.position, e.alpha, layer, cx.draws);
    advance_cells(e, kind);
  }
  // 4. The cut-scene kind step, hidden or not.
  if (cutscene_steps->strfx.after != nullptr) cutscene_steps->strfx.after(*this, cx, i);
}

const Elements::WrappedView& Elements::wrapped_view(const EffectView& view, const ps2f::Vec4& subject,
                                                    const ps2f::Vec4& bounds) {
  // The camera's two points wrapped around the subject: the same for every element of a
  // frame, so worked out once for as long as the view, subject and window stay.
  WrappedView& w = wrapped_;
  if (!w.valid || w.eye_in != view.eye || w.target_in != view.target || w.subject != subject || w.bounds != bounds) {
    w = {true, view.eye, view.target, subject, bounds, wrap_into_view(view.eye, subject, bounds),
         wrap_into_view(view.target, subject, bounds)};
  }
  return w;
}

void Elements::step_world(EffectCx& cx, std::size_t i) {
  // 1. The kind step.
  const StepRow* row = step_row(*steps, at(i).effect_id);
  if (row != nullptr && row->kind != nullptr && row->kind(*this, cx, i) && !row->draws_anyway) return;
  Element& e = at(i);
  const EffectId id = e.effect_id;
  // 2. The scene and the element's row kind and layer.
  const ps2f::Vec4 subject = cx.host.subject_position();
  const ps2f::Vec4 bounds = cx.host.bounds();
  const EffectView& view = cx.host.view();
  const std::uint8_t kind = row_kind(cx.files.rows, id);
  const std::uint16_t layer = e.own_priority_flag == 1 ? e.own_priority : kDefaultLayer;
  if (!e.hidden) {
    // 3. A posed model is placed at its nearest image and its clip advanced.
    if (auto* p = std::get_if<PosedDrawable>(&e.drawable)) {
      e.position = wrap_into_view(e.position, subject, bounds);
      p->matrix = placement(e, e.position);
      if (p->pose.advance(cx.files.file(p->file))) {
        if (id == kMarkingHit && e.marked == 1) cx.marks.remove(e.marked_chara);
        e.dead = 1;
      }
    }
    // 4. The view test and the distance fade, then the draw.
    const ps2f::Vec4 p = wrap_into_view(e.position, subject, bounds);
    const WrappedView& seen = wrapped_view(view, subject, bounds);
    e.visible = battle::within_arc(p, seen.eye, seen.target, kViewArc) ? 1 : 0;
    std::uint32_t fade = ps2f::kOne;
    if (e.distance_fade == 1) {
      const ps2f::Vec4 d = ps2f::Vec4::sub(view.fade_eye, p);
      const std::uint32_t distance = libm::sqrtf_sel(cx.files.volume, ps2f::Vec4::dot3(d, d));
      if (!ps2f::lt(distance, kFadeCut)) {
        e.visible = 0;
        fade = 0;
      } else {
        fade = ps2f::div(ps2f::sub(kFadeEnd, distance), kFadeSpan);
        if (ps2f::lt(fade, 0)) fade = 0;
        if (ps2f::lt(ps2f::kOne, fade)) fade = ps2f::kOne;
        if (((fade >> 23) & 0xFFu) == 0) e.visible = 0;
      }
    }
    draw(e, [&] { return placement(e, p); }, p, ps2f::mul(e.alpha, fade), layer, cx.draws);
    advance_cells(e, kind);
  }
  // 5. The after-draw step, hidden or not.
  if (row != nullptr && row->after != nullptr) row->after(*this, cx, i);
}

std::int32_t ordering_key(std::uint32_t f) {
  if ((f & 0x7F800000u) == 0) return 0;
  const auto magnitude = std::int32_t(f & 0x7FFFFFFFu);
  return (f & 0x80000000u) != 0 ? -magnitude : magnitude;
}

bool reach_target(ps2f::Vec4& current, const ps2f::Vec4& start, const ps2f::Vec4& target) {
  bool all = true;
  for (int lane = 0; lane < 3; ++lane) {
    const std::int32_t now = ordering_key(current[lane]), goal = ordering_key(target[lane]);
    const bool reached = ordering_key(start[lane]) < goal ? now >= goal : now <= goal;
    if (reached)
      current[lane] = target[lane];
    else
      all = false;
  }
  return all;
}

const TaskSteps& task_steps() {
  static const TaskSteps table = [] {
    TaskSteps t;
    t[task_kind::kParticleModel] = [](Task& task, Elements&, EffectCx& cx) {
      if (auto* model = std::get_if<std::unique_ptr<ParticleModel>>(&task)) (*model)->step(cx);
    };
    t[task_kind::kElementDraw] = [](Task& task, Elements&, EffectCx& cx) {
      if (auto* draw = std::get_if<std::unique_ptr<ElementDraw>>(&task)) (*draw)->step(cx);
    };
    t[task_kind::kConvergence] = [](Task& task, Elements& elements, EffectCx& cx) {
      if (auto* b = std::get_if<std::unique_ptr<convergence::Body>>(&task)) convergence::step_body(**b, elements, cx);
    };
    t[task_kind::kUpheaval] = [](Task& task, Elements& elements, EffectCx& cx) {
      if (auto* o = std::get_if<std::unique_ptr<upheaval::Object>>(&task)) upheaval::step_object(**o, elements, cx);
    };
    t[task_kind::kUpheavalPiece] = [](Task& task, Elements& elements, EffectCx& cx) {
      if (auto* p = std::get_if<std::unique_ptr<upheaval::Piece>>(&task)) upheaval::step_piece(**p, elements, cx);
    };
    t[task_kind::kSummonedBody] = [](Task& task, Elements& elements, EffectCx& cx) {
      if (auto* b = std::get_if<std::unique_ptr<summoned::Body>>(&task)) summoned::step_body(**b, elements, cx);
    };
    t[task_kind::kSummonedPart] = [](Task& task, Elements&, EffectCx& cx) {
      if (auto* p = std::get_if<std::unique_ptr<summoned::Part>>(&task)) summoned::step_part(**p, cx);
    };
    t[task_kind::kShield] = [](Task& task, Elements&, EffectCx& cx) {
      if (auto* s = std::get_if<std::unique_ptr<shield::Shield>>(&task)) shield::step(**s, cx);
    };
    t[task_kind::kTornado] = [](Task& task, Elements& pool, EffectCx& cx) {
      if (auto* tornado = std::get_if<std::unique_ptr<TornadoTask>>(&task)) (*tornado)->step(pool, cx);
    };
    // A fall's shower is a kind-3 box and its storm a kind-5 one.
    const TaskStep impact = [](Task& task, Elements& pool, EffectCx& cx) {
      if (auto* box = std::get_if<std::unique_ptr<FallImpact>>(&task)) (*box)->step(pool, cx);
    };
    t[task_kind::kFall] = impact;
    t[task_kind::kDrawGroup] = impact;
    return t;
  }();
  return table;
}

void Tasks::step(Elements& elements, EffectCx& cx) {
  const TaskSteps& table = steps ? *steps : task_steps();
  for (TaskSlot& slot : slots) {
    if (slot.kind == task_kind::kFree) continue;
    if (finished(slot)) {
      drop(slot);
      continue;
    }
    // The step runs with a placeholder in the slot, so what it adds goes to other slots.
    const std::int64_t kind = std::exchange(slot.kind, task_kind::kPlaceholder);
    Task task = std::exchange(slot.task, Placeholder{});
    if (kind >= 0 && std::size_t(kind) < table.size() && table[std::size_t(kind)])
      table[std::size_t(kind)](task, elements, cx);
    slot.kind = kind;
    slot.task = std::move(task);
  }
}

}  // namespace tovel::effect
