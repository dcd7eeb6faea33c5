// The title from power-on over a synthetic desktop file, as a session drives it: the
// typical first boot tick by tick, the sequence's edges, the card watch and the attract
// stream's white fades.
#include "tovel/demo/demo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "newgame_tables.h"
#include "title_kit.h"
#include "tovel/demo/newgame.h"
#include "tovel/desktop/desktop_mail.h"
#include "tovel/input/pad.h"

namespace tovel::demo {
namespace {

using testing::kCancel;
using testing::kConfirm;

// The system menu of the tests, which also pushes a scripted list of requests once.
class PushingMenu final : public TitleMenu {
 public:
  void set_mode(std::int32_t mode) override { inner.set_mode(mode); }
  void set_display(bool shown) override { inner.set_display(shown); }
  std::int16_t menu_state() const override { return inner.menu_state(); }
  void update(TitleMenuInput& input) override {
    inner.update(input);
    // The scripted list goes in behind whatever the inner menu asked for in the same update. The
    // exchange empties push at once, so the next update adds nothing.
    for (const DemoRequest& r : std::exchange(push, {})) input.requests.push_back(r);
  }
  void draw(desktop::Layers& l, const TitleTexts& t, const desktop::PlayerNames& n) override { inner.draw(l, t, n); }

  testing::ScriptedMenu inner;
  DemoRequests push;
};

// Requests with arguments are spelled out because the tests compare whole lines such as "Stream(0,
// 410)". A type without a branch here falls back to its debug_name, as "NewGame" does.
std::string describe(const DemoRequest& r) {
  namespace q = request;
  if (const auto* m = std::get_if<q::Movie>(&r)) return fmt::format("Movie({}{})", m->path, m->audio ? ", audio" : "");
  if (const auto* s = std::get_if<q::Stream>(&r)) return fmt::format("Stream({}, {})", s->num, s->frames);
  if (const auto* v = std::get_if<q::MainVolume>(&r)) return fmt::format("MainVolume({})", v->volume);
  if (const auto* p = std::get_if<q::SqPlay>(&r)) return fmt::format("SqPlay({})", p->seq);
  if (const auto* p = std::get_if<q::SqStop>(&r)) return fmt::format("SqStop({})", p->seq);
  if (const auto* f = std::get_if<q::SqFade>(&r))
    return fmt::format("SqFade({}, {}, {}, {})", f->seq, f->volume, f->time, f->mode);
  if (const auto* d = std::get_if<q::MenuDisplay>(&r)) return fmt::format("MenuDisplay({})", d->shown);
  if (const auto* c = std::get_if<q::ChangeMode>(&r)) return fmt::format("ChangeMode({}, {})", c->num, c->sf);
  if (const auto* s = std::get_if<q::Se>(&r)) return fmt::format("Se({})", s->sound);
  return std::string(debug_name(r));
}

// volume is an index from 0, so 2 is the volume that the case names call 3. The defaults give the
// three logos and the opening; first_movie 3 leaves just the opening, and boot_logos 0 drops the
// movies.
struct DemoSetup {
  std::uint8_t volume = 0;
  std::int32_t first_movie = 0;
  std::uint8_t boot_logos = 1, variant = 0;
  bool tables = true;
};

// A session around one Demo: each tick's state and requests as one line; a movie asked
// for plays `movie_frames` frames (or is skipped), a stream `frames` frames through the
// stream fades, and neither ticks the title meanwhile.
class DemoSession {
 public:
  // make(s) already uses card_ and the address of table_, so both must be built before demo_.
  // Members are initialised in the order they are declared in, not in the order of this list.
  explicit DemoSession(const DemoSetup& s)
      : table_(testing::newgame_table(s.volume)), card_(std::make_shared<RamCard>()), demo_(make(s)) {}

