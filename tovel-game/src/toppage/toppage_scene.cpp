/*
 * Runs the top page as one mode of the session: event scripts, if there are any, make two start-up
 * passes, and then a screen is made and updated frame by frame. If a pass asks for another mode,
 * no screen is made and just the save is kept. In a frame the scripts step before the screen and
 * share its trigger id, and what either asks for waits until take_requests() turns it into session
 * requests. leave() hands the save and the event machine back out, and the scene keeps neither.
 */
#include "tovel/game/toppage_scene.h"

#include <algorithm>

#include <fmt/format.h>

#include "desktop/desktop_host.h"
#include "tovel/data/log.h"
#include "tovel/event/vm/step.h"
#include "tovel/toppage/top_page.h"

namespace tovel {
namespace {

const log::Target kTopPageLog{"tovel_game::toppage"};

// A ChangeMode alone counts: sound or area requests queued by a pass do not stop the page from
// being made.
bool asks_for_a_mode(const std::vector<ModeRequest>& requests) {
  return std::ranges::any_of(requests, [](const ModeRequest& r) { return std::holds_alternative<request::ChangeMode>(r); });
}

// One start-up pass: steps until the machine's entry word reads `done`, fails, or the
// pass has had its steps.
void run_pass(event::EventVm& vm, DesktopEventHost& host, std::int32_t done) {
  // The bound keeps a script that never reaches `done` from hanging the start-up.
  for (int i = 0; i < TopPageScene::kPassSteps; ++i) {
    if (vm.state.phase < 0) return;
    vm.step(host);
    if (vm.state.phase == done) return;
  }
}

}  // namespace

TopPageScreenMaker default_top_page_screen() {
  return [](const std::filesystem::path& path, ArchiveRef archive,
            desktop::SaveContext save) -> std::expected<std::unique_ptr<toppage::TopPageScreen>, std::string> {
    auto source = open_disc_source(path);
    if (!source) return std::unexpected(fmt::format("{}: {}", path.string(), source.error().display()));
    // The save is moved into the screen and lost if this fails; make() passes a copy and still has
    // its own to hand back.
    auto screen = toppage::TopPageScreen::create(*source, std::move(archive), std::move(save));
    if (!screen) return std::unexpected(fmt::format("top page: {}", screen.error().display()));
    return std::make_unique<toppage::TopPageScreen>(std::move(*screen));
  };
}

std::optional<ModeRequest> top_page_request_to_mode(const desktop::MenuCode& r) {
  const auto a = static_cast<std::int32_t>(r.a);
  // Only the low 32 bits of b count, read as signed: 0xFFFFFFFF becomes -1.
  const auto b = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.b));
  switch (r.code) {
    case 14: return request::Se{a};
    case 15: return request::AllSoundOff{};
    case 16: return request::SqLoad{sound_scene::Toppage{}};
    case 17: return request::SqPlay{a};
    case 18: return request::SoundFadeOut{};
    // Code 19 yields no request; without this case it would go to the desktop's mapping below.
    case 19: return std::nullopt;
    case 20: return request::ChangeMode{a, b};
    case 21: return request::ChangeArea{a, b};
    default: return desktop_request_to_mode(r);
  }
}

TopPageScene::TopPageScene() = default;
TopPageScene::~TopPageScene() = default;

TopPageScene::Made TopPageScene::make(std::filesystem::path source_path, ArchiveRef archive, desktop::SaveContext save,
                                      std::unique_ptr<event::EventVm> events, TopPageScreenMaker make_screen) {
  std::unique_ptr<TopPageScene> scene(new TopPageScene());
  scene->core_ = DesktopCore::make(3, source_path, archive, false);
  scene->events_ = std::move(events);
  bool abandoned = false;
  if (scene->events_) {
    // Both passes run to their end here; a mode asked for is looked for only between them.
    event::EventVm& vm = *scene->events_;
    DesktopEventHost host(nullptr, save, scene->core_);
    vm.restart(host);
    // The phase word is set by hand around the passes: 0 starts the first, which ends at 1, 2
    // starts the second, which ends at 3, and 4 below marks the screen as made.
    vm.state.phase = 0;
    run_pass(vm, host, 1);
    abandoned = asks_for_a_mode(scene->core_.requests);
    if (!abandoned) {
      vm.state.phase = 2;
      run_pass(vm, host, 3);
      abandoned = asks_for_a_mode(scene->core_.requests);
    }
  }
  if (abandoned) {
    scene->save_ = std::move(save);
  } else {
    auto screen = make_screen(source_path, archive, save);
    // The save travels back with the error, so the caller does not lose it.
    if (!screen) return std::unexpected(Failure{screen.error(), std::move(save)});
    scene->screen_ = std::move(*screen);
    if (scene->events_) scene->events_->state.phase = 4;
  }
  drain_trace_lines(scene->core_, kTopPageLog);
  return scene;
}

