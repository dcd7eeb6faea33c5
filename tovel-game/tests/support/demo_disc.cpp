#include "demo_disc.h"

#include "manifest_disc.h"

#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "demo_tables.h"
#include "desktop_kit.h"
#include "dungeon_build_fixture.h"
#include "dungeon_volume.h"
#include "effect_fixture.h"
#include "mark_files.h"
#include "field_area_fixture.h"
#include "title_kit.h"
#include "page_fixture.h"
#include "tovel/build/port_data.h"
#include "tovel/data/demo_answers.h"
#include "iso_builder.h"
#include "loose_archive.h"
#include "mpeg_fixtures.h"
#include "pss_builder.h"
#include "qrs_builder.h"

namespace tovel::test {
namespace {

constexpr std::uint8_t kLog2 = 6;  // 64 x 64: one test-card cell
constexpr int kSide = 1 << kLog2;

QrsColour hue(double h) {
  // Six segments of the colour wheel at full saturation and value.
  const double x = h * 6.0;
  const int seg = int(x) % 6;
  const auto f = std::uint8_t(std::lround((x - std::floor(x)) * 255.0));
  const std::uint8_t up = f, down = std::uint8_t(255 - f);
  switch (seg) {
    case 0: return {255, up, 0, 0x80};
    case 1: return {down, 255, 0, 0x80};
    case 2: return {0, 255, up, 0x80};
    case 3: return {0, down, 255, 0x80};
    case 4: return {up, 0, 255, 0x80};
    default: return {255, 0, down, 0x80};
  }
}

double angle_of(int x, int y) {
  const double a = std::atan2(y - kSide / 2 + 0.5, x - kSide / 2 + 0.5);
  return (a + M_PI) / (2 * M_PI);
}

double radius_of(int x, int y) {
  const double dx = x - kSide / 2 + 0.5, dy = y - kSide / 2 + 0.5;
  return std::sqrt(dx * dx + dy * dy) / (kSide / 2);
}

// The demonstration's DATA/GCMN.PRG: the first-volume program that carries the kits'
// tables (demo_tables.h), with a line of
// its own after the sections, which no reader of the program looks at, so that the tests'
// synthetic first volumes are never taken for the demonstration.
Bytes demo_gcmn() {
  static const Bytes kGcmn = [] {
    Bytes b;
    for (const auto& [path, bytes] : demo_programs().overlays)
      if (path == "DATA/GCMN.PRG") b = bytes;
    constexpr std::string_view kMark = "Tovel's demonstration, not a game of the series\n";
    b.insert(b.end(), kMark.begin(), kMark.end());
    return b;
  }();
  return kGcmn;
}

// The programs of both images are the demonstration's, whose build takes the answers of
// the finders not ported yet from the image itself.
void add_demo_programs(IsoTree& tree, std::string_view answers = demo_answers_text()) {
  const Volume v = Volume::from_index(0);
  const ManifestPrograms& programs = demo_programs();
  tree.file(std::string(v.serial()), programs.executable);
  for (const auto& [path, bytes] : programs.overlays) tree.file(path, path == "DATA/GCMN.PRG" ? demo_gcmn() : bytes);
  tree.text(std::string(port::kDemonstrationFinders), programs.finders);
  tree.text(std::string(answers::kDemonstrationAnswers), std::string(answers));
}

// The title's movies: the three logos and the first volume's opening, each a short MPEG-2
// stream of a picture ffmpeg draws, in the console's movie container. ffmpeg writes the
// same bytes for the same options, so every image of the demonstration holds the same
// movies.
struct DemoMovie {
  const char* path;
  const char* source;
};
constexpr DemoMovie kDemoMovies[] = {
    {"PSS/LOGO_B.PSS", "mandelbrot=size=512x448:rate=25:start_scale=2.5:end_scale=0.5"},
    {"PSS/LOGO_C.PSS",
     "life=size=128x112:rate=25:seed=3:mold=8:life_color=0xffd040:death_color=0x182050:mold_color=0x903020,"
     "scale=512:448:flags=neighbor"},
    {"PSS/LOGO_H.PSS", "testsrc2=size=512x448:rate=25"},
    {"PSS/OPENING.PSS",
     "gradients=size=512x448:rate=25:seed=7:speed=0.04:nb_colors=5:c0=0x203080:c1=0xe0c040:c2=0xc03050:c3=0x30a070:"
     "c4=0xf0f0f0"},
};
// Each is this many pictures long: past the pictures a skip must wait for, and short, as
// every run of the demonstration plays them.
constexpr int kDemoMoviePictures = 16;

std::expected<void, std::string> add_demo_movies(IsoTree& tree, const std::filesystem::path& scratch) {
  std::error_code ec;
  std::filesystem::create_directories(scratch, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", scratch.string(), ec.message()));
  std::expected<void, std::string> out;
  for (const DemoMovie& m : kDemoMovies) {
    auto stream = encode_stream(
        scratch, "movie",
        {.args = "-g 8 -bf 0 -q:v 6 -threads 1 -bitexact", .pictures = kDemoMoviePictures, .source = m.source});
    if (!stream) {
      out = std::unexpected(fmt::format("the movie {}: {}", m.path, stream.error()));
      break;
    }
    tree.file(m.path, write_pss(*stream));
  }
  std::filesystem::remove_all(scratch, ec);
  return out;
}

}  // namespace

std::string demo_answers_text() {
  return fmt::format(
      "# Tovel's demonstration answers: the values a disc's program holds that no finder\n"
      "# reads yet, given here for the demonstration alone (tovel/data/demo_answers.h).\n"
      "#\n"
      "# A full push of the stick runs at 30 a frame, past the walk's top speed of 16.25.\n"
      "run_speed 30.0\n"
      "# The members keep 180 from the leader and steer with probes twice their step; the\n"
      "# two places behind the player stand off his heading by 135 degrees each way.\n"
      "member_motion 180.0 2.0 0 0 24576 -24576\n"
      "# town key, model file, start x y z, facing, fog near far near% far% and colour, seed\n"
      "town 0 {} {:.1f} {:.1f} 0.0 0.0 1500.0 9000.0 0 70 48 64 96 7\n"
      "# foe kind, its body's file\n"
      "foe_body {} {}\nfoe_body {} {}\nfoe_body {} {}\n",
      kDemoTownModel, kDemoTownStart[0], kDemoTownStart[1], kDemoFoes[0].kind, kDemoFoes[0].body, kDemoFoes[1].kind,
      kDemoFoes[1].body, kDemoFoes[2].kind, kDemoFoes[2].body);
}

std::vector<std::uint8_t> demo_town_model() {
  // The town's ground: one wide square of the town's stone colour under its start.
  QrsBuilder q{std::string(kDemoTownModel)};
  q.object("_");
  const std::int32_t ground = q.object("OBJ_twn0ground");
  test::object_chunk(q, ground, 0, test::square_model(q, "MSH_twn0ground", 0, 4000, {0x70, 0x68, 0x58}));
  // The points its people walk between and its stalls stand at: six markers on a ring
  // round the start and six stalls on a wider one.
  const auto dummy = [&q](const std::string& name, double angle, double radius) {
    const std::int32_t id = q.object(name);
    const auto at = [](double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); };
    q.chunk(0x1300, words({static_cast<std::uint32_t>(id), at(kDemoTownStart[0] + radius * std::sin(angle)),
                           at(kDemoTownStart[1] - radius * std::cos(angle)), at(0.0)}));
  };
  for (int n = 1; n <= 6; ++n) dummy(fmt::format("DMY_marker{:02}", n), n * M_PI / 3, 500);
  for (int n = 1; n <= 6; ++n) dummy(fmt::format("DMY_merchant{}", n), n * M_PI / 3 + M_PI / 6, 900);
  return q.build();
}

// The town's standing people's model: "CMP_trall" of a hip and a right hand, and the
// clips they stand, act and talk with, each looping over 30 frames.
std::vector<std::uint8_t> demo_townsman_file() {
  QrsBuilder q{std::string("townsman")};
  q.object("_");
  std::vector<std::int32_t> clips;
  for (const char* clip : {"ANM_ctr1nut0", "ANM_ctr1act0", "ANM_ctr1act2"}) clips.push_back(q.object(clip));
  const std::int32_t trall = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  const std::int32_t hand = q.object("OBJ_t0 r hand");
  test::object_chunk(q, hip, 0, test::square_model(q, "MSH_townhip", 0, 60, {0xA0, 0x60, 0x40}));
  test::object_chunk(q, hand, hip, test::square_model(q, "MSH_townhand", 0, 20, {0xC0, 0xA0, 0x80}));
  test::clump_chunk(q, trall, {hip, hand});
  for (const std::int32_t id : clips) {
    AnimBuilder a(id, 30);
    a.frame(0xFFFFFFFEu);
    a.frame(0);
    test::at(a, hip, {0, 0, 0});
    q.anim(a);
  }
  return q.build();
}

std::vector<std::uint8_t> demo_texture_file() {
  QrsBuilder q("xddesk01");
  const std::size_t pixels = std::size_t(kSide) * kSide;

  // The hue wheel: each pixel's palette index is its angle around the centre.
  std::vector<QrsColour> wheel(256);
  for (int i = 0; i < 256; ++i) wheel[i] = hue(i / 256.0);
  std::vector<std::uint8_t> wheel_px(pixels);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) wheel_px[y * kSide + x] = std::uint8_t(std::min(255.0, angle_of(x, y) * 256.0));
  q.indexed8("wheel", kLog2, kLog2, std::move(wheel_px), wheel);

