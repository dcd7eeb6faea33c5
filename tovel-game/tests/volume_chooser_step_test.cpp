// The volume chooser's steps in the list form, with stand-in logo movies: which disc the
// logos come from, the skip and a missing logo, the music after them, the cursor over
// the discs present, the 24-frame countdown to the Boot and the note it writes, and the
// list's lines and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "archive_builder.h"
#include "glyph_font.h"
#include "folder_snapshot.h"
#include "iso_builder.h"
#include "tovel/data/log.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/volume_chooser.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using Discs = std::array<std::optional<fs::path>, 4>;

// A logo of `pictures` pictures; the decoder's count is the pictures handed out.
class LogoFeed final : public MovieFeed {
 public:
  explicit LogoFeed(std::uint32_t pictures) : pictures_(pictures) {}
  DataResult<std::optional<gs::GsFrame>> next_frame() override {
    if (out_ == pictures_) return std::nullopt;
    gs::GsFrame f;
    f.clear_colour = 0x100 + ++out_;
    return f;
  }
  std::optional<std::vector<std::int16_t>> take_pcm() override { return std::nullopt; }
  std::uint32_t pictures_output() const override { return out_; }

 private:
  std::uint32_t pictures_, out_ = 0;
};

// Every logo asked for, as "DISC PATH", each of `pictures` pictures; those named in
// `missing` fail to open.
ChooserMovieStart logos_of(std::vector<std::string>& asked, std::uint32_t pictures,
                           std::set<std::string> missing = {}) {
  return [&asked, pictures, missing](const fs::path& disc, std::string_view path, std::vector<ModeRequest>& requests)
             -> std::expected<MoviePlayback, std::string> {
    asked.push_back(fmt::format("{} {}", disc.string(), path));
    if (missing.contains(std::string(path))) return std::unexpected(fmt::format("{}: not found", path));
    return MoviePlayback::start(std::make_unique<LogoFeed>(pictures), path, false, requests);
  };
}

std::vector<std::string> request_texts(const std::vector<ModeRequest>& requests) {
  std::vector<std::string> out;
  for (const ModeRequest& r : requests) out.push_back(request_text(r));
  return out;
}

PadFrame pressing(std::uint32_t buttons) {
  PadFrame pad;
  pad.pressed = buttons, pad.repeat = buttons;
  return pad;
}

const ArchiveRef& empty_archive() {
  static const ArchiveRef archive = *Archive::open(test::ArchiveBuilder().add("none.qrs", std::string_view("-")).build());
  return archive;
}

VolumeChooser test_chooser(const Discs& discs, std::vector<std::string>& asked, std::uint32_t pictures = 2,
                      std::set<std::string> missing = {}) {
  VolumeChooser c = VolumeChooser::make(discs, std::unexpected(std::string("absent")), std::nullopt, *empty_archive(),
                                        VolumeChooser::kNoArt);
  c.movie = logos_of(asked, pictures, std::move(missing));
  return c;
}

// The main-volume option of a fresh save, which the music plays at without a settings file.
std::int16_t fresh_main_volume() { return desktop::SaveContext::make_default().save->i16_at(33822); }

// Steps until the logos are over (at most `limit` steps); the steps taken.
int past_logos(VolumeChooser& c, int limit = 200) {
  int steps = 0;
  while ((c.logo || c.logo_index < 3) && steps < limit) {
    c.step(PadFrame{});
    ++steps;
  }
  return steps;
}

