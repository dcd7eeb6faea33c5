// The rumble motors of SDL's controllers, on SDL's virtual gamepads: bound to the pad's
// lifetime, handed on to the next pad, and kept running past SDL's longest rumble.
#include "sdl_gamepads.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovel {
namespace {

struct Rumbles {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> got;
};

int record_rumble(void* userdata, Uint16 low, Uint16 high) {
  static_cast<Rumbles*>(userdata)->got.emplace_back(low, high);
  return 0;
}

// A virtual gamepad with motors; its device index, or -1.
int attach_pad(Rumbles& rumbles) {
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.Rumble = record_rumble;
  d.userdata = &rumbles;
  return SDL_JoystickAttachVirtualEx(&d);
}

// Hands SDL's pending controller events to the pads, as the window's loop does.
void pump(SdlGamepads& pads) {
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e)) pads.handle(e);
}

class SdlPads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL controllers: " << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
};

TEST_F(SdlPads, MotorsGoInertWithTheirPadAndTheNextPadGetsItsOwn) {
  Rumbles first, second;
  const int index = attach_pad(first);
  ASSERT_GE(index, 0) << SDL_GetError();
  const SDL_JoystickID first_id = SDL_JoystickGetDeviceInstanceID(index);
  SdlGamepads pads;
  pump(pads);
  std::unique_ptr<RumbleMotors> motors;
  drive_motors(MotorSetting{false, 200}, &pads, motors);
  ASSERT_TRUE(motors);
  EXPECT_EQ(first.got, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{200 * 257, 0}}));

  // Unplugged: SDL frees the controller; the motors must not reach it any more.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump(pads);
  EXPECT_TRUE(pads.connected().empty());
  EXPECT_FALSE(motors->live());
  motors->set(true, 10);
  EXPECT_EQ(first.got.size(), 1u);

  // Another pad: the next change opens its motors.
  const int next = attach_pad(second);
  ASSERT_GE(next, 0) << SDL_GetError();
  pump(pads);
  ASSERT_EQ(pads.connected().size(), 1u);
  EXPECT_NE(pads.connected().front(), first_id);
  drive_motors(MotorSetting{true, 0}, &pads, motors);
  ASSERT_TRUE(motors && motors->live());
  EXPECT_EQ(second.got, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0, 0xFFFF}}));
  SDL_JoystickDetachVirtual(next);
}

TEST_F(SdlPads, AHeldRumbleIsRenewedBeforeSdlEndsItAndAStoppedOneIsNot) {
  Rumbles got;
  const int index = attach_pad(got);
  ASSERT_GE(index, 0) << SDL_GetError();
  SdlGamepads pads;
  pump(pads);
  auto opened = pads.open_motors();
  ASSERT_TRUE(opened);
  auto& motors = dynamic_cast<SdlMotors&>(*opened);
  motors.set(false, 100);
  const std::uint64_t start = motors.sent_at();
  // SDL passes the same values on to the pad only once and takes them again as a new
  // end time; so the pad hears one rumble while the renewals move the send time on.
  struct Case {
    std::uint64_t after_ms;
    std::uint64_t sent_ms;  // after the start
  } cases[] = {{1000, 0},
               {SdlMotors::kRenewMs - 1000, 0},
               {SdlMotors::kRenewMs + 1000, SdlMotors::kRenewMs + 1000},
               {SdlMotors::kRenewMs + 2000, SdlMotors::kRenewMs + 1000},
               {2 * SdlMotors::kRenewMs + 1500, 2 * SdlMotors::kRenewMs + 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_ms);
    motors.renew_at(start + c.after_ms);
    EXPECT_EQ(motors.sent_at(), start + c.sent_ms);
  }
  EXPECT_EQ(got.got, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{100 * 257, 0}}));
  // Stopped motors stay stopped.
  motors.set(false, 0);
  const std::uint64_t stopped = motors.sent_at();
  motors.renew_at(stopped + 10 * SdlMotors::kRenewMs);
  EXPECT_EQ(motors.sent_at(), stopped);
  EXPECT_EQ(got.got.back(), (std::pair<std::uint16_t, std::uint16_t>{0, 0}));
  SDL_JoystickDetachVirtual(index);
}

}  // namespace
}  // namespace tovel