  // A 16-colour checkerboard of 8-pixel squares, the colours running along the diagonal.
  std::vector<QrsColour> sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[i] = hue(i / 16.0);
  std::vector<std::uint8_t> check(pixels);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) check[y * kSide + x] = std::uint8_t(((x / 8) + (y / 8) * 3) % 16);
  q.indexed4("check", kLog2, kLog2, check, sixteen);

  // A glowing disc: white at the centre fading to the card's dark blue at the rim, its
  // alpha falling from opaque to clear along the same radius.
  std::vector<QrsColour> fade(256);
  for (int i = 0; i < 256; ++i) {
    const auto t = [i](int far) { return std::uint8_t(255 - (255 - far) * i / 255); };
    fade[i] = {t(0x18), t(0x20), t(0x50), std::uint8_t((255 - i) / 2)};
  }
  std::vector<std::uint8_t> fade_px(pixels);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) fade_px[y * kSide + x] = std::uint8_t(std::min(255.0, radius_of(x, y) * 255.0));
  q.indexed8("fade", kLog2, kLog2, std::move(fade_px), fade);

  // A ramp of greys, one column per palette entry, on a 32 x 16 texture.
  std::vector<QrsColour> greys(256);
  for (int i = 0; i < 256; ++i) greys[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0x80};
  std::vector<std::uint8_t> ramp(32 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) ramp[y * 32 + x] = std::uint8_t(x * 8 + 4);
  q.indexed8("ramp", 5, 4, std::move(ramp), greys);
  return q.build();
}

