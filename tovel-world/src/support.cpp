/*
 * Answers lookups about the combat world (a member's record, where a numbered object, party member
 * or foe stands, whether a cell is free of the party), posts a message to the rest of the party,
 * and compares and animates pieces. The position lookups come together in reference_position,
 * which picks the table to search by kind and yields nothing when the search fails. Most of the
 * code only reads the world it is given; the piece animation changes its own system and the random
 * generator.
 */
#include "tovel/world/support.h"

#include <algorithm>

#include "tovel/data/log.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

const log::Target kSupportLog{"tovel_world::support"};

constexpr std::int32_t kTroubleMessage = 0x10011;

std::optional<ps2f::Vec4> slot_position(const WorldState& world, battle::Slot slot) {
  return world.combat.scene.at(slot).pos;
}

// On a duplicate id the first pair in the list wins; an unknown id gives no slot.
std::optional<battle::Slot> pair_slot(const WorldState& world, std::int32_t id) {
  const auto& pairs = world.combat.pairs;
  const auto it = std::ranges::find(pairs, id, &SceneEntry::id);
  if (it == pairs.end()) return std::nullopt;
  return it->slot;
}

}  // namespace

std::optional<MemberRecord> MemberRecordOf::operator()(battle::Slot slot) const {
  const auto& members = world->combat.members;
  const auto it = members.find(slot);
  if (it == members.end()) return std::nullopt;
  return it->second;
}

std::optional<ps2f::Vec4> ObjectPositionOf::operator()(std::int32_t kind, std::int32_t id) const {
  if (!source) return std::nullopt;
  // Ids 29 and 158 count only when bit 16 is set, every other id only when bit 8 is. An object
  // with the right id but the wrong bit is passed over and the search goes on.
  const std::uint32_t flag = id == 29 || id == 158 ? 16u : 8u;
  for (const ListedObject& o : source(kind)) {
    if ((o.flags & flag) && o.id == id) return o.position;
  }
  return std::nullopt;
}

bool WorldValueOf::operator()(std::array<std::int32_t, 2> cell) const {
  return cell_free_of_party(world->combat.entry_chains, world->combat.enemy_states, cell);
}

std::optional<ps2f::Vec4> reference_position(std::int32_t kind, std::int16_t id, const WorldState& world,
                                             const ObjectSource& objects) {
  const CombatState& combat = world.combat;
  switch (kind) {
    case 2: {
      if (id < 0) {
        // -1 and -2 the party's second and third places, -3 its first.
        if (id < -3) return std::nullopt;
        const auto& place = combat.party.members[static_cast<std::size_t>((-id) % 3)];
        if (!place) return std::nullopt;
        return slot_position(world, *place);
      }
      const auto& cast = world.party.cast_entries.entries;
      // Being in the cast is not enough: the id must also have a pair in the running combat, since
      // the position is read through that pair's slot.
      if (std::ranges::find(cast, std::int32_t{id}, &CastEntry::id) == cast.end()) return std::nullopt;
      if (const auto slot = pair_slot(world, id)) return slot_position(world, *slot);
      return std::nullopt;
    }
    case 3:
    case 4: return ObjectPositionOf{objects}(kind, id);
    case 5:
    case 6:
      for (battle::Slot slot : combat.scene.foes) {
        const battle::Chara& c = combat.scene.at(slot);
        // A foe needs at least one of the bits 0x20 and 0x40 as well as the id, so a matching foe
        // with neither is skipped and a later one may answer.
        if ((c.head().flags & 0x60u) && c.head().char_id == id) return c.pos;
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Tells the other party members about the one named by id. It needs a party of exactly three, the
// id among the party's ids, and a slot for it; otherwise nothing is posted. True means at least
// one message went out.
bool notify_party(WorldState& world, std::int32_t id, std::int32_t value) {
  (void)value;
  const CombatState& combat = world.combat;
  if (combat.party.count != 3) return false;
  const auto& ids = combat.party.ids;
  const auto wide = static_cast<std::uint32_t>(id);
  if (std::ranges::find(ids, wide) == ids.end()) return false;
  const auto slot = pair_slot(world, id);
  if (!slot) return false;
  bool posted = false;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& place = combat.party.members[i];
    if (!place || ids[i] == wide) continue;
    const auto ai = combat.party_ai.member_ais.find(*place);
    // A member without an AI entry is still sent the message, with 0xFFFF as its id, which becomes
    // -1 in the signed argument.
    const std::uint16_t member = ai != combat.party_ai.member_ais.end() ? ai->second.id : 0xFFFF;
    combat_ops(combat).post_party_message(world, kTroubleMessage, member, static_cast<std::int16_t>(member), -1, 30,
                                          1, *slot, 0);
    posted = true;
  }
  return posted;
}

// Which fields count depends on the tag of a alone, so compare the tags first, as same_piece_event
// does. Tag 0 carries no key and matches at once.
bool same_piece_key(const PieceValue& a, const PieceValue& b) {
  switch (a.tag) {
    case 0: return true;
    case 4: return a.first == b.first && a.value == b.value;
    case 5: return a.value == b.value;
    case 10: return a.first == b.first && a.second == b.second;
    default: return a.first == b.first;
  }
}

bool same_piece_event(const PieceValue& a, const PieceValue& b) { return a.tag == b.tag && same_piece_key(a, b); }

// Each piece alternates between two phases: while countdown runs it plays its frames in order, and
// at zero it shows random frames until frame_countdown runs out.
void sern_ivel_pieces(SernIvelPieces& system, Rng& rng, std::int32_t event_kind, bool animating,
                      std::vector<PieceDraw>& draws) {
  if (event_kind != 0 || !animating) return;
  const std::uint32_t frames = system.frame_count;
  if (frames == 0) {
    // The console would divide by zero here; the pieces stand still instead.
    if (!system.warned) kSupportLog.warn("the Sern Ivel pieces have no frames; they are not drawn");
    system.warned = true;
    return;
  }
  for (std::size_t i = 0; i < system.pieces.size(); ++i) {
    SernIvelPiece& p = system.pieces[i];
    std::int16_t shown;
    if (p.countdown != 0) {
      --p.countdown;
      shown = p.frame;
      // With 8 frames, frame 7 gives next = 8, which wraps to 0.
      const std::uint32_t next = static_cast<std::uint16_t>(p.frame) + 1u;
      p.frame = static_cast<std::int16_t>(next >= frames ? 0 : next);
    } else {
      // The random frame is not stored in p.frame, so the next ordered run resumes where the last
      // one stopped.
      shown = static_cast<std::int16_t>(rng.next() % frames);
      if (--p.frame_countdown <= 0) {
        // The ordered run lasts 30 to 129 steps and the random phase after it 1 to 15. These draws
        // follow the one for the shown frame; reordering them changes the sequence for a given
        // seed.
        p.countdown = static_cast<std::int32_t>(rng.next() % 100) + 30;
        p.frame_countdown = static_cast<std::int32_t>(rng.next() % 15) + 1;
      }
    }
    draws.push_back({shown, static_cast<std::uint32_t>(i), p.position});
  }
}

}  // namespace tovel::world
