// The game run end to end on small synthetic discs: start-up, the test card, the
// headless capture loop and the real renderer, checked through libpng and libwebp.
#include <webp/demux.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "flat_textures.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "game_run.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/data/store.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/savesys.h"
#include "tovel/game/capture.h"
#include "tovel/game/console_commands.h"
#include "tovel/game/game_app.h"
#include "tovel/game/run.h"
#include "webp_anim.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using test::Picture;
using test::read_png;

using test::GameOutput;
using test::play;

using Rgb = std::array<std::uint8_t, 3>;

// The card file's ten textures: sizes from 8 to 64 pixels a side, each one flat colour of
// its own; the even ones PSMT8, the odd ones PSMT4 whose pixels use the palette's second
// entry (the first is black), so a texture only shows its colour when its indices were
// read right.
struct CardTexture {
  // Exponents, not pixels: 3 stands for a side of 8 and 6 for one of 64.
  std::uint8_t w_log2, h_log2;
  Rgb colour;
  std::uint32_t width() const { return 1u << w_log2; }
  std::uint32_t height() const { return 1u << h_log2; }
};

// The width changes with each texture and the height with every second one. Textures 1 and 9 both
// come out as 16x8, the size the status lines below expect. Blue passes 255 from texture 5 on and
// wraps in the cast, but red climbs by 0x18 each time, so no two colours come within the tolerance
// of near().
std::vector<CardTexture> card_textures() {
  std::vector<CardTexture> t;
  for (int i = 0; i < 10; ++i)
    t.push_back({std::uint8_t(3 + i % 4), std::uint8_t(3 + (i / 2) % 4),
                 {std::uint8_t(0x10 + 0x18 * i), std::uint8_t(0xE0 - 0x15 * i), std::uint8_t(0x40 + 0x2B * i)}});
  return t;
}

Bytes card_file() {
  test::QrsBuilder q("xddesk01");
  const auto textures = card_textures();
  for (std::size_t i = 0; i < textures.size(); ++i) {
    const CardTexture& t = textures[i];
    const test::QrsColour c{t.colour[0], t.colour[1], t.colour[2], 0x80};
    // Both formats are handed one index per pixel in a byte of its own, the 4-bit one too, so this
    // count serves both calls.
    const std::size_t pixels = std::size_t(t.width()) * t.height();
    const std::string stem = "t" + std::to_string(i);
    if (i % 2 == 0) q.indexed8(stem, t.w_log2, t.h_log2, std::vector<std::uint8_t>(pixels, 0), {c});
    else q.indexed4(stem, t.w_log2, t.h_log2, std::vector<std::uint8_t>(pixels, 1), {{0, 0, 0, 0x80}, c});
  }
  return q.build();
}

// A channel may be off by up to 2, which leaves room for rounding in blending and scaling; a
// difference of 3 fails.
bool near(Rgb a, Rgb b) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(int(a[k]) - int(b[k])) > 2) return false;
  return true;
}

std::string rgb_text(Rgb c) { return fmt::format("#{:02x}{:02x}{:02x}", c[0], c[1], c[2]); }

// Reads the file back through libwebp's demuxer and returns each frame's duration in milliseconds.
// If the file is no WebP the list is empty and *count is left alone, so callers set it to 0 first.
std::vector<int> frame_durations(const fs::path& file, std::uint32_t* count) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // WebPData only points into the string, and the demuxer reads from there, so bytes has to
  // outlive demux.
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  std::vector<int> durations;
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) return durations;
  *count = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
  WebPIterator it;
  // Frames are numbered from 1 here; 0 would ask for the last one. The call already fills the
  // iterator with the first frame, which is why its duration is stored before WebPDemuxNextFrame
  // moves on.
  if (WebPDemuxGetFrame(demux, 1, &it)) {
    do durations.push_back(it.duration);
    while (WebPDemuxNextFrame(&it));
    WebPDemuxReleaseIterator(&it);
  }
  WebPDemuxDelete(demux);
  return durations;
}

