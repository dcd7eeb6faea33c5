/*
 * Makes a whole synthetic desktop in code: model clips, wallpapers, pictures, fonts, text tables
 * and a save, so that tests need no game files. The byte builders at the top produce single QRS
 * files, the archive functions pack them under the names the desktop asks for, and the group
 * functions supply the matching records. desktop_files and desktop_save turn these into the inputs
 * of DesktopState, which DesktopRig builds and then runs one frame at a time. Model ids noted
 * while the plain desk file is built let tests find a clip's model by name.
 */
#include "desktop_kit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "archive_builder.h"
#include "glyph_font.h"
#include "menu_fixture.h"
#include "qrs_builder.h"
#include "record_writer.h"
#include "recording_card.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/audio.h"
#include "tovel/desktop/news.h"

namespace tovel::desktop::testing {
namespace {

using test::AnimBuilder;
using test::QrsBuilder;
using test::QrsColour;

// The eye of the camera clip, in front of everything at z 96000; the new-item markers
// stand 6000 in front of it beside the column of icons.
constexpr float kEyeX = -13500, kEyeY = 6800, kEyeZ = 96000;
constexpr float kFront = 90000;


// Model ids by clip.
std::map<std::string, std::int32_t>& clip_models() {
  // Created on first use and shared by the whole process. Building the plain desk file again
  // stores the same ids, as its clips are added in the same order.
  static std::map<std::string, std::int32_t> models;
  return models;
}

// The textured desktop's pattern: rounded tiles with a bevel of greys, which each model's
// colour tints.
std::int32_t tile_material(QrsBuilder& q, std::string_view stem = "xddtile0") {
  std::vector<std::uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int tx = x % 16, ty = y % 16;
      // The distance to the nearest side of the 16-texel tile: 0 is the dark joint, 1 the bevel,
      // more the face.
      const int edge = std::min({tx, ty, 15 - tx, 15 - ty});
      // The bevel is bright at the left and top and dark at the right and bottom: tx 1, ty 5 gives
      // 255, tx 14, ty 5 gives 120. The face darkens along the diagonal, from 188 at (2, 2) to 122
      // at (13, 13).
      const int light = edge == 0 ? 90 : edge == 1 ? (tx < 2 || ty < 2 ? 255 : 120) : 200 - 3 * (tx + ty);
      // The grain adds 0 to 10, so the bright bevel can reach 265; the clamp keeps it from
      // wrapping round to a dark value.
      px[std::size_t(y * 64 + x)] = std::uint8_t(std::clamp(light + (x * 7 + y * 3) % 11, 0, 255));
    }
  std::vector<QrsColour> greys(256);
  // Entry i is grey level i, so the brightness computed above serves directly as the palette
  // index.
  for (int i = 0; i < 256; ++i) greys[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0x80};
  return add_textured_material(q, stem, 6, std::move(px), std::move(greys));
}

// A wallpaper's sky: a gradient from the zenith's colour down to a glowing horizon, a sun
// and bands of hills.
std::int32_t sky_material(QrsBuilder& q, std::string_view stem, QrsColour zenith) {
  std::vector<std::uint8_t> px(64 * 64);
  std::vector<QrsColour> palette(256);
  // The palette has three ranges which the texels below must stay within: 0 to 191 the sky, 192 to
  // 223 the sun, 224 to 255 the hills.
  for (int i = 0; i < 192; ++i) {
    // Entry 0 is the zenith's own colour and entry 191 the horizon's. The sum is done in int, so a
    // channel may fall as well as rise.
    const auto mix = [i](int a, int b) { return std::uint8_t(a + (b - a) * i / 191); };
    palette[std::size_t(i)] = {mix(zenith[0], 250), mix(zenith[1], 190), mix(zenith[2], 120), 0x80};
  }
  for (int i = 192; i < 224; ++i) palette[std::size_t(i)] = {255, std::uint8_t(230 + (i - 192) / 2), 160, 0x80};
  for (int i = 224; i < 256; ++i)
    palette[std::size_t(i)] = {std::uint8_t(30 + (i - 224) * 2), std::uint8_t(70 + (i - 224) * 3), 40, 0x80};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The hill line swings by at most 9 rows around row 44, so it stays between rows 35 and 53.
      const double hill = 44 + 6 * std::sin(x * 0.15) + 3 * std::sin(x * 0.41 + 1);
      const double dx = x - 40, dy = y - 34, sun = std::sqrt(dx * dx + dy * dy);
      // Each step overrides the one before: sky, then sun, then hills, so the hills cover the
      // lower part of the sun. Row 10 of open sky takes entry 30.
      std::uint8_t v = std::uint8_t(std::min(191, y * 3));
      if (sun < 7) v = std::uint8_t(192 + std::min(31, int(sun * 4)));
      // Without the limit of 31 a texel 28 rows below the hill line would give 224 + 56 = 280,
      // which wraps to 24, a sky colour.
      if (y > hill) v = std::uint8_t(224 + std::min(31, int((y - hill) * 2)));
      px[std::size_t(y * 64 + x)] = v;
    }
  return add_textured_material(q, fmt::format("{}sky", stem), 6, std::move(px), std::move(palette));
}

