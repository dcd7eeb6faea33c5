/*
 * Writes the session's steps, presses, leaves and set-ups as text lines in one shared log, so a
 * test can compare their order across a change of scene. The maker moves the save record and the
 * event machine from a leaving scene into the next, or hands them back in the failure when that
 * set-up is listed as failing. on_make runs before a made scene is returned, so its script is in
 * place before the first step. RecordedSession joins a maker and a session to the same log.
 */
#include "recording_scene.h"

#include <fmt/format.h>

namespace tovel::testing {
namespace {

const char* kind_name(SceneKind k) {
  switch (k) {
    case SceneKind::Title: return "title";
    case SceneKind::Desktop: return "desktop";
    case SceneKind::TopPage: return "top page";
    case SceneKind::Area: return "area";
    case SceneKind::None: return "none";
  }
  return "none";
}

}  // namespace

desktop::SaveContext marked_save(std::uint32_t mark) {
  desktop::SaveContext save = desktop::SaveContext::make_default();
  save.state = mark;
  return save;
}

RecordingScene::RecordingScene(SceneKind kind, std::shared_ptr<CallLog> log, desktop::SaveContext s,
                               EventMachineBox e)
    : save(std::move(s)), events(std::move(e)), kind_(kind), log_(std::move(log)) {}

std::string RecordingScene::name() const { return kind_name(kind_); }

gs::GsFrame RecordingScene::step(const PadFrame&) {
  // Counted up before the lookups, so the keys of script and emits start at 1 and key 0 is never
  // reached.
  ++steps;
  log_->push_back(fmt::format("{} step {}", name(), steps));
  if (auto it = script.find(steps); it != script.end())
    for (const ModeRequest& r : it->second) pending_.push_back(r);
  // Events go out during the step itself, while scripted requests wait in pending_ until
  // take_requests empties it.
  if (auto it = emits.find(steps); it != emits.end())
    for (const events::Event& e : it->second) events::emit_event(e);
  gs::GsFrame frame;
  for (std::size_t i = 0; i < frame_items; ++i) {
    gs::GsBatch b;
    // The step and the batch's index tell the batches apart: step 3 with two batches gives {3, 0}
    // and {3, 1}.
    b.vertices.push_back(gs::GsVertex{float(steps), float(i)});
    frame.items.emplace_back(std::move(b));
  }
  return frame;
}

bool RecordingScene::press_action(std::string_view name) {
  log_->push_back(fmt::format("{} press {}", this->name(), name));
  return true;
}

bool RecordingScene::add_play_frames(std::uint32_t frames) {
  if (!world_place) return false;
  world_place->add_frames(frames);
  return true;
}

LeftScene RecordingScene::leave() {
  log_->push_back(fmt::format("{} leave", name()));
  LeftScene left;
  left.save = std::move(save);
  left.events = std::move(events);
  // Moving from an optional leaves it engaged, so without the reset scene_save and save_context
  // would still hand out the emptied record.
  save.reset();
  return left;
}

SetupResult RecordingMaker::make(SceneKind kind, const std::string& what, desktop::SaveContext save,
                                 EventMachineBox events) {
  // A null machine and a machine of another type both fail the cast and are logged as 0.
  const auto* mark = dynamic_cast<const MarkedMachine*>(events.get());
  // Logged before the moves below, and for a failing set-up too.
  log_->push_back(fmt::format("make {} from {} events {}", what, save.state, mark ? mark->mark : 0));
  if (failing.contains(what)) return std::unexpected(SetupFailure{what + " failed", std::move(save), std::move(events)});
  auto scene = std::make_unique<RecordingScene>(kind, log_, std::move(save), std::move(events));
  if (on_make) on_make(*scene);
  return scene;
}

// The title takes over no save or events, so a failure carries neither. Its own record has state
// 1000, which the next set-up logs as "from 1000".
SetupResult RecordingMaker::title(Session&, bool first) {
  log_->push_back(fmt::format("make title first {}", first));
  if (failing.contains("title")) return std::unexpected(SetupFailure{"title failed", std::nullopt, nullptr});
  desktop::SaveContext own = marked_save(1000);
  own.words[0] = 4242;
  own.save->set_u16(33818, 0xFFF6), own.save->set_u16(33820, 12);
  auto scene = std::make_unique<RecordingScene>(SceneKind::Title, log_, std::move(own), nullptr);
  if (on_make) on_make(*scene);
  return scene;
}

SetupResult RecordingMaker::desktop(Session&, desktop::SaveContext save, EventMachineBox events) {
  return make(SceneKind::Desktop, "desktop", std::move(save), std::move(events));
}

SetupResult RecordingMaker::top_page(Session&, desktop::SaveContext save, EventMachineBox events) {
  return make(SceneKind::TopPage, "top page", std::move(save), std::move(events));
}

SetupResult RecordingMaker::enter_area(Session& session, desktop::SaveContext save, EventMachineBox events,
                                       std::uint32_t flag, bool with_loading) {
  const auto& p = session.state().pending_area;
  log_->push_back(fmt::format("enter area flag {} loading {} pending {}", flag, with_loading,
                              p ? fmt::format("{},{}", p->first, p->second) : "none"));
  // A failing area entry leaves the session's loading display and hold as they were.
  if (with_loading && !failing.contains("area")) {
    session.state().loading = loading;
    session.state().loading_hold = loading_hold;
  }
  return make(SceneKind::Area, "area", std::move(save), std::move(events));
}

SetupResult RecordingMaker::change_place(Session& session, SceneBox area, PlaceRequest request) {
  log_->push_back(fmt::format("change place kind {}", request.kind));
  // The area must still hold a save, since the optional is dereferenced below. The log then reads
  // change place, leave, enter area, make.
  LeftScene left = area->leave();
  return enter_area(session, std::move(*left.save), std::move(left.events), 1, true);
}

void RecordingMaker::prepare_gate_place(Session& session, SceneRecord&, desktop::SaveContext&) {
  log_->push_back("prepare gate place");
  session.state().place.kind = 1, session.state().place.place = 3;
}

RecordedSession::RecordedSession() {
  auto m = std::make_unique<RecordingMaker>(log);
  // The pointer is taken before ownership moves to the session, and is good as long as the session
  // keeps its maker.
  maker = m.get();
  session = std::make_unique<Session>(SessionInputs{"/nonexistent/disc.iso", nullptr, true, std::nullopt, 0},
                                      std::move(m));
}

RecordingScene& RecordedSession::put(SceneKind kind) {
  // State 7 and mark 5 make the next set-up log "from 7 events 5". The scene put aside gets no
  // leave call.
  auto scene = std::make_unique<RecordingScene>(kind, log, marked_save(7), std::make_unique<MarkedMachine>(5));
  RecordingScene& r = *scene;
  session->state().scene = std::move(scene);
  return r;
}

RecordingScene* RecordedSession::scene() const {
  return dynamic_cast<RecordingScene*>(session->state().scene.get());
}

}  // namespace tovel::testing
