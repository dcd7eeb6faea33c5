#pragma once
// Stand-ins for the areas and casts the world will hold, for tests of the world's own
// code until the area maps and the characters are built.
#include <functional>
#include <memory>

#include "tovel/world/area.h"
#include "tovel/world/cast.h"

namespace tovel::world::testing {

// An area that answers only the slots every area must answer itself, and counts how
// many of its kind are alive so tests can see what a slot dropped.
class BareArea : public Area {
 public:
  explicit BareArea(AreaType type = AreaType::Town) : type_(type) { ++alive_; }
  ~BareArea() override { --alive_; }
  static int alive() { return alive_; }

  AreaType type_id() const override { return type_; }
  const AreaCommon& base() const override { return common_; }
  AreaCommon& base_edit() override { return common_; }
  EntryPlace entry_place(const EntryContext&) override { return {}; }
  void note_entry_xy(std::uint32_t x, std::uint32_t y) override {
    common_.focus_x = x;
    common_.focus_y = y;
  }
  std::optional<std::uint32_t> place_code() const override { return std::nullopt; }
  void save(WorldSaveRecord&) override {}
  void update(AreaFrame&) override {}
  std::shared_ptr<const QrsFile> scene_file() const override { return nullptr; }

 private:
  inline static int alive_ = 0;
  AreaType type_;
  AreaCommon common_;
};

// A cast that runs a given body on each call that receives the world, and records what
// it sees of its holder meanwhile.
class RecordingCast : public Cast {
 public:
  explicit RecordingCast(std::function<void()> body = {}) : body_(std::move(body)) { ++alive_; }
  ~RecordingCast() override { --alive_; }
  static int alive() { return alive_; }

  CastType type_id() const override { return CastType::Npc; }
  void on_entry(WorldState*) override {
    ++calls;
    if (body_) body_();
  }
  std::int32_t script_signal(WorldState*, std::uint64_t packed) override {
    ++calls;
    if (body_) body_();
    return static_cast<std::int32_t>(packed);
  }

  int calls = 0;

 private:
  inline static int alive_ = 0;
  std::function<void()> body_;
};

// A room check answering `free` for every room, counting the questions.
class FixedRoomCheck final : public RoomCheck {
 public:
  explicit FixedRoomCheck(bool free) : free_(free) {}
  bool free(std::int32_t, std::int32_t) const override {
    ++asked;
    return free_;
  }
  mutable int asked = 0;

 private:
  bool free_;
};

}  // namespace tovel::world::testing
