/*
 * Changes how party members behave in the world: whether they are shown, whether they follow, and
 * in which mode. It also finds the model name of a member's weapon from the save. Members are
 * reached by id through the lookup, and one without a world record is passed over. Saving and
 * restoring belong together, as restoring reads the follow flags that saving stored for each slot.
 * Several steps compare the expected count with the active one to decide whether members are
 * brought back.
 */
#include "tovel/world/chara/party_members.h"

#include <algorithm>

#include "tovel/battle/param.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/data/utf8.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/combat.h"

namespace tovel::chara {
namespace {

using world::PartyBlock;

bool registered(const PartyBlock& party, std::int32_t id) {
  // The sign test keeps -1, the id of a free entry, from counting as registered.
  return id >= 0 && std::ranges::find(party.cast_entries.entries, id, &world::CastEntry::id) !=
                        party.cast_entries.entries.end();
}

// A member brought back into the area: active, fully visible, and following again.
void bring_back(std::int32_t id, MemberWorld& m, MemberLookup& lookup) {
  m.state = 0;
  m.visibility = ps2f::kOne;
  m.flag = 0;
  // The follow is queued only when the flag goes from 0 to 1, so a second call in a row does not
  // queue it twice.
  if (m.follow && m.follow->follow == 0) {
    m.follow->follow = 1;
    lookup.queue_follow(id);
  }
}

void clear_follow(MemberWorld& m) {
  if (m.follow) m.follow->follow = 0;
}

// The members a target names: an id among the registered members, or the current
// party's second, third or every id that is registered.
std::vector<std::int32_t> targets_of(const PartyBlock& party, std::int32_t target) {
  // Stays empty when the target is not registered, and the caller then changes nothing.
  std::vector<std::int32_t> ids;
  const auto take = [&](std::int32_t id) {
    if (registered(party, id)) ids.push_back(id);
  };
  switch (target) {
    case -3:
      for (std::int32_t id : party.party_ids) take(id);
      break;
    case -2: take(party.party_ids[2]); break;
    case -1: take(party.party_ids[1]); break;
    default:
      if (target >= 0) take(target);
      break;
  }
  return ids;
}

}  // namespace

// The save gives the member's weapon class and weapon number, which index the names in that order.
// A number out of range, an empty name or invalid UTF-8 gives no model. The class is returned next
// to the name.
std::optional<std::pair<std::string, std::uint32_t>> member_model_name(std::size_t member_count,
                                                                       const ClassModelNames& models,
                                                                       const SaveData& save, std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= member_count) return std::nullopt;
  // The save keeps battle records for the party characters only.
  if (static_cast<std::size_t>(n) > battle::Param::kLastPc) return std::nullopt;
  const battle::Param p = battle::Param::load(save, static_cast<std::size_t>(n));
  if (p.weapon_class >= models.size()) return std::nullopt;
  const std::vector<std::string>& names = models[p.weapon_class];
  if (p.weapon < 0 || static_cast<std::size_t>(p.weapon) >= names.size()) return std::nullopt;
  const std::string& name = names[static_cast<std::size_t>(p.weapon)];
  if (name.empty() || !utf8::valid(name)) return std::nullopt;
  return std::pair{name, std::uint32_t{p.weapon_class}};
}

std::expected<ClassModelNames, std::string> class_model_names(const battle::Tables&) {
  // Which text of the battle group's weapon rows names the model file is not known yet,
  // so no weapon is hung rather than a guessed file.
  return std::unexpected(std::string("the weapon classes' model names are not ported yet"));
}

std::optional<std::pair<std::string, std::uint32_t>> member_model_name(const combat::CombatSetup* shared,
                                                                       const SaveData& save, std::int32_t n) {
  if (!shared) return std::nullopt;
  const auto models = class_model_names(shared->tables);
  if (!models) return std::nullopt;
  return member_model_name(shared->tables.chars.size(), *models, save, n);
}

std::int32_t party_active_count(const PartyBlock& party, MemberLookup& lookup) {
  std::int32_t count = 0;
  for (const world::PartyPlace& pair : party.places) {
    if (pair.present == 0) continue;
    const MemberWorld* m = lookup.world(pair.id);
    // States 0 and 5 do not count as active: present members in states 1, 0 and 5 give a count of
    // 1.
    if (m && m->state != 0 && m->state != 5) ++count;
  }
  return count;
}

