// The title scene as the session's scene record, the session's title maker and the start
// of a session at the title.
#include "session/title_record.h"

#include "desktop/desktop_events.h"
#include "session_log.h"
#include "tovel/game/mode_select.h"

namespace tovel {
namespace {

using session_detail::kScreenX;
using session_detail::kScreenY;

// Adapts a TitleScene to the session's scene interface and starts whole sessions at the title.
// Each step hands the pad and the session's state to the scene; what the scene asks for, and a
// mode change it reports, gather in one list that take_requests hands over and empties.
// start_title fills in the state first, lets the session's maker build the scene from it, and then
// queues the opening sound and display requests. The record keeps the session's state by
// reference, so that state has to outlive it.
class TitleRecord final : public SceneRecord {
 public:
  TitleRecord(std::unique_ptr<TitleScene> scene, const SessionState& session)
      : scene_(std::move(scene)), session_(session) {}

  SceneKind kind() const override { return SceneKind::Title; }
  gs::GsFrame step(const PadFrame& pad) override {
    std::optional<std::uint32_t> mode_change;
    gs::GsFrame frame = scene_->step(pad, session_, requests_, mode_change);
    // Added after everything the scene queued in this step, so a sound asked for in the same frame
    // stands ahead of the change.
    if (mode_change) requests_.emplace_back(request::ChangeMode{static_cast<std::int32_t>(*mode_change), 0});
    return frame;
  }
  std::vector<ModeRequest> take_requests() override { return std::exchange(requests_, {}); }
  std::uint32_t frame_divisor() const override { return 1; }
  std::string status_text() const override { return scene_->demo().status_text(); }
  SaveData* scene_save() override { return &scene_->demo().save(); }
  desktop::SaveContext* save_context() override { return &scene_->save(); }
  std::pair<std::uint32_t, std::uint32_t> start_words() const override { return scene_->demo().start_words(); }
  LeftScene leave() override { return left_with_desktop_vm(scene_->leave()); }

 private:
  std::unique_ptr<TitleScene> scene_;
  const SessionState& session_;
  std::vector<ModeRequest> requests_;
};

}  // namespace

SetupResult make_title_record(Session& session, bool first, TitleSeams seams) {
  auto made = TitleScene::make(session.state(), first, std::move(seams));
  if (!made) return std::unexpected(SetupFailure{std::move(made.error()), std::nullopt, nullptr});
  return std::make_unique<TitleRecord>(std::move(*made), session.state());
}

SetupResult SceneMaker::title(Session& session, bool first) { return make_title_record(session, first, TitleSeams()); }

std::expected<std::unique_ptr<Session>, std::string> Session::start_title(
    SessionInputs inputs, std::uint32_t logos_shown, std::optional<std::filesystem::path> settings_path,
    std::unique_ptr<SceneMaker> maker) {
  auto session = std::make_unique<Session>(std::move(inputs), std::move(maker));
  SessionState& s = session->s_;
  s.logos_shown = logos_shown;
  s.settings_path = std::move(settings_path);
  // Called only after logos_shown and settings_path are set, because TitleScene::make reads both
  // from the state.
  SetupResult title = session->maker_->title(*session, true);
  if (!title) return std::unexpected(std::move(title.error().error));
  s.scene = std::move(*title);
  s.requests.emplace_back(request::AllSoundOff{});
  s.requests.emplace_back(request::SqLoad{sound_scene::Title{}});
  const SaveData* image = s.scene->scene_save();
  // A scene without a save image gets an offset of 0, 0.
  s.requests.emplace_back(request::DisplayOffset{image ? image->i16_at(kScreenX) : 0, image ? image->i16_at(kScreenY) : 0});
  return session;
}

std::expected<std::unique_ptr<Mode>, std::string> start_game_session(const ModeOptions& options, ArchiveRef archive) {
  SessionInputs inputs{options.disc, std::move(archive), options.events, options.card, 0};
  // The start phase arrives as logos_shown, which title_demo caps at 3 for the sequence's first
  // movie.
  auto session = Session::start_title(std::move(inputs), options.start_phase, options.settings);
  if (!session) return std::unexpected(std::move(session.error()));
  return std::unique_ptr<Mode>(std::move(*session));
}

}  // namespace tovel
