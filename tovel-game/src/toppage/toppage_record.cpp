// The top page scene as the session's scene record, and the session's top page maker.
#include "toppage/toppage_record.h"

#include "desktop/desktop_events.h"
#include "tovel/toppage/top_page.h"

namespace tovel {
namespace {

// Forwards the session's calls to the scene it owns. The scene is never null, because
// make_top_page_record builds a record only from a successful make.
class TopPageRecord final : public SceneRecord {
 public:
  explicit TopPageRecord(std::unique_ptr<TopPageScene> scene) : scene_(std::move(scene)) {}

  SceneKind kind() const override { return SceneKind::TopPage; }
  gs::GsFrame step(const PadFrame& pad) override { return scene_->step(pad); }
  std::vector<ModeRequest> take_requests() override { return scene_->take_requests(); }
  std::uint32_t frame_divisor() const override { return scene_->frame_divisor(); }
  ArchiveRef file_source() const override { return scene_->file_source(); }
  std::string status_text() const override { return scene_->status_text(); }
  std::optional<bool> pause_block() override { return scene_->pause_block(); }
  SaveData* scene_save() override { return scene_->save_image(); }
  // Pausing has to wait until the scene reports its desktop ready.
  bool pausable() const override { return scene_->desktop_ready(); }
  void set_frame_rate_override(std::uint32_t divisor) override { scene_->core().frame_rate_override = divisor; }

  // The way back from take_desktop_vm: what the scene leaves behind is wrapped again for the
  // session.
  LeftScene leave() override { return left_with_desktop_vm(scene_->leave()); }

 private:
  std::unique_ptr<TopPageScene> scene_;
};

}  // namespace

SetupResult make_top_page_record(Session& session, desktop::SaveContext save, EventMachineBox events,
                                 TopPageScreenMaker make_screen) {
  std::unique_ptr<event::EventVm> vm = take_desktop_vm(events);
  const SessionState& s = session.state();
  auto made = TopPageScene::make(s.source_path, s.archive, std::move(save), std::move(vm), std::move(make_screen));
  // The save was moved into make, so on failure it comes back through the error. The events box
  // has stayed here and is handed back with it, so that the caller keeps both.
  if (!made) return std::unexpected(SetupFailure{made.error().error, std::move(made.error().save), std::move(events)});
  return std::make_unique<TopPageRecord>(std::move(*made));
}

// Uses the default screen; make_top_page_record itself takes any screen maker.
SetupResult SceneMaker::top_page(Session& session, desktop::SaveContext save, EventMachineBox events) {
  return make_top_page_record(session, std::move(save), std::move(events), default_top_page_screen());
}

}  // namespace tovel
