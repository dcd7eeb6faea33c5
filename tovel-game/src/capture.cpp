// The headless capture loop. Frames are stepped back to back; the frame buffer is read
// back only for pictures and WebP frames.
#include "tovel/game/capture.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "file_out.h"
#include "scene_tally.h"
#include "settings/numbers.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/log.h"
#include "tovel/game/boot.h"
#include "tovel/game/console_commands.h"
#include "tovel/game/heap_count.h"
#include "tovel/game/press.h"
#include "tovel/game/quit_prompt.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"
#include "webp_anim.h"
#include "game_log.h"

namespace tovel {
namespace {

CaptureWatch g_watch;

void say(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool ends_with_webp(const std::string& name) {
  if (name.size() < 5) return false;
  return settings_text::ascii_lower(name.substr(name.size() - 5)) == ".webp";
}

std::expected<void, std::string> write_png(gs::GsRenderer& renderer, const std::filesystem::path& file) {
  const std::vector<std::uint8_t> rgba = renderer.read_frame();
  const auto& t = renderer.targets();
  const std::vector<std::uint8_t> png = gs::encode_png(t.width, t.height, rgba);
  return write_file_replacing(file, png);
}

// A picture read back earlier, into its file; a file that cannot be written is said and
// the run goes on.
void keep_picture(const gs::GsRenderer& renderer, const std::vector<std::uint8_t>& rgba, const std::string& file) {
  const auto& t = renderer.targets();
  if (auto ok = write_file_replacing(file, gs::encode_png(t.width, t.height, rgba)); !ok)
    kLog.warn("{}: {}", file, ok.error());
}

// Each scene's first, middle and last frame as pictures. The last is known only once the next
// frame shows another scene; the renderer still holds it until something draws over it,
// so it is read back then (before the next scene's frame or the quit prompt is drawn, or
// at the end), not every frame: a read-back of every frame was most of a headless run.
class ScenePictures {
 public:
  explicit ScenePictures(std::optional<std::filesystem::path> stem) : stem_(std::move(stem)) {}

  // Before a frame of SCENE is drawn over the last one.
  void before_draw(gs::GsRenderer& renderer, const std::string& scene) {
    if (scene != scene_) keep_shown(renderer);
  }
  // Before anything else (the quit prompt) is drawn over the last frame.
  void keep_shown(gs::GsRenderer& renderer) {
    if (!shown_) return;
    last_ = renderer.read_frame();
    shown_ = false;
  }
  void frame(gs::GsRenderer& renderer, const std::string& scene, bool began) {
    if (!stem_) return;
    if (began) {
      end_scene(renderer);
      ++number_;
      scene_ = scene;
      slug_ = slug(scene);
      last_ = renderer.read_frame();
      write(renderer, last_, "first");
      shown_ = false;
      frames_ = 1;
      middles_.clear();
      middles_.emplace_back(frames_, last_);
      return;
    }
    shown_ = true;
    ++frames_;
    if (middle_candidate(frames_)) {
      // One a quarter of the frames back or more can no longer be the nearest the middle.
      std::erase_if(middles_, [this](const auto& m) { return m.first * 4 < frames_; });
      middles_.emplace_back(frames_, renderer.read_frame());
    }
  }
  void finish(gs::GsRenderer& renderer) {
    if (!stem_) return;
    keep_shown(renderer);
    end_scene(renderer);
  }

 private:
  static std::string slug(const std::string& scene) {
    // A scene may name a path (the loose streams' archive): its separators would put the
    // picture in a folder that is not there.
    // A colon is left out: a file name with one does not check out everywhere.
    std::string out;
    for (char c : settings_text::ascii_lower(scene)) {
      if (c == ':') continue;
      out += c == ' ' || c == '/' || c == '\\' ? '-' : c;
    }
    return out;
  }
  // A scene's first and last frames are often under a fade, so the frame nearest its
  // middle is kept too. Which frame that is shows only at the scene's end, and reading back
  // every frame was most of a headless run: the candidates are the frames at 1, 2, 3, 4, 6,
  // 8, 12, ... into the scene, and the nearest of them is within a quarter of the middle.
  static bool middle_candidate(std::uint32_t n) {
    const auto power_of_two = [](std::uint32_t k) { return k != 0 && (k & (k - 1)) == 0; };
    return power_of_two(n) || (n % 3 == 0 && power_of_two(n / 3));
  }
  void end_scene(gs::GsRenderer& renderer) {
    if (last_.empty()) return;
    write(renderer, last_, "last");
    const auto distance = [this](std::uint32_t n) { return n * 2 > frames_ ? n * 2 - frames_ : frames_ - n * 2; };
    const auto nearest = std::ranges::min_element(middles_, {}, [&](const auto& m) { return distance(m.first); });
    if (nearest != middles_.end()) write(renderer, nearest->second, "mid");
    middles_.clear();
  }
  void write(gs::GsRenderer& renderer, const std::vector<std::uint8_t>& rgba, std::string_view which) {
    keep_picture(renderer, rgba, fmt::format("{}-{}-{}-{}.png", stem_->string(), number_, slug_, which));
  }

  std::optional<std::filesystem::path> stem_;
  // The last frame's picture, or, while shown_, an earlier one: the renderer holds the last.
  std::vector<std::uint8_t> last_;
  bool shown_ = false;
  std::uint32_t number_ = 0;
  std::string scene_, slug_;
  // The frames shown of this scene, and the candidates for its middle picture.
  std::uint32_t frames_ = 0;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> middles_;
};

// The animation and its clock, in vertical blanks since the first captured frame. A run
// that asked for no animation reads no frame back for one: it would encode every frame for
// nothing.
class WebpCapture {
 public:
  WebpCapture(bool wanted, std::uint32_t from, std::uint32_t every, float quality)
      : wanted_(wanted), from_(from), every_(every == 0 ? 1 : every), quality_(quality) {}

  void step(gs::GsRenderer& renderer, std::uint32_t i, std::uint32_t divisor) {
    if (!wanted_ || i < from_) return;
    blanks_ += divisor;
    if ((i - from_) % every_ != 0) return;
    if (!encoder_) {
      const auto& t = renderer.targets();
      auto started = WebpAnimation::start(t.width, t.height, quality_);
      if (!started) {
        kLog.error("webp: {}", started.error());
        blanks_ = 0;
        return;
      }
      encoder_.emplace(std::move(*started));
    }
    const std::vector<std::uint8_t> rgba = renderer.read_frame();
    if (added_ > 0) elapsed_ += blanks_;
    blanks_ = 0;
    const std::int32_t timestamp = blanks_to_ms(elapsed_);
    if (rgba.size() != std::size_t(encoder_->width()) * encoder_->height() * 4) {
      kLog.error("webp: a {}-byte frame for {}x{}", rgba.size(), encoder_->width(), encoder_->height());
      return;
    }
    if (auto ok = encoder_->add(rgba, timestamp); !ok) {
      kLog.error("webp frame {}: {}", added_, ok.error());
      return;
    }
    ++added_;
  }

  void finish(const std::filesystem::path& file, std::uint32_t divisor) {
    if (!encoder_) return;
    auto bytes = encoder_->finish(blanks_to_ms(elapsed_ + std::uint64_t(divisor) * every_));
    if (!bytes) {
      kLog.error("webp: {}", bytes.error());
      return;
    }
    if (auto ok = write_file_replacing(file, *bytes); !ok) {
      kLog.error("{}: {}", file.string(), ok.error());
      return;
    }
    say(fmt::format("{} frames -> {}\n", added_, shown_path(file)));
  }

 private:
  bool wanted_;
  std::uint32_t from_, every_;
  float quality_;
  std::optional<WebpAnimation> encoder_;
  std::uint64_t added_ = 0, elapsed_ = 0;
  std::uint32_t blanks_ = 0;
};

// The --every picture of frame i when one is due: the file it went to.
std::optional<std::string> every_picture(gs::GsRenderer& renderer, std::optional<std::uint32_t> every,
                                         const std::string& stem, std::uint32_t i) {
  if (!every || *every == 0 || (i + 1) % *every != 0) return std::nullopt;
  std::string file = fmt::format("{}-{:06}.png", stem, i + 1);
  if (auto ok = write_png(renderer, file); !ok) kLog.warn("{}: {}", file, ok.error());
  return file;
}

// The --shot-at pictures of frame i: each goes to STEM-NAME.png, and its line gives the
// picture's hash, so a run's golden lines see what it showed.
void chosen_pictures(gs::GsRenderer& renderer, const std::vector<ShotAt>& chosen, const std::string& stem,
                     std::uint32_t i) {
  for (const ShotAt& at : chosen) {
    if (at.frame != i) continue;
    const std::vector<std::uint8_t> rgba = renderer.read_frame();
    keep_picture(renderer, rgba, fmt::format("{}-{}.png", stem, at.name));
    say(fmt::format("frame {} {}, picture {:016x}\n", i, at.name, fnv1a64(ByteView(rgba.data(), rgba.size()))));
  }
}

// The quit prompt of --quit over the running game; none when the disc gives no font to
// draw it with (the font's loading has said why).
std::optional<QuitPrompt> open_quit_prompt(const GameRun& game, const std::filesystem::path& disc) {
  auto font = try_load_console_font(disc, game.archive);
  if (!font) return std::nullopt;
  return QuitPrompt(game.volume, game.archive, std::move(font), game.mode->snapshot());
}

// One frame under the open prompt: the game is not stepped, the menu answers the pad, and
// an answer other than Open puts the frozen game back and closes the prompt.
void prompt_frame(std::optional<QuitPrompt>& prompt, gs::GsRenderer& renderer, WebpCapture& webp,
                  const PadSample& sample, std::uint32_t i, std::uint32_t divisor) {
  const QuitAnswer answer = prompt->update(sample);
  say(fmt::format("frame {}: quit prompt {}\n", i, quit_answer_name(answer)));
  renderer.draw(prompt->draw(divisor));
  webp.step(renderer, i, divisor);
  if (answer == QuitAnswer::Open) return;
  // Quitting a capture only closes the prompt: the run's length is --frames'.
  renderer.draw(prompt->frozen_frame());
  prompt.reset();
}

// The console's commands of --console, before the second frame.
void run_console_line(Mode& mode, const std::string& text) {
  std::size_t start = 0;
  while (true) {
    const auto semi = text.find(';', start);
    const std::string piece = text.substr(start, semi == std::string::npos ? semi : semi - start);
    const std::string reply = mode.console_command(piece);
    say(fmt::format("console> {}\n{}\n", piece, reply));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
}

}  // namespace

void set_capture_watch(CaptureWatch watch) { g_watch = watch; }

std::string picture_stem(const std::optional<std::filesystem::path>& shot,
                         const std::optional<std::filesystem::path>& webp) {
  std::string stem = shot ? shot->string() : webp ? webp->string() : std::string("shot");
  if (stem.ends_with(".png")) stem.resize(stem.size() - 4);
  else if (stem.ends_with(".webp")) stem.resize(stem.size() - 5);
  return stem;
}

int run_capture(GameRun& game, const GameArgs& in) {
  GameArgs args = in;
  if (args.shot && ends_with_webp(args.shot->string())) {
    args.webp = args.shot;
    args.shot.reset();
  }

  std::vector<ScheduledPress> schedule;
  if (!args.press.empty()) {
    auto parsed = parse_press_schedule(args.press);
    if (!parsed) {
      kLog.error("{}", parsed.error());
      return 2;
    }
    schedule = std::move(*parsed);
  }

  auto made = gs::GsRenderer::headless(game.assets ? std::move(*game.assets) : gs::GsAssets{});
  game.assets.reset();
  if (!made) {
    kLog.error("no GPU: {}", made.error());
    return 1;
  }
  gs::GsRenderer& renderer = *made;
  renderer.set_render_scale(game.render_scale);
  game.mode->set_hud_scale(game.hud_scale);

  std::uint32_t frames = args.frames;
  if (!args.frames_given && pad_entries(game.replay) > 0) frames = std::uint32_t(pad_entries(game.replay));
  if (!args.frames_given && game.mode->plays_once()) frames = 36000;
  const std::string stem = picture_stem(args.shot, args.webp);
  bool analog = false;
  for (const ScheduledPress& p : schedule) analog |= p.kind != ScheduledPress::Kind::Button;

  PadFrame pad;
  WebpCapture webp(args.webp.has_value(), args.webp_from, args.webp_every, args.webp_quality);
  std::uint32_t frames_run = 0;
  SceneTally scenes;
  ScenePictures scene_pictures(args.scene_shots);
  std::optional<QuitPrompt> prompt;
  std::filesystem::path disc = game.options.disc;  // the running one, past boots
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto frame_began = SceneTally::Clock::now();
    Mode& mode = *game.mode;
    if (args.console && i == 1) run_console_line(mode, *args.console);

    PadSample sample;
    sample.analog = analog;
    while (!game.replay.empty()) {
      LogEntry entry = std::move(game.replay.front());
      game.replay.pop_front();
      if (const auto* pad = std::get_if<PadSample>(&entry)) {
        sample = *pad;
        break;
      }
      const std::string& line = std::get<ConsoleEntry>(entry).text;
      say(fmt::format("replay console> {}\n{}\n", line, mode.console_command(line)));
    }
    for (const ScheduledPress& p : schedule) {
      if (p.first <= i && i <= p.last) {
        sample.buttons |= p.mask;
        if (p.kind == ScheduledPress::Kind::LeftStick) sample.lx = p.x, sample.ly = p.y;
        if (p.kind == ScheduledPress::Kind::RightStick) sample.rx = p.x, sample.ry = p.y;
      }
      if (!p.hook.empty() && i == p.first && p.first <= p.last && !mode.press_action(p.hook))
        kLog.warn("frame {}: the mode has no hook {}", i, p.hook);
    }
    if (args.quit && i == *args.quit && !prompt) prompt = open_quit_prompt(game, disc);
    if (prompt && prompt->frozen()) {
      scene_pictures.keep_shown(renderer);
      prompt_frame(prompt, renderer, webp, sample, i, mode.frame_divisor());
      frames_run = i + 1;
      every_picture(renderer, args.every, stem, i);
      continue;
    }

    stick_to_directions(pad, sample);
    const std::int64_t heap_before = heap::thread_allocations();
    const auto work_began = SceneTally::Clock::now();
    gs::GsFrame frame = mode.step(pad);
    if (mode.plays_once() && mode.finished()) break;

    std::vector<ModeRequest> requests = mode.take_requests();
    const auto work = SceneTally::Clock::now() - work_began;
    const std::int64_t heap_made = heap_before < 0 ? -1 : heap::thread_allocations() - heap_before;
    if (g_watch.seen) g_watch.seen(g_watch.context, i, mode, frame, requests);
    const auto boot = first_boot_path(requests);
    drain_mode_requests(std::move(requests));
    renderer.set_file_source(mode.file_source());
    // The scene is the status's (drawing and recycling the frame do not change it).
    const std::string status = mode.status_text(), scene = scene_of_status(status);
    scene_pictures.before_draw(renderer, scene);
    renderer.draw(frame);
    mode.recycle(std::move(frame));
    // The prompt opened this frame freezes over the picture just drawn.
    if (prompt && !prompt->frozen()) prompt->freeze(frozen_picture(&renderer));
    webp.step(renderer, i, mode.frame_divisor());
    frames_run = i + 1;
    {
      const std::uint32_t before = scenes.scenes();
      const auto took = SceneTally::Clock::now() - frame_began;
      const SaveData* save = mode.save_in_place();
      const ByteView save_bytes = save ? save->bytes() : ByteView{};
      if (auto ended = scenes.frame(scene, status, save ? &save_bytes : nullptr, work, took, heap_made))
        say(*ended);
      scene_pictures.frame(renderer, scene, scenes.scenes() != before);
    }

    chosen_pictures(renderer, args.shot_at, stem, i);
    if (auto file = every_picture(renderer, args.every, stem, i))
      say(fmt::format("{}: {}\n", *file, mode.status_text()));

    if (boot) {
      ModeOptions options = game.options;
      options.disc = *boot;
      auto booted = boot_mode(std::move(options));
      if (!booted) {
        kLog.warn("{}: {}", boot->string(), booted.error());
      } else {
        renderer.reset_file_source(booted->archive);
        game.archive = booted->archive;
        game.mode = std::move(booted->mode);
        game.volume = booted->volume;
        disc = *boot;
        say(fmt::format("\nlauncher: {}\n at frame {}\n", game.volume.title(), i + 1));
      }
    }
  }

  if (auto last = scenes.finish()) say(*last);
  scene_pictures.finish(renderer);
  if (args.shot) {
    if (auto ok = write_png(renderer, *args.shot); !ok) {
      kLog.error("{}: {}", args.shot->string(), ok.error());
      return 1;
    }
    say(fmt::format("{} after {} frames -> {}\n", game.mode->status_text(), frames_run, shown_path(*args.shot)));
  } else {
    say(fmt::format("{} after {} frames\n", game.mode->status_text(), frames_run));
  }
  if (args.webp) webp.finish(*args.webp, game.mode->frame_divisor());
  return 0;
}

}  // namespace tovel
