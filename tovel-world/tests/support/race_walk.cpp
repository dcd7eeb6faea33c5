/*
 * Plays a whole flag race headless: a scripted stick moves the player round a small course while
 * the race cast, with its gate and flags, and one Moggle run against a recording hit set. The
 * constructor lays out the world; after that each step feeds the pad, updates the cast, then the
 * Moggle, then sends the commands a host would, and records the frame last. The cast's run exists
 * only while a race is on, so code that reads it tests it first.
 */
#include "race_walk.h"

#include <bit>
#include <numbers>

#include <fmt/core.h>

#include "../moggle/moggle_fixture.h"
#include "gate_fixture.h"
#include "hit_fakes.h"
#include "qrs_builder.h"
#include "race_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/moggle/behaviour.h"
#include "tovel/world/town.h"
#include "world_fakes.h"

namespace tovel::world::testing {
namespace {

constexpr float kRaceWalkGround = 10.0f;
// The rider's pace at a full stick: each leg of the course is sixty frames.
constexpr float kRaceWalkPace = 20.0f;
constexpr float kRaceWalkEnd[2] = {300, -300};
constexpr float kRaceWalkMerchant[2] = {600, -300};
// Still through the start, the intro and the count-down; the go comes on frame 330.
constexpr std::uint32_t kRaceWalkStill = 330;

ps2f::Vec4 walk_point(float x, float y) { return race_run_point(x, y, kRaceWalkGround); }

// The town's own file: the course flags' dummies ("DMY_flag{k}_0") and the merchant's.
desktop::QrsFileRef race_walk_town_file() {
  test::QrsBuilder q("town");
  q.object("ANM_none");
  auto dummy = [&](const std::string& name, float x, float y) {
    const std::int32_t id = q.object(name);
    q.chunk(0x1300, test::words({std::uint32_t(id), std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                                 std::bit_cast<std::uint32_t>(kRaceWalkGround)}));
  };
  for (std::size_t k = 0; k < 3; ++k) dummy(fmt::format("DMY_flag{}_0", k), kRaceWalkFlags[k][0], kRaceWalkFlags[k][1]);
  dummy("DMY_merchant6", kRaceWalkMerchant[0], kRaceWalkMerchant[1]);
  auto file = desktop::QrsFile::parse("town", q.build());
  if (!file) fatal("the race walk's town file parses");
  return *file;
}

class RaceWalkArea final : public BareArea {
 public:
  explicit RaceWalkArea(desktop::QrsFileRef file) : file_(std::move(file)) {}
  std::shared_ptr<const QrsFile> scene_file() const override { return file_; }

