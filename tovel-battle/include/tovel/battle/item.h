#pragma once
// One step of an item's use: the small script an item turns into in battle, which the
// field UI plays frame by frame. The steps it understands it performs itself (messages,
// waits, sounds, menu changes); the others go to the area host unread, and the running
// world carries them out. The tags are the variants' places, 0 to 38.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/battle/flow.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/battle/note.h"

namespace tovel::battle::item {

// Whom a step concerns: the user, its target, a slot, or nobody (item use writes only a
// slot).
using StepSubject = Who;

// The panel an information step opens; its tag is a 32-bit word, 0 to 4.
struct StatusUp {
  std::int32_t stat = 0, amount = 0;
  bool operator==(const StatusUp&) const = default;
};
struct TrapDischarge { bool operator==(const TrapDischarge&) const = default; };
struct ShowMap { bool operator==(const ShowMap&) const = default; };
struct EpitaphUnknown { bool operator==(const EpitaphUnknown&) const = default; };
struct InstallWarn { bool operator==(const InstallWarn&) const = default; };
using ItemInfo = std::variant<StatusUp, TrapDischarge, ShowMap, EpitaphUnknown, InstallWarn>;

namespace step {

// A payload-free step of that tag.
template <int Tag>
struct Plain {
  bool operator==(const Plain&) const = default;
};

struct Affect {
  note::Affect effect;
  bool operator==(const Affect&) const = default;
};
// The start the skill's action is handed, prepared as an item acting as its user's skill.
struct Skill {
  StartRequest request;
  bool operator==(const Skill& o) const {
    const StartRequest& a = request;
    const StartRequest& b = o.request;
    return a.start == b.start && a.has_value == b.has_value && a.value == b.value && a.skill == b.skill &&
           a.type == b.type && a.byte == b.byte;
  }
};
struct Se { std::int32_t code = 0; bool operator==(const Se&) const = default; };
struct SeNote { std::int32_t a = 0, b = 0; bool operator==(const SeNote&) const = default; };
struct EffHeal { StepSubject on; bool operator==(const EffHeal&) const = default; };
using CloseMenuDisp = Plain<5>;
using VoicesOff = Plain<6>;
using WarpFlagOff = Plain<7>;
struct UseItemRemark {
  bool last = false;
  std::int32_t code = 0;
  bool operator==(const UseItemRemark&) const = default;
};
struct Frames { std::uint32_t count = 0; bool operator==(const Frames&) const = default; };
struct OpenInfo { ItemInfo info; bool operator==(const OpenInfo&) const = default; };
struct PanelStatus { std::uint16_t value = 0; bool operator==(const PanelStatus&) const = default; };
struct BgStatus { std::uint16_t value = 0; bool operator==(const BgStatus&) const = default; };
using WaitMessage = Plain<13>;
using CloseMessage = Plain<14>;
using CloseMessageInstant = Plain<15>;
using ClearCmndTarget = Plain<16>;
struct RemoveTrap { std::array<std::int16_t, 4> values{}; bool operator==(const RemoveTrap&) const = default; };
struct BoxEnt {
  StepSubject on;
  std::uint32_t value = 0;
  bool operator==(const BoxEnt&) const = default;
};
using SleepAllThread = Plain<19>;
using WakeAllThread = Plain<20>;
using StillOn = Plain<21>;
using StillOff = Plain<22>;
using DisableThEvent = Plain<23>;
struct ManualModeAI { std::int32_t value = 0; bool operator==(const ManualModeAI&) const = default; };
struct SysMsg {
  std::int32_t kind = 0;
  std::uint16_t id = 0;
  std::int32_t param = 0;
  bool operator==(const SysMsg&) const = default;
};
struct ChangeMenu { std::int32_t menu = 0; bool operator==(const ChangeMenu&) const = default; };
using WaitMap = Plain<27>;
struct NoDeath {
  StepSubject on;
  bool value = false;
  bool operator==(const NoDeath&) const = default;
};
using WaitParty = Plain<29>;
using ClearConditionAllEnemy = Plain<30>;
struct Mogglesu { std::int32_t creature = 0; bool operator==(const Mogglesu&) const = default; };
struct PlwPause { bool value = false; bool operator==(const PlwPause&) const = default; };
using WaitRide = Plain<33>;
struct Epitaph {
  std::int32_t item = 0;
  bool parody = false;
  bool operator==(const Epitaph&) const = default;
};
struct BookStart { std::int32_t book = 0; bool operator==(const BookStart&) const = default; };
using CloseChat = Plain<36>;
using WaitBook = Plain<37>;
struct Pause {
  StepSubject on;
  bool value = false;
  bool operator==(const Pause&) const = default;
};

}  // namespace step

struct ItemStep {
  using Kind = std::variant<step::Affect, step::Skill, step::Se, step::SeNote, step::EffHeal, step::CloseMenuDisp,
                            step::VoicesOff, step::WarpFlagOff, step::UseItemRemark, step::Frames, step::OpenInfo,
                            step::PanelStatus, step::BgStatus, step::WaitMessage, step::CloseMessage,
                            step::CloseMessageInstant, step::ClearCmndTarget, step::RemoveTrap, step::BoxEnt,
                            step::SleepAllThread, step::WakeAllThread, step::StillOn, step::StillOff,
                            step::DisableThEvent, step::ManualModeAI, step::SysMsg, step::ChangeMenu, step::WaitMap,
                            step::NoDeath, step::WaitParty, step::ClearConditionAllEnemy, step::Mogglesu,
                            step::PlwPause, step::WaitRide, step::Epitaph, step::BookStart, step::CloseChat,
                            step::WaitBook, step::Pause>;
  Kind kind;

