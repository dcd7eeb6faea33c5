// The area scene put together around a freshly loaded world, in the console's order: the
// disc and its volume, the field UI, the button assignment and the party rows, the host
// core with the world's place, the effect host, the map display, the font and the first
// requests.
#include <utility>

#include <fmt/format.h>

#include "area_log.h"
#include "tovel/data/area.h"
#include "tovel/data/fatal.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/announcement_texts.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/fx.h"
#include "tovel/game/start.h"
#include "tovel/world/fx.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using area_detail::kAreaLog;

// The game's hosts of the frame's other parts: the event scripts run at their stage; the
// rest do not exist yet.
class GameHosts final : public AreaHosts {
 public:
  void stage(AreaStage s, AreaScene& scene) override {
    if (s == AreaStage::Events) run_area_events(scene);
  }
};

}  // namespace

AreaParts AreaParts::game() {
  AreaParts parts;
  parts.field_ui = [](const DiscSource& source, const Archive& archive) {
    return fieldui::FieldUiState::make(source, archive);
  };
  parts.fx = [](const ArchiveRef& files, std::uint8_t volume,
                world::WorldState& world) -> std::expected<std::unique_ptr<world::WorldFx>, std::string> {
    auto host = fx::GameFx::make(files, volume);
    if (!host) return std::unexpected(std::move(host.error()));
    (*host)->bind(world);
    return std::unique_ptr<world::WorldFx>(std::move(*host));
  };
  parts.hosts = [] { return std::make_unique<GameHosts>(); };
  return parts;
}

std::expected<AreaScene, std::string> AreaScene::assemble(const std::filesystem::path& source_path, ArchiveRef files,
                                                          world::WorldState world_in,
                                                          std::unique_ptr<event::EventVm>& vm, const AreaParts& parts) {
  // 1 to 3. The only steps that fail: the disc, its volume and the field UI's menus.
  auto source = open_disc_source(source_path);
  if (!source) return std::unexpected(fmt::format("{}: {}", source_path.string(), source.error()));
  auto volume = source->volume();
  if (!volume) return std::unexpected(fmt::format("{}", volume.error()));
  if (!files) fatal("an area was assembled without its file source");
  auto ui = parts.field_ui(*source, *files);
  if (!ui) return std::unexpected(fmt::format("the field's menus: {}", ui.error()));

  AreaScene scene;
  scene.world = std::make_unique<world::WorldState>(std::move(world_in));
  scene.field_ui = std::move(*ui);
  world::WorldState& w = *scene.world;
  SaveData& save = w.save_record.save;

  // 4, 5. A save without a button assignment gets the default one; the party rows follow
  //       the world's.
  default_button_config(save);
  scene.party_rows = party_rows_of(w.party.party_ids, scene.party_rows, save);

  // 7, 8. The special areas are looked up only by event scripts; the host core stands on
  //       the world's place, not the save's town.
  SpecialAreaIndex index;
  if (vm) {
    auto table = store::area_checked(*volume);
    if (table) index = SpecialAreaIndex::build(**table);
    else kAreaLog.warn("the special areas: {}", table.error());
  }
  scene.host = HostCore::make(save, std::move(index));
  const world::TownState& p = w.place;
  scene.host.wait_words[1] = static_cast<std::uint32_t>(p.kind);
  scene.host.pending_word = p.previous_kind;
  scene.host.town_index = p.row;
  scene.host.town = p.place;
  scene.host.slots = {p.dungeon,      p.section,        p.floor,          p.room,          p.previous_row,
                      p.previous_place, p.previous_dungeon, p.previous_section, p.previous_floor, p.previous_room};
  scene.host.camera_words = {0, 0};
  scene.host.camera_distance = 0.0f;
  scene.host.camera_flag = 0;
  scene.host.story = story_data_for(source_path);

  // 9. Without its effect host the area runs with the world's do-nothing one.
  if (auto fx = parts.fx(files, volume->index(), w)) w.set_fx(std::move(*fx));
  else kAreaLog.warn("the area's effects: {}", fx.error());

  // 10, 11. The map modes the save keeps per place kind; the font is optional.
  for (std::size_t i = 0; i < 3; ++i) scene.map_display.modes[i] = save.i8_at(area_detail::kMapModes + i);
  if (auto font = desktop::KanjiFont::load(volume->index(), *files)) scene.font = std::move(*font);

  // 12, 13. Scripts mark the world; the first requests are the voice options and the area.
  if (vm) w.event_flags |= 1;
  scene.requests.push_back(voice_options_request(save));
  scene.requests.emplace_back(request::GameArea{w.area_record.code});

  // 15. The rest of the record starts idle.
  scene.source_path = source_path;
  scene.files = std::move(files);
  scene.phase = vm ? 1 : 0;
  scene.events = std::move(vm);
  scene.hosts = parts.hosts ? parts.hosts() : std::make_unique<GameHosts>();
  scene.ui_context = desktop::SaveContext::from_data(std::make_unique<SaveData>(SaveData::zeroed()));
  return scene;
}

}  // namespace tovel
