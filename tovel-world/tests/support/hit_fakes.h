#pragma once
// Stand-ins for the area's hit set and the walker steps, for tests that only record:
// one that records every call and answers set heights, and one that does nothing, for
// benchmarks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/world/chara/hits.h"

namespace tovel::world::testing {

class RecordingHitSet final : public chara::HitSet {
 public:
  struct Call {
    std::string what;
    std::int32_t id = 0;
    std::uint32_t z = 0;
    friend bool operator==(const Call&, const Call&) = default;
  };

  std::uint8_t selector_byte = 0;
  // What move_point answers; the point's own z when unset.
  std::optional<std::uint32_t> ground_z;
  std::uint32_t ground_answer = 2;
  std::vector<chara::HitEntry> entries;
  std::vector<Call> calls;
  // What sweep answers, and each sweep's segment, mask and mode.
  chara::SweepHit sweep_answer;
  struct Sweep {
    ps2f::Vec4 from, to;
    std::uint32_t mask = 0, mode = 0;
  };
  std::vector<Sweep> sweeps;
  // The bodies ground_at saw.
  std::vector<chara::HitEntry> probes;

  std::uint8_t selector() const override { return selector_byte; }
  std::uint32_t move_point(const ps2f::Vec4& p, std::uint32_t mask) override {
    calls.push_back({"move", static_cast<std::int32_t>(mask), p.z});
    return ground_z.value_or(p.z);
  }
  std::uint32_t ground_at(chara::HitEntry& body) override {
    probes.push_back(body);
    return ground_answer;
  }
  chara::SweepHit sweep(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool all_bits) override {
    sweeps.push_back({from, to, mask, all_bits ? 1u : 0u});
    return sweep_answer;
  }
  // Registering and unregistering test and set the body's flag as the real set does.
  void add_body(chara::HitEntry& body) override {
    if (body.registered) return;
    body.registered = 1;
    calls.push_back({"add", body.id, body.position.z});
    entries.push_back(body);
  }
  void remove_body(chara::HitEntry& body) override {
    if (!body.registered) return;
    body.registered = 0;
    calls.push_back({"remove", body.id, 0});
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->id == body.id) {
        entries.erase(it);
        return;
      }
  }
  // The adds and removes alone, in order.
  std::vector<Call> registrations() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.what != "move") out.push_back(c);
    return out;
  }
};

class QuietHitSet final : public chara::HitSet {
 public:
  std::uint8_t selector() const override { return 0; }
  std::uint32_t move_point(const ps2f::Vec4& p, std::uint32_t) override { return p.z; }
  std::uint32_t ground_at(chara::HitEntry&) override { return 2; }
  void add_body(chara::HitEntry& body) override { body.registered = 1; }
  void remove_body(chara::HitEntry& body) override { body.registered = 0; }
  chara::SweepHit sweep(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override { return {}; }
};

// Walker steps that count their calls and answer a set fade byte.
class CountingWalkerSteps final : public chara::WalkerSteps {
 public:
  int views = 0, fades = 0;
  std::uint8_t fade_answer = 1;
  void view_step(chara::WalkerView&, std::uint8_t, const ps2f::Vec4&, std::uint32_t&, const ps2f::Vec4&) override {
    ++views;
  }
  std::uint8_t fade_step(chara::WalkerFade&, const ps2f::Vec4&, const battle::Camera&, const ps2f::Vec4&) override {
    ++fades;
    return fade_answer;
  }
};

}  // namespace tovel::world::testing