  std::string tick(std::uint32_t buttons = 0) {
    press(buttons);
    demo_.tick(pad_);
    DemoRequests asked = demo_.take_requests();
    // The state is read after the tick, so each line pairs the state the tick ended in with the
    // requests made on the way there.
    std::string line = debug_text(demo_.state());
    for (const DemoRequest& r : asked) line += " " + describe(r);
    for (const DemoRequest& r : asked) {
      if (std::holds_alternative<request::Movie>(r) && skip_next_movie) {
        skip_next_movie = false;
        demo_.set_skip();
      }
      if (const auto* s = std::get_if<request::Stream>(&r))
        for (std::uint32_t f = 0; f < s->frames; ++f) {
          // The buttons are let go for the stream's frames; otherwise one passed to tick() would
          // stay down in pad_ for the whole stream.
          press(0);
          demo_.title_stream_fade(pad_, f);
          gs::GsFrame picture;
          demo_.draw_stream_fade(picture);
          if (!picture.items.empty()) faded_frames.push_back(f);
        }
    }
    return line;
  }
  // Ticks until the state is `tag` (at most `limit` ticks); the lines, equal neighbours
  // folded into "line xN".
  std::vector<std::string> run_until(DemoTag tag, int limit = 400) {
    // The state is tested before each tick, so the last line belongs to the tick that reached the
    // tag, and a session already there gives no lines. Running into the limit isn't reported here;
    // the callers' comparisons have to catch it.
    std::vector<std::string> raw;
    for (int i = 0; i < limit && demo_.state().tag != tag; ++i) raw.push_back(tick());
    return fold(raw);
  }
  static std::vector<std::string> fold(const std::vector<std::string>& raw) {
    std::vector<std::string> out;
    // j starts on i itself, so a run has at least one line and the loop moves on. {"Boot", "Boot",
    // "Logo"} becomes {"Boot x2", "Logo"}, and an empty list stays empty.
    for (std::size_t i = 0; i < raw.size();) {
      std::size_t j = i;
      while (j < raw.size() && raw[j] == raw[i]) ++j;
      out.push_back(j - i > 1 ? fmt::format("{} x{}", raw[i], j - i) : raw[i]);
      i = j;
    }
    return out;
  }

  Demo& demo() { return demo_; }
  PushingMenu& menu() { return *menu_; }
  RamCard& card() { return *card_; }
  bool skip_next_movie = false;
  std::vector<std::uint32_t> faded_frames;

 private:
  Demo make(const DemoSetup& s) {
    auto menu = std::make_unique<PushingMenu>();
    // The plain pointer is taken while the unique_ptr still holds the menu, because the move below
    // leaves menu null. The session can then reach the menu without owning it.
    menu_ = menu.get();
    card_->formatted = 1;
    DemoConfig config = DemoConfig::make_default();
    config.card = card_;
    config.save.set_u16(SaveData::kConfirmMask, std::uint16_t(kConfirm));
    config.save.set_u16(SaveData::kCancelMask, std::uint16_t(kCancel));
    config.save.set_u16(kMainVolumeAt, 7);
    config.first_movie = s.first_movie;
    config.boot_logos = s.boot_logos;
    config.variant = s.variant;
    DemoParts parts{testing::desktop_file({}, false), testing::title_texts(), s.tables ? &table_ : nullptr,
                    std::move(menu)};
    return Demo::from_parts(std::move(parts), s.volume, std::move(config));
  }
  void press(std::uint32_t buttons) {
    PadSample sample;
    sample.buttons = buttons;
    sample.analog = false;
    stick_to_directions(pad_, sample);
  }

