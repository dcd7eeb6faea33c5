#pragma once
// The party's services in an area: a member's weapon model name, and the operations on
// the party block that events and the battle bridge run when members are added, hidden,
// shown or reordered. Members' world states are reached only through the caller's
// `MemberLookup`; the area's follow list through its `queue_follow`.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/world/chara/party.h"

namespace tovel {
class SaveData;
}
namespace tovel::battle {
struct Tables;
}
namespace tovel::combat {
struct CombatSetup;
}

namespace tovel::chara {

// By weapon class (0 to 5), the battle group's model-file names.
using ClassModelNames = std::array<std::vector<std::string>, 6>;

// Member n's weapon model (file name, class): its battle record in the save gives the
// class and the model index. None for n outside the member table, a class of 6 or more,
// an index outside the class's list, or a name that is empty or not UTF-8.
std::optional<std::pair<std::string, std::uint32_t>> member_model_name(std::size_t member_count,
                                                                       const ClassModelNames& models,
                                                                       const SaveData& save, std::int32_t n);

// The battle group's model-file names by weapon class, or the sentence saying they are
// not read yet.
std::expected<ClassModelNames, std::string> class_model_names(const battle::Tables& tables);
// Member n's weapon model over an area's combat set-up (its character table and the
// battle group's lists); none without a set-up or while the lists are not read.
std::optional<std::pair<std::string, std::uint32_t>> member_model_name(const combat::CombatSetup* shared,
                                                                       const SaveData& save, std::int32_t n);

// How many present pairs' members are found and active (state neither 0 nor 5).
std::int32_t party_active_count(const world::PartyBlock& party, MemberLookup& lookup);

// Without `reset`: the leader is shown and loses its follow; the others take world
// core's member reset. With it: while the active count is not the expected one, each
// active member is brought back (state 0, fully visible, its follow queued again), and
// every present member's state is updated.
void party_refresh(world::PartyBlock& party, MemberLookup& lookup, bool reset);

// Mode 0 to 8 on a member (by id) or on slot references (-1, -2, -3 all); true when a
// member was changed.
bool party_set_mode(world::PartyBlock& party, MemberLookup& lookup, std::int32_t target, std::int32_t mode);

// Each present member's follow byte into the saved bytes, bringing members back while the
// count is not the expected one.
void party_save_follow(world::PartyBlock& party, MemberLookup& lookup);
// The registered members' states refreshed, the pairs' follow cleared, and with the
// expected count met each member whose follow was saved brought back.
void party_restore_follow(world::PartyBlock& party, MemberLookup& lookup);

}  // namespace tovel::chara
