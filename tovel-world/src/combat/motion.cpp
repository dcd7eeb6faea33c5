/*
 * Decides who carries out each stage command that moves a party member, and runs it. Three
 * wrappers stand around an inner stage, and each looks up the command's kind, together with
 * whether it came in a frame, in one table. The answer is either a step of the motion steps, the
 * registration of a volume, or the wrapped stage itself. Steps may issue commands of their own, so
 * the party wrapper hands them a route or follow wrapper, or itself, as their stage. The world
 * cell is borrowed for single operations, since the steps reach it again through the member world.
 */
#include "tovel/world/combat/motion.h"

#include "tovel/data/fatal.h"

namespace tovel::world::motion {
namespace {

using C = Carrier;

// Per kind, the carrier through act and through act_in_frame of each wrapper in turn
// (party, follow, route). A kind not listed goes to the wrapped stage everywhere, as do
// the AI moves and the player's motion step through `act`: only a command a frame hands
// over may move a member on its own.
struct KindRoute {
  // The command kind this row answers for; the lookup takes the first row that matches.
  std::uint16_t kind;
  std::array<Carrier, 6> carriers;
};
// In the row for kind 7, the party wrapper passes the command on through act but makes an AI move
// of it through act_in_frame.
constexpr KindRoute kRoutes[] = {
    {2, {C::Follow, C::Follow, C::Follow, C::Follow, C::Inner, C::Inner}},
    {3, {C::Follow, C::Follow, C::Follow, C::Follow, C::Inner, C::Inner}},
    {4, {C::Follow, C::Follow, C::Follow, C::Follow, C::Inner, C::Inner}},
    {5, {C::Follow, C::Follow, C::Follow, C::Follow, C::Inner, C::Inner}},
    {6, {C::Route, C::Route, C::Inner, C::Inner, C::Route, C::Route}},
    {7, {C::Inner, C::AiMove, C::Inner, C::Inner, C::Inner, C::Inner}},
    {8, {C::Inner, C::AiMove, C::Inner, C::Inner, C::Inner, C::Inner}},
    {9, {C::Inner, C::PlayerMotion, C::Inner, C::Inner, C::Inner, C::Inner}},
    {12, {C::Inner, C::AiMove, C::Inner, C::Inner, C::Inner, C::Inner}},
    {13, {C::Inner, C::AiMove, C::Inner, C::Inner, C::Inner, C::Inner}},
    {21, {C::Register, C::Register, C::Register, C::Register, C::Inner, C::Inner}},
};

// The two 16-byte blocks of a command's payload.
Block first_block(const battle::StageCommand& c) { return {c.words[0], c.words[1]}; }
// Words 2 and 3 make this block, after words 0 and 1 in the first.
Block second_block(const battle::StageCommand& c) { return {c.words[2], c.words[3]}; }

// Kind 21: the member's follow record (made when missing) puts its volume into the
// meshes once; a second command for the member changes nothing.
std::uint32_t register_volume(CombatState& world, Cell& cell, battle::Slot slot) {
  // The entry comes first because its volume is what goes into the cell.
  battle::FollowAi& follow = battle::FollowAi::entry(world.party_ai, slot);
  cell.borrow_mut()->set_volume(slot, follow.volume, true);
  return 0;
}

// Kinds 2 to 5: the follow step with a fresh member world, its route steps going to
// `route_stage`.
std::uint32_t follow_step(const MotionParts& p, battle::Stage& route_stage, const battle::StageCommand& command) {
  BorrowedMemberWorld members(p.cell);
  FollowCx cx{p.world, p.tables, p.party, p.step, p.grid.words, members, route_stage};
  return p.steps.follow(cx, command, p.world.scene, p.world.party_ai, p.world.world_random);
}

std::uint32_t route_step(MotionSteps& steps, CombatState& world, battle::NavGrid& grid, std::uint32_t step,
                         battle::MemberWorld& members, const battle::StageCommand& command) {
  return steps.route_step(world, command.slot, step, grid, members, first_block(command), second_block(command));
}

}  // namespace

// The base steps answer 0 and touch none of their arguments, so a state without its own steps can
// still be driven.
std::uint32_t MotionSteps::player_motion(const battle::FrameInfo&, battle::Stage&, battle::Slot, std::uint64_t,
                                         std::uint32_t) {
  return 0;
}
void MotionSteps::camera_follow(battle::Camera&, const ps2f::Vec4&, const std::array<std::uint32_t, 3>&,
                                const std::array<std::uint8_t, 32>&) {}
void MotionSteps::camera_follow_probed(battle::Camera&, const ps2f::Vec4&, const std::array<std::uint8_t, 32>&,
                                       std::int32_t, hit::HitSet*) {}
std::uint32_t MotionSteps::walk_chara(CombatCx&, battle::Slot, battle::Chara&, battle::CorylWalk&, std::uint32_t,
                                      std::uint8_t, const ps2f::Vec4&) {
  return 0;
}
void MotionSteps::camera_sequence(CombatState&, battle::Camera&, battle::Slot, battle::Chara&, battle::CorylControl&,
                                  std::uint32_t&) {}

MotionSteps& motion_steps(const CombatState& state) {
  // One object serves every state that has no steps of its own, so it must not hold anything that
  // belongs to a single fight.
  static MotionSteps stand_ins;
  return state.motion ? *state.motion : stand_ins;
}

MotionParts MotionParts::of(CombatState& state, Cell& cell, StepRecord& step, std::uint32_t count) {
  // The check has to come first, as the next line reads the tables through the shared data.
  if (!state.shared) tovel::fatal("party motion in a combat state without its shared data");
  return MotionParts{state, state.shared->tables, state.party, step, state.grid, cell, count, motion_steps(state)};
}

Carrier carrier_of(Wrapper wrapper, std::uint16_t kind, bool in_frame) {
  // Each wrapper owns two neighbouring columns, act then act_in_frame: wrapper 1 in a frame reads
  // column 1 * 2 + 1 = 3. The wrapper values must therefore keep the table's order of party,
  // follow, route.
  for (const KindRoute& r : kRoutes) {
    if (r.kind == kind) return r.carriers[static_cast<std::size_t>(wrapper) * 2 + (in_frame ? 1 : 0)];
  }
  return Carrier::Inner;
}

// The borrow lasts for this one call, which leaves the cell free for the next operation.
ps2f::Vec4 WrappedStage::near_point(const ps2f::Vec4& point) const { return cell_->borrow_mut()->near_point(point); }

battle::Bytes WrappedStage::chara_name(battle::Slot slot) const { return cell_->borrow_mut()->chara_name(slot); }

// The command goes on by the same entry point it came in by, so a wrapper further in looks in the
// right column.
std::uint32_t WrappedStage::pass(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) {
  return in_frame ? inner_->act_in_frame(command, frame) : inner_->act(command, frame);
}

PartyMotion::PartyMotion(const MotionParts& parts, battle::Stage& inner)
    : WrappedStage(parts.cell, inner, parts.steps), parts_(parts) {}

std::uint32_t PartyMotion::carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) {
  switch (carrier_of(Wrapper::Party, command.kind, in_frame)) {
    case Carrier::Follow: {
      // The follow step's own route steps come back through a route wrapper.
      RouteMotion route(parts_.cell, parts_.grid, *inner_, parts_.step.value, parts_.world, parts_.steps);
      // The route wrapper sits directly on the inner stage, so whatever isn't a route step skips
      // the party wrapper.
      return follow_step(parts_, route, command);
    }
    case Carrier::Route: {
      BorrowedMemberWorld members(parts_.cell);
      return route_step(parts_.steps, parts_.world, parts_.grid, parts_.step.value, members, command);
    }
    case Carrier::AiMove: {
      BorrowedMemberWorld members(parts_.cell);
      AiMoveCx cx{members, parts_.grid, parts_.grid.nodes, parts_.world, parts_.cell, parts_.count};
      // Commands the AI move issues meet the follow wrapper, which carries kinds 2 to 5 and 21
      // itself and passes the rest inward, so an AI move can't start another one here.
      FollowMotion follow(parts_, *inner_);
      const AiMoveAnswer a = parts_.steps.ai_move(command, frame, follow, cx);
      // The value counts only when the lowest flag bit is set: flag 3 with value 9 answers 9, flag
      // 2 answers 0.
      return (a.flag & 1) != 0 ? a.value : 0;
    }
    case Carrier::PlayerMotion:
      // The step gets this wrapper as its stage, so commands it issues are routed by the party
      // columns again.
      return parts_.steps.player_motion(frame, *this, command.slot, command.words[0], command.value);
    case Carrier::Register:
      return register_volume(parts_.world, parts_.cell, command.slot);
    case Carrier::Inner:
      break;
  }
  return pass(command, frame, in_frame);
}

