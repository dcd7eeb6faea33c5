#pragma once
// The system menu as the title sees it: a small interface of five operations, so the
// title runs with the desktop's menu or with a test's own. The title's implementation is
// the desktop's DtMenuScreen in title mode, whose requests it turns into title requests.
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/error.h"
#include "tovel/demo/request.h"
#include "tovel/input/pad.h"

namespace tovel::desktop {
class DtMenuScreen;
class Layers;
struct PlayerNames;
struct SaveContext;
}  // namespace tovel::desktop

namespace tovel::demo {

struct TitleTexts;

struct TitleMenuInput {
  std::vector<std::uint8_t> character_name, user_name;
  PadFrame pad;
  desktop::SaveContext& context;
  DemoRequests& requests;
};

class TitleMenu {
 public:
  // The effective page while the menu moves between pages.
  static constexpr std::int16_t kBetweenStates = 12;

  virtual ~TitleMenu() = default;
  virtual void set_mode(std::int32_t mode) = 0;
  virtual void set_display(bool shown) = 0;
  virtual std::int16_t menu_state() const = 0;
  virtual void update(TitleMenuInput& input) = 0;
  virtual void draw(desktop::Layers& layers, const TitleTexts& texts, const desktop::PlayerNames& names) = 0;
};

class TitleSystemMenu final : public TitleMenu {
 public:
  // The menu of the volume (index 0 to 3) with the message window's frame and the
  // "xcontrol" picture of the mode's files; the first error of the three.
  static DataResult<TitleSystemMenu> load(std::uint8_t volume, const Archive& archive);
  // Over a menu already built; it is put in title mode.
  explicit TitleSystemMenu(desktop::DtMenuScreen screen);
  TitleSystemMenu(TitleSystemMenu&&) noexcept;
  TitleSystemMenu& operator=(TitleSystemMenu&&) noexcept;
  ~TitleSystemMenu() override;

  // The mode is the page the menu opens next (1: the settings list).
  void set_mode(std::int32_t mode) override;
  void set_display(bool shown) override { display = shown; }
  std::int16_t menu_state() const override;
  // Sound requests become Se, every other request a Menu request unchanged; the end code
  // ends the list.
  void update(TitleMenuInput& input) override;
  // Nothing while the display is off.
  void draw(desktop::Layers& layers, const TitleTexts& texts, const desktop::PlayerNames& names) override;

  desktop::DtMenuScreen& screen() { return *screen_; }
  bool display = true;

 private:
  std::unique_ptr<desktop::DtMenuScreen> screen_;
};

}  // namespace tovel::demo
