#pragma once
// The part of the area scene its event host writes into and the scene reads back, with
// the start values the console's area set-up gave it, and the scene's trace lines.
#include <array>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/game/area.h"
#include "tovel/game/colour_task.h"
#include "tovel/game/desktop_scene.h"
#include "tovel/game/mode_request.h"
#include "tovel/game/special_areas.h"
#include "tovel/input/pad.h"

namespace tovel {

class AnnouncementTexts;

// One line of what a scene did, stamped with its frame.
struct TraceLine {
  std::uint64_t frame = 0;
  std::string text;
  bool operator==(const TraceLine&) const = default;
};

// A screen fade (or a colour tint) the scripts started: its level is the alpha byte of
// the colour word (`to` = level << 24), and it runs `count` frames.
struct FadeSlot {
  std::uint32_t from = 0, to = 0, running = 0;
  std::uint16_t count = 0;
  bool operator==(const FadeSlot&) const = default;
};

// An area the `area` command named: its code and its three words (zero when the code
// is not among the volume's areas).
struct CurrentArea {
  std::uint16_t code = 0;
  std::array<std::uint32_t, 3> record{};
  bool operator==(const CurrentArea&) const = default;
};

struct HostCore {
  // A repeatable script may add lines every frame; the trace keeps this many.
  static constexpr std::size_t kTraceCap = 10000;

  std::vector<ModeRequest> requests;
  // A queue, so a full trace drops its oldest line without moving the others.
  std::deque<TraceLine> trace;
  std::array<std::uint64_t, 2> event_words{};
  std::optional<std::uint64_t> held_record;  // none until the host keeps one
  std::uint64_t held_value = 0;
  std::optional<std::uint32_t> frame_rate_override;
  // The change of scene the host's `change_scene` asked for; kind -1 is none.
  GatePick change_scene;
  PadFrame pad{};
  SpecialAreaIndex special_areas;
  std::uint64_t frame = 0;
  std::uint64_t step_word = 0;
  std::uint32_t stage_word = 2;
  std::array<std::uint32_t, 2> wait_words{5, 0};
  std::int32_t pending_word = -1;
  std::int32_t town_index = -1;
  std::int32_t town = -1;
  std::array<std::int32_t, 10> slots{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::uint32_t, 2> camera_words{};
  float camera_distance = 2200.0f;
  std::uint32_t camera_flag = 0;
  FadeRecord far_fade;
  std::int32_t far_fade_owner = -1;
  FadeRecord near_fade;
  std::uint8_t game_over_started = 2;
  // The world's event word as the scripts see it during their step, and their 16 event
  // words, which the world takes a copy of after each step.
  std::uint16_t saved_world_word = 0;
  std::array<std::int32_t, 16> event_word_copy{};
  // The event host's part: the key (event << 16 | message) of every message opened,
  // the screen fades and colour tints, the area the `area` command named and the
  // volume's areas by code.
  std::vector<std::uint32_t> opened_messages;
  std::array<FadeSlot, 4> fades{};
  std::int32_t fade_current = -1;
  std::array<FadeSlot, 4> tints{};
  CurrentArea current_area;
  std::map<std::uint16_t, std::array<std::uint32_t, 3>> area_table;
  bool trace_capped = false;
  // The colour program `hodrin_colour` started; `busy` steps it.
  std::optional<ColourTask> colour_task;
  // riv everi's random state when the scripts' stream started; it goes back to it after.
  std::uint64_t stream_random = 0;
  // The volume's announcement texts, when its story data could be read.
  std::shared_ptr<const AnnouncementTexts> story;

  // The town from the save's town byte (below -1 counts as none) and its index among
  // the five towns (the last three numbers are the first towns again).
  static HostCore make(const SaveData& save, SpecialAreaIndex special_areas);
  // Appends a line; past the cap the oldest line goes, and the first drop is logged.
  void push_trace(std::string text);
};

}  // namespace tovel