std::expected<void, std::string> write_demo_disc(const std::filesystem::path& image) {
  IsoTree tree;
  tree.set_label("TOVELDEMO");
  tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n");
  tree.text("READ_ME.TXT", kDemoDiscNote);
  // Saltwhirl's executable and overlays made from the table manifest, so the first start
  // makes the port's data from it as from a real disc.
  add_demo_programs(tree);
  tree.file("DATA/DATA.BIN", ArchiveBuilder().add("xddesk01.qrs", demo_texture_file()).build());
  return tree.write(image);
}

GcmnRow demo_disc_row() {
  const Bytes gcmn = demo_gcmn();
  return GcmnRow{Volume::from_index(0), gcmn.size(), fnv1a64(gcmn), true};
}

std::vector<std::uint8_t> demo_volume_data_bin(bool with_font) {
  // The desktop kit's files, textured, with the top page's and the title's pictures: its
  // desktop's animations and the cursor sheet.
  ArchiveBuilder b = desktop::testing::desktop_archive_builder(with_font, true);
  b.add("xdttopen0", toppage::testing::shown_page_file_bytes(true));
  b.add("title1.qrs", demo::testing::desktop_file_bytes("title1", {}, true, true, true));
  // A random field's files: the world's test field (its scene with a model for every
  // object row and a textured tile for the cell piece, the ground with its light, the
  // extra file), which the programs' field table names.
  const ArchiveRef field = field::testing::field_archive({.textured_ground = true});
  for (const ArchiveMember& m : field->members()) b.add(m.name, field->read_entry(m).value());
  // A random dungeon's model files, one for each name of the programs' dungeon table: the
  // dungeon build's own (the colour variants' objects, the floor model and the map's
  // pictures), so that a dungeon of any type builds from them.
  for (const auto& names : DungeonVolume::standard().floor.dungeon_names)
    for (const std::string& name : names) b.add(name, dungeon::testing::model_file(name, true));
  // The player's body, a jointed figure with every clip its acts play, and the weapon it
  // holds without a save naming another.
  b.add("ctu1body", test::figure_body_file());
  b.add("cwdhsw02", test::weapon_file("cwdhsw02", {"r", "l"}));
  // The effects' files: the effect file the effect group names and the magic circle (the
  // damage figures are drawn with the game font's own sheet).
  b.add("xeffect.qrs", test::xeffect_qrs());
  b.add("xmagcir.qrs", test::xmagcir_qrs());
  // The body of the member the new-game table adds.
  b.add(std::string(kDemoMemberBody), test::member_body_file(kDemoMemberBody));
  // The first town's model file, which the answers' descriptor names.
  b.add(fmt::format("{}.qrs", kDemoTownModel), demo_town_model());
  b.add("townsman", demo_townsman_file());
  // The foes' bodies, each a figure in a foe's colours standing in the clip its entry names.
  for (const DemoFoe& foe : kDemoFoes) b.add(std::string(foe.body), test::foe_body_file(foe.body, foe.clip));
  return b.build();
}