// Collects the clips in a list first and adds them in one loop at the end, so the textured form
// differs only in the material. The order of the list decides the object and model ids.
std::vector<std::uint8_t> desk_bytes(bool textured = false) {
  QrsBuilder q("xddesk01");
  q.indexed8("xddcurs1", 6, 6, std::vector<std::uint8_t>(64 * 64, 1), {{0, 0, 0, 0}, {200, 180, 40, 0x80}});
  const std::int32_t tiles = textured ? tile_material(q) : 0;
  std::vector<Clip> clips;
  const auto grey = [](std::uint8_t v) { return QrsColour{v, v, v, 0x80}; };
  clips.push_back({"ANM_xddcamer", 2, at(0, 0, 6000), at(0, 0, 6000), 10, grey(10), true});
  clips.push_back({"ANM_xddback0", 2, at(0, 0, 12000), at(0, 0, 12000), 1800, {20, 30, 90, 0x80}});
  clips.push_back({"ANM_xddtunne", 30, at(-2400, -2000, 11000), at(2400, -2000, 11000), 200, {40, 120, 160, 0x80}});
  clips.push_back({"ANM_xddwave0", 24, at(-2400, -2300, 11000), at(2400, -2300, 11000), 150, {40, 160, 120, 0x80}});
  clips.push_back({"ANM_xddrainb", 36, at(2400, 2000, 11000), at(-2400, 2000, 11000), 150, {160, 60, 160, 0x80}});
  // Six rows, 600 units apart from 1500 down to -1500. The selection clips share the heights of
  // the roll clips, so each pair belongs to one row.
  for (int k = 0; k < 6; ++k) {
    const float y = 1500 - 600.0f * float(k);
    clips.push_back({fmt::format("ANM_xddroll{}", k + 1), 20, at(-1400, y, 6000), at(-1400, y, 6000), 200, grey(90)});
    clips.push_back({fmt::format("ANM_xddsele{}", k + 1), 20, at(-1500, y, 6000), at(-1300, y, 6000), 240,
                     {230, 200, 40, 0x80}});
  }
  // Each group of six differs only in the channel value v, 60 to 210 in steps of 30. The incoming
  // clips end at 1000 across, where the outgoing ones start, and stand 200 units nearer the eye
  // than those.
  for (int i = 0; i < 6; ++i) {
    const auto v = std::uint8_t(60 + 30 * i);
    clips.push_back({fmt::format("ANM_xddr_in{}", i + 1), kSlideFrames, at(2400, 0, 7000), at(1000, 0, 7000), 700,
                     {v, 40, 40, 0x80}});
    clips.push_back({fmt::format("ANM_xddl_in{}", i + 1), kSlideFrames, at(-400, 0, 7000), at(1000, 0, 7000), 700,
                     {40, v, 40, 0x80}});
    clips.push_back({fmt::format("ANM_xddr_ou{}", i + 1), kSlideFrames, at(1000, 0, 7200), at(2600, 0, 7200), 650,
                     {v, 40, v, 0x80}});
    clips.push_back({fmt::format("ANM_xddl_ou{}", i + 1), kSlideFrames, at(1000, 0, 7200), at(-600, 0, 7200), 650,
                     {40, v, v, 0x80}});
    clips.push_back({fmt::format("ANM_xddfade{}", i + 1), kSlideFrames, at(1000, -1700, 6500), at(1000, -1700, 6500),
                     250, {v, v, 40, 0x80}});
    clips.push_back({fmt::format("ANM_xddlogo{}", i + 1), 16, at(1000, 1900, 6500), at(1000, 1900, 6500), 250,
                     {250, v, 20, 0x80}});
  }
  clips.push_back({"ANM_xddesk01", kOpeningFrames, at(-1500, 0, 7000), at(1500, 0, 7000), 900, {200, 40, 200, 0x80}});
  clips.push_back({"ANM_xddpage2", 40, at(1000, 0, 6800), at(1000, 100, 6800), 750, {230, 230, 230, 0x80}});
  clips.push_back({"ANM_xddphot0", 10, at(0, 0, 6800), at(0, 0, 6800), 100, grey(50)});
  for (int v = 0; v < 4; ++v)
    clips.push_back({fmt::format("ANM_xddpage3_{}", v + 1), 40, at(1000, 0, 6800), at(1000, -100, 6800), 750,
                     {std::uint8_t(100 + 40 * v), 230, 230, 0x80}});
  clips.push_back({"ANM_xddpage4", 40, at(1000, 0, 6800), at(1100, 0, 6800), 750, {230, 150, 60, 0x80}});
  clips.push_back({"ANM_xddpage5", 40, at(1000, 0, 6800), at(900, 0, 6800), 750, {60, 150, 230, 0x80}});
  clips.push_back({"ANM_xddpage6", 40, at(1000, 0, 6800), at(1000, 0, 6800), 750, {150, 230, 60, 0x80}});
  for (int i = 0; i < 3; ++i)
    clips.push_back({fmt::format("ANM_xddsel6{}", i), 10, at(1000, -900, 6600), at(1000, -900, 6600), 120, grey(200)});
  // The marker's own clip stands at the origin: the shell places it beside its icon.
  clips.push_back({"ANM_xddnew0", 2, {0, 0, 0}, {0, 0, 0}, 160, {255, 255, 255, 0x80}});
  clips.push_back({"ANM_xddback1", 2, at(0, 0, 12000), at(0, 0, 12000), 1800, grey(70)});
  // Taken by reference because the textured form writes the material into each clip before adding
  // it.
  for (Clip& c : clips) {
    if (textured) {
      // The textured file's ids are its own: the models the tests look up are the plain file's.
      c.material = tiles;
      (void)add_clip(q, c);
    } else {
      clip_models()[c.name] = add_clip(q, c);
    }
  }
  return q.build();
}