 private:
  desktop::QrsFileRef file_;
};

// The run's tables with every town's rows on this course: the start line at the origin
// facing up the y axis, the end point beside the merchant.
Race race_walk_tables() {
  Race race = race_run_tables();
  // Every town's row gets the same course, so the town option changes which row is read but not
  // where the race starts or ends.
  for (std::size_t s = 0; s < race.coryl_pos.size(); ++s) {
    race.coryl_pos[s] = {0, 0, kRaceWalkGround, 1};
    race.coryl_rot[s] = 0;
    race.end_pos[s] = {kRaceWalkEnd[0], kRaceWalkEnd[1], kRaceWalkGround, 1};
    race.ride_end_pos[s] = {kRaceWalkFlags[2][0], kRaceWalkFlags[2][1] - 200, kRaceWalkGround, 1};
  }
  return race;
}

}  // namespace

// Angles follow ride_the_pad, which subtracts sine and cosine: pi goes up the y axis, -pi / 2
// toward +x and 0 back down. At full stick a leg of 60 frames covers 60 x 20 = 1200 units. The
// script lasts 1510 frames in all, and the pad rests after that.
std::vector<RacePadSpan> race_pad_script() {
  constexpr float kPi = std::numbers::pi_v<float>;
  return {{kRaceWalkStill, 0, 0}, {60, kPi, 255}, {60, -kPi / 2, 255}, {60, 0, 255}, {1000, 0, 0}};
}

struct RaceWalk::Randoms {
  Lcg64 world{2026};
  Mt19937 effects;
};

RaceWalk::RaceWalk(const RaceWalkOptions& options)
    : race(race_walk_tables()),
      options_(options),
      script_(race_pad_script()),
      hits_(std::make_unique<RecordingHitSet>()),
      randoms_(std::make_unique<Randoms>()) {
  world.volume = 1;
  world.assets = race_archive([] {
    RaceFileSet files;
    files.cup_anims = race_cup_anims();
    return files;
  }());
  world.save_record.save.set_u8(TownState::kSaveTown, options.town);
  // Copied after the town is set, so comparing the two later does not report the town byte as a
  // change.
  save_before = world.save_record.save;
  CombatState& c = world.combat;
  c.scene.slots.resize(1);
  c.slot_status.assign(1, 0);
  c.player_slot = 0;
  c.scene.at(0).pos = walk_point(-200, 0);
  // A ride of world combat's own already runs, so the race's own mount is not asked.
  world.ride.ride_state = 2;
  const desktop::QrsFileRef town = race_walk_town_file();
  world.area = std::make_unique<RaceWalkArea>(town);
  for (std::size_t k = 0; k < 3; ++k) world.camera.camera.presets[k].eye = walk_point(-400.0f * float(k + 1), -400);

  auto gate = chara::RaceGate::build(*gate_archive(), "tugate", *gate_town_file());
  if (!gate) fatal("the race walk's gate builds: " + gate.error());
  cast = std::make_unique<moggle::FlagRace>(std::move(*gate), nullptr);
  // Points at the race member, so those tables have to outlive the cast and stay where they are.
  cast->tables = moggle::RaceRunTables{&race, {{1000, 2000, 3000}, {1100, 2100, 3100}, {1200, 2200, 3200},
                                               {1300, 2300, 3300}}};

  // The course flags with their model, one a marker slot.
  std::vector<std::optional<race::Markers>> markers{race::Markers{"DMY_flag0_0", "", ""},
                                                    race::Markers{"DMY_flag1_0", "", ""},
                                                    race::Markers{"DMY_flag2_0", "", ""}};
  std::vector<std::optional<std::string_view>> cluts;
  std::vector<qrGimmickTable> gimmicks(46);
  for (std::int32_t k = 0; k < 3; ++k) {
    auto model = moggle::build_race_flag(*world.assets, {markers, cluts, gimmicks}, *town, k, 0);
    if (!model || !*model) fatal("the race walk's flag builds");
    moggle::RaceTownFlag flag = moggle::make_race_town_flag(std::move(**model));
    flag.marker_slot = static_cast<std::uint64_t>(k);
    flag.marker_value = 10 + k;
    cast->flags.push_back(std::move(flag));
  }

  // The race Moggle beside the start line; its intro runs it up the course.
  hits_->selector_byte = 1;
  moggle::MoggleInputs in;
  in.table = moggle::testing::sample_table();
  in.save = &world.save_record.save;
  in.hits = hits_.get();
  in.row.id = 200;
  in.body = moggle::testing::clip_prop({"ANM_cdganut0"});
  moggle_ = moggle::Moggle::make(in);
  if (!moggle_) fatal("the race walk's Moggle is made");
  moggle_->state = 9;
  moggle_->chara_id = options.moggle + moggle::kFormIdBase;
  moggle_->position = moggle_->start_position = walk_point(100, 0);
  moggle_->target = walk_point(100, 1200);
  moggle_->heading = 0;
  // One point more than the index, so options.moggle is itself a valid position: 3 gives four
  // points, the last at index 3.
  form_points_.assign(static_cast<std::size_t>(options.moggle) + 1, walk_point(100, 1200));
  start_points_ = {walk_point(100, 0)};
}

// Defined here because Randoms is complete only in this file, and unique_ptr must see the whole
// type to delete it.
RaceWalk::~RaceWalk() = default;

// Finds the span by taking each passed span's length off the frame number: frame 400 becomes 70
// after the first span and 10 after the second, so it falls in the third, the leg toward +x.
void RaceWalk::ride_the_pad() {
  // The script's stick of this frame; the held player does not move.
  std::uint32_t at = frames_;
  const RacePadSpan* span = nullptr;
  for (const RacePadSpan& s : script_) {
    if (at < s.frames) {
      span = &s;
      break;
    }
    at -= s.frames;
  }
  pad = {};
  if (span) {
    pad.left_angle = span->left_angle;
    pad.left_magnitude = span->left_magnitude;
  }
  // The pad is filled in before this test, so the cast sees the stick even while bit 0 of the
  // slot's status holds the player.
  if (pad.left_magnitude == 0 || (world.combat.slot_status[0] & 1) != 0) return;
  // 0 is down the screen (toward -y), a quarter turn on is left (-x).
  const std::uint32_t a = std::bit_cast<std::uint32_t>(pad.left_angle);
  // A stick of 255 gives the full 20 units a frame and 51 gives 4; the arithmetic works on float
  // bits through ps2f.
  const std::uint32_t pace = ps2f::div(
      ps2f::mul(std::bit_cast<std::uint32_t>(kRaceWalkPace), ps2f::from_i32(pad.left_magnitude)), ps2f::from_i32(255));
  ps2f::Vec4& p = world.combat.scene.at(0).pos;
  p.x = ps2f::sub(p.x, ps2f::mul(pace, libm::sinf(a)));
  p.y = ps2f::sub(p.y, ps2f::mul(pace, libm::cosf(a)));
}

void RaceWalk::step_moggle() {
  moggle::MoggleContext ctx{.camera = &world.camera.camera, .hits = hits_.get(), .world_random = &randoms_->world,
                            .effect_random = &randoms_->effects, .save = &world.save_record.save,
                            .player = world.combat.scene.at(0).pos};
  // The run may be gone by the next frame, so its intro phase is lent afresh each time and left
  // out without a run.
  if (cast->run) ctx.race = {&cast->run->intro_phase, options_.moggle, 0, form_points_, start_points_};
  moggle_->update(ctx);
  moggle_->requests.clear();
  moggle_->footsteps.clear();
  hits_->probes.clear();
  hits_->calls.clear();
}

// The timer test comes before the outputs are counted, so command 1 goes out at the earliest on
// the step after the third flag, and then only once the timer has stopped. The two marks make sure
// commands 1 and 2 are each sent once.
void RaceWalk::answer_as_host() {
  // Once the third flag has stopped the timer the race is over; the end of the result
  // (or of the near miss) lets the player leave.
  if (flags_taken_ == 3 && !stopped_ && cast->run &&
      cast->npc_ids(CharRef::none(), CharRef::none()).timer_running == 0) {
    stopped_ = true;
    cast->host_command(&world, 1);
  }
  for (const moggle::RaceCastOutput& out : cast->outputs) {
    if (out.sub_kind != 0) continue;
    if (out.request.kind == 2 && cast->run && flags_taken_ < 3) ++flags_taken_;
    if (out.request.kind == 3 && (out.request.value == 5 || out.request.value == 6) && !left_) {
      left_ = true;
      cast->host_command(&world, 2);
    }
  }
}

bool RaceWalk::step() {
  if (frames_ == 0) {
    // The low half is the command, 0 here against the 1 and 2 sent later, and the high half the
    // Moggle: 3 goes out as 0x300000000.
    race_began = cast->host_command(&world, std::uint64_t(std::uint32_t(options_.moggle)) << 32);
  }
  ride_the_pad();
  CastUpdate update{&world, &pad, &fades};
  cast->update(update);
  step_moggle();
  answer_as_host();

  RaceWalkFrame& f = last_;
  // Cleared so a frame without a run keeps no state or times from the one before.
  f = {};
  f.frame = frames_++;
  f.outputs = cast->outputs;
  f.racing = cast->run != nullptr;
  if (cast->run) {
    const moggle::RaceRun& run = *cast->run;
    f.state = run.state;
    f.phase = run.phase;
    f.intro_phase = run.intro_phase;
    for (const moggle::OverlayEntry& e : run.hud.overlay) f.overlay.push_back(e.placement);
    f.sprites = run.hud.sprites;
    f.time = run.hud.time;
    f.laps = run.hud.laps;
    f.lap_times = run.hud.lap_times;
  }
  f.player = world.combat.scene.at(0).pos;
  f.moggle = moggle_->position;
  f.locked = (world.combat.slot_status[0] & 1) != 0;
  f.selector = world.camera.camera.selector;
  return f.racing;
}

desktop::Layers RaceWalk::draw() {
  desktop::Layers layers;
  const ps2f::Mat4 view = ps2f::Mat4::identity();
  CastDraw d{&world, &view, nullptr, &layers};
  cast->draw(d);
  return layers;
}

// The frame that ends the race is kept too, as the last record with racing false. If the last one
// still reads true, the limit came first; a limit of 0 steps nothing.
std::vector<RaceWalkFrame> RaceWalk::run_to_end(std::uint32_t limit) {
  std::vector<RaceWalkFrame> frames;
  while (frames.size() < limit) {
    const bool going = step();
    frames.push_back(last_);
    if (!going) break;
  }
  return frames;
}

}  // namespace tovel::world::testing