gs::GsFrame TopPageScene::step(const PadFrame& pad) {
  ++frames_;
  core_.pad = pad;
  // An abandoned page still counts frames but gives empty pictures.
  if (!screen_) return {};
  if (events_) {
    // The trigger id is lent to the machine for its step and written back before the screen
    // updates, so the screen sees the scripts' change in the same frame.
    events_->state.operate_now = screen_->save.trigger_id();
    DesktopEventHost host(*screen_, core_);
    events_->step(host);
    screen_->save.set_trigger_id(events_->state.operate_now);
  }
  gs::GsFrame picture;
  // A stream's picture takes the place of the page's: the screen is not updated that frame and
  // does not see the pad.
  if (core_.stream_frame) {
    picture = std::move(*core_.stream_frame);
    core_.stream_frame.reset();
  } else {
    picture = screen_->update(pad);
  }
  drain_trace_lines(core_, kTopPageLog);
  return picture;
}

std::vector<ModeRequest> TopPageScene::take_requests() {
  // The screen's requests go first here, unlike the desktop's.
  std::vector<ModeRequest> out;
  if (screen_) {
    std::vector<desktop::MenuCode> codes = std::move(screen_->requests);
    // A moved-from vector is valid but not certain to be empty, hence the clear.
    screen_->requests.clear();
    for (const desktop::MenuCode& code : codes) {
      if (auto r = top_page_request_to_mode(code)) out.push_back(std::move(*r));
    }
  }
  for (ModeRequest& r : core_.requests) out.push_back(std::move(r));
  core_.requests.clear();
  return out;
}

std::uint32_t TopPageScene::frame_divisor() const {
  // The rate override counts only while a stream is there.
  if (!core_.event_stream) return 1;
  return core_.frame_rate_override.value_or(1);
}

ArchiveRef TopPageScene::file_source() const { return core_.event_stream ? core_.event_stream->archive() : nullptr; }

std::string TopPageScene::status_text() const {
  const std::string events = events_ ? fmt::format(" - events phase {}", events_->state.phase) : std::string();
  if (!screen_) return fmt::format("top page (abandoned by the scripts){}", events);
  return fmt::format("top page - frame {} - {}{}", frames_, screen_->status(), events);
}

std::optional<bool> TopPageScene::pause_block() {
  // The byte has three states: 2 for nothing new, 0 for false, anything else for true. Putting 2
  // back makes each change reported once.
  const std::uint8_t value = core_.pause_block;
  core_.pause_block = 2;
  if (value == 2) return std::nullopt;
  return value != 0;
}

SaveData* TopPageScene::save_image() {
  if (screen_) return screen_->save.save.get();
  return save_ ? save_->save.get() : nullptr;
}

// Without scripts the page is ready as soon as it has a screen; an abandoned one never is.
bool TopPageScene::desktop_ready() const { return screen_ && (!events_ || events_->state.phase > 3); }

std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> TopPageScene::leave() {
  std::unique_ptr<event::EventVm> events = std::move(events_);
  if (events) events->state.phase = -1;
  // The default save is for a scene that holds none, such as on a second call.
  desktop::SaveContext save = screen_  ? desktop::SaveContext(screen_->save)
                              : save_ ? std::move(*save_)
                                      : desktop::SaveContext::make_default();
  screen_.reset();
  save_.reset();
  return {std::move(save), std::move(events)};
}

}  // namespace tovel
