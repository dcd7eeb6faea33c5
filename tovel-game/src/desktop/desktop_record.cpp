// The desktop scene as the session's scene record, and the session's desktop maker.
#include <fmt/format.h>

#include "../session/scene_forward.h"
#include "desktop_events.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/game/desktop_scene.h"

namespace tovel {
namespace {

// Answers the session's questions from the scene itself, keeping no state of its own, so an answer
// follows the scene's phase at the moment of the call.
class DesktopRecord final : public ForwardingRecord<DesktopScene> {
 public:
  using ForwardingRecord::ForwardingRecord;

  SceneKind kind() const override { return SceneKind::Desktop; }
  SaveData* scene_save() override { return scene_->save_image(); }
  // True once the screens run and, where there are event scripts, their phase word has passed 3;
  // the set-up passes cannot be paused.
  bool pausable() const override { return scene_->desktop_ready(); }
  void take_frame_values(std::uint32_t frame, float) override { scene_->sync_frame(frame); }
  void set_start_words(std::uint32_t a, std::uint32_t b) override { scene_->set_start_words(a, b); }
  bool in_setup() const override { return std::holds_alternative<DesktopScene::Setup>(scene_->phase()); }
  // The scene honours this divisor outside the running desktop; once the screens run it counts
  // only while an event stream plays and no scene stream does.
  void set_frame_rate_override(std::uint32_t divisor) override { scene_->core().frame_rate_override = divisor; }
  bool has_gate_pick() const override { return scene_->core().gate_pick.kind != -1; }
  // A kind of -1 marks no pick, the same test has_gate_pick() makes, so a true answer there means
  // a place here.
  std::optional<PlaceRecord> gate_place() const override {
    const GatePick& pick = scene_->core().gate_pick;
    if (pick.kind == -1) return std::nullopt;
    return PlaceRecord{pick.pick.area, pick.kind, pick.place};
  }

  LeftScene leave() override { return left_with_desktop_vm(scene_->leave()); }
};

}  // namespace

SetupResult SceneMaker::desktop(Session& session, desktop::SaveContext save, EventMachineBox events) {
  std::unique_ptr<event::EventVm> vm = take_desktop_vm(events);
  const SessionState& s = session.state();
  auto made = DesktopScene::make(s.source_path, s.archive, std::move(save), std::move(vm), s.card_folder,
                                 s.desktop_option != 0);
  // The scene was given the save by move, so a failure has to carry it back out for the caller to
  // keep.
  if (!made) return std::unexpected(SetupFailure{made.error().error, std::move(made.error().save), std::move(events)});
  return std::make_unique<DesktopRecord>(std::move(*made));
}

}  // namespace tovel
