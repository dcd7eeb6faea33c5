/*
 * Turns one use of an item into an ordered list of steps that item_use returns to its caller.
 * item_use splits the code into category and id and picks a helper, which appends to one shared
 * Steps list. Changes to the scene, such as no_loss flags, a remembered target or the call to
 * apply_stat_boost, happen while the list is being built, before its first step can be played.
 * use_skill_on is the way into the skill code for items whose table row names a skill.
 */
#include "tovel/battle/item.h"

#include "tovel/battle/stat_boost.h"

namespace tovel::battle::item {

ItemStep::ItemStep(const ItemStep&) = default;
ItemStep::ItemStep(ItemStep&&) noexcept = default;
ItemStep& ItemStep::operator=(const ItemStep&) = default;
ItemStep& ItemStep::operator=(ItemStep&&) noexcept = default;
ItemStep::~ItemStep() = default;
bool operator==(const ItemStep& a, const ItemStep& b) { return a.kind == b.kind; }

namespace {

// The effect kinds item use asks for.
constexpr std::uint16_t kHpGain = 7, kSpGain = 8, kTrapOpened = 12;

// The steps of one use in order.
class Steps {
 public:
  template <typename S>
  Steps& push(S s) {
    list_.push_back(ItemStep{std::move(s)});
    return *this;
  }
  Steps& frames(std::uint32_t n) { return push(step::Frames{n}); }
  Steps& info(ItemInfo i) { return push(step::OpenInfo{i}); }
  // The payload field is 16 bits wide, so an amount arrives unchanged when it lies within -32768
  // to 32767.
  Steps& affect(std::uint16_t kind, std::int32_t amount, Slot on, Slot by) {
    return push(step::Affect{note::Affect{kind, EffectPayload{static_cast<std::int16_t>(amount), 0, 0},
                                          Who::chara(on), Who::chara(by)}});
  }
  // Moves the list out, so it must be the last call on the object.
  std::vector<ItemStep> take() { return std::move(list_); }

