#pragma once
// The task host with the questions the character marks ask on top: widths, flag bits,
// state words, positions relative to the subject, a scripted random word and a partner,
// and a log of the position, height, width and random queries in the order they came.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "task_fixture.h"

namespace tovel::test {

class MarkHost : public TaskHost {
 public:
  std::map<std::uint32_t, std::uint32_t> width, flags, state;
  std::vector<std::uint32_t> randoms;  // cycled; empty counts 0, 1, 2, ...
  std::size_t random_draws = 0;
  ps2f::Vec4 window = {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u};  // ±24000
  std::optional<std::uint32_t> partner;
  std::vector<std::string> log;

  std::uint32_t random() override {
    const std::size_t k = random_draws++;
    log.push_back("random");
    return randoms.empty() ? std::uint32_t(k) : randoms[k % randoms.size()];
  }
  ps2f::Vec4 chara_position(std::uint32_t c) override {
    log.push_back("position " + std::to_string(c));
    return TaskHost::chara_position(c);
  }
  std::uint32_t chara_height(std::uint32_t c) override {
    log.push_back("height " + std::to_string(c));
    return TaskHost::chara_height(c);
  }
  std::uint32_t chara_width(std::uint32_t c) override {
    log.push_back("width " + std::to_string(c));
    return width.contains(c) ? width[c] : 0;
  }
  std::uint32_t chara_flags(std::uint32_t c) override { return flags.contains(c) ? flags[c] : 0; }
  std::uint32_t chara_state(std::uint32_t c) override { return state.contains(c) ? state[c] : 0; }
  ps2f::Vec4 bounds() override { return window; }
  // The character's position less the subject's, wrapped into the window.
  ps2f::Vec4 wrapped_origin(std::uint32_t c) override {
    return effect::wrap_position(TaskHost::chara_position(c), subject, window);
  }
  std::optional<std::uint32_t> paired_chara(std::uint32_t) override { return partner; }
};

struct MarkRig {
  effect::Effects world = particle_world();
  MarkHost host;
  effect::EffectCx cx() { return world.context(host); }
  // One frame of the element pass, without the particles.
  void frame() { world.update(host); }
};

}  // namespace tovel::test
