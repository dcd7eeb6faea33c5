// The systems' emit pass: each command of the frame's list drawn as its item, effect
// items collected for the world's effect host.
#include "tovel/world/systems/emit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "body_recording.h"
#include "tovel/world/systems/items.h"

namespace tovel::systems {
namespace {

// The kind picks the system's entry, the code says what is asked of it, and the index picks the
// element within it.
DrawCommand emit_command(std::uint8_t kind, std::uint16_t code, std::uint64_t index) {
  return {code, 0, index, {0x40E00000u, 0x41000000u, 0x41100000u, 0x3F800000u}, kind};
}

EffectDraw emit_effect(std::string_view name) {
  EffectDraw e;
  e.group = "field_eff";
  e.name = name;
  return e;
}

// There is no entry of kind 22, which the cases use for a kind the area lacks. The rain entry has
// two effects, so its index 2 is the first one past the end.
Systems emit_systems() {
  Systems s;
  s.entries.push_back({6, LensFlare{"sflare"}});
  s.entries.push_back({16, RainState{{}, {emit_effect("rain0"), emit_effect("rain1")}}});
  s.entries.push_back({13, WeatherState{}});
  return s;
}

TEST(SystemsEmit, DrawsEachCommandsItemInOrderAndCollectsTheEffectsAskedFor) {
  const DrawCommand separator{DrawCommand::kSeparator, 0, 0, {}, 6};
  struct Case {
    const char* name;
    std::vector<DrawCommand> commands;
    // Counts the items made, not the commands read: the mixed case has five commands, but the
    // separator and the absent kind make nothing, so it expects 3.
    std::size_t made;
    // The names are in command order. A flare's index isn't the number in its name: elements 0, 3
    // and 5 give 2, 5 and 1.
    std::vector<std::string> effects;
  } kCases[] = {
      {"no commands", {}, 0, {}},
      {"a separator", {separator}, 0, {}},
      {"a kind the area lacks", {emit_command(22, 9, 0)}, 0, {}},
      {"a kind that draws nothing", {emit_command(13, 9, 0)}, 0, {}},
      {"a code the kind does not draw", {emit_command(6, 9, 0)}, 0, {}},
      {"flare elements 0 and 5", {emit_command(6, 8, 0), emit_command(6, 8, 5)}, 2, {"EFF_sflenz_2", "EFF_sflenz_1"}},
      {"a rain request past the list", {emit_command(16, 9, 2)}, 0, {}},
      {"mixed, in command order",
       {emit_command(16, 9, 1), separator, emit_command(6, 8, 3), emit_command(22, 9, 0), emit_command(16, 9, 0)},
       3,
       {"rain1", "EFF_sflenz_5", "rain0"}},
  };
  const Systems systems = emit_systems();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A null target has to work too, since effect items go to the collector's own list and the
    // count must be the same either way.
    for (const bool with_target : {false, true}) {
      SCOPED_TRACE(with_target ? "into a target" : "without a target");
      test::RecordingTarget target;
      EmitCollector out;
      out.target = with_target ? &target : nullptr;
      // An effect already in the list has to survive at the front, so the new ones are compared
      // from position 1 on.
      out.effects.push_back(emit_effect("kept"));
      FrameContext frame;
      EXPECT_EQ(systems.emit(c.commands, frame, out), c.made);
      ASSERT_EQ(out.effects.size(), c.effects.size() + 1) << "the pass appends";
      EXPECT_EQ(out.effects[0].name, "kept");
      for (std::size_t i = 0; i < c.effects.size(); ++i) EXPECT_EQ(out.effects[i + 1].name, c.effects[i]);
      EXPECT_TRUE(target.parts.empty()) << "effect items draw no model parts";
    }
  }
}

TEST(SystemsEmit, ALayersSettingsReplaceItsOldOnesAndLeaveOtherLayersAlone) {
  const LayerSetting first[] = {{1800, 3000.0f}, {1543, 6000.0f}};
  const LayerSetting second[] = {{7, 1.5f}};
  EmitCollector out;
  out.set_layer_settings(0, first);
  out.set_layer_settings(3, second);
  EXPECT_EQ(out.settings[0], std::vector<LayerSetting>(std::begin(first), std::end(first)));
  // The shorter list is set twice over a longer one. Left-over values or an append would both give
  // the wrong length.
  out.set_layer_settings(0, second);
  out.set_layer_settings(0, second);
  EXPECT_EQ(out.settings[0], std::vector<LayerSetting>(std::begin(second), std::end(second)))
      << "registering again replaces, never appends";
  EXPECT_EQ(out.settings[3].size(), 1u);
  // An empty list clears the layer's settings, as a set always replaces the whole list.
  out.set_layer_settings(3, {});
  EXPECT_TRUE(out.settings[3].empty());
}

}  // namespace
}  // namespace tovel::systems
