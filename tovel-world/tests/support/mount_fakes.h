/*
 * Stands in for the services the ride code calls, keeping their effects in plain vectors that a
 * test can fill beforehand and read afterwards. Records travel in a loop: chara_records copies
 * them out, the caller changes its copy, and write_back stores the result for the next read.
 * Collision entries are matched by owner alone, and the caller's entry carries its own registered
 * flag beside the copy in the list.
 */
#pragma once
// Ride services over a recording collision list and request list, for the world's ride
// and the area's mounting alike; the character records it hands out are the ones last
// written back, and every call leaves a line in `log`.
#include <algorithm>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "tovel/world/ride.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

class RecordingMount final : public MountServices {
 public:
  std::vector<WorldChara> records;
  std::vector<CollisionEntry> list;
  std::vector<MountRequest> requests;
  std::vector<PartyMessage> messages;
  std::vector<std::string> log;
  std::optional<std::string> load_error;
  std::optional<PlayerPose> player;
  int loads = 0;

  // The ride tables of a group made in code: a test world has no table store.
  std::shared_ptr<const combat::MoggleParams> ride_params(std::uint8_t volume) override {
    // Each call builds a new group and a new params object from it, so two calls share nothing.
    Combat group;
    group.ride_files = {"moggle0", "moggle1"};
    group.ride_angles = {1, 2, 3, 4, 5};
    return std::make_shared<const combat::MoggleParams>(battle::RideTables::from(group, volume));
  }
  std::string moggle_file_name(const combat::MoggleParams*, std::int32_t kind) override {
    return fmt::format("moggle{}", kind);
  }
  std::expected<std::shared_ptr<const combat::ModelRecord>, std::string> load_prop(const ArchiveRef&,
                                                                                std::string_view file,
                                                                                std::string_view object) override {
    // Counted and logged ahead of the error test, so a failing load shows up in both; a successful
    // one still hands back a null record.
    ++loads;
    log.push_back(fmt::format("load {} {}", file, object));
    if (load_error) return std::unexpected(*load_error);
    return std::shared_ptr<const combat::ModelRecord>();
  }
  std::vector<WorldChara> chara_records(WorldState&) override {
    log.push_back("records");
    return records;
  }
  void unregister_collision(WorldState&, CollisionEntry& entry) override {
    log.push_back(fmt::format("unregister {}", entry.owner));
    // Without this test, unregistering an entry twice would erase another listed entry of the same
    // owner.
    if (!entry.registered) return;
    entry.registered = 0;
    remove_first(entry.owner);
  }
  void register_collision(WorldState&, CollisionEntry& entry) override {
    log.push_back(fmt::format("register {}", entry.owner));
    // Set before the copy, so the listed entry reads as registered too; a repeated call lists the
    // owner twice.
    entry.registered = 1;
    list.push_back(entry);
  }
  void remove_collision(WorldState&, std::int32_t owner) override {
    log.push_back(fmt::format("remove {}", owner));
    remove_first(owner);
  }
  void write_back(WorldState&, std::span<const WorldChara> written) override {
    log.push_back("write back");
    // Replaces the whole set: a record left out of the span is gone at the next read.
    records.assign(written.begin(), written.end());
  }
  void refresh_follow(WorldState&) override { log.push_back("follow"); }
  void recompute_party(WorldState&) override { log.push_back("party slots"); }
  void queue_request(WorldState&, const MountRequest& request) override {
    log.push_back(fmt::format("request slot {}", request.slot));
    requests.push_back(request);
  }
  std::optional<PlayerPose> player_pose(WorldState&) override { return player; }
  ps2f::Vec4 ride_placement(const combat::MoggleParams*, const ps2f::Vec4& position, const ps2f::Vec4&,
                            std::uint32_t index) override {
    // The index lands in w as it is, so a test can tell which place was asked for.
    return {position.x, position.y, position.z, index};
  }
  void set_party_params(WorldState&) override { log.push_back("party params"); }
  void post_party_message(WorldState&, const PartyMessage& message) override {
    log.push_back("message");
    messages.push_back(message);
  }
  std::uint16_t player_member_id(WorldState&) override { return 3; }

 private:
  void remove_first(std::int32_t owner) {
    const auto it = std::ranges::find(list, owner, &CollisionEntry::owner);
    // Erases one entry at most, the earliest; an owner not listed is no error.
    if (it != list.end()) list.erase(it);
  }
};

}  // namespace tovel::world::testing