FollowMotion::FollowMotion(const MotionParts& parts, battle::Stage& inner)
    : WrappedStage(parts.cell, inner, parts.steps), parts_(parts) {}

std::uint32_t FollowMotion::carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) {
  switch (carrier_of(Wrapper::Follow, command.kind, in_frame)) {
    // Here the follow step's route steps go straight to the wrapped stage, with no route wrapper
    // between.
    case Carrier::Follow: return follow_step(parts_, *inner_, command);
    case Carrier::Register: return register_volume(parts_.world, parts_.cell, command.slot);
    default: return pass(command, frame, in_frame);
  }
}

// The member world is built once and kept with the wrapper, so the cell must outlive it.
RouteMotion::RouteMotion(Cell& cell, battle::NavGrid& grid, battle::Stage& inner, std::uint32_t step, CombatState& world,
                         MotionSteps& steps)
    : WrappedStage(cell, inner, steps), members_(cell), grid_(&grid), step_(step), world_(&world) {}

std::uint32_t RouteMotion::carry(const battle::StageCommand& command, const battle::FrameInfo& frame, bool in_frame) {
  // Of the kinds in the table only 6 is carried here; the others pass through unchanged.
  if (carrier_of(Wrapper::Route, command.kind, in_frame) == Carrier::Route) {
    return route_step(*steps_, *world_, *grid_, step_, members_, command);
  }
  return pass(command, frame, in_frame);
}

}  // namespace tovel::world::motion