TEST(WebpAnimation, FrameTimesSizesAndTheEnd) {
  // Gaps of 0 (the first frame), 2 and 2 blanks: 0, 33 and 67 ms; a last gap of 2 ends at 100.
  EXPECT_EQ(blanks_to_ms(0), 0);
  EXPECT_EQ(blanks_to_ms(2), 33);
  EXPECT_EQ(blanks_to_ms(4), 67);
  EXPECT_EQ(blanks_to_ms(6), 100);
  // 2^40 blanks come to far more milliseconds than an int32 holds, so the result stops at the
  // largest one instead of wrapping.
  EXPECT_EQ(blanks_to_ms(std::uint64_t{1} << 40), 2147483647);

  auto anim = WebpAnimation::start(512, 448, 80);
  ASSERT_TRUE(anim) << anim.error();
  // A 512 x 448 picture at four bytes a pixel takes 917504 bytes, so this one is a single byte
  // short. The push_back further down completes it, and the same animation must still accept
  // frames after the refusal.
  std::vector<std::uint8_t> frame(917503, 0x40);
  auto refused = anim->add(frame, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a 917503-byte frame for 512x448");
  frame.push_back(0x40);
  for (std::int32_t at : {0, 33, 67}) {
    // The fills are 0, 99 and 201, so the three pictures differ and all fit in a byte.
    std::fill(frame.begin(), frame.end(), std::uint8_t(at * 3));
    ASSERT_TRUE(anim->add(frame, at));
  }
  auto bytes = anim->finish(100);
  ASSERT_TRUE(bytes) << bytes.error();
  const fs::path file = test::scratch_dir("webp_times") / "times.webp";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  std::uint32_t count = 0;
  // Each duration is the gap to the next time: 33 - 0, 67 - 33 and 100 - 67. The last gap exists
  // only because finish() is given the end time.
  EXPECT_EQ(frame_durations(file, &count), (std::vector<int>{33, 34, 33}));
  EXPECT_EQ(count, 3u);
}

// Builds the discs once and shares them, the known-disc rows and one scratch folder among the
// suite's tests. Pictures of all tests land in that folder, so a new test needs file names of its
// own.
class GameRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = test::scratch_dir("game_run");
    test::use_manifest_finders(dir_);
    // The root is set once per process; a suite that ran before keeps its own otherwise.
    DataDir::clear_root_for_tests();
    DataDir::set_root(dir_ / "data");
    gcmn_ = test::manifest_gcmn(Volume::from_index(0));
    rows_[0] = test::gcmn_row_for(Volume::from_index(0), gcmn_);
    // The row describes the synthetic program file, which lets the discs built from it be
    // recognised as the volume of index 0. It has to be registered before a test runs the game.
    set_known_gcmn_for_tests(rows_);
    // Without the tool no disc is written and ok_ stays false; SetUp() deals with that for each
    // test.
    if (!test::tool_available("xorriso")) return;
    const Bytes archive = test::ArchiveBuilder().add("xddesk01.qrs", card_file()).build();
    // With the game font the quit prompt can be drawn; its ink is white.
    const Bytes with_font = test::ArchiveBuilder()
                                .add("xddesk01.qrs", card_file())
                                .add("xasc00.qrs", test::game_font_file({0xFF, 0xFF, 0xFF, 0x80}))
                                .build();
    // The chain stops at the first disc that cannot be written, leaving ok_ false. For nodata.iso
    // the empty bytes are ignored, since the last argument leaves DATA.BIN out altogether;
    // noarchive.iso has the file, but filled with a pattern.
    ok_ = make_disc("card.iso", archive, true) && make_disc("font.iso", with_font, true) &&
          make_disc("nodata.iso", {}, false) && make_disc("noarchive.iso", test::pattern_bytes(5000, 3), true);
    test::IsoTree stranger;
    stranger.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n");
    // The boot line and the archive are as good as those of card.iso, but no row is registered for
    // these 1234 bytes, so the disc counts as unknown.
    stranger.file("DATA/GCMN.PRG", test::pattern_bytes(1234, 9));
    stranger.file("DATA/DATA.BIN", archive);
    ok_ = ok_ && stranger.write(dir_ / "stranger.iso").has_value();
  }
  // The rows and the finders belong to the process, not to this suite, and would otherwise stay in
  // force for the suites that run later.
  static void TearDownTestSuite() {
    set_known_gcmn_for_tests({});
    test::forget_manifest_finders();
  }

  static bool make_disc(const std::string& name, const Bytes& data_bin, bool with_data) {
    test::IsoTree tree;
    tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n");
    test::add_manifest_programs(tree, Volume::from_index(0));
    if (with_data) tree.file("DATA/DATA.BIN", data_bin);
    return tree.write(dir_ / name).has_value();
  }

  void SetUp() override {
    // Asked before ok_, because a missing xorriso also leaves ok_ false and would be reported as
    // discs that could not be written.
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ok_) << "the test discs could not be written";
  }

  static std::string disc(const char* name) { return (dir_ / name).string(); }

  static inline fs::path dir_;
  static inline Bytes gcmn_;
  static inline std::array<GcmnRow, 1> rows_;
  static inline bool ok_ = false;
};

