// The task table: storing a task, asking it whether it is finished, dropping it.
#include "tovel/effect/tasks.h"

#include <type_traits>

#include "tovel/data/ps2f.h"

namespace tovel::effect {
namespace {

// Placeholder holds no record and a record pointer may be null; both give a null header, so
// callers test the result. A const variant yields a const header, which finished and serial_of
// rely on.
template <class TaskRef>
auto* header_of(TaskRef& task) {
  using Header = std::conditional_t<std::is_const_v<TaskRef>, const TaskHeader, TaskHeader>;
  return std::visit(
      [](auto& record) -> Header* {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Placeholder>) {
          return nullptr;
        } else {
          return record ? &record->header : nullptr;
        }
      },
      task);
}

}  // namespace

bool finished(const TaskSlot& slot) {
  if (slot.kind == task_kind::kPlaceholder) return false;
  const TaskHeader* h = header_of(slot.task);
  return h != nullptr && h->finished != 0;
}

std::uint32_t serial_of(const TaskSlot& slot) {
  const TaskHeader* h = header_of(slot.task);
  return h != nullptr ? h->serial : 0;
}

// Assigning Placeholder releases the record the slot held. kFree is what insert looks for, so the
// slot can be taken again at once.
void drop(TaskSlot& slot) {
  slot.task = Placeholder{};
  slot.kind = task_kind::kFree;
}

Tasks::Tasks() : slots(kSlots), fall_slots(kFallSlots) {}

Tasks Tasks::make(std::uint8_t) { return Tasks{}; }

StartResult Tasks::insert(std::int64_t kind, Task task) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].kind != task_kind::kFree) continue;
    ++serial;
    // The serial is written before the move, while the local task still holds the record.
    if (TaskHeader* h = header_of(task)) h->serial = serial;
    slots[i].kind = kind;
    slots[i].task = std::move(task);
    return {true, i};
  }
  // The table is full: the task goes with this scope, the serial keeps its value.
  return {false, slots.size()};
}

StartResult Tasks::add(const EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation,
                       std::uint8_t code) {
  const ps2f::Vec4 full{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  auto model = std::make_unique<ParticleModel>(ParticleModel::make(cx, position, rotation, full, code));
  model->fading = true;
  return insert(task_kind::kParticleModel, std::move(model));
}

// The search runs from the back, so of two casts with one id the later entry wins. The pointer
// leads into spells and must not be kept across a change to that list.
SpellCast* Tasks::find_cast(std::uint32_t id) {
  for (std::size_t i = spells.size(); i-- > 0;)
    if (spells[i].id == id) return &spells[i];
  return nullptr;
}

}  // namespace tovel::effect