  // Made from any one step, as `ItemStep{step::Se{92}}`; the copies, moves and the
  // comparison walk all 39 kinds, so item.cpp builds them once.
  ItemStep() = default;
  template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, ItemStep> && std::is_constructible_v<Kind, T &&>)
  ItemStep(T&& step) : kind(std::forward<T>(step)) {}  // NOLINT(google-explicit-constructor)
  ItemStep(const ItemStep&);
  ItemStep(ItemStep&&) noexcept;
  ItemStep& operator=(const ItemStep&);
  ItemStep& operator=(ItemStep&&) noexcept;
  ~ItemStep();

  std::size_t tag() const { return kind.index(); }
  friend bool operator==(const ItemStep&, const ItemStep&);
};
static_assert(std::variant_size_v<ItemStep::Kind> == 39);


// What world combat knows of one use: the player's and the members' slots, the user's
// party-AI auto byte and member id, the save image's parody byte and whether the flow
// holds a basic attack of the user.
struct ItemUseContext {
  std::optional<Slot> player;
  std::array<std::optional<Slot>, 3> members{};
  std::uint8_t auto_flag = 0;
  std::uint16_t member_id = 0xFFFF;
  bool parody = false;
  bool basic_attack = false;
};

// The steps that play an item (category << 16 | id) used by `user` on `target`; a
// negative code or one without a branch gives nothing but, for the player, the pause
// around it. `choice` is the menu's value the creature call takes.
std::vector<ItemStep> item_use(const Tables& tables, Scene& scene, const ItemUseContext& context, Slot user,
                               Slot target, std::int64_t code, std::int32_t choice, Rand& random);
// Starts the skill from the user on the target, as an item (remembering the target) or a
// plain start; nothing for skill -1 or a start that starts nothing.
std::optional<ItemStep> use_skill_on(const Tables& tables, Scene& scene, Slot user, Slot target, std::int32_t skill,
                                     bool remember_target, bool basic_attack, Rand& random);
// The first code of an item whose row starts `skill`.
std::optional<std::uint32_t> first_item_with_attr(std::span<const std::uint32_t> codes, const Tables& tables,
                                                  std::int32_t skill);
// An optional slot as world combat encodes it: slot + 1, 0 for none.
std::int32_t slot_code(std::optional<Slot> slot);

}  // namespace tovel::battle::item