TEST(VolumeChooserStep, TheLogosComeFromTheFirstDiscPresentOfVolumesThreeOneTwoFour) {
  struct Case {
    const char* name;
    Discs discs;
    std::set<std::string> missing;
    std::vector<std::string> asked;
    std::vector<std::string> warnings;
  } cases[] = {
      {"volumes 1 and 4: the first volume's", {"a.iso", std::nullopt, std::nullopt, "d.iso"}, {},
       {"a.iso PSS/LOGO_B.PSS", "a.iso PSS/LOGO_C.PSS", "a.iso PSS/LOGO_H.PSS"}, {}},
      // The third volume's disc is also where the menu scene is looked for.
      {"volumes 2 to 4: the third volume's", {std::nullopt, "b.iso", "c.iso", "d.iso"}, {},
       {"c.iso PSS/LOGO_B.PSS", "c.iso PSS/LOGO_C.PSS", "c.iso PSS/LOGO_H.PSS"},
       {"launcher: c.iso: No such file or directory; a list instead"}},
      {"volumes 2 and 4: the second volume's", {std::nullopt, "b.iso", std::nullopt, "d.iso"}, {},
       {"b.iso PSS/LOGO_B.PSS", "b.iso PSS/LOGO_C.PSS", "b.iso PSS/LOGO_H.PSS"}, {}},
      {"a missing logo warns and the next plays", {"a.iso", "b.iso", std::nullopt, std::nullopt},
       {"PSS/LOGO_C.PSS"}, {"a.iso PSS/LOGO_B.PSS", "a.iso PSS/LOGO_C.PSS", "a.iso PSS/LOGO_H.PSS"},
       {"launcher: PSS/LOGO_C.PSS: not found"}},
      {"no disc: no logo at all", {}, {}, {}, {}},
  };
  log::install(*log::Filter::parse("warn"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)log::ConsoleLog::take();
    std::vector<std::string> asked;
    VolumeChooser v = test_chooser(c.discs, asked, 2, c.missing);
    past_logos(v);
    EXPECT_EQ(asked, c.asked);
    const auto lines = log::ConsoleLog::take();
    ASSERT_EQ(lines.size(), c.warnings.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos) << lines[i];
  }
}

TEST(VolumeChooserStep, EachLogoShowsItsPicturesAtTheFullRateThenTheMusicStarts) {
  std::vector<std::string> asked;
  VolumeChooser v = test_chooser({"a.iso", std::nullopt, std::nullopt, "d.iso"}, asked, 2);
  std::vector<std::string> seen;
  for (int i = 0; i < 13; ++i) {
    const gs::GsFrame frame = v.step(PadFrame{});
    seen.push_back(fmt::format("{:x} {} /{}", frame.clear_colour, v.status_text(), v.frame_divisor()));
    for (const std::string& r : request_texts(v.take_requests())) seen.push_back(r);
  }
  // Two pictures each shown twice; the end of one logo and the start of the next in one step.
  const std::vector<std::string> want{
      "101 launcher - logo 1 /1", "101 launcher - logo 1 /1", "102 launcher - logo 1 /1", "102 launcher - logo 1 /1",
      "101 launcher - logo 2 /1", "MovieAudioStop", "101 launcher - logo 2 /1", "102 launcher - logo 2 /1",
      "102 launcher - logo 2 /1", "101 launcher - logo 3 /1", "MovieAudioStop", "101 launcher - logo 3 /1",
      "102 launcher - logo 3 /1", "102 launcher - logo 3 /1",
      // The list form at half the rate: no font, so an empty frame.
      "0 launcher - .murk//Saltwhirl - frame 1 /2", "MovieAudioStop", "AllSoundOff", "SqLoad(Title)",
      fmt::format("MainVolume({})", fresh_main_volume()), "SqPlay(0)"};
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(v.menu_active);
  EXPECT_FALSE(v.scene);
}