void party_refresh(PartyBlock& party, MemberLookup& lookup, bool reset) {
  // Counted before any member changes, because bring_back sets a state to 0 and would lower the
  // count halfway through the loop.
  const std::int32_t active = party_active_count(party, lookup);
  if (!reset) {
    for (std::size_t k = 0; k < party.places.size(); ++k) {
      const world::PartyPlace& pair = party.places[k];
      if (pair.present == 0) continue;
      MemberWorld* m = lookup.world(pair.id);
      if (!m) continue;
      // The first slot is shown and stops following; the companions get the lookup's reset
      // instead.
      if (k == 0) {
        m->shown = 1;
        m->flag_words = {};
        clear_follow(*m);
      } else {
        lookup.reset(pair.id, *m);
      }
    }
    return;
  }
  for (const world::PartyPlace& pair : party.places) {
    if (pair.present == 0) continue;
    MemberWorld* m = lookup.world(pair.id);
    if (!m) continue;
    // Members are brought back only when the counts differ, but the state update runs for each
    // present member with a world record.
    if (party.expected_count != active && m->state != 0) bring_back(pair.id, *m, lookup);
    lookup.update_state(pair.id, *m);
  }
}

// Accepts modes 0 to 8 and the targets that targets_of knows. Returns true when at least one
// target had a world record, even if its values stay the same.
bool party_set_mode(PartyBlock& party, MemberLookup& lookup, std::int32_t target, std::int32_t mode) {
  if (mode < 0 || mode > 8) return false;
  const bool direct = target >= 0;
  bool changed = false;
  for (std::int32_t id : targets_of(party, target)) {
    MemberWorld* m = lookup.world(id);
    if (!m) continue;
    changed = true;
    // The mode is written last, after the member has been brought back and its state updated.
    const auto reset = [&](std::uint8_t follow_mode) {
      bring_back(id, *m, lookup);
      lookup.update_state(id, *m);
      if (m->follow) m->follow->mode = follow_mode;
    };
    switch (mode) {
      case 0:
        clear_follow(*m);
        m->shown = 0;
        break;
      case 1:
        // Character 0 is reset only when named by id; as part of a group it just stops following.
        if (direct && id == 0) reset(0);
        else clear_follow(*m);
        m->shown = 1;
        m->placed = 1;
        break;
      case 2:
      case 8:
        reset(0);
        // The member keeps looking the way it faces now, converted from radians to an angle.
        if (m->follow) m->follow->heading = world_radians_to_angle(m->facing);
        m->shown = mode == 8 ? 1 : 0;
        if (mode == 8) m->placed = 1;
        break;
      default:
        // Modes 3 to 7 are stored as the follow mode.
        reset(static_cast<std::uint8_t>(mode));
        if (m->follow) {
          m->follow->switch_on = 1;
          // Mode 5 needs a target, so 0 is replaced by 254; one already set is kept.
          if (mode == 5 && m->follow->target == 0) m->follow->target = 254;
        }
        m->shown = mode == 5 ? 1 : 0;
        break;
    }
  }
  return changed;
}

void party_save_follow(PartyBlock& party, MemberLookup& lookup) {
  const std::int32_t active = party_active_count(party, lookup);
  for (std::size_t k = 0; k < party.places.size(); ++k) {
    const world::PartyPlace& pair = party.places[k];
    if (pair.present == 0) continue;
    MemberWorld* m = lookup.world(pair.id);
    // Stored before bring_back, which sets the flag to 1 and would hide the old value. A member
    // without a follow record is saved as 0.
    party.saved_follow[k] = m && m->follow ? m->follow->follow : 0;
    if (m && party.expected_count != active && m->state != 0) bring_back(pair.id, *m, lookup);
  }
}

// The follow flags are cleared first and stay cleared if the counts do not match. Only then are
// the members that were following handled again.
void party_restore_follow(PartyBlock& party, MemberLookup& lookup) {
  for (const world::CastEntry& entry : party.cast_entries.entries) {
    if (entry.id >= 0 && lookup.world(entry.id)) lookup.refresh(entry.id);
  }
  for (const world::PartyPlace& pair : party.places) {
    if (pair.present == 0) continue;
    if (MemberWorld* m = lookup.world(pair.id)) clear_follow(*m);
  }
  if (party.expected_count != party_active_count(party, lookup)) return;
  for (std::size_t k = 0; k < party.places.size(); ++k) {
    const world::PartyPlace& pair = party.places[k];
    if (pair.present == 0 || party.saved_follow[k] == 0) continue;
    MemberWorld* m = lookup.world(pair.id);
    if (!m) continue;
    // The flag is 0 by now, so bring_back queues the follow. The clear after it puts the flag back
    // to 0, while the request stays queued.
    bring_back(pair.id, *m, lookup);
    clear_follow(*m);
  }
}

}  // namespace tovel::chara
