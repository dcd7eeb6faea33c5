/*
 * Holds party members by id and gives callers pointers into its own map, so what they change is
 * what the test reads back. The four action calls only add a line such as "reset 3" to one shared
 * log, which shows their order across members; they leave the member's data alone.
 */
#pragma once
// A member lookup over a map of members, logging the world-core calls it receives.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "tovel/world/chara/party.h"

namespace tovel::world::testing {

class FakeMembers final : public chara::MemberLookup {
 public:
  struct Member {
    chara::MemberMarks marks;
    chara::MemberWorld world;
  };
  std::map<std::int32_t, Member> members;
  std::vector<std::string> log;

  Member& add(std::int32_t id, chara::MemberMarks marks = {}, chara::MemberWorld world = {}) {
    // An id added twice is overwritten in place. References and pointers to members survive later
    // adds, since a std::map doesn't move its elements.
    return members[id] = Member{marks, world};
  }
  chara::MemberMarks* marks(std::int32_t id) override {
    const auto m = members.find(id);
    // An unknown id answers null, and lookups are not logged.
    return m == members.end() ? nullptr : &m->second.marks;
  }
  chara::MemberWorld* world(std::int32_t id) override {
    const auto m = members.find(id);
    return m == members.end() ? nullptr : &m->second.world;
  }
  void reset(std::int32_t id, chara::MemberWorld&) override { log.push_back(fmt::format("reset {}", id)); }
  void update_state(std::int32_t id, chara::MemberWorld&) override { log.push_back(fmt::format("update {}", id)); }
  void queue_follow(std::int32_t id) override { log.push_back(fmt::format("follow {}", id)); }
  void refresh(std::int32_t id) override { log.push_back(fmt::format("refresh {}", id)); }
};

}  // namespace tovel::world::testing