TEST(VolumeChooserStep, AStartPastElevenPicturesSkipsEveryLogoLeft) {
  struct Case {
    const char* name;
    int press_at;  // the step of the press
    std::size_t logos;
  } cases[] = {
      {"a press before the twelfth picture is not remembered", 20, 3},
      {"a press past eleven pictures skips the rest", 24, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    VolumeChooser v = test_chooser({"a.iso", "b.iso", std::nullopt, std::nullopt}, asked, 20);
    for (int i = 0; i < c.press_at; ++i) v.step(PadFrame{});
    v.step(pressing(pad::kStart));
    past_logos(v);
    EXPECT_EQ(asked.size(), c.logos);
  }
}

TEST(VolumeChooserStep, TheMusicPlaysAtTheSettingsVolumeOrAFreshSavesOption) {
  std::vector<std::string> asked;
  VolumeChooser with_file = test_chooser({"a.iso", "b.iso", std::nullopt, std::nullopt}, asked);
  with_file.main_volume = 256;
  past_logos(with_file);
  const auto got = request_texts(with_file.take_requests());
  EXPECT_NE(std::ranges::find(got, "MainVolume(256)"), got.end()) << fmt::format("{}", fmt::join(got, ", "));
}

TEST(VolumeChooserStep, TheCursorPassesOverMissingDiscsAndStopsAtTheEnds) {
  struct Case {
    const char* name;
    Discs discs;
    std::vector<std::uint32_t> buttons;
    std::vector<std::uint64_t> cursor;
    std::vector<std::string> sounds;
  } cases[] = {
      {"volumes 1 and 4", {"a.iso", std::nullopt, std::nullopt, "d.iso"},
       {pad::kDown, pad::kDown, pad::kUp, pad::kUp, pad::kDown},
       {3, 3, 0, 0, 3}, {"Se(6)", "Se(6)", "Se(6)"}},
      {"Up wins over Down", {"a.iso", "b.iso", "c.iso", std::nullopt}, {pad::kDown, pad::kUp | pad::kDown},
       {1, 0}, {"Se(6)", "Se(6)"}},
      {"Circle chooses nothing", {"a.iso", "b.iso", std::nullopt, std::nullopt}, {pad::kCircle, pad::kDown},
       {0, 1}, {"Se(6)"}},
      {"Start with no disc at all", {}, {pad::kStart, pad::kDown}, {0, 0}, {"Se(20)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    VolumeChooser v = test_chooser(c.discs, asked);
    past_logos(v);
    v.step(PadFrame{});
    (void)v.take_requests();
    std::vector<std::uint64_t> cursor;
    std::vector<std::string> sounds;
    for (const std::uint32_t b : c.buttons) {
      v.step(pressing(b));
      cursor.push_back(v.choice);
      for (const std::string& r : request_texts(v.take_requests())) sounds.push_back(r);
    }
    EXPECT_EQ(cursor, c.cursor);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_FALSE(v.chosen);
  }
}

TEST(VolumeChooserStep, AChoiceBootsItsDiscOnTheTwentyFifthStepAndIsKept) {
  const fs::path dir = test::scratch_dir("volume_chooser_boot");
  std::vector<std::string> asked;
  VolumeChooser v = test_chooser({dir / "a.disc", std::nullopt, std::nullopt, dir / "d.disc"}, asked);
  v.note_path = dir / "launcher.txt";
  past_logos(v);
  v.step(pressing(pad::kDown));
  (void)v.take_requests();
  v.step(pressing(pad::kCross));
  EXPECT_EQ(request_texts(v.take_requests()), std::vector<std::string>{"Se(4)"});
  ASSERT_TRUE(v.chosen);
  // During the countdown the pad does nothing; the Boot comes on the 25th step.
  const std::uint32_t pads[] = {pad::kUp, pad::kDown, pad::kStart, pad::kCross};
  for (int step = 1; step <= 25; ++step) {
    SCOPED_TRACE(step);
    v.step(pressing(pads[step % 4]));
    const auto got = request_texts(v.take_requests());
    EXPECT_EQ(v.choice, 3u);
    if (step < 25) {
      EXPECT_TRUE(got.empty()) << got.front();
      EXPECT_EQ(v.status_text().find("launcher - .murk//Brackmoore"), 0u) << v.status_text();
      EXPECT_FALSE(fs::exists(dir / "launcher.txt"));
    } else {
      EXPECT_EQ(got, std::vector<std::string>{fmt::format("Boot(\"{}\")", (dir / "d.disc").string())});
    }
  }
  EXPECT_EQ(test::read_text(dir / "launcher.txt"), "3\n");
  EXPECT_FALSE(v.chosen);

  // A switch that failed leaves the chooser: the list form sets itself up again, its
  // music with it, and the menu takes the pad once more.
  v.step(PadFrame{});
  EXPECT_EQ(request_texts(v.take_requests()),
            (std::vector<std::string>{"AllSoundOff", "SqLoad(Title)", fmt::format("MainVolume({})", fresh_main_volume()),
                                      "SqPlay(0)"}));
  EXPECT_TRUE(v.menu_active);
  v.step(pressing(pad::kUp));
  EXPECT_EQ(v.choice, 0u);
}

TEST(VolumeChooserStep, ANoteThatCannotBeWrittenDoesNotStopTheBoot) {
  std::vector<std::string> asked;
  VolumeChooser v = test_chooser({"a.iso", "b.iso", std::nullopt, std::nullopt}, asked);
  v.note_path = fs::path("/nonexistent-folder/launcher.txt");
  past_logos(v);
  v.step(pressing(pad::kStart));
  (void)v.take_requests();
  for (int i = 0; i < 24; ++i) v.step(PadFrame{});
  EXPECT_TRUE(v.take_requests().empty());
  v.step(PadFrame{});
  EXPECT_EQ(request_texts(v.take_requests()), std::vector<std::string>{"Boot(\"a.iso\")"});
}

// The list's text batches: their colour and the top of their quads, in drawing order.
struct ListLine {
  std::array<std::uint8_t, 4> rgba;
  float top;
  bool operator==(const ListLine&) const = default;
};
std::vector<ListLine> list_lines(const gs::GsFrame& frame) {
  std::vector<ListLine> out;
  for (const gs::GsItem& item : frame.items) {
    const auto* b = std::get_if<gs::GsBatch>(&item);
    if (!b || !b->texture || !std::holds_alternative<gs::texref::Picture>(*b->texture) || b->vertices.empty()) continue;
    float top = b->vertices[0].y;
    for (const auto& vx : b->vertices) top = std::min(top, vx.y);
    const ListLine line{b->vertices[0].rgba, top};
    // Each glyph's drop shadow is drawn under it in a dark grey; only the text's own
    // colour counts.
    if (line.rgba == std::array<std::uint8_t, 4>{0x10, 0x10, 0x10, 0x80}) continue;
    if (out.empty() || out.back().rgba != line.rgba || std::abs(out.back().top - top) > 1) out.push_back(line);
  }
  // A layer gives its batches last-pushed first: the lines top to bottom.
  std::ranges::sort(out, {}, &ListLine::top);
  return out;
}

TEST(VolumeChooserStep, TheListShowsTheVolumesInTheirColours) {
  std::vector<std::string> asked;
  VolumeChooser v = VolumeChooser::make({"a.iso", std::nullopt, std::nullopt, "d.iso"}, std::unexpected(std::string()),
                                        desktop::testing::glyph_font(), *empty_archive(), VolumeChooser::kNoArt);
  v.movie = logos_of(asked, 1, {"PSS/LOGO_B.PSS", "PSS/LOGO_C.PSS", "PSS/LOGO_H.PSS"});
  const gs::GsFrame first = v.step(PadFrame{});
  EXPECT_EQ(first.clear_colour, VolumeChooser::kListFrameWord);
  const std::array<std::uint8_t, 4> grey{0x80, 0x80, 0x80, 0x80}, yellow{0x80, 0x80, 0x28, 0x80},
      dim{0x30, 0x30, 0x30, 0x80};
  const auto lines = list_lines(first);
  ASSERT_EQ(lines.size(), 5u);
  const std::array<std::uint8_t, 4> want[] = {grey, yellow, dim, dim, grey};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].rgba, want[i]);
    if (i > 0) {
      EXPECT_GT(lines[i].top, lines[i - 1].top) << "each line below the one before";
    }
  }
  // Down moves the highlight to the fourth volume.
  v.step(pressing(pad::kDown));
  const auto moved = list_lines(v.step(PadFrame{}));
  ASSERT_EQ(moved.size(), 5u);
  EXPECT_EQ(moved[1].rgba, grey);
  EXPECT_EQ(moved[4].rgba, yellow);
  // Without a font the list is an empty frame.
  VolumeChooser bare = test_chooser({"a.iso", std::nullopt, std::nullopt, "d.iso"}, asked, 1);
  past_logos(bare);
  const gs::GsFrame none = bare.step(PadFrame{});
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.clear_colour, 0u);
  EXPECT_EQ(v.console_command("help"), "no console commands here");
}

}  // namespace
}  // namespace tovel
