/*
 * Runs the page as a state machine with four modes: the intro animation, the choice of a command,
 * a dark wait after a pick, and the message board. Each call of `update` runs the branch of the
 * current mode, and a mode changes through `enter`, which also restarts the idle animation and the
 * wait counter. The command and its highlighted layer stay in the object, so the wait can go on
 * drawing the pick and then carry it out. Sounds and page changes are appended as codes to the
 * caller's request list, where their order counts.
 */
#include "tovel/toppage/control.h"

#include <utility>

#include "tovel/toppage/codes.h"

namespace tovel::toppage {

namespace {

struct LayerName {
  const char* name;
  const char* animation;
};
// A row's position is its layer's index: `layers[i]` is filled from row i and later picked by
// constants such as kNeutral, so rows and constants must change together.
constexpr std::array<LayerName, 8> kLayers{{{"enter", "ANM_xdttopst"},
                                            {"neutral", "ANM_xdttop1a"},
                                            {"login", "ANM_xdtlog1a"},
                                            {"bbs", "ANM_xdtbbs1a"},
                                            {"quit", "ANM_xdtqui1a"},
                                            {"camera", "ANM_xdtcame0"},
                                            {"bbsnew", "ANM_xdtbbs2a"},
                                            {"new", "ANM_xdtnew1a"}}};

constexpr std::uint32_t kIntroFirstCue = 1, kIntroSecondCue = 60;
// The counter is raised before the test, so 30 calls of `picked` only draw and the 31st acts.
constexpr std::int32_t kPickedWait = 31;
// The lock mask's bits of the three commands: 6 to 8, and 25 to 27.
constexpr std::uint32_t kLockBit = 6, kLockBitHigh = 25;

void push(std::vector<MenuCode>& requests, MenuCode code) { requests.push_back(code); }
void sound(std::vector<MenuCode>& requests, std::uint32_t n) { push(requests, {.code = kCodeSe, .a = n}); }

}  // namespace

bool board_has_new(const BoardData& board, const SaveData& save) {
  const auto& threads = board.current(save);
  for (std::size_t t = 0; t < threads.size(); ++t)
    for (std::size_t p = 0; p < threads[t].posts.size(); ++p)
      if (is_unread(post_state(save, t, p))) return true;
  return false;
}

TopPageControl TopPageControl::make(std::string idle_name, desktop::QrsFileRef file, const BoardData& board,
                                    desktop::SaveContext& context) {
  TopPageControl c;
  for (std::size_t i = 0; i < kLayers.size(); ++i) c.layers[i] = desktop::AnimPlayer::new_with(kLayers[i].name);
  c.idle_name = std::move(idle_name);
  c.file = std::move(file);
  c.board.open(board, context);
  // Needs the file set above, and must come before `enter`, which replaces the neutral layer's
  // table animation with the idle one.
  c.bind_layers();
  c.enter(kIntro, board, *context.save);
  c.command = kLogIn;
  c.highlight = kLogInLayer;
  return c;
}

void TopPageControl::bind_layers() {
  for (std::size_t i = 0; i < kLayers.size(); ++i) layers[i].bind(file, kLayers[i].animation);
  if (layers[kCamera].file) layers[kCamera].step();
}

void TopPageControl::enter(std::uint32_t m, const BoardData& board, const SaveData& save) {
  mode = m;
  picked_frames = 0;
  layers[kNeutral].bind(file, idle_name);
  // Refreshed only on entering the command mode, so the mark holds through the wait and takes in
  // posts read once the board has closed.
  if (m == kCommands) has_new = board_has_new(board, save);
}

void TopPageControl::enter_picked(ControlInput& input) {
  enter(kPicked, input.assets.board, *input.context.save);
  if (command != kMessageBoard) push(input.requests, {.code = kCodeSoundFadeOut});
  // Black that stays: the page leaves in the dark, or the board lifts it when it opens.
  dark_layer = input.fade.fade_to(kFadeFrames, demo::without_alpha(kBlack), kBlack);
}

void TopPageControl::update(ControlInput& input) {
  if (layers[kCamera].camera) input.layers.set_camera(layers[kCamera].camera);
  switch (mode) {
    case kIntro: {
      const std::uint8_t ended = layers[kEnter].step();
      draw(input.layers, kEnter);
      // The low eight bits are a fraction of a frame: cue 60 matches times 15360 to 15615. Cues
      // are tested first, so a cancel press on a cue's frame does not end the intro.
      const std::uint32_t frame = layers[kEnter].time >> 8;
      if (frame == kIntroFirstCue) {
        sound(input.requests, kSoundIntroFirst);
      } else if (frame == kIntroSecondCue) {
        sound(input.requests, kSoundIntroSecond);
      } else if (ended || (input.pad.pressed & input.context.save->u16_at(SaveData::kCancelMask))) {
        input.fade.flash(kFadeFrames, kFlashColour);
        enter(kCommands, input.assets.board, *input.context.save);
      }
      break;
    }
    case kCommands: commands(input); break;
    case kPicked: picked(input); break;
    case kBoard:
      if (board.is_open()) {
        BoardInput in{input.layers, input.assets.font, input.names,    input.context,
                      input.pad,    input.repeat,      input.requests, input.menu_page};
        board.update(input.assets.board, in);
      }
      if (board.finished) {
        bind_layers();
        enter(kCommands, input.assets.board, *input.context.save);
        input.fade.flash(kFadeFrames, kFlashColour);
      }
      break;
    default: break;
  }
}

void TopPageControl::commands(ControlInput& input) {
  step_draw(input.layers, kNeutral);
  if (const std::int32_t move = input.repeat.step(input.pad)) {
    sound(input.requests, kSoundMove);
    command += move;
    if (command < kLogIn) command = kQuit;
    if (command > kQuit) command = kLogIn;
  }
  highlight = command == kLogIn ? kLogInLayer : command == kQuit ? kQuitLayer : has_new ? kBbsNew : kBbs;
  bool picked_now = false;
  if (input.pad.pressed & input.context.save->u16_at(SaveData::kConfirmMask)) {
    desktop::SaveContext& ctx = input.context;
    // Command 1 gives id 7 and is locked by bit 7 or bit 26. The id is set before the lock is
    // tested, so a locked pick leaves it too.
    if (ctx.trigger_id() < 0) ctx.set_trigger_id(std::int16_t(kLockBit + std::uint32_t(command)));
    const std::uint64_t mask = ctx.lock_mask();
    const bool locked = ((mask >> (kLockBit + std::uint32_t(command))) & 1) ||
                        ((mask >> (kLockBitHigh + std::uint32_t(command))) & 1);
    if (!locked) {
      sound(input.requests, command == kLogIn ? kSoundLogIn : kSoundOpen);
      picked_now = true;
    }
  }
  if (picked_now) {
    enter_picked(input);
    if (command != kMessageBoard) push(input.requests, {.code = kCodeMenuPermission, .flag = 0});
  }
  step_draw(input.layers, highlight);
  if (has_new) step_draw(input.layers, kNew);
}

void TopPageControl::picked(ControlInput& input) {
  step_draw(input.layers, kNeutral);
  step_draw(input.layers, highlight);
  if (has_new) step_draw(input.layers, kNew);
  if (++picked_frames < kPickedWait) return;
  switch (command) {
    // The counter is not reset, but the screen stops updating this control in the frame that a
    // mode change is requested, so the code goes out once.
    case kQuit: push(input.requests, {.code = kCodeChangeMode, .a = 3, .b = 7}); break;
    case kMessageBoard:
      enter(kBoard, input.assets.board, *input.context.save);
      // The board draws under the fades, so the lasting black must go; -1 means that no layer is
      // held.
      if (dark_layer >= 0) input.fade.clear(dark_layer), dark_layer = -1;
      board.open(input.assets.board, input.context);
      break;
    default:
      push(input.requests, {.code = kCodeChangeMode, .a = 5, .b = 8});
      push(input.requests, {.code = kCodeChangeArea, .a = 0, .b = input.context.save->u8_at(kTownByte)});
      push(input.requests, {.code = kCodeChangeMode, .a = 6, .b = 7});
      break;
  }
}

}  // namespace tovel::toppage
