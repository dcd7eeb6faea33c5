// The card folder in temporary folders: its paths and answers, a save killed after each
// step of its commit, and a save whose slot cannot be written.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "card_kit.h"
#include "folder_snapshot.h"
#include "kanji_fixture.h"
#include "tovel/data/store.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const std::array<std::string, 4> kFolderNames{"VOLONE", "VOLTWO", "VOLTHREE", "VOLFOUR"};

fs::path fresh_folder(const std::string& name) { return testing::fresh_folder(fs::path(TOVEL_TEST_TMP) / "card", name); }
void write(const fs::path& p, const Bytes& b) { testing::put_file(p, b); }
Bytes read(const fs::path& p) { return testing::file_bytes(p); }

FolderCard card_of(const fs::path& folder, std::uint8_t volume) { return FolderCard({folder, std::nullopt}, volume, kFolderNames); }

// A save image of volume index `volume` whose bytes follow `seed`.
SaveData image_of(std::uint8_t seed, std::uint8_t volume) {
  SaveData save = SaveData::zeroed();
  Bytes b(SaveData::kSize);
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = std::uint8_t(seed * 31 + k * 13);
  b[0] = 'A', b[1] = std::uint8_t('0' + seed % 10), b[2] = 0;
  save.set_bytes(0, b);
  save.set_u8(kLevelByte, seed);
  save.set_u8(kVolumeCounterByte, volume);
  save.set_u8(kParodyByte, 0);
  save.set_u32(SaveData::kPlayTime, 1000u * seed);
  return save;
}

// A save machine that has read the card's directory, as a save screen opens it.
SaveSys opened(CardAccess& card, std::uint8_t volume, std::uint32_t mode) {
  SaveSys sys;
  sys.volume = volume, sys.mode = mode;
  sys.start(0);
  SaveData unused = SaveData::zeroed();
  sys.update(card, unused);
  return sys;
}

std::uint32_t save_into(SaveSys& sys, CardAccess& card, std::int32_t slot, const SaveData& save) {
  sys.slot = slot, sys.request = 12, sys.step = 4;
  SaveData copy = save;
  sys.update(card, copy);
  return sys.step;
}

// Loads `slot` of the running volume into a zeroed image: the step and the image.
std::pair<std::uint32_t, SaveData> load_from(SaveSys& sys, CardAccess& card, std::int32_t slot) {
  sys.slot = slot, sys.request = 8, sys.step = 4;
  const std::uint32_t mode = sys.mode;
  sys.mode = SaveSys::kModeLoad;
  SaveData save = SaveData::zeroed();
  sys.update_title(card, save);
  sys.mode = mode;
  return {sys.step, std::move(save)};
}

