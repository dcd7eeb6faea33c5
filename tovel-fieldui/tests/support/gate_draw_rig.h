#pragma once
// The gate's screens set up directly, without the menus' sessions: a word being chosen,
// the warp question for a triple, a Word List, a history, a town list, and encounter
// tables whose levels are easy to compute. Each draw starts from empty layers.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gate_rig.h"

namespace tovel::fieldui::testing {

struct GateDrawRig {
  GateRig g;
  std::vector<FieldUiEvent> told;  // every level announced (kind 30)
  std::deque<std::uint32_t> values;
  std::unique_ptr<std::size_t> draws = std::make_unique<std::size_t>(0);

  explicit GateDrawRig(MenuId id, std::initializer_list<GateStoryArea> areas = {});
  MenuController& c() { return g.c(); }
  // The word list of a position up, from its first visible row with the cursor there.
  void choosing(std::int32_t position, std::int16_t first = 0, std::int16_t cursor = 0);
  // The warp question of the triple, its area updated.
  void question(const std::array<std::int32_t, 3>& words);
  // The server's Word List of those areas (the marked ones marked), and its history.
  void word_list(const std::vector<std::int16_t>& codes, const std::vector<std::int32_t>& marked);
  void history(const std::vector<std::int32_t>& addresses, std::int16_t first);
  // The open towns, the current one and a server with a mark.
  void towns(std::uint16_t mask, std::int32_t current, std::int32_t marked_server);
  // Foe i has level i, and every encounter group of every server lists foes 0 to 199: a
  // start s walks foes s to s + 2.
  void level_tables();
  // The random source answers these values, then 0; `draws` counts its draws.
  std::size_t scripted(std::deque<std::uint32_t> script);
  // One draw with the handler; the levels it announced.
  std::vector<FieldUiEvent> draw(void (*handler)(FieldUiState&, FieldUiFrame&));
};

// A record as one golden line, with its layer's name and number.
std::string fmt_layer(const char* name, std::size_t n, const SprRecord& r);

}  // namespace tovel::fieldui::testing
