/*
 * Builds a small murk asset in memory and steps menu 62 over it until a wanted state appears. The
 * synthetic bytes go through the file parser, and the parsed file, target and cost rows are put in
 * the rig's state before the first frame. Each frame runs the update driver once and gathers its
 * events, while the waiting loops read the controller's pending step between frames to decide when
 * to stop.
 */
#include "murk_rig.h"

#include <algorithm>

#include "qrs_builder.h"
#include "tovel/data/fatal.h"

namespace tovel::fieldui::testing {

namespace {

// The first three values are the position, which the selector's row below replaces with its own x,
// y and z.
constexpr std::array<float, 11> kStill{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};

test::AnimBuilder still(std::int32_t anim, std::initializer_list<std::int32_t> objects) {
  test::AnimBuilder a(anim, 8);
  a.frame(1);
  for (const std::int32_t o : objects) a.stepped(o, kStill);
  return a;
}

}  // namespace

std::vector<std::uint8_t> murk_file_bytes(std::initializer_list<int> missing_lights, bool roll) {
  test::QrsBuilder q("xdhmurk");
  const std::int32_t cam = q.object("ANM_xdmcamer"), back0 = q.object("ANM_xdmback0"),
                     back1 = q.object("ANM_xdmback1"), crystal = q.object("ANM_xdmcrys0"),
                     frame0 = q.object("ANM_xdmfram0"), frame1 = q.object("ANM_xdmfram1"),
                     comp = q.object("ANM_xdmcomp0");
  const std::int32_t sky = q.object("OBJ_xdmsky"), rim = q.object("OBJ_xdmrim"), done = q.object("OBJ_xdmdone");
  test::AnimBuilder lights(crystal, 8);
  lights.frame(1);
  for (int n = 1; n <= 16; ++n) {
    // A listed number drops both its on and its off object, so {3} leaves 30 of the 32 lights.
    if (std::find(missing_lights.begin(), missing_lights.end(), n) != missing_lights.end()) continue;
    lights.stepped(q.object("OBJ_xdmon" + std::to_string(n)), kStill);
    lights.stepped(q.object("OBJ_xdmoff" + std::to_string(n)), kStill);
  }
  if (roll) lights.stepped(q.object("OBJ_xdmroll"), {kRollX, kRollY, kRollZ, 0, 0, 0, 1, 1, 1, 1, 1});
  q.anim(still(cam, {}));
  q.anim(still(back0, {sky}));
  q.anim(still(back1, {sky}));
  q.anim(lights);
  q.anim(still(frame0, {rim}));
  q.anim(still(frame1, {rim}));
  q.anim(still(comp, {done}));
  return q.build();
}

desktop::QrsFileRef murk_file(std::initializer_list<int> missing_lights, bool roll) {
  auto file = desktop::QrsFile::parse("xdhmurk", murk_file_bytes(missing_lights, roll));
  if (!file) fatal("the test's murk file did not parse: " + file.error().display());
  return *file;
}

MurkRig::MurkRig(desktop::QrsFileRef file, MurkTarget target, std::vector<MurkCostRow> costs) {
  rig.state->personal.murk_scene = std::move(file);
  rig.state->personal.murk_costs = std::move(costs);
  MenuController& m = rig.ctrl();
  m.murk.target = target;
  m.step = 0;
  // The screen starts with the field held, as the gate menu leaves it.
  m.hold = 1;
  // Zeroes save bytes 3324 to 3349, so a test starts with none of these 26 items and raises the
  // counts it needs.
  for (std::size_t i = 0; i < 26; ++i) own(std::int32_t(i), 0);
}

void MurkRig::frame(std::uint32_t pressed, std::uint32_t repeat) {
  FieldUiFrame& f = rig.next(pressed, repeat);
  update_driver(*rig.state, f);
  events.insert(events.end(), rig.state->events.begin(), rig.state->events.end());
  ++frames;
}

std::uint8_t MurkRig::pending_type() const {
  const auto& p = rig.state->ctrl.pending;
  // 0xFF stands both for nothing pending and for a pending step of another kind, whose payload is
  // not read.
  return p && p->kind() == 11 ? p->payload[1] : 0xFF;
}

bool MurkRig::to_dial(std::int32_t budget) {
  for (std::int32_t i = 0; i < budget; ++i) {
    if (pending_type() == 4) return true;
    frame();
  }
  return false;
}

bool MurkRig::to_end(std::int32_t budget) {
  // An empty pending step ends the wait only after one has been seen; otherwise idle frames before
  // the chain starts would count as its end.
  bool seen = rig.state->ctrl.pending.has_value();
  for (std::int32_t i = 0; i < budget; ++i) {
    frame();
    if (rig.state->ctrl.pending) seen = true;
    else if (seen) return true;
  }
  return false;
}

}  // namespace tovel::fieldui::testing