TEST_F(GameRunTest, TestCardShotShowsTheCellsAndTheHighlightMovedByPresses) {
  const fs::path shot = dir_ / "card.png", webp = dir_ / "card-moves.webp";
  GameOutput r = play({"--iso", disc("card.iso"), "--mode", "test-card", "--shot", shot.string(), "--frames", "10",
                       "--press", "3:right,6-7:down", "--every", "5", "--webp", webp.string(), "--webp-every", "5"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("tovel-game build "));
  EXPECT_EQ(store::instance().disc(Volume::from_index(0)), fs::path(disc("card.iso")));
  // Right at frame 3 and Down held from frame 6 (repeating once) select 1 + 8 = 9.
  const std::string status = "test card xddesk01 - texture 10/10 (16x8)";
  // The number in a picture's name counts finished frames. card-000005 is taken after frame 4,
  // when the Right at 3 has moved the highlight and the Down at 6 is still to come, hence texture
  // 2 of 10.
  EXPECT_NE(r.out.find(dir_.string() + "/card-000005.png: test card xddesk01 - texture 2/10 (16x8)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(dir_.string() + "/card-000010.png: " + status + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(status + " after 10 frames -> " + fs::canonical(shot).string() + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2 frames -> " + fs::canonical(webp).string() + "\n"), std::string::npos) << r.out;

  const Picture early = read_png(dir_ / "card-000005.png"), last = read_png(shot);
  ASSERT_EQ(last.width, 512u);
  ASSERT_EQ(last.height, 448u);
  ASSERT_EQ(early.width, 512u);
  ASSERT_EQ(early.height, 448u);
  // The background blends from corner to corner.
  EXPECT_NE(last.at(2, 2), last.at(509, 445));

  // Each texture fills its cell from (72 column + 16, 72 row + 16), scaled to 64 pixels
  // on its longer side, in its own colour; past its extent lies the background. The
  // eighth column starts at x = 520, right of the 512-pixel frame.
  const auto textures = card_textures();
  for (const Picture* p : {&early, &last}) {
    for (std::size_t i = 0; i < textures.size(); ++i) {
      if (i % 8 == 7) continue;
      const CardTexture& t = textures[i];
      SCOPED_TRACE(fmt::format("{} cell {}", p == &early ? "frame 5" : "frame 10", i));
      // Cell 9 lies in column 1 of row 1, so x and y are both 72 + 16 = 88.
      const std::uint32_t x = 72 * (i % 8) + 16, y = 72 * (i / 8) + 16;
      // Sides are powers of two up to 64, so the division is exact. A 16x8 texture is scaled by 4
      // and covers 64 x 32 pixels.
      const std::uint32_t scale = 64 / std::max(t.width(), t.height());
      const std::uint32_t w = scale * t.width(), h = scale * t.height();
      // Two opposite corners, one pixel inside the edge, and the middle: a texture that is
      // shifted, cropped or wrongly scaled misses at least one of them.
      for (auto [px, py] : {std::pair{x + 1, y + 1}, {x + w / 2, y + h / 2}, {x + w - 2, y + h - 2}})
        EXPECT_TRUE(near(p->at(px, py), t.colour)) << rgb_text(p->at(px, py)) << " at " << px << "," << py
                                                   << " for " << rgb_text(t.colour);
      // Six pixels past the edge is outside the texture even at the full 64 pixels, and still
      // short of the next cell, which starts 72 pixels on.
      EXPECT_FALSE(near(p->at(x + w + 6, y + 1), t.colour));
      EXPECT_FALSE(near(p->at(x + 1, y + h + 6), t.colour));
    }
  }

  // The highlight rings the selected cell only (cell 1 at frame 5, cell 9 at the end),
  // brightening red and green; under the others the background stays as it was.
  auto ring = [](const Picture& p, int cell) { return p.at(72 * (cell % 8) + 16 - 2, 72 * (cell / 8) + 16 - 2); };
  // Compares the same spot in two pictures, so the blend of the background cancels out and a rise
  // of more than 0x30 can come only from the highlight.
  auto brighter = [](Rgb lit, Rgb plain) { return lit[0] > plain[0] + 0x30 && lit[1] > plain[1] + 0x30; };
  EXPECT_TRUE(brighter(ring(early, 1), ring(last, 1))) << rgb_text(ring(early, 1)) << " " << rgb_text(ring(last, 1));
  EXPECT_TRUE(brighter(ring(last, 9), ring(early, 9))) << rgb_text(ring(last, 9)) << " " << rgb_text(ring(early, 9));
  for (int cell : {0, 2, 3, 8}) EXPECT_EQ(ring(early, cell), ring(last, cell)) << "cell " << cell;

  // Frames 0 and 5 at 0 and 83 ms; the last lasts five blanks, to 167 ms.
  std::uint32_t count = 0;
  // Times are rounded, not gaps: five blanks give 83 ms and ten give 167, which makes the second
  // duration 84 although both frames last five blanks.
  EXPECT_EQ(frame_durations(webp, &count), (std::vector<int>{83, 84}));
  EXPECT_EQ(count, 2u);
}

// Starting at frame 2 and taking every third of 11 frames records 2, 5 and 8. The times count from
// the first recorded frame, so the animation starts at 0 and not at the time of frame 2.
TEST_F(GameRunTest, WebpFramesAndTimesReadBack) {
  const fs::path webp = dir_ / "card.webp";
  GameOutput r = play({"--iso", disc("card.iso"), "--mode", "test-card", "--webp", webp.string(), "--webp-from", "2",
                "--webp-every", "3", "--frames", "11", "--webp-quality", "60"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("test card xddesk01 - texture 1/10 (8x8) after 11 frames\n3 frames -> " +
                       fs::canonical(webp).string() + "\n"),
            std::string::npos)
      << r.out;

  std::ifstream in(webp, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  ASSERT_NE(demux, nullptr);
  EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), 512u);
  EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT), 448u);
  WebPDemuxDelete(demux);
  // Frames at 0, 50 and 100 ms (3 and 6 blanks); the last lasts 3 blanks, to 150 ms.
  std::uint32_t count = 0;
  EXPECT_EQ(frame_durations(webp, &count), (std::vector<int>{50, 50, 50}));
  EXPECT_EQ(count, 3u);
}