std::vector<std::uint8_t> wall_bytes(const std::string& stem, QrsColour colour, bool textured = false) {
  QrsBuilder q(stem);
  q.object("ANM_none");  // object 0 names no animation
  // The plain wall is a small tinted box up and to the right of the view's centre, moving 200
  // units across.
  Clip wall{"ANM_" + stem, 40, at(2000, 1500, 11500), at(2200, 1500, 11500), 900, colour};
  if (textured) {
    // A backdrop that fills the screen behind the desktop's own models.
    wall.from = at(0, 0, 13000), wall.to = at(200, 0, 13000), wall.half = 5200;
    // The colour passed in becomes the sky's zenith here. The box itself gets 128 in each channel,
    // which on the GS leaves a texture's colours unchanged.
    wall.material = sky_material(q, stem, colour), wall.colour = {128, 128, 128, 0x80};
  }
  (void)add_clip(q, wall);
  return q.build();
}

std::vector<std::uint8_t> picture_bytes(const std::string& stem, const std::string& texture, std::uint8_t log2,
                                        bool palette_of_its_own) {
  QrsBuilder q(stem);
  // The picture is square, so the count is the side squared: a log2 of 7 gives 2^14 = 16384
  // texels.
  const std::size_t n = std::size_t{1} << (2 * log2);
  if (palette_of_its_own)
    q.indexed8(texture, log2, log2, std::vector<std::uint8_t>(n, 1), {{0, 0, 0, 0}, {90, 90, 110, 0x80}});
  else
    q.indexed8(texture, log2, log2, std::vector<std::uint8_t>(n, 1), {{0, 0, 0, 0}, {180, 180, 180, 0x80}});
  return q.build();
}

// The game font's file: its palette colours the text pictures (index 1 white), its sheet
// holds the sprite font's letters.
std::vector<std::uint8_t> font_bytes() {
  QrsBuilder q("xasc00");
  // The logarithms 8 and 8 make a 256 x 256 picture, so the sheet must hold 65536 texels.
  q.indexed8("xasc00", 8, 8, ascii_sheet(), {{0, 0, 0, 0}, {255, 255, 255, 0x80}});
  return q.build();
}