 private:
  std::vector<ItemStep> list_;
};

// Categories 10 to 15 map to table lists 0 to 5, so category 11 with id 3 reads items[1][3].
// Another category or an id past its list gives null, and callers must test for that. The pointer
// leads into tables and lives no longer than they do.
const ItemRow* item_row(const Tables& tables, std::uint32_t category, std::uint32_t id) {
  if (category < 10 || category > 15) return nullptr;
  const auto& list = tables.items[category - 10];
  return id < list.size() ? &list[id] : nullptr;
}

bool in(std::uint32_t id, std::initializer_list<std::uint32_t> ids) {
  for (std::uint32_t i : ids) {
    if (i == id) return true;
  }
  return false;
}

// The console's start record answered -1 when the start aimed at nobody else.
bool aimed(const SkillStart& start) { return !start.entries.empty(); }

// Ids 18 to 22 are settled here with fixed amounts or the target's maxima; the other ids run the
// skill named in their row. The caller has already checked that the target is in the scene.
void restorative(const Tables& tables, Scene& scene, Slot user, Slot target, std::uint32_t id, bool basic,
                 Rand& random, Steps& out) {
  const Chara& t = scene.at(target);
  if (id >= 18 && id <= 20) {
    // Id 18 gives 100, id 19 gives 250 and id 20 gives the target's full max_sp.
    out.affect(kSpGain, id == 18 ? 100 : id == 19 ? 250 : t.max_sp, target, user).push(step::EffHeal{Who::chara(target)});
    return;
  }
  if (id == 21 || id == 22) {
    out.push(step::EffHeal{Who::chara(target)}).affect(kHpGain, t.max_hp, target, user);
    // Volume 0 puts the menu close and a 10-frame wait between the two gains; later volumes give
    // them back to back.
    if (tables.volume == 0) out.push(step::CloseMenuDisp{}).frames(10);
    out.affect(kSpGain, t.max_sp, target, user);
    return;
  }
  const ItemRow* row = item_row(tables, 10, id);
  if (!row) return;
  // Passing false for remember_target leaves the user's stored target as it is. An empty result
  // adds no step.
  auto s = use_skill_on(tables, scene, user, target, row->skill, false, basic, random);
  if (!s) return;
  // The elixir-like row 23 carries the value its heal counts as.
  if (id == 23 && aimed(std::get<step::Skill>(s->kind).request.start)) {
    auto& request = std::get<step::Skill>(s->kind).request;
    request.has_value = true;
    request.value = 800;
  }
  out.push(std::move(*s));
}

void boost(const Tables& tables, Scene& scene, const ItemUseContext& cx, Slot user, Slot target, std::uint32_t id,
           Steps& out) {
  // An empty cx.player equals no slot, so own is then false.
  const bool own = cx.player == user && user == target;
  if (own) out.push(step::Se{92}).frames(8);
  // Runs for each user and target; own decides just whether the sound, message and panel steps are
  // shown around it.
  const StatChange change = apply_stat_boost(scene, target, id, tables.volume >= 1);
  if (!own) return;
  out.info(StatusUp{change.line, change.shown}).push(step::PanelStatus{3}).push(step::BgStatus{1});
  out.push(step::WaitMessage{}).push(step::CloseMessage{});
}

void tool(const Tables& tables, Scene& scene, const ItemUseContext& cx, Slot user, Slot target, std::uint32_t id,
          Steps& out) {
  if (id == 0) {
    Chara& t = scene.at(target);
    // Read now because the first BoxEnt step below carries 0xFFFFFFFF, and the second one has to
    // bring this value back once the message is closed.
    const std::uint32_t lifetime = t.lifetime;
    std::array<std::int16_t, 4> at{};
    const std::array<std::uint32_t, 4> lanes{t.pos.x, t.pos.y, t.pos.z, t.pos.w};
    // Each lane is a raw 32-bit word, which is first converted to an integer and then cut to the
    // 16 bits RemoveTrap takes.
    for (std::size_t i = 0; i < 4; ++i) at[i] = static_cast<std::int16_t>(ps2f::to_i32(lanes[i]));
    out.push(step::ClearCmndTarget{}).push(step::Se{228}).push(step::RemoveTrap{at}).push(step::CloseMenuDisp{});
    out.push(step::BoxEnt{Who::chara(target), 0xFFFFFFFFu}).frames(20).info(TrapDischarge{});
    out.push(step::PanelStatus{3}).push(step::BgStatus{1}).push(step::SleepAllThread{}).push(step::StillOn{});
    out.push(step::WaitMessage{}).push(step::CloseMessage{}).push(step::BoxEnt{Who::chara(target), lifetime});
    out.affect(kTrapOpened, 0, target, user);
  } else if (id == 1) {
    out.push(step::Se{96}).push(step::DisableThEvent{});
    if (cx.player == user && cx.auto_flag == 0) {
      out.frames(1).push(step::ManualModeAI{1});
      out.push(step::SysMsg{6, 1, cx.member_id}).push(step::SysMsg{7, 50, cx.member_id});
    }
    // Member places may be empty and are skipped. The flag is set directly on the scene, with no
    // step for it.
    for (const auto& m : cx.members) {
      if (m) scene.at(*m).no_loss = 1;
    }
    if (tables.volume >= 1) out.push(step::WarpFlagOff{});
    out.push(step::ChangeMenu{86});
  } else if (id == 2) {
    out.push(step::Se{97}).frames(7).info(ShowMap{}).frames(7).push(step::WaitMap{}).push(step::CloseMessage{});
  }
}

void key_item(const Tables& tables, Scene& scene, const ItemUseContext& cx, std::uint32_t id, std::int32_t choice,
              Steps& out) {
  if (in(id, {42, 43, 44, 45, 46, 48, 68, 287, 288, 289, 290})) {
    out.push(step::Epitaph{static_cast<std::int32_t>(id), cx.parody}).push(step::CloseMessage{});
  } else if (id == 47) {
    out.info(EpitaphUnknown{}).frames(8).push(step::WaitMessage{}).push(step::CloseMessage{});
  } else if (id == 49) {
    // The creature's call: the player cannot die while it comes.
    if (tables.volume >= 1) out.push(step::VoicesOff{});
    // Keeps the flag's earlier value, so the closing NoDeath step restores it: a player whose
    // no_loss was already 1 gets true there, not false.
    std::uint8_t saved = 0;
    if (cx.player) {
      Chara& p = scene.at(*cx.player);
      saved = p.no_loss;
      p.no_loss = 1;
      out.push(step::NoDeath{Who::chara(*cx.player), true});
    }
    out.push(step::CloseMenuDisp{}).push(step::PanelStatus{3}).push(step::WakeAllThread{}).frames(1);
    out.push(step::StillOff{}).frames(8).push(step::CloseMessageInstant{}).push(step::WaitParty{});
    // A choice of 9 or more falls back to 0, while 8 passes through unchanged.
    out.push(step::Se{81}).push(step::ClearConditionAllEnemy{}).push(step::Mogglesu{choice < 9 ? choice : 0});
    out.push(step::PlwPause{false}).push(step::WaitRide{});
    if (cx.player) {
      scene.at(*cx.player).no_loss = saved;
      out.push(step::NoDeath{Who::chara(*cx.player), saved != 0});
    }
  } else if (in(id, {60, 61, 69})) {
    out.info(InstallWarn{}).frames(8).push(step::SeNote{196, 52}).frames(8);
    out.push(step::WaitMessage{}).push(step::CloseMessage{});
  } else if (id >= 273 && id <= 280) {
    // Ids 273 to 280 become books 0 to 7, so 275 opens book 2.
    out.push(step::BookStart{static_cast<std::int32_t>(id - 273)}).push(step::CloseChat{}).push(step::BgStatus{3});
    out.frames(1).push(step::WaitBook{});
  }
}

}  // namespace

std::optional<ItemStep> use_skill_on(const Tables& tables, Scene& scene, Slot user, Slot target, std::int32_t skill,
                                     bool remember_target, bool basic_attack, Rand& random) {
  // A skill of -1 stands for none, and leaving here means random is not drawn from.
  if (skill == -1) return std::nullopt;
  const std::uint8_t mode = remember_target ? kItemStart : kPlainStart;
  auto start = skill::start(tables.skills, scene, user, target, skill, mode, basic_attack, random);
  if (!start) return std::nullopt;
  // The target is stored after the start has succeeded and has entries, so a refused start does
  // not overwrite it here. It must also come before the next line, which moves the start away.
  if (mode == kItemStart && aimed(*start)) scene.at(user).target = target;
  return ItemStep{step::Skill{StartRequest{std::move(*start), false, 0, skill, mode, 0}}};
}

// The code holds the category above bit 16 and the id below: 0x000A0012 is category 10, id 18,
// which gives 100 SP. A negative code, one wider than 32 bits or a category without a branch adds
// no item steps, but the player's pair of Pause steps still appears.
std::vector<ItemStep> item_use(const Tables& tables, Scene& scene, const ItemUseContext& context, Slot user,
                               Slot target, std::int64_t code, std::int32_t choice, Rand& random) {
  Steps out;
  const bool player = context.player == user;
  // 1. The player stands still while the item plays.
  if (player) out.push(step::Pause{Who::chara(user), true});
  // 2. The item's own steps.
  if (code >= 0 && code <= 0xFFFFFFFF) {
    const auto category = static_cast<std::uint32_t>(code >> 16);
    const auto id = static_cast<std::uint32_t>(code & 0xFFFF);
    if (category == 10 && scene.contains(target)) {
      restorative(tables, scene, user, target, id, context.basic_attack, random, out);
    } else if (category == 11 && item_row(tables, 11, id)) {
      // The row was tested in the condition, so this second lookup cannot be null. Passing true
      // makes the user remember the target.
      auto s = use_skill_on(tables, scene, user, target, item_row(tables, 11, id)->skill, true, context.basic_attack,
                            random);
      if (s) out.push(std::move(*s));
    } else if (category == 12) {
      boost(tables, scene, context, user, target, id, out);
    } else if (category == 13) {
      tool(tables, scene, context, user, target, id, out);
    } else if (category == 15) {
      key_item(tables, scene, context, id, choice, out);
    }
  }
  // 3. And moves again after it.
  if (player) out.push(step::Pause{Who::chara(user), false});
  return out.take();
}

// The order of codes decides between several matches. Codes outside categories 10 to 15, or with
// an id past their list, have no row and are passed over.
std::optional<std::uint32_t> first_item_with_attr(std::span<const std::uint32_t> codes, const Tables& tables,
                                                  std::int32_t skill) {
  for (std::uint32_t c : codes) {
    const ItemRow* row = item_row(tables, c >> 16, c & 0xFFFF);
    if (row && row->skill == skill) return c;
  }
  return std::nullopt;
}

// Zero is kept for no slot, so slot 0 becomes 1 and slot 3 becomes 4.
std::int32_t slot_code(std::optional<Slot> slot) { return slot ? static_cast<std::int32_t>(*slot) + 1 : 0; }

}  // namespace tovel::battle::item
