/*
 * Places a lens flare's light and, on a step, its elements. The build checks that the effect file
 * holds the six elements and reads the light's place from a scene marker. The update tests that
 * place against the camera's line of view, keeps the outcome in the state and pushes one draw a
 * point, which the item maker later pairs with an element by index.
 */
#include "tovel/world/systems/flare.h"

#include <array>

#include <fmt/core.h>

#include "tovel/battle/camera.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "float_words.h"
#include "tovel/world/camera/evcam.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/geometry.h"
#include "tovel/world/systems/rain.h"
#include "tovel/world/systems/views.h"

namespace tovel::systems {
namespace {

// The elements, in the order the build looks for them.
constexpr std::array<std::string_view, 6> kCheckOrder = {"EFF_sflenz_2", "EFF_sflenz_3", "EFF_sflenz_4",
                                                         "EFF_sflenz_5", "EFF_sflenz_6", "EFF_sflenz_1"};
// 67.5 degrees either side of the line of view.
constexpr std::uint16_t kArc = 12288;


// The scene marker's place, or none when the scene lacks it.
std::optional<ps2f::Vec4> marker_at(const BuildContext& c, const std::string& name) {
  if (!c.scene) return std::nullopt;
  if (!c.scene->object_index(name)) return std::nullopt;
  const qrs::DummyPose pose = qrs::named_object_pose({qrs::PoseQuery::Position, name}, c.scene->index, c.scene->objects);
  return ps2f::Vec4{f32(pose[0]), f32(pose[1]), f32(pose[2]), ps2f::kOne};
}

// A point taken round the view and put back as a place of the world beside it.
ps2f::Vec4 around(const ps2f::Vec4& p, const AmbientContext& view) { return wrap_beside(p, view.viewer, view.box); }

}  // namespace

// Variant 0 must find its marker, so a missing one is an error. The other variants follow the
// field's weather, and a weather or marker they lack gives a flare that is built but not switched
// on.
Built<LensFlare> flare_build(const FlareParams& params, const BuildContext& c) {
  if (!c.assets) return std::unexpected(fmt::format("{}: the area has no files to read it from", params.effect_file));
  auto file = desktop::QrsFile::load(*c.assets, params.effect_file);
  if (!file) return std::unexpected(file.error().display());
  for (std::string_view element : kCheckOrder) {
    if (!(*file)->object_index(element)) return std::unexpected(fmt::format("{}: {}", params.effect_file, element));
  }
  LensFlare s;
  s.effect_file = params.effect_file;
  // Only the address is kept, so the parameters must outlive the flare.
  s.params = &params;
  if (params.variant == 0) {
    const auto at = marker_at(c, params.marker);
    if (!at) return std::unexpected(params.marker);
    s.source = *at;
    s.shown = 1;
    return s;
  }
  if (!c.field) return std::unexpected(std::string("a field's lens flare"));
  if (c.field->weather >= params.markers) return s;
  // Markers are numbered from 1: weather 0 looks for the name ending in 1point.
  const auto at = marker_at(c, fmt::format("DMY_{}_{}point", params.marker, c.field->weather + 1));
  if (!at) return s;
  s.source = *at;
  s.shown = field_flare_visible(*c.field) ? 1 : 0;
  return s;
}

void flare_update(LensFlare& s, std::uint8_t operation, FrameContext& frame) {
  if (operation != UpdateMessage::kStep || s.shown != 1 || !s.params || !frame.view || !frame.view->camera) return;
  const battle::Camera& camera = *frame.view->camera;
  const battle::CameraState& shot = current_camera(camera);
  LensFlare::Frame out;
  ps2f::Vec4 source = s.source;
  switch (s.params->source_mode) {
    case 0: {
      // All three places are taken relative to the view, x and y the short way round a world 48000
      // wide, so a light across the seam still tests as near. A source at x -23900 seen from 23900
      // differs by -47800, which becomes 200.
      const ps2f::Vec4 reference = frame.view->position;
      const ps2f::Vec4 eye = wrap_delta(shot.eye, reference), target = wrap_delta(shot.target, reference);
      out.shown = battle::within_arc(target, eye, wrap_delta(source, reference), kArc);
      break;
    }
    case 1:
      out.shown = true;
      break;
    default: {
      if (!frame.area) return;
      const AmbientContext view = ambient_context(ambient_view(frame.area->base(), *frame.view), frame.view->ground);
      const ps2f::Vec4 eye = around(shot.eye, view), target = around(shot.target, view);
      source = around(source, view);
      out.shown = battle::within_arc(target, eye, source, kArc);
      if (out.shown) {
        out.anchor = source;
        out.points = world::lens_flare_points(source, camera);
        for (ps2f::Vec4& p : out.points) p = around(p, view);
      }
      break;
    }
  }
  // Mode 2 has its points already, brought beside the viewer; taking them again here would undo
  // that.
  if (out.shown && s.params->source_mode != 2) {
    out.anchor = source;
    out.points = world::lens_flare_points(source, camera);
  }
  // Stored even when hidden, so that the last visible points do not linger in the state.
  s.frame = out;
  if (!out.shown) return;
  for (std::size_t i = 0; i < out.points.size(); ++i) {
    const ps2f::Vec4& p = out.points[i];
    push_draw(frame, 6, 8, 0, i, {p.x, p.y, p.z, p.w});
  }
}

}  // namespace tovel::systems