// The eight corners are numbered by bits: bit 0 set means +h in x, bit 1 in y, bit 2 in z. The
// texture coordinates below rely on this order. Negating an int16_t gives an int, which braces
// would refuse to narrow, hence the casts.
test::QrsModelPart box(std::int16_t h, QrsColour colour, std::int32_t material = 0, std::uint16_t repeats = 1) {
  test::QrsModelPart p;
  for (const auto& v : std::initializer_list<std::array<std::int16_t, 3>>{
           {std::int16_t(-h), std::int16_t(-h), std::int16_t(-h)}, {h, std::int16_t(-h), std::int16_t(-h)},
           {std::int16_t(-h), h, std::int16_t(-h)}, {h, h, std::int16_t(-h)},
           {std::int16_t(-h), std::int16_t(-h), h}, {h, std::int16_t(-h), h},
           {std::int16_t(-h), h, h}, {h, h, h}})
    p.positions.push_back(v);
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, colour);
  p.uvs.assign(8, 0);
  if (material != 0) {
    // Each face spans the texture `repeats` times (texture widths in 8.8 fixed point), its
    // top row up.
    p.b = std::uint32_t(material);
    const std::uint32_t far = std::uint32_t(repeats) << 8;
    // The low half holds u and the high half v. With repeats 2, far is 0x200: corner 0 gets
    // 0x02000000, corner 1 0x02000200 and corner 3 0x00000200. Repeats above 255 would overflow a
    // half.
    for (std::size_t i = 0; i < 8; ++i) p.uvs[i] = (i & 1 ? far : 0) | (i & 2 ? 0 : far << 16);
  }
  return p;
}

}  // namespace

// Adds the animation, its object and the object's model, ties them together and returns the
// model's id. The name must begin with a four-character prefix such as "ANM_", which is cut off to
// name the other two; a name shorter than that makes substr throw.
std::int32_t add_clip(QrsBuilder& q, const Clip& c) {
  const std::int32_t anm = q.object(c.name);
  const std::int32_t obj = q.object("OBJ_" + c.name.substr(4));
  // A model of its own: a file's objects do not share one.
  const std::int32_t model =
      q.model({"MDL_" + c.name.substr(4), 4096.0f, 0, 0, 0, {box(c.half, c.colour, c.material, c.repeats)}});
  q.chunk(0x0100, test::words({std::uint32_t(obj), 0, std::uint32_t(model), 0}));
  const auto xform = [](const std::array<float, 3>& at) {
    return std::array<float, 11>{at[0], at[1], at[2], 0, 0, 0, 1, 1, 1, 1, 1};
  };
  AnimBuilder a(anm, c.frames);
  a.frame(1).stepped(obj, xform(c.from));
  // A clip of two frames keeps the single key at frame 1, so its `to` has no effect. One of 40
  // frames gets its second key at frame 39.
  if (c.frames > 2) a.frame(std::uint32_t(c.frames - 1)).stepped(obj, xform(c.to));
  if (c.camera) a.frame(1).sub(0x0502, test::ctl::camera_key(0, {kEyeX, kEyeY, kEyeZ, 0, 0, 0, 0, 45}));
  q.anim(a);
  return model;
}

std::int32_t add_tile_material(QrsBuilder& q, std::string_view stem) { return tile_material(q, stem); }

std::int32_t add_sky_material(QrsBuilder& q, std::string_view stem, std::array<std::uint8_t, 4> zenith) {
  return sky_material(q, stem, zenith);
}

std::int32_t add_textured_material(QrsBuilder& q, std::string_view stem, std::uint8_t log2,
                                   std::vector<std::uint8_t> pixels, std::vector<QrsColour> palette) {
  // The pixels must number 2^log2 squared. The material's chunk names the texture only, so the
  // palette's id is not needed further.
  const auto [texture, clut] = q.indexed8(stem, log2, log2, std::move(pixels), std::move(palette));
  (void)clut;
  const std::int32_t material = q.object(fmt::format("MAT_{}", stem));
  q.chunk(0x0200, test::words({std::uint32_t(material), std::uint32_t(texture), 0, 0}));
  return material;
}

// Places a point relative to the camera's eye, with depth counted away from it along falling z:
// at(0, 0, 6000) is (-13500, 6800, 90000). A larger depth is farther away.
std::array<float, 3> at(float dx, float dy, float depth) { return {kEyeX + dx, kEyeY + dy, kEyeZ - depth}; }