  NewGame table_;
  std::shared_ptr<RamCard> card_;
  // This must be declared before demo_. make() sets it while demo_ is being initialised, and if it
  // came later its nullptr initialiser would run afterwards and wipe the pointer.
  PushingMenu* menu_ = nullptr;
  Demo demo_;
  PadFrame pad_;
};

// On the title's desktop: Up to the new-game icon, confirm, then the desktop's leave.
std::vector<std::string> start_new_game(DemoSession& s) {
  // The idle tick after Up keeps it and the confirm apart as two presses. The wait for Left gives
  // up after 200 ticks, and the caller's check of the last lines then fails.
  std::vector<std::string> raw;
  raw.push_back(s.tick());
  raw.push_back(s.tick(pad::kUp));
  raw.push_back(s.tick());
  raw.push_back(s.tick(kConfirm));
  for (int i = 0; i < 200 && s.demo().state().tag != DemoTag::Left; ++i) raw.push_back(s.tick());
  // One more tick after Left shows that ChangeMode is asked for once: the lines end in "Left
  // ChangeMode(3, 7)" and a bare "Left".
  raw.push_back(s.tick());
  return DemoSession::fold(raw);
}

TEST(Demo, TheTypicalFirstBootRunsFromTheCardCheckToANewGame) {
  DemoSession s({});
  std::vector<std::string> lines = s.run_until(DemoTag::Title);
  const std::vector<std::string> more = start_new_game(s);
  // The two lists are joined without folding them again, so the tick that reached Title keeps a
  // line of its own, which the check of tail[3] relies on.
  lines.insert(lines.end(), more.begin(), more.end());
  // The boot check's length is the card dialog's; the desktop's runs are its animations'.
  const std::vector<std::string> expected{
      "Boot SqStop(0)",
      "Boot x5",
      "Movie MenuDisplay(false) Movie(PSS/LOGO_B.PSS)",
      "Logo",
      "Movie Movie(PSS/LOGO_C.PSS)",
      "Logo",
      "Movie Movie(PSS/LOGO_H.PSS)",
      "Logo",
      "Movie Movie(PSS/OPENING.PSS, audio)",
      "LogoWait(59)",
  };
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(expected.size())), expected);
  const auto at = [&](std::string_view text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
  // Every wait frame from 59 down to 0, then the end of the logos.
  const auto wait = at("LogoWait(59)");
  // The countdown's texts all differ, so fold leaves one entry per tick: 59 stands at wait, 0 at
  // wait + 59, and the tail begins at wait + 60.
  for (int n = 59; n >= 0; --n) EXPECT_EQ(lines[std::size_t(wait + 59 - n)], fmt::format("LogoWait({})", n));
  const std::vector<std::string> tail(lines.begin() + wait + 60, lines.end());
  ASSERT_GE(tail.size(), 4u);
  EXPECT_EQ(tail[0], "Logo");
  EXPECT_EQ(tail[1], "LogoDone MainVolume(7) SqPlay(0)");
  EXPECT_EQ(tail[2], "Stream MenuDisplay(true) Stream(0, 410)");
  EXPECT_EQ(tail[3], "Title");
  const std::vector<std::string> leave(lines.end() - 4, lines.end());
  EXPECT_EQ(leave, (std::vector<std::string>{"Leaving(1) NewGame SqFade(0, 0, 8, 3)", "Leaving(0)",
                                             "Left ChangeMode(3, 7)", "Left"}));
  EXPECT_EQ(s.faded_frames.size(), 20u) << "the white pulse starts 20 frames before the stream's end";
  EXPECT_EQ(s.faded_frames.front(), 390u);
  EXPECT_EQ(s.demo().desktop().boot_movies, 0);
}

TEST(Demo, TheSequencesEdges) {
  struct Case {
    const char* name;
    DemoSetup setup;
    bool skip_first;
    std::vector<std::string> movies;  // the Movie lines, in order
    std::string stream;
  } cases[] = {
      {"first_movie 3 plays only the opening", {.first_movie = 3}, false,
       {"Movie MenuDisplay(false) Movie(PSS/OPENING.PSS, audio)"}, "Stream MenuDisplay(true) Stream(0, 410)"},
      {"a first movie above 3 counts as 3", {.first_movie = 9}, false,
       {"Movie MenuDisplay(false) Movie(PSS/OPENING.PSS, audio)"}, "Stream MenuDisplay(true) Stream(0, 410)"},
      {"skipping LOGO_B goes straight to the wait", {}, true, {"Movie MenuDisplay(false) Movie(PSS/LOGO_B.PSS)"},
       "Stream MenuDisplay(true) Stream(0, 410)"},
      {"volume 3 opens with its own opening and stream 50", {.volume = 2, .first_movie = 3}, false,
       {"Movie MenuDisplay(false) Movie(PSS/OPENING3.PSS, audio)"}, "Stream MenuDisplay(true) Stream(50, 450)"},
      {"volume 2's variant 1 is stream 22 of 490 frames", {.volume = 1, .first_movie = 3, .variant = 1}, false,
       {"Movie MenuDisplay(false) Movie(PSS/OPENING2.PSS, audio)"}, "Stream MenuDisplay(true) Stream(22, 490)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSession s(c.setup);
    s.skip_next_movie = c.skip_first;
    const std::vector<std::string> lines = s.run_until(DemoTag::Title);
    std::vector<std::string> movies;
    // The bracket matters: the state is called Movie too, and searching for "Movie(" picks the
    // lines in which a movie was asked for.
    for (const std::string& l : lines)
      if (l.find("Movie(") != std::string::npos) movies.push_back(l);
    EXPECT_EQ(movies, c.movies);
    const auto wait = std::find(lines.begin(), lines.end(), "LogoWait(59)");
    ASSERT_NE(wait, lines.end());
    EXPECT_EQ(*(wait + 60), "Logo") << "60 ticks from LogoWait(59)";
    EXPECT_EQ(*(wait + 62), c.stream);
  }
  // Without logos the boot check leads straight to the stream, the volume asked first.
  DemoSession s({.boot_logos = 0});
  const std::vector<std::string> lines = s.run_until(DemoTag::Title);
  // There is no LogoDone tick on this path, so the volume and music requests move into the Stream
  // line, ahead of the stream itself.
  EXPECT_EQ(lines, (std::vector<std::string>{"Boot SqStop(0)", "Boot x5",
                                             "Stream MenuDisplay(true) MainVolume(7) SqPlay(0) Stream(0, 410)",
                                             "Title"}));
}

TEST(Demo, TheAttractStreamsFramesAndTheirFades) {
  EXPECT_EQ(title_stream(0, 0), (request::Stream{0, 410}));
  EXPECT_EQ(title_stream(0, 1), (request::Stream{1, 450}));
  EXPECT_EQ(title_stream(2, 0), (request::Stream{50, 450}));
  EXPECT_EQ(title_stream(3, 1), (request::Stream{76, 490}));

  // The stream here has 410 frames, so 390 is the first frame of the pulse and 389 the last one
  // before it. The {{}} of the third case is one default record, meaning layer 0 was left alone,
  // while the {} of the last case holds no record at all.
  struct Case {
    const char* name;
    std::uint32_t pressed, frame;
    int busy_layers;
    bool armed_after;
    std::vector<FadeLayer> started;  // the first layer's record after the call
  } cases[] = {
      {"a cancel press flashes white over 50 frames", kCancel, 3, 0, false,
       {{0x80FFFFFF, 0x00FFFFFF, FadeLayer::kActive | FadeLayer::kEnd, 0, 50, 0, 0}}},
      {"20 frames before the end a pulse of 20, 20 and 5", 0, 390, 0, false,
       {{0x00FFFFFF, 0x80FFFFFF, FadeLayer::kActive | FadeLayer::kHold, 0, 20, 20, 5}}},
      {"neither keeps it armed", kConfirm, 389, 0, true, {{}}},
      {"with all four layers busy the pulse is lost", 0, 390, 4, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop below ticks the demo directly. DemoSession::tick would play all 410 frames as soon
    // as the stream is asked for, and the fade would be disarmed before the case begins.
    DemoSession s({.first_movie = 3, .boot_logos = 0});
    while (s.demo().state().tag != DemoTag::Stream) s.demo().tick({});
    ASSERT_TRUE(s.demo().stream_fade_armed());
    ScreenFade& fade = s.demo().fade();
    for (int i = 0; i < c.busy_layers; ++i) fade.fade_to(100, 0, 0x80000000);
    const ScreenFade before = fade;
    PadFrame pad;
    pad.pressed = c.pressed;
    s.demo().title_stream_fade(pad, c.frame);
    EXPECT_EQ(s.demo().stream_fade_armed(), c.armed_after);
    // The busy case has an empty started list, so started[0] may be read only in the other branch.
    if (c.busy_layers == 4) {
      EXPECT_EQ(fade, before);
      s.demo().title_stream_fade({}, 390);
      EXPECT_EQ(fade, before) << "not retried";
    } else {
      EXPECT_EQ(fade.layers[0], c.started[0]);
    }
  }
}

TEST(Demo, TheCardWatchProbesBothPortsEveryThirdTickUntilACardIsIn) {
  // Port 1 answers 1 throughout, which is no card, and port 0 answers whatever port0 holds, where
  // 0 is a card. asked keeps the ports in the order of the calls, and the other overrides just
  // return empty results.
  class Slots final : public desktop::CardAccess {
   public:
    std::uint8_t card_state(std::uint32_t port) override {
      asked.push_back(port);
      return port == 0 ? port0 : 1;
    }
    std::optional<std::vector<std::uint8_t>> read_directory(std::uint32_t, std::uint32_t) override { return {}; }
    bool write_directory(std::uint32_t, std::span<const std::uint8_t>) override { return false; }
    bool write_slot(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override { return false; }
    bool check_card(std::uint32_t) override { return false; }
    bool create_save_folder(std::uint32_t) override { return false; }
    std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t, std::uint32_t, std::uint32_t,
                                                       std::size_t) override {
      return {};
    }
    std::vector<std::uint32_t> asked;
    std::uint8_t port0 = 1;
  };
  auto slots = std::make_shared<Slots>();
  DemoConfig config = DemoConfig::make_default();
  config.card = slots;
  Demo demo = Demo::from_parts({testing::desktop_file({}, false), testing::title_texts(), nullptr,
                                std::make_unique<testing::ScriptedMenu>()},
                               0, std::move(config));
  desktop::SaveSys& sys = demo.save_sys();
  sys.request = 16, sys.step = 0x8010;
  std::vector<int> probed;
  // A tick that probes makes asked longer, and the entries from before onwards are that tick's
  // own. With probes on ticks 2, 5 and 8, the next one falls on tick 11, after this loop.
  for (int t = 1; t <= 10; ++t) {
    const std::size_t before = slots->asked.size();
    demo.tick({});
    if (slots->asked.size() > before) {
      probed.push_back(t);
      EXPECT_EQ(std::vector<std::uint32_t>(slots->asked.begin() + std::ptrdiff_t(before), slots->asked.end()),
                (std::vector<std::uint32_t>{0, 1}));
      EXPECT_EQ(sys.step, 0x8028u);
      EXPECT_EQ(sys.request, 16u);
    }
  }
  EXPECT_EQ(probed, (std::vector<int>{2, 5, 8}));
  slots->port0 = 0;
  // Tick 11 probes and finds the card. After tick 12 step and request both stand at 1, where a
  // probe without a card left 0x8028 and 16.
  demo.tick({});
  demo.tick({});
  EXPECT_EQ(slots->asked.back(), 0u) << "port 0 answers a card, port 1 is not asked";
  EXPECT_EQ(sys.step, 1u);
  EXPECT_EQ(sys.request, 1u);
}

TEST(Demo, TheGamesAreWrittenIntoTheTitlesSaveImage) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    DemoRequests push;
    bool mail;
    bool bit62;
  } cases[] = {
      {"a new game on volume 1 gets no extra mail", 0, {request::NewGame{}}, false, false},
      {"a new game on volume 2 gets mail 511", 1, {request::NewGame{}, request::NewGame{}}, true, false},
      {"a converted game sets bit 62 of its volume's word", 2, {request::ConvGame{}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSession s({.volume = c.volume});
    s.tick();
    const SaveData prepared = s.demo().save();
    // From here the demo is ticked directly. DemoSession::tick would call take_requests between
    // the two ticks, and the second one could no longer act on what the menu pushed.
    s.menu().push = c.push;
    s.demo().tick({});  // the menu pushes after the tick's own requests: the next tick sees them
    s.demo().tick({});
    SaveData expected = prepared;
    const NewGame table = testing::newgame_table(c.volume);
    const Volume v = Volume::from_index(c.volume);
    if (std::holds_alternative<request::NewGame>(c.push[0])) {
      // This runs once although the volume 2 case pushes NewGame twice, so two requests in one
      // list must leave the same image as one.
      new_game(expected, false, table, v);
      // The call is made for volume 1 as well. There it must change nothing, because the c.mail
      // check below wants the demo's image equal to a new game without mail.
      desktop::deliver_mail_511(expected, c.volume);
    } else {
      // The volumes' words lie 100 bytes apart, so index 2 uses the one at 200. The shift binds
      // tighter than the or, so the word's other bits stay.
      expected.set_word64(std::size_t(c.volume) * 100, expected.word64(std::size_t(c.volume) * 100) | 1ull << 62);
      convert_game(expected, table, v);
    }
    const auto same = [](const SaveData& a, const SaveData& b) {
      return std::ranges::equal(a.bytes(), b.bytes());
    };
    EXPECT_TRUE(same(s.demo().save(), expected));
    SaveData without_mail = prepared;
    new_game(without_mail, false, table, v);
    // For a new game this is true exactly when the demo's image differs from a plain new_game
    // result, which is how the mail shows up. A converted game gives false through the first half.
    EXPECT_EQ(std::holds_alternative<request::NewGame>(c.push[0]) && !same(s.demo().save(), without_mail), c.mail);
    EXPECT_EQ((s.demo().save().word64(std::size_t(c.volume) * 100) >> 62) & 1, c.bit62 ? 1u : 0u);
  }
}

TEST(Demo, TheStatusLineShowsTheStateTheDesktopAndTheFrame) {
  DemoSession s({});
  EXPECT_EQ(s.demo().status_text(), "title - Start - action 2 - cursor 1 - frame 0");
  s.tick();
  EXPECT_EQ(s.demo().status_text(), "title - Boot - action 2 - cursor 1 - frame 1");
  s.run_until(DemoTag::LogoWait);
  // The comparison stops after 26 characters, at " - act", because the frame number further on
  // depends on how many ticks the boot took.
  EXPECT_EQ(s.demo().status_text().substr(0, 26), "title - LogoWait(59) - act");
}

}  // namespace
}  // namespace tovel::demo
