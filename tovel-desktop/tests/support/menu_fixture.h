#pragma once
// A system menu for the menu tests: a DtMenu table built in code, whose page 0 leads to
// the option pages and the reset question, and a run that hands the menu a fresh save
// image's context frame by frame, as an owner does.
#include <algorithm>
#include <string_view>
#include <vector>

#include "kanji_fixture.h"
#include "tovel/desktop/dtmenu.h"

namespace tovel::desktop::testing {

constexpr std::uint16_t kConfirm = 0x0020, kCancel = 0x0040;

// The menu's table: page 0 leads to the option pages and the reset question.
struct MenuTable {
  std::vector<std::vector<std::string_view>> info{{"On line"}, {"Off line"}};
  std::vector<std::vector<std::string_view>> help{{"h0a", "h0b"}, {"h1a", "h1b"}, {"h2a", "h2b"}, {"h3a", "h3b"}};
  DtMenu table;
  MenuTable() {
    table.elements.resize(13);
    table.elements[0] = {"Menu", "SYSTEM", MenuData{7, 8, {2, 3, 4, 5, 10, 11, 6}}};
    const char* names[] = {"", "Title", "Controller", "Vibration", "Screen", "Sound", "Reset",
                           "Event",  "Save", "Slots",  "Voice",     "Window"};
    for (std::size_t i = 1; i < 12; ++i) table.elements[i].name = names[i];
    table.elements[2].data = MenuData{7, 6, {}};
    table.elements[6].data = MenuData{11, 6, {0, 0}};  // two answers
    table.elements[8].data = MenuData{11, 6, {0, 0}};
    table.dialog = {"Yes", "No"};
    table.reset_info = "Reset the game?";
    table.reset_info2 = {"Really reset?", "Unsaved data is lost."};
    table.on_off = {"On", "Off"};
    table.voice = {"Voice A", "Voice B"};
    table.sound = {"Music", "Voices", "Effects", "Output", "Stereo", "Mono"};
    table.ctrl = {"Type A", "Type B", "Type C", "Type D"};
    table.vibration_info = info;
    table.voice_info = info;
    table.strwin_info = info;
    table.help = help;
    table.screen_x = "X";
    table.screen_y = "Y";
    table.clear_flag = {"Save now?", "Second line.", "Third line."};
    table.record = {"slot 1", "slot 2", "Unused", "Data", "MEMORY CARD"};
    table.colon = ":";
    table.lv = "LV";
    table.time_max = "999:59:59";
  }
};

struct MenuRun {
  DtMenuScreen menu;
  SaveContext context = SaveContext::make_default();
  std::vector<MenuCode> codes;
  explicit MenuRun(const DtMenu& table) : menu(*DtMenuScreen::make(table, 0, std::nullopt, std::nullopt)) {
    context.save->set_u16(SaveData::kConfirmMask, kConfirm);
    context.save->set_u16(SaveData::kCancelMask, kCancel);
  }
  void frame(std::uint32_t pressed = 0, std::uint32_t repeat = 0) {
    DtMenuInput input{kNames, context, codes, pressed, repeat};
    menu.update(input);
    menu.advance_animations();
  }
  void idle(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Opens a page as an owner does and lets its window open.
  void open(std::int16_t page) {
    menu.requested = page;
    idle(12);
    codes.clear();
  }
  std::vector<std::uint32_t> sounds() const {
    std::vector<std::uint32_t> out;
    for (const MenuCode& c : codes)
      if (c.code == kCodeSound) out.push_back(c.a);
    return out;
  }
  std::size_t count(std::uint8_t code) const {
    return std::size_t(std::count_if(codes.begin(), codes.end(), [&](const MenuCode& c) { return c.code == code; }));
  }
};

}  // namespace tovel::desktop::testing