std::int32_t clip_model(const std::string& clip) {
  // The ids exist only once a plain desk file has been built, so the first lookup builds one and
  // drops the bytes. A name outside that file, such as a wallpaper's clip, makes at() throw.
  if (clip_models().empty()) (void)desk_bytes();
  return clip_models().at(clip);
}

namespace {

// Only two wallpapers are packed. The third row of the tables names xwall09, which is left out, so
// the desktop also meets a wallpaper it cannot find.
test::ArchiveBuilder desktop_archive_files(bool textured = false) {
  test::ArchiveBuilder b;
  b.add("xddesk01", desk_bytes(textured));
  b.add("xwall01", wall_bytes("xwall01", {230, 120, 40, 0x80}, textured));
  b.add("xwall02", wall_bytes("xwall02", {40, 200, 80, 0x80}, textured));
  b.add("xwindow", picture_bytes("xwindow", "xwindo00", 7, true));
  b.add("xcontrol", picture_bytes("xcontrol", "xcontrol", 6, false));
  b.add("xstaff", picture_bytes("xstaff", "staff1", 6, false));
  return b;
}

ArchiveRef opened(test::ArchiveBuilder& b) {
  auto archive = Archive::open(b.build());
  if (!archive) fatal("the synthetic desktop's archive does not open");
  return *archive;
}

}  // namespace

ArchiveRef desktop_archive() {
  test::ArchiveBuilder b = desktop_archive_files();
  return opened(b);
}

ArchiveRef desktop_archive_with_font() {
  auto archive = Archive::open(desktop_data_bin());
  if (!archive) fatal("the synthetic desktop's archive does not open");
  return *archive;
}

// Returns the builder still open, so that a caller can add members of its own before building the
// archive.
test::ArchiveBuilder desktop_archive_builder(bool with_font, bool textured) {
  test::ArchiveBuilder b = desktop_archive_files(textured);
  if (with_font) b.add("xasc00", font_bytes());
  return b;
}

Bytes desktop_data_bin() { return desktop_archive_builder().build(); }

std::map<std::pair<int, store::Group>, Bytes> desktop_groups_with_font() {
  auto files = desktop_groups();
  // Volume 0 stays as it is and any other volume is folded onto the kit's own, so the font records
  // lie where the desktop's are. They replace groups already there under the same key.
  for (auto& [key, bytes] : font_groups()) files[{key.first == 0 ? 0 : int{kKitVolume}, key.second}] = bytes;
  // The glyph rows show letters, so a picture of a screen shows its text.
  const auto small = small_glyph_rows();
  // The small glyph rows are cut in two at byte 7168, so they must hold at least that many.
  const Bytes ef8x16(small.begin(), small.begin() + 7168), past(small.begin() + 7168, small.end());
  // Runs after the merge above, because it must replace the Fonts groups which that may have put
  // in.
  for (const int v : {0, int{kKitVolume}}) files[{v, store::Group::Fonts}] = fonts_file(ef8x16, past, large_glyph_rows());
  return files;
}