bool same_slot(const SaveData& loaded, const SaveData& saved) {
  const auto a = loaded.bytes(), b = saved.bytes();
  for (std::size_t k = 0; k < 8700; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

TEST(FolderCard, AnswersByPortAndFolder) {
  const fs::path root = fresh_folder("answers");
  write(root / "VOLTWO" / "VOLTWO", Bytes(400, 0));
  const fs::path gone = fresh_folder("answers-gone");
  FolderCard card({root, gone}, 1, kFolderNames);
  fs::remove_all(gone);
  FolderCard no_folder({root, std::nullopt}, 2, kFolderNames);
  struct Case {
    const char* name;
    FolderCard* card;
    std::uint32_t port;
    std::uint8_t state;
    bool checks;
  } cases[] = {
      {"a save folder", &card, 0, 0, true},
      {"a deleted folder", &card, 1, 1, false},
      {"port 2", &card, 2, 1, false},
      {"no save folder for the volume", &no_folder, 0, 5, true},
      {"no folder given", &no_folder, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.card->card_state(c.port), c.state);
    EXPECT_EQ(c.card->check_card(c.port), c.checks);
  }
  EXPECT_EQ(card.save_dir(0), root / "VOLTWO");
  EXPECT_FALSE(card.save_dir(1));
}

TEST(FolderCard, ClampsTheVolumeNumberAndReadsAtMost336Bytes) {
  const fs::path root = fresh_folder("numbers");
  for (std::size_t v = 0; v < 4; ++v) {
    Bytes dir(336 + 64 * v, std::uint8_t(v + 1));
    write(root / kFolderNames[v] / kFolderNames[v], dir);
    write(root / kFolderNames[v] / "dmdata07", Bytes(100, std::uint8_t(0x10 + v)));
  }
  FolderCard card = card_of(root, 3);
  struct Case {
    std::uint32_t number;
    std::size_t index;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {200, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(card.directory_file(0, c.number), root / kFolderNames[c.index] / kFolderNames[c.index]);
    EXPECT_EQ(card.slot_file(0, 6, c.number), root / kFolderNames[c.index] / "dmdata07");
    auto dir = card.read_directory(0, c.number);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, Bytes(336, std::uint8_t(c.index + 1)));
    EXPECT_EQ(card.read_slot(0, 6, c.number, 100), Bytes(100, std::uint8_t(0x10 + c.index)));
    EXPECT_FALSE(card.read_slot(0, 6, c.number, 101)) << "one byte short of the minimum";
  }
  EXPECT_FALSE(card.slot_file(0, 12, 1));
  EXPECT_FALSE(card.read_slot(0, 12, 1, 0));
  EXPECT_FALSE(card.write_slot(0, 12, Bytes(10)));
  EXPECT_FALSE(card.read_slot(0, 3, 1, 0)) << "a slot file that is missing";
}

TEST(FolderCard, AMadeSaveFolderReadsAsTwelveEmptySlots) {
  for (std::uint8_t volume : {0, 2}) {
    SCOPED_TRACE(int(volume));
    const fs::path root = fresh_folder("create");
    FolderCard card = card_of(root, volume);
    EXPECT_EQ(card.card_state(0), CardAccess::kNoFolder);
    SaveSys sys = opened(card, volume, 3);
    EXPECT_EQ(sys.step, 0x1032u + 2 * volume) << "saving to a card without the folder asks to make it";
    EXPECT_EQ(sys.answer(1), 1u);
    EXPECT_EQ(sys.answer(1), 15u);
    SaveData unused = SaveData::zeroed();
    sys.update(card, unused);
    EXPECT_EQ(sys.step, 0x1026u);
    const fs::path dir = root / kFolderNames[volume];
    for (std::uint32_t i = 0; i < 12; ++i)
      EXPECT_EQ(read(dir / slot_file_name(i)), Bytes(slot_bytes(volume), 0)) << i;
    EXPECT_EQ(read(dir / kFolderNames[volume]), Bytes(336, 0));
    EXPECT_FALSE(test::has_part_file(dir));
    SaveSys again = opened(card, volume, 3);
    EXPECT_EQ(again.step, 1u) << "the zero directory is twelve empty slots";
    EXPECT_EQ(again.entry(0).used, 0);
  }
}

TEST(FolderCard, NamesItsFoldersFromTheRunningVolumesTitleGroup) {
  testing::StoreFiles files(testing::card_title_groups());
  const fs::path root = fresh_folder("names");
  FolderCard card({root, std::nullopt}, 1);
  EXPECT_EQ(card.save_dir(0), root / "ABC") << "a name never replaces the card folder";
  EXPECT_EQ(card.directory_file(0, 1), root / "p" / "p");
}

// The card of the crash tests: slots 2 to 4 of volume 2 saved, a file of another kind beside.
struct SavedCard {
  fs::path root;
  std::map<std::int32_t, SaveData> saves;
};

SavedCard saved_card(const std::string& name) {
  SavedCard out{fresh_folder(name), {}};
  FolderCard card = card_of(out.root, 1);
  EXPECT_TRUE(card.create_save_folder(0));
  write(out.root / "VOLTWO" / "icon.sys", Bytes(964, 0x3c));
  SaveSys sys = opened(card, 1, 3);
  for (std::int32_t slot : {2, 3, 4}) {
    out.saves.emplace(slot, image_of(std::uint8_t(slot), 1));
    EXPECT_EQ(save_into(sys, card, slot, out.saves.at(slot)), 0x101cu);
  }
  return out;
}

// Waits for the child to stop itself at its hook, then kills it; false when it ended first.
bool kill_when_stopped(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WUNTRACED) != pid) return false;
  const bool stopped = WIFSTOPPED(status);
  ::kill(pid, SIGKILL);
  if (stopped) ::waitpid(pid, &status, 0);
  return stopped;
}

