#pragma once
// Every page below the title bar is one list of items, derived afresh from the launcher
// state on each frame; the focus moves over the actions each item offers, in order.
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/launcher/actions.h"

namespace tovel {

class Launcher;

struct PageItem {
  enum Tag : std::uint8_t {
    GameRunning = 0, BuildArea = 1, DiscHeader = 2, UpdateNotice = 3, StatusNotice = 4, VolumeCard = 5,
    SettingsIntro = 6, GroupHeader = 7, SettingRow = 8, UpdateCheckRow = 9, SaveFolderRow = 10,
    SaveFolderQuestion = 11, BugReport = 12, Repository = 13, LogTail = 14, WriteCheck = 15,
    NothingBuilt = 16, DbTabs = 17, DbVolumes = 18, DbWords = 19, DbSearchRow = 20, DbListSwitch = 21,
    DbEntryHeading = 22, DbEntrySection = 23, DbHereLine = 24, DbListRow = 25, DbShowMore = 26,
  };
  std::uint8_t tag = 0;
  std::uint16_t payload = 0;  // the volume, group, descriptor, section or row
  bool operator==(const PageItem&) const = default;
};

std::vector<PageItem> page_items(const Launcher& launcher);
std::vector<LauncherAction> item_actions(const Launcher& launcher, PageItem item);

// The Library's texts that are made from the state alone.
// The game-running notice: "Playing Saltwhirl. Play, the build ..." or the earlier game's.
std::string game_running_text(const Launcher& launcher);
// The volume card's status badge word, empty for none.
std::string volume_badge(const Launcher& launcher, std::uint8_t volume);
// The volume card's detail line: the serial and where its image is.
std::string volume_detail(const Launcher& launcher, std::uint8_t volume);
// A build runs and this volume is part of it.
bool volume_building(const Launcher& launcher, std::uint8_t volume);

}  // namespace tovel
