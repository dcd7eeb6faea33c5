#include "tovel/event/vm/state_only.h"

namespace tovel::event {
namespace {

// The host of a story start: nothing to show, and the story areas from the volume's table.
// The instructions an event applied at once carries out ask it for nothing else.
struct StoryHost : EventHost {
  StoryHost(SaveData& s, const StoryAreaTable& a) : save(s), areas(a) {}
  SaveData& save;
  const StoryAreaTable& areas;

  std::optional<StoryAreaEntry> story_area(std::int16_t code) {
    const auto it = areas.find(code);
    if (it == areas.end() || it->second.kind == 2) return std::nullopt;
    return it->second.entry;
  }
};

}  // namespace

void EventVm::apply_event_state(std::uint32_t event, const StoryContext& story) {
  StoryHost host(story.save, story.areas);
  state_only_blocks(host, event);
}

}  // namespace tovel::event