TEST(FolderCard, ASaveKilledAtAnyStepLeavesTheOldSaveOrTheNew) {
  const SavedCard base = saved_card("crash-base");
  const SaveData fresh = image_of(9, 1);
  const auto before = test::snapshot(base.root / "VOLTWO");
  struct Case {
    const char* step;
    bool new_save;
  } cases[] = {{"slot-part", false},  {"directory-part", false},   {"commit", true},
               {"slot-rename", true}, {"directory-rename", true}, {"folder-sync", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const fs::path root = fresh_folder(std::string("crash-") + c.step);
    fs::copy(base.root, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("TOVEL_TEST_STOP_AT", c.step, 1);
      FolderCard card = card_of(root, 1);
      SaveSys sys = opened(card, 1, 3);
      save_into(sys, card, 3, fresh);
      ::_exit(0);
    }
    ASSERT_TRUE(kill_when_stopped(pid)) << "the save ended before its hook";

    FolderCard card = card_of(root, 1);
    SaveSys sys = opened(card, 1, 3);
    ASSERT_EQ(sys.step, 1u) << "the directory validates";
    for (std::int32_t slot : {2, 3, 4}) ASSERT_EQ(sys.entry(std::size_t(slot)).used, 1) << slot;
    auto [step, loaded] = load_from(sys, card, 3);
    ASSERT_EQ(step, 0x2017u);
    EXPECT_TRUE(same_slot(loaded, c.new_save ? fresh : base.saves.at(3)));
    for (std::int32_t slot : {2, 4}) {
      auto [other_step, other] = load_from(sys, card, slot);
      EXPECT_EQ(other_step, 0x2017u);
      EXPECT_TRUE(same_slot(other, base.saves.at(slot)));
    }
    const auto after = test::snapshot(root / "VOLTWO");
    for (const auto& [name, bytes] : before) {
      if (name == "dmdata04" || name == "VOLTWO") continue;
      EXPECT_EQ(after.at(name), bytes) << name;
    }
    const Bytes& dir_before = before.at("VOLTWO");
    const Bytes& dir_after = after.at("VOLTWO");
    for (std::size_t k = 0; k < 336; ++k)
      if (k / kRecordBytes != 3) {
        ASSERT_EQ(dir_after[k], dir_before[k]) << "directory byte " << k;
      }
    EXPECT_EQ(after.size(), before.size()) << "no .part or .commit file remains";
  }
}

TEST(FolderCard, ASlotThatCannotBeWrittenKeepsTheOldSave) {
  const SavedCard base = saved_card("full");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(out[0]);
    // A card with no room: a file may not grow past 20000 bytes, and the write says so
    // instead of stopping the process.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 20000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    FolderCard card = card_of(base.root, 1);
    SaveSys sys = opened(card, 1, 3);
    const std::uint32_t step = save_into(sys, card, 3, image_of(7, 1));
    ssize_t n = ::write(out[1], &step, sizeof step);
    n += ::write(out[1], sys.directory.data(), sys.directory.size());
    ::_exit(n == ssize_t(sizeof step + sys.directory.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::uint32_t step = 0;
  Directory child_dir{};
  ASSERT_EQ(::read(out[0], &step, sizeof step), ssize_t(sizeof step));
  ASSERT_EQ(::read(out[0], child_dir.data(), child_dir.size()), ssize_t(child_dir.size()));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(step, 0x201du);
  const Bytes on_card = read(base.root / "VOLTWO" / "VOLTWO");
  EXPECT_TRUE(std::equal(child_dir.begin(), child_dir.end(), on_card.begin())) << "the record in memory is the card's";
  FolderCard card = card_of(base.root, 1);
  SaveSys sys = opened(card, 1, 3);
  sys.directory = child_dir;
  EXPECT_EQ(save_into(sys, card, 6, image_of(8, 1)), 0x101cu);
  for (std::int32_t slot : {3, 6}) {
    auto [loaded_step, loaded] = load_from(sys, card, slot);
    EXPECT_EQ(loaded_step, 0x2017u) << slot;
    EXPECT_TRUE(same_slot(loaded, slot == 3 ? base.saves.at(3) : image_of(8, 1))) << slot;
  }
  EXPECT_FALSE(test::has_part_file(base.root / "VOLTWO"));
}

}  // namespace
}  // namespace tovel::desktop