// A shot whose name ends in .webp becomes the animation itself, with no still beside it. A run of
// zero frames still writes a picture of full size and reports the card's first texture.
TEST_F(GameRunTest, ShotNamedWebpRecordsAnimationOnlyAndZeroFramesDrawNothing) {
  const fs::path webp = dir_ / "only.webp";
  GameOutput r = play({"--iso", disc("card.iso"), "--mode", "test-card", "--shot", webp.string(), "--frames", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The two lines must follow each other directly: the status line ends without the arrow and path
  // it carries when a still was written.
  EXPECT_NE(r.out.find("after 4 frames\n4 frames -> "), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "only.png"));

  const fs::path shot = dir_ / "zero.png";
  // The colon with no file name after it selects the same card as plain test-card.
  GameOutput z = play({"--iso", disc("card.iso"), "--mode", "test-card:", "--shot", shot.string(), "--frames", "0"});
  ASSERT_EQ(z.code, 0) << z.err;
  EXPECT_NE(z.out.find("test card xddesk01 - texture 1/10 (8x8) after 0 frames -> "), std::string::npos) << z.out;
  EXPECT_EQ(read_png(shot).width, 512u);
}

// The quit prompt's box lies in the middle of the 512 x 448 picture; its title row and
// its first answer, on which it opens.
constexpr std::uint32_t kBoxX = (512 - 224) / 2, kBoxY = (448 - 84) / 2;

bool white(Rgb c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; }

// Counts matching pixels in a strip 16 rows high and as wide as the prompt's box, x from 144 to
// 367. The text rows are found this way without tying the tests to the shape of single letters.
int pixels_in_row(const Picture& p, std::uint32_t y0, const std::function<bool(Rgb)>& has) {
  int n = 0;
  for (std::uint32_t y = y0; y < y0 + 16; ++y)
    for (std::uint32_t x = kBoxX; x < kBoxX + 224; ++x) n += has(p.at(x, y));
  return n;
}

// --quit 5 --frames 20: frames 0 to 5 step the card (a Right at 2 moves its highlight),
// frame 5's picture is frozen, and from frame 6 on every frame says the prompt is open
// while the card stands still behind it: a Right at 9 never reaches it, the pictures
// carry no status line, and they show the prompt's box over frame 5's picture.
TEST_F(GameRunTest, QuitPromptHoldsTheGameStillFromTheFrameAfterItOpens) {
  const fs::path shot = dir_ / "held.png", webp = dir_ / "held.webp";
  // A picture is asked for after each frame, so that the one where the prompt appears can be told
  // from the one before it.
  GameOutput r = play({"--iso", disc("font.iso"), "--mode", "test-card", "--shot", shot.string(), "--frames", "20",
                       "--quit", "5", "--press", "2:right,9:right", "--every", "1", "--webp", webp.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("the console's font"), std::string::npos) << r.err;
  for (std::uint32_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(fmt::format("frame {}", i));
    const std::string prompt = fmt::format("frame {}: quit prompt Open\n", i);
    const std::string status = fmt::format("{}/held-{:06}.png: test card xddesk01 - texture {}/10", dir_.string(),
                                           i + 1, i < 2 ? 1 : 2);
    // Both comparisons check presence and absence at once: frames 0 to 5 must have a status line
    // and no prompt line, frames 6 to 19 the reverse.
    EXPECT_EQ(r.out.find(prompt) != std::string::npos, i >= 6) << r.out;
    EXPECT_EQ(r.out.find(status) != std::string::npos, i <= 5) << r.out;
    // Held frames write their pictures too; only the status line is missing for them.
    EXPECT_TRUE(fs::exists(dir_ / fmt::format("held-{:06}.png", i + 1)));
  }
  EXPECT_EQ(r.out.find("quit prompt Quit"), std::string::npos);
  EXPECT_EQ(r.out.find("quit prompt Back"), std::string::npos);
  // Held frames count towards the 20, while the texture number stays where the Right at 2 left it.
  EXPECT_NE(r.out.find("texture 2/10 (16x8) after 20 frames -> " + fs::canonical(shot).string() + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("20 frames -> " + fs::canonical(webp).string() + "\n"), std::string::npos) << r.out;

  // File 000006 shows frame 5, the last one stepped, and 000007 shows frame 6, the first with the
  // prompt.
  const Picture frozen = read_png(dir_ / "held-000006.png"), first = read_png(dir_ / "held-000007.png"),
                last = read_png(shot);
  ASSERT_EQ(frozen.width, 512u);
  ASSERT_EQ(first.width, 512u);
  ASSERT_EQ(last.width, 512u);
  auto lit = [](Rgb c) { return c[0] > 240 && c[1] > 200 && c[1] < 240 && c[2] > 100 && c[2] < 140; };
  // The card alone has no white in the title's rows, so the white counted there in the later
  // pictures must come from the prompt.
  EXPECT_EQ(pixels_in_row(frozen, kBoxY + 10, white), 0);
  for (const Picture* p : {&first, &last}) {
    SCOPED_TRACE(p == &first ? "frame 6" : "frame 19");
    // The title in white and the highlighted "> Quit" over the plain "  Back to the game".
    EXPECT_GT(pixels_in_row(*p, kBoxY + 10, white), 20);
    EXPECT_GT(pixels_in_row(*p, kBoxY + 36, lit), 10);
    // The answers' strips start 20 rows apart and are 16 high, so they do not overlap, and the
    // highlight of the first cannot be counted for the second.
    EXPECT_EQ(pixels_in_row(*p, kBoxY + 56, lit), 0);
    // Outside the box the card of frame 5: its highlighted cell 1 and the background.
    for (auto [x, y] : {std::pair{2u, 2u}, {72u + 14, 14u}, {100u, 40u}, {509u, 445u}, {300u, 420u}})
      EXPECT_TRUE(near(p->at(x, y), frozen.at(x, y))) << rgb_text(p->at(x, y)) << " at " << x << "," << y << " for "
                                                      << rgb_text(frozen.at(x, y));
  }
}

// An answer other than Open closes the prompt on its frame, which shows the frozen game
// again; the card steps from the next frame on (its Right at 7 moves the highlight), and
// a Quit does not end the run.
TEST_F(GameRunTest, QuitPromptAnswersCloseItAndTheGameStepsAgain) {
  struct Case {
    const char* name;
    // Each schedule gives its answer on frame 5 and a Right on frame 7. The checks below name
    // those frames for all cases alike, so a new case has to keep to them.
    std::string press;
    const char* answer;
  } kCases[] = {
      {"Circle backs out", "5:circle,7:right", "Back"},
      {"Down and Cross back out", "4:down,5:cross,7:right", "Back"},
      {"Cross quits", "5:cross,7:right", "Quit"},
      {"Start confirms as Cross", "5:start,7:right", "Quit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path shot = dir_ / "answer.png";
    // Asked for at frame 2, the prompt is open on frames 3 and 4, is answered on 5, and the card
    // steps again from 6.
    GameOutput r = play({"--iso", disc("font.iso"), "--mode", "test-card", "--shot", shot.string(), "--frames",
                         "10", "--quit", "2", "--press", c.press, "--every", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (std::uint32_t i = 0; i < 10; ++i) {
      const std::string answer = i == 3 || i == 4 ? "Open" : i == 5 ? c.answer : "";
      const bool shown = r.out.find(fmt::format("frame {}: quit prompt ", i)) != std::string::npos;
      EXPECT_EQ(shown, !answer.empty()) << "frame " << i << "\n" << r.out;
      if (!answer.empty()) {
        EXPECT_NE(r.out.find(fmt::format("frame {}: quit prompt {}\n", i, answer)), std::string::npos) << r.out;
      }
      // A status line appears only for a frame the card stepped. Frame 5 has none, though the
      // prompt closes on it, because the frozen picture is shown once more.
      const bool stepped = r.out.find(fmt::format("answer-{:06}.png: ", i + 1)) != std::string::npos;
      EXPECT_EQ(stepped, i <= 2 || i >= 6) << "frame " << i << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("answer-000008.png: test card xddesk01 - texture 2/10 (16x8)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("texture 2/10 (16x8) after 10 frames -> "), std::string::npos) << r.out;
    // The answer's frame puts the frozen picture back: the prompt's title is gone.
    const Picture open = read_png(dir_ / "answer-000005.png"), closed = read_png(dir_ / "answer-000006.png");
    ASSERT_EQ(closed.width, 512u);
    ASSERT_EQ(open.width, 512u);
    EXPECT_GT(pixels_in_row(open, kBoxY + 10, white), 20);
    EXPECT_EQ(pixels_in_row(closed, kBoxY + 10, white), 0);
  }
}

// A disc without the game font gives no prompt: the font's warning, once, and the game
// plays on through frame 2 and after.
TEST_F(GameRunTest, QuitWithoutTheGameFontWarnsAndPlaysOn) {
  const fs::path shot = dir_ / "fontless.png";
  GameOutput r = play({"--iso", disc("card.iso"), "--mode", "test-card", "--shot", shot.string(), "--frames", "6",
                       "--quit", "2", "--press", "4:right"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string warning = "the console's font: not found: xasc00";
  const auto first = r.err.find(warning);
  EXPECT_NE(first, std::string::npos) << r.err;
  // Searching again from just past the first hit shows that the warning is printed once, not on
  // each frame.
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("quit prompt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("texture 2/10 (16x8) after 6 frames -> "), std::string::npos) << r.out;
}

// Runs the game with one thing wrong at a time. In this table code 1 goes with images, folders and
// files that cannot be opened, understood or written, and code 2 with options that are malformed
// or ask for something that cannot be run.
TEST_F(GameRunTest, WrongInputsEndWithTheirMessageAndCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;
  } kCases[] = {
      {"a missing image", {"--iso", disc("missing.iso"), "--mode", "test-card", "--shot", "x.png"}, 1,
       disc("missing.iso") + ": No such file or directory"},
      {"an image without DATA.BIN", {"--iso", disc("nodata.iso"), "--mode", "test-card", "--shot", "x.png"}, 1,
       disc("nodata.iso") + ": not found: DATA/DATA.BIN"},
      {"a DATA.BIN that is no archive", {"--iso", disc("noarchive.iso"), "--mode", "test-card", "--shot", "x.png"},
       1, "format: no gzip member at any 2048-byte sector of 5000 bytes"},
      {"a disc that is not known", {"--iso", disc("stranger.iso"), "--mode", "test-card", "--shot", "x.png"}, 1,
       disc("stranger.iso") + ": "},
      {"a texture file not in the archive", {"--iso", disc("card.iso"), "--mode", "test-card:nothere", "--shot",
        "x.png"}, 2, "nothere: not in DATA.BIN"},
      {"an unwritable shot", {"--iso", disc("card.iso"), "--mode", "test-card", "--shot",
        (dir_ / "no-such-folder" / "x.png").string(), "--frames", "1"}, 1,
       (dir_ / "no-such-folder" / "x.png").string() + ": No such file or directory"},
      {"a bad press schedule", {"--iso", disc("card.iso"), "--mode", "test-card", "--shot", "x.png", "--press",
        "1:jump"}, 2, "1:jump: unknown button"},
      {"a mode whose town cannot be built yet", {"--iso", disc("card.iso"), "--mode", "world", "--shot", "x.png"}, 2,
       "town 0: the town's descriptor is not ported yet"},
      {"the desktop on a disc without its files", {"--iso", disc("card.iso"), "--mode", "desktop", "--shot", "x.png"},
       2, "--mode desktop: "},
      {"--volume with --iso", {"--iso", disc("card.iso"), "--volume", "1", "--shot", "x.png"}, 2,
       "--volume picks a disc of a build: give --game DIR, or build one with `tovel-quodle --build`"},
      {"a build folder without discs", {"--game", (dir_ / "empty-build").string(), "--shot", "x.png"}, 1,
       (dir_ / "empty-build").string() + ": no build there (`tovel-quodle --build` makes one)"},
      {"a webp quality out of range", {"--iso", disc("card.iso"), "--webp-quality", "120"}, 2,
       "--webp-quality wants a number from 0 to 100, not 120"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GameOutput r = play(c.args);
    EXPECT_EQ(r.code, c.code);
    // Only a part of the error text has to match, so entries that end in a colon leave the reason
    // after it open.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Covers the refusals first, then one slot that is accepted, which is loaded back through the save
// machine to show that the written folder is usable. The console command is then held to the same
// answers.
TEST_F(GameRunTest, ImportCardAnswersOnStandardOutputOrLogsItsError) {
  const fs::path card = dir_ / "import-card", source = dir_ / "import-source", slots = dir_ / "import-slots";
  fs::create_directories(source);
  fs::create_directories(slots);
  // The folder exists and is not empty, so the refusal is about the missing save directory and not
  // about the path.
  std::ofstream(source / "readme.txt") << "not a save";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out, err;  // a part of each
  } cases[] = {
      {"no card", {"--iso", disc("card.iso"), "--no-card", "--import-card", source.string()}, 2, "",
       "--import-card: no memory card (--no-card)"},
      {"a missing source", {"--iso", disc("card.iso"), "--card", card.string(), "--import-card",
       (source / "none.ps2").string()}, 1, "", (source / "none.ps2").string() + ": No such file or directory"},
      {"nothing to import", {"--iso", disc("card.iso"), "--card", card.string(), "--import-card", source.string()}, 1,
       "", source.string() + ": no .murk save directory ("},
      {"a slot of no volume", {"--iso", disc("card.iso"), "--card", card.string(), "--import-card",
       (slots / "dmdata02").string()}, 1, "", "a slot of 0x3e8 bytes is no .murk save"},
  };
  // 1000 bytes are the 0x3e8 of the expected message. The table holds only the path, so it is
  // enough that the file exists before the loop runs.
  std::ofstream(slots / "dmdata02", std::ios::binary) << std::string(1000, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameOutput r = play(c.args);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // The import ends the program by itself: no line of the test card may show up in the output.
    EXPECT_EQ(r.out.find("texture"), std::string::npos) << "no mode ran";
  }

  // A volume-1 slot lands in the disc's save folder, and the save machine loads it from there.
  std::string slot(34096, '\0');
  // The body gets a pattern first and the header and the checked fields are written over it
  // afterwards; in the other order the pattern would destroy those that lie past byte 24.
  for (std::size_t k = 24; k < slot.size(); ++k) slot[k] = char(k * 5);
  slot.replace(0, 4, "Vesk");
  slot[desktop::kLevelByte] = 12, slot[desktop::kVolumeCounterByte] = 0, slot[desktop::kParodyByte] = 0;
  // Bytes 10 0e 00 00 read as a little-endian word are 0xE10, or 3600, the play time expected
  // below. The explicit length of 4 is needed because a plain C string would end at the first zero
  // byte.
  slot.replace(SaveData::kPlayTime, 4, std::string("\x10\x0e\x00\x00", 4));
  // The temporary stream closes at the end of the statement, so the slot is complete on disk
  // before the game opens it.
  std::ofstream(slots / "dmdata04", std::ios::binary) << slot;
  GameOutput r = play({"--iso", disc("card.iso"), "--card", card.string(), "--import-card", (slots / "dmdata04").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("imported into " + card.string() + ": SYN1-VOL1-0 (1 files)\n"), std::string::npos) << r.out;
  // Opened on the same folder the import wrote to, so the save machine sees exactly what the run
  // left there.
  desktop::FolderCard folder({card, std::nullopt}, 0);
  desktop::SaveSys sys;
  sys.mode = desktop::SaveSys::kModeLoad;
  sys.start(0);
  SaveData save = SaveData::zeroed();
  sys.update_title(folder, save);
  // The first update has to reach step 1 before the entries are looked at. Entries count from
  // zero, so dmdata04 is entry 3.
  ASSERT_EQ(sys.step, 1u);
  ASSERT_EQ(sys.entry(3).used, 1) << "the imported record validates";
  EXPECT_EQ(sys.entry(3).play_time, 3600u);
  // Slot, request and step are set by hand, which takes the machine straight to loading entry 3
  // without the steps in between.
  sys.slot = 3, sys.request = 8, sys.step = 4;
  sys.update_title(folder, save);
  EXPECT_EQ(sys.step, 0x2017u);
  // The save was zeroed before, so this first letter of the slot's header can only have come from
  // the loaded file.
  EXPECT_EQ(save.bytes()[0], 'V');

  // The console's import_card answers the same, for the running volume.
  GameApp app;
  // The volume is set but the card is not yet, which is what the first answer needs; the later
  // commands run after app.card is given.
  app.volume = Volume::from_index(0);
  EXPECT_EQ(run_console_command(app, "import_card " + (slots / "dmdata04").string()), "no memory card (--no-card)");
  app.card = dir_ / "console-card";
  EXPECT_EQ(run_console_command(app, "import_card " + (slots / "dmdata02").string()),
            "a slot of 0x3e8 bytes is no .murk save");
  // Two spaces stand before the path here, and the command must still find it.
  EXPECT_EQ(run_console_command(app, "import_card  " + (slots / "dmdata04").string()),
            "imported into " + app.card->string() + ": SYN1-VOL1-0 (1 files)");
}

// Runs the game twice on the same disc with the same arguments. Only the first run may report
// making the port's data; the second must find it already there.
TEST_F(GameRunTest, PortDataIsMadeOnceAndHelpTouchesNoDisc) {
  // A second image of Saltwhirl, its port folder cleared so it is fresh.
  std::filesystem::remove_all(dir_ / "data" / "data" / std::string(Volume::from_index(0).stem()));
  test::IsoTree tree;
  tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n");
  test::add_manifest_programs(tree, Volume::from_index(0));
  // The texture file is built with no textures in it, hence the count of 1/0 in the second run's
  // status line.
  tree.file("DATA/DATA.BIN", test::ArchiveBuilder().add("xddesk01.qrs", test::QrsBuilder("xddesk01").build()).build());
  ASSERT_TRUE(tree.write(dir_ / "second.iso"));
  const std::string notice = disc("second.iso") + ": the port's data made from the disc (once)\n";
  const std::string shot = (dir_ / "second.png").string();
  GameOutput first = play({"--iso", disc("second.iso"), "--mode", "test-card", "--shot", shot, "--frames", "1"});
  GameOutput again = play({"--iso", disc("second.iso"), "--mode", "test-card", "--shot", shot, "--frames", "1"});
  set_known_gcmn_for_tests(rows_);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find(notice), std::string::npos) << first.out;
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out.find(notice), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("texture 1/0 after 1 frames"), std::string::npos) << again.out;

  // Help is answered before the image is looked for, so a missing one does not matter and the exit
  // code is 0.
  GameOutput help = play({"--iso", disc("missing.iso"), "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("\nmodes: game (default)"), std::string::npos);
  // --version ends the run ahead of the unknown option after it, and prints exactly one line.
  GameOutput version = play({"--version", "--bogus"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

}  // namespace
}  // namespace tovel
