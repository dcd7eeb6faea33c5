/*
 * Builds, without any disc data, the gate file as raw bytes or in an archive, and a small town
 * file that is parsed at once. Objects are registered by name first, because the models, clumps,
 * point and clips refer to them by the returned ids. The file set decides which clips exist, how
 * long two of them run and whether the wave clump is present.
 */
#include "gate_fixture.h"

#include <bit>

#include "body_fixture.h"

namespace tovel::world::testing {
namespace {

constexpr std::uint32_t gate_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
constexpr std::uint32_t kGateConstColour = 1 << 6;
// Model record flag 1: the part is shaded.
constexpr std::uint16_t kGateLitPart = 1;

}  // namespace

std::vector<std::uint8_t> gate_file(const GateFileSet& g) {
  test::QrsBuilder q("tugate");
  q.object("_");
  const std::int32_t lamp = q.object("LIT_gate");
  const std::int32_t wave_part = q.object("OBJ_wave");
  const std::int32_t ring_part = q.object("OBJ_ring");
  const std::int32_t wave_mesh = test::square_model(q, "MSH_wave", kGateLitPart);
  const std::int32_t ring_mesh = test::square_model(q, "MSH_ring", kGateLitPart);
  test::object_chunk(q, wave_part, 0, wave_mesh);
  test::object_chunk(q, ring_part, 0, ring_mesh);
  // Leaving the wave out drops only its clump; OBJ_wave and its mesh stay in the file.
  if (g.wave_object) test::clump_chunk(q, q.object("CMP_xmgtwav0"), {wave_part});
  test::clump_chunk(q, q.object("CMP_xmgtcir0"), {ring_part});
  for (const std::string& clip : g.clips) {
    const bool loops = clip == "ANM_xmgtcir1" || clip == "ANM_xmgtcir3";
    // With the default set ANM_xmgtcir2 runs 40 frames and ANM_xmgtcir4 runs 12, while any other
    // name gets 8.
    const std::int32_t frames = clip == "ANM_xmgtcir2"   ? g.opening_frames
                                : clip == "ANM_xmgtcir4" ? g.closing_frames
                                                         : 8;
    test::AnimBuilder a(q.object(clip), frames);
    a.frame(loops ? 0xFFFFFFFEu : 0);
    a.light(3, std::uint32_t(lamp), kGateConstColour, {test::ctl::colour(0x000000FF)});
    q.anim(a);
  }
  return q.build();
}

ArchiveRef gate_archive(const GateFileSet& file_set) { return test::archive_of({{"tugate.qrs", gate_file(file_set)}}); }

desktop::QrsFileRef gate_town_file(bool with_point) {
  test::QrsBuilder q("town");
  q.object("_");
  const std::int32_t id = q.object("DMY_gate");
  // Without the point the name still resolves to an object, but no 0x1300 chunk places it.
  if (with_point)
    q.chunk(0x1300, test::words({std::uint32_t(id), gate_bits(1000.0f), gate_bits(2000.0f), gate_bits(30.0f)}));
  return test::parse_qrs(q, "town");
}

}  // namespace tovel::world::testing
