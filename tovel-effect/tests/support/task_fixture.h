#pragma once
// A world for the task, element-draw and start tests: the shared "particle" effect file
// with the objects the element draws name, and a host whose battle randoms follow a
// script, whose characters answer from maps and which records what it is asked to do.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "effect_fixture.h"
#include "qrs_builder.h"
#include "tovel/effect/world.h"

namespace tovel::test {

// "particle": "CMP_x012" (one node, "OBJ_seg": a cross of two 20-unit quads 900 long in
// y), "CMP_x100", "CMP_x604", "CMP_x031", "CMP_rock0" to "CMP_rock8",
// the clips "ANM_x300" (looping, its node "OBJ_sq": a 60-unit square in the x-z plane), "ANM_x305" and "ANM_x502" (ending at once), "ANM_x603"
// (looping), the palettes "CLT_rock", "CLT_rockc2", "CLT_red", "CLT_base", "CLT_x031", "CLT_x031c1", and the sprite
// sheets "EFF_x006" (three cells, blend 3) and "EFF_plain" (blend 0), then "CMP_x030" (the
// square of "OBJ_sq"), the two-cell sheets "EFF_x000" and "EFF_x011" (blend 3) and the
// palettes "CLT_x000c5", "CLT_x000c7" and "CLT_x011c2", then "CLT_x012" and "CLT_x012c1",
// the sheet "EFF_x005" and last the boss part's "CMP_x202a" (the square of "OBJ_sq").
std::vector<std::uint8_t> particle_qrs();
ArchiveRef particle_archive();
effect::Effects particle_world();
// Takes every effect file out of a world, keeping its tasks block and its volume: every
// model, sprite and clip is then unfound.
void drop_effect_files(effect::Effects& world);

// Both windings of one quad, so it shows from either side.
void both_sides(std::vector<QrsModelPart>& parts, std::array<std::array<std::int16_t, 3>, 4> corners);
// Object `name` drawn as `parts`, under no parent.
std::int32_t meshed(QrsBuilder& q, std::string_view name, std::vector<QrsModelPart> parts);

class TaskHost : public effect::FixedEffectHost {
 public:
  std::vector<std::uint32_t> battle;  // cycled; empty counts 0, 1, 2, ...
  std::size_t battle_draws = 0;
  ps2f::Vec4 subject = effect::kUnitW;
  std::map<std::uint32_t, std::uint32_t> size_class, height;
  std::map<std::uint32_t, bool> present;  // absent characters answer true
  std::map<std::uint32_t, ps2f::Vec4> position;
  std::vector<effect::HostRequest> requests;
  std::optional<std::uint32_t> random_value;  // every random() answers it when set

  std::uint32_t random() override { return random_value ? *random_value : FixedEffectHost::random(); }
  // A host below that draws its own battle randoms overrides both of these.
  std::uint32_t battle_random() override { return next_battle(); }
  void battle_randoms(std::span<std::uint32_t> out) override {
    for (std::uint32_t& r : out) r = next_battle();
  }
  ps2f::Vec4 subject_position() override { return subject; }
  std::uint32_t chara_size_class(std::uint32_t c) override { return size_class.contains(c) ? size_class[c] : 0; }
  std::uint32_t chara_height(std::uint32_t c) override { return height.contains(c) ? height[c] : 0; }
  bool chara_flag(std::uint32_t c) override { return present.contains(c) ? present[c] : true; }
  ps2f::Vec4 chara_position(std::uint32_t c) override {
    return position.contains(c) ? position[c] : effect::kUnitW;
  }
  void request(const effect::HostRequest& r) override { requests.push_back(r); }

 private:
  std::uint32_t next_battle() {
    const std::size_t k = battle_draws++;
    return battle.empty() ? std::uint32_t(k) : battle[k % battle.size()];
  }
};

struct TaskRig {
  effect::Effects world = particle_world();
  TaskHost host;
  effect::EffectCx cx() { return world.context(host); }
};

}  // namespace tovel::test
