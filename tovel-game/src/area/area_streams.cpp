// The one step every stream of the area takes, and the stages that step the area's
// streams. A stream never keeps a book or menu waiting: whatever way it ends, or fails to
// start, the waiter is released.
#include "tovel/game/area_streams.h"

#include <fmt/format.h>

#include "area_log.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using area_detail::kAreaLog;

// The world goes on from the stream's copy of its linear random state.
void hand_back_random(AreaScene& scene, const AreaStream& stream) {
  scene.world->combat.world_random.state = stream.random_state();
}

}  // namespace

std::optional<gs::GsFrame> step_stream(AreaStream& stream, const PadFrame& pad, std::vector<ModeRequest>& requests) {
  auto frame = stream.step(pad, requests);
  if (!frame) requests.emplace_back(request::MovieAudioStop{});
  return frame;
}

void release_book(AreaScene& scene) {
  if (scene.field_ui && scene.field_ui->ctrl.book) scene.field_ui->ctrl.book->stream_done();
}

void step_book_streams(AreaScene& scene, const PadFrame& pad) {
  if (scene.book_stream) {
    if (auto frame = step_stream(*scene.book_stream, pad, scene.requests)) {
      scene.pending_output = std::move(*frame);
    } else {
      hand_back_random(scene, *scene.book_stream);
      scene.book_stream.reset();
      scene.drain_enemy.reset();
      scene.book_list.clear();
      // The field UI has one played word for both of the flags a drain movie's end raises.
      release_book(scene);
      scene.stream_done_flag = 0;
    }
  }
  if (scene.stream_owns_picture && scene.event_stream) {
    if (auto frame = step_stream(*scene.event_stream, scene.host.pad, scene.requests)) {
      scene.pending_output = std::move(*frame);
    } else {
      hand_back_random(scene, *scene.event_stream);
      scene.event_stream.reset();
      scene.stream_owns_picture = 0;
      release_book(scene);
    }
  }
}

void step_gate_stream(AreaScene& scene, const PadFrame& pad) {
  world::WorldState& w = *scene.world;
  std::uint8_t& stage = w.link.gate_stage;
  if (stage == 1) {
    stage = 2;
    const auto [a, b] = w.link.gate_targets;
    const bool crisis = w.save_record.save.u8_at(area_detail::kCrisisByte) != 0;
    StreamResult opened = scene.stream_starts.gate(scene.source_path.value_or(std::filesystem::path()), a, b, crisis,
                                                   world::save_record(w), 5, scene.requests);
    if (!opened) {
      kAreaLog.warn("{}; the set-up goes on", opened.error());
      stage = 3;
      return;
    }
    scene.host.push_trace(fmt::format("gate murk stream {} {}", a, b));
    scene.event_stream = std::move(*opened);
  }
  if (stage != 2) return;
  if (!scene.event_stream) {
    stage = 3;
    return;
  }
  AreaStream& stream = *scene.event_stream;
  if (stream.wants_end()) stream.request_end();
  if (auto frame = step_stream(stream, pad, scene.requests)) {
    scene.pending_output = std::move(*frame);
    return;
  }
  hand_back_random(scene, stream);
  scene.event_stream.reset();
  stage = 3;
  scene.host.push_trace("gate murk stream done");
}

void stop_streams(AreaScene& scene) {
  const bool waited = scene.event_stream || scene.book_stream;
  scene.event_stream.reset();
  scene.book_stream.reset();
  scene.stream_owns_picture = 0;
  scene.stream_done_flag = 0;
  scene.pending_output.reset();
  if (waited) release_book(scene);
}

}  // namespace tovel
