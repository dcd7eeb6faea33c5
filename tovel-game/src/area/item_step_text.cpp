// An item step's debug text for the trace: its name, then its payload's fields by name
// in their order (a tuple for a bare value), as a person reading the trace wants them.
#include <string>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "tovel/battle/item.h"
#include "tovel/game/area_ui_events.h"

namespace tovel {
namespace {

namespace s = battle::item::step;

// Only a Char carries a slot worth printing, so slot 2 reads "Char(2)". A tag outside the three
// named ones reads "Nobody".
std::string who_text(const battle::Who& w) {
  switch (w.tag) {
    case battle::Who::Me: return "Me";
    case battle::Who::Target: return "Target";
    case battle::Who::Char: return fmt::format("Char({})", w.slot);
    default: return "Nobody";
  }
}

std::string info_text(const battle::item::ItemInfo& info) {
  if (const auto* up = std::get_if<battle::item::StatusUp>(&info))
    return fmt::format("StatusUp {{ stat: {}, amount: {} }}", up->stat, up->amount);
  // The names are looked up by the variant's index, so they must stand in the order of ItemInfo's
  // alternatives, and a new alternative needs its name at the same position. StatusUp has returned
  // above, yet its entry stays to keep the others at their index.
  static constexpr std::string_view kNames[] = {"StatusUp", "TrapDischarge", "ShowMap", "EpitaphUnknown",
                                                "InstallWarn"};
  return std::string(kNames[info.index()]);
}

// Steps without a payload end here whatever their tag, and the empty text leaves the name alone.
// Any other step kind needs an overload of its own, or the visit in item_step_text does not
// compile.
template <int Tag>
std::string payload(const s::Plain<Tag>&) {
  return {};
}
// Doubled braces print as single ones, giving for example "(Affect { kind: 1, p: EffectPayload {
// amount: 50, skill: 0, extra: 0 }, on: Target, by: Me })".
std::string payload(const s::Affect& a) {
  const auto& e = a.effect;
  return fmt::format("(Affect {{ kind: {}, p: EffectPayload {{ amount: {}, skill: {}, extra: {} }}, on: {}, by: {} }})",
                     e.kind, e.p.amount, e.p.skill, e.p.extra, who_text(e.on), who_text(e.by));
}
// The value is printed even when has_value is false, so read the two together.
std::string payload(const s::Skill& k) {
  const auto& r = k.request;
  return fmt::format("(StartRequest {{ has_value: {}, value: {}, skill: {}, type: {}, byte: {} }})", r.has_value,
                     r.value, r.skill, r.type, r.byte);
}
std::string payload(const s::Se& x) { return fmt::format("({})", x.code); }
std::string payload(const s::SeNote& x) { return fmt::format("({}, {})", x.a, x.b); }
std::string payload(const s::EffHeal& x) { return fmt::format("({})", who_text(x.on)); }
// Payloads with named fields begin with a space and tuples do not, because the caller joins name
// and payload with nothing between them.
std::string payload(const s::UseItemRemark& x) { return fmt::format(" {{ last: {}, code: {} }}", x.last, x.code); }
std::string payload(const s::Frames& x) { return fmt::format("({})", x.count); }
std::string payload(const s::OpenInfo& x) { return fmt::format("({})", info_text(x.info)); }
std::string payload(const s::PanelStatus& x) { return fmt::format("({})", x.value); }
std::string payload(const s::BgStatus& x) { return fmt::format("({})", x.value); }
std::string payload(const s::RemoveTrap& x) {
  return fmt::format("({}, {}, {}, {})", x.values[0], x.values[1], x.values[2], x.values[3]);
}
std::string payload(const s::BoxEnt& x) { return fmt::format(" {{ on: {}, value: {} }}", who_text(x.on), x.value); }
std::string payload(const s::ManualModeAI& x) { return fmt::format("({})", x.value); }
std::string payload(const s::SysMsg& x) {
  return fmt::format(" {{ kind: {}, id: {}, param: {} }}", x.kind, x.id, x.param);
}
std::string payload(const s::ChangeMenu& x) { return fmt::format("({})", x.menu); }
std::string payload(const s::NoDeath& x) { return fmt::format(" {{ on: {}, value: {} }}", who_text(x.on), x.value); }
std::string payload(const s::Mogglesu& x) { return fmt::format("({})", x.creature); }
std::string payload(const s::PlwPause& x) { return fmt::format("({})", x.value); }
std::string payload(const s::Epitaph& x) { return fmt::format(" {{ item: {}, parody: {} }}", x.item, x.parody); }
std::string payload(const s::BookStart& x) { return fmt::format("({})", x.book); }
std::string payload(const s::Pause& x) { return fmt::format(" {{ on: {}, value: {} }}", who_text(x.on), x.value); }

}  // namespace

// The type the variant holds picks the payload overload.
std::string item_step_text(const battle::item::ItemStep& step) {
  const std::string tail = std::visit([](const auto& k) { return payload(k); }, step.kind);
  return fmt::format("{}{}", item_step_name(step), tail);
}

}  // namespace tovel
