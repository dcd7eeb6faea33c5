#pragma once
// The member records' services: pointing a record's main or second body at an object of
// its model, advancing either body a frame, the right hand's matrix weapons and effects
// hang on, a named node's place, and the two battle-world services that make or remake a
// slot's record from the area's cast. A body's object always comes from its own model's
// names, and nothing here reads past that model's clips.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/scene.h"

namespace tovel::world {

struct CombatState;

// Points the main body (or the second) at the object. The main body keeps its speed and
// stays as it was when its model lacks the name; the second body is absent unless its own
// model has the name, and a fresh one plays at speed 256.
void set_body_object(MemberRecord& record, bool second, std::string_view name);
// One frame of the body at the speed: its time moves on, its clip events are the ones this
// advance passed, and the answer is 1 when the clip wrapped or ended. A second body
// without a pose or model, or a body whose object is not one of its model's clips,
// answers 0 and is left as it was.
std::uint8_t advance_member_pose(MemberRecord& record, bool second, std::uint16_t speed);
// The body's current frame (its time's bits 8 to 23); 0 for an absent second body.
std::uint16_t member_frame(const MemberRecord& record, bool second);

// The record's model matrix: its angles about x, y and z, then its position.
ps2f::Mat4 member_model_matrix(const MemberRecord& record);
// The world matrix of the model's node of that exact name at the main body's pose, placed
// at the record's position and rotation; none when the model's node list has no such node
// or the pose does not reach it.
std::optional<ps2f::Mat4> member_node_matrix(const MemberRecord& record, std::string_view node);
// The node "OBJ_t0 r hand".
std::optional<ps2f::Mat4> right_hand_matrix(const MemberRecord& record);
// (right, left): the hand nodes' matrices at the main body's pose; the record's own model
// matrix stands in for a hand its model or pose does not give.
std::pair<ps2f::Mat4, ps2f::Mat4> member_hand_matrices(const MemberRecord& record);
// Where that node of the slot's body stands; none without a record or such a node.
std::optional<ps2f::Vec4> member_node_position(const CombatState& state, battle::Slot slot, std::string_view node);

const MemberRecord* member_record_of(const CombatState& state, battle::Slot slot);
MemberRecord* member_record_for_update(CombatState& state, battle::Slot slot);

// Makes sure the slot has a record, built from the cast entry whose model holds the
// object, and points its main or second body at the object.
void set_member_object(CombatState& state, battle::Slot slot, bool second, std::string_view name);
// The slot's record made anew for the character from its cast entry (kind 2), with its
// first prop record's model as the second model and, from state 7 on, the object that
// record carries; nothing changes without a prop record, a cast entry or an object.
void rebuild_member_record(CombatState& state, battle::Slot slot, std::int32_t chara);

}  // namespace tovel::world