std::expected<void, std::string> write_demo_volume(const std::filesystem::path& image) {
  return write_demo_volume(image, demo_volume_data_bin());
}

std::expected<void, std::string> write_demo_volume(const std::filesystem::path& image, std::vector<std::uint8_t> data_bin) {
  return write_demo_volume(image, std::move(data_bin), demo_answers_text());
}

std::expected<void, std::string> write_demo_volume(const std::filesystem::path& image, std::vector<std::uint8_t> data_bin,
                                                   std::string_view answers) {
  const Volume v = Volume::from_index(0);
  IsoTree tree;
  tree.set_label("TOVELDEMO");
  tree.text("SYSTEM.CNF", fmt::format("BOOT2 = cdrom0:\\{};1\r\nVER = 1.00\r\nVMODE = NTSC\r\n", v.serial()));
  tree.text("READ_ME.TXT", kDemoVolumeNote);
  add_demo_programs(tree, answers);
  tree.file("DATA/DATA.BIN", std::move(data_bin));
  if (auto movies = add_demo_movies(tree, image.parent_path() / (image.filename().string() + ".movies")); !movies)
    return movies;
  // The loose-stream mode's archive: three streams of turning cubes, the first of two files.
  tree.file("STREAM/STRT.BIN", loose_archive({{"str0100e", "str0100"}, {"str0200"}, {"str0300"}}, 60, true));
  return tree.write(image);
}

std::vector<std::string> demo_capture_args(const std::filesystem::path& image, const std::filesystem::path& png,
                                           const std::filesystem::path& webp, const DemoCapture& capture) {
  // The card lays its cells out in one row here, so the highlight walks right through
  // them, wraps, and walks again; every press is held for two frames.
  std::string press;
  for (std::uint32_t f = 30; f + 2 < capture.frames; f += 30)
    press += fmt::format("{}{}-{}:right", press.empty() ? "" : ",", f, f + 1);
  return {"--iso",          image.string(),      "--mode",  "test-card",   "--shot",
          png.string(),     "--frames",          std::to_string(capture.frames),
          "--press",        press,               "--webp",  webp.string(), "--webp-every",
          std::to_string(capture.webp_every)};
}

}  // namespace tovel::test