std::map<std::pair<int, store::Group>, Bytes> desktop_groups() {
  DesktopTables d;
  d.walls = {WallRow{"Evening", 0, "xwall01", "ANM_xwall01", {{"An evening", "sky"}}},
             WallRow{"Meadow", 1, "XWALL02", "ANM_xwall02", {{"A meadow", "in spring"}}},
             WallRow{"Lost", 2, "xwall09", "ANM_xwall09", {{"Never", "shipped"}}}};
  d.waves = {JukeboxRow{"Theme", 0, 0, 0, {{"The theme"}}, 3}, JukeboxRow{"Town", 0, 1, 0, {{"A town"}}, 4}};
  d.streams = {StreamRow{"Opening", {{"The opening"}}, 100}};
  d.stream_volumes = {1};
  d.news = {NewsRow{0, 0, "Headline", "XNEWS", "TEX_news", 206}, NewsRow{1, 0, "Old news", "XNEWS", "TEX_news", 206}};
  d.mail_yes = "Yes", d.mail_no = "No", d.mail_nores = "No reply", d.mail_send_comp = "Sent";
  d.mail_sel_remail = "Reply?", d.mail_send_mail = "Send?", d.mail_newmail = "New mail!";
  d.mail_count = {"You have ", " new mail", "No new mail", " new mails"};
  d.audio_snd_mode = "Sound", d.audio_str_mode = "Movie";
  d.audio_lock = std::vector<std::string_view>(11, "help");

  // Replies are matched to mails by position, so each mail pushed gets one entry, here an empty
  // one.
  Mail m;
  for (int i = 0; i < 3; ++i) {
    m.mails.push_back(MailRow{i, 0, 0, "From a friend", "Hello", 0, {"How are you?", "Write back."}});
    m.replies.push_back(MailReplies{});
  }
  m.remails = {BoardPost{0, "me", "now", {"Fine."}}};
  // Copies taken after the lists are filled; done earlier they would be empty.
  m.mails_parody = m.mails, m.replies_parody = m.replies, m.remails_parody = m.remails;

  StaffRoll roll;
  // The first page's picture is in the xstaff file of the archive, while the second names a
  // texture which that file does not hold.
  roll.pages = {StaffPage{std::vector<StaffCredit>{{-1, -1, "THE DESKTOP"}}, "TEX_staff1"},
                StaffPage{std::nullopt, "TEX_missing"}};
  roll.qrs = "XSTAFF";
  roll.rnd_fadein = 22, roll.rnd_fadeout = 4, roll.bg_fix = 3, roll.bg_fadein = 4, roll.bg_fadeout = 4;
  roll.onlybg_fadein = 2, roll.onlybg_fadeout = 2, roll.onlybg_fix = 3;

  // Starts from the card and title groups and puts the four desktop groups over them, so the same
  // key keeps the record made here.
  std::map<std::pair<int, store::Group>, Bytes> files = card_title_groups();
  files[{kKitVolume, store::Group::Desktop}] = test::record_bytes(d);
  files[{kKitVolume, store::Group::Mail}] = test::record_bytes(m);
  files[{kKitVolume, store::Group::DtMenu}] = test::record_bytes(MenuTable().table);
  files[{kKitVolume, store::Group::StaffRoll}] = test::record_bytes(roll);
  return files;
}

SaveContext desktop_save() {
  SaveContext ctx = SaveContext::make_default();
  SaveData& s = *ctx.save;
  s.set_u16(SaveData::kConfirmMask, kKitConfirm);
  s.set_u16(SaveData::kCancelMask, kKitCancel);
  // Only mails 0 and 1 of the three in the tables are put into the save.
  s.put_mail(0, 1);
  s.put_mail(1, 1);
  s.set_u8(kNewsStates, 1);
  s.set_u8(kNewsStates + 1, 3);
  // 0x7 sets bits 0 to 2, one for each wallpaper row, the one without a file included.
  s.set_u32(SaveData::kWallBits, 0x7);
  s.set_u8(kMusicByte, 3);
  return ctx;
}

DesktopAssets desktop_files(const ArchiveRef& archive) {
  // The kit's archive has no game font: the one made in code lays text out as the blank
  // one did and shows its letters.
  DesktopAssets a;
  a.archive = archive;
  // The desk file is read from the archive passed in, so any archive given here must hold an
  // xddesk01; without it the run ends.
  auto desk = QrsFile::load(*archive, "xddesk01");
  if (!desk) fatal("the synthetic desktop's xddesk01 does not load");
  a.desk = *desk;
  a.font = glyph_font();
  a.volume = kKitVolume;
  return a;
}

DesktopRig::DesktopRig(std::optional<SaveContext> ctx) {
  // The default save is built only when the caller gives none.
  auto made = DesktopState::make(desktop_files(archive), ctx ? std::move(*ctx) : desktop_save());
  if (!made) fatal(fmt::format("the synthetic desktop does not build: {}", made.error().error.display()));
  desk = std::move(*made);
}

gs::GsFrame DesktopRig::frame(const PadState& pad) {
  gs::GsFrame f = desk->update(pad);
  // The rig holds the codes of the latest frame only. A moved-from vector has no promised content,
  // so the desktop's list is cleared explicitly before the next update.
  codes = std::move(desk->codes);
  desk->codes.clear();
  return f;
}

void DesktopRig::until_input() {
  // Runs frames without input until the icons accept it, and none if they already do. After 200
  // frames it gives up without a sign, so a test that depends on the state should check it.
  for (int i = 0; i < 200 && !(desk->state == DesktopState::kIcons && desk->shell.input_enabled == 1); ++i) frame();
}

// Covers the last frame alone, in code order and with repeats kept; sounds of earlier frames are
// gone by then.
std::vector<std::uint32_t> DesktopRig::sounds() const {
  std::vector<std::uint32_t> out;
  for (const MenuCode& c : codes)
    if (c.code == kCodeSound) out.push_back(c.a);
  return out;
}

}  // namespace tovel::desktop::testing
