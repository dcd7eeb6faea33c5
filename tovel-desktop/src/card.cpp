#include "tovel/desktop/card.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "card_files.h"
#include "tovel/data/fatal.h"
#include "tovel/data/file_io.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {
namespace {

namespace fs = std::filesystem;

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool exists_here(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::array<std::string, 4> names_of_volume(std::uint8_t volume) {
  const auto& list = store::title(Volume::from_index(volume)).mc_dir_names;
  std::array<std::string, 4> out;
  for (std::size_t v = 0; v < out.size(); ++v) {
    // The folder card relies on a name for every volume; a table without one is broken.
    if (v >= list.size()) fatal("the Title group names fewer than four save folders");
    // Every leading "/" goes, so a name never replaces the card folder it is joined to.
    std::string_view name = list[v];
    while (name.starts_with('/')) name.remove_prefix(1);
    out[v] = std::string(name);
  }
  return out;
}

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

}  // namespace

std::string slot_file_name(std::uint32_t slot) { return fmt::format("dmdata{:02}", slot + 1); }

bool recover_save_folder(const fs::path& save_folder, std::string_view name) {
  const fs::path directory = save_folder / name;
  const fs::path commit = with_suffix(directory, ".commit");
  std::error_code ec;
  const bool committed = fs::exists(commit, ec);
  bool ok = true;
  // A commit means the slot part beside it is whole and is the save's; without one every
  // part is a save that never happened.
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    const fs::path slot = save_folder / slot_file_name(i);
    const fs::path part = with_suffix(slot, ".part");
    if (!exists_here(part)) continue;
    if (committed) ok = ::rename(part.c_str(), slot.c_str()) == 0 && ok;
    else ok = ::unlink(part.c_str()) == 0 && ok;
  }
  const fs::path directory_part = with_suffix(directory, ".part");
  if (exists_here(directory_part)) ok = ::unlink(directory_part.c_str()) == 0 && ok;
  if (committed) ok = ::rename(commit.c_str(), directory.c_str()) == 0 && ok;
  return card_files::sync_folder(save_folder) && ok;
}

FolderCard::FolderCard(std::array<std::optional<Path>, 2> folders, std::uint8_t volume)
    : FolderCard(std::move(folders), volume, names_of_volume(volume)) {}

FolderCard::FolderCard(std::array<std::optional<Path>, 2> folders, std::uint8_t volume,
                       std::array<std::string, 4> names)
    : folders_(std::move(folders)), volume_(std::min<std::uint8_t>(volume, 3)), names_(std::move(names)) {}

FolderCard::~FolderCard() { drop_staged(); }

std::optional<FolderCard::Path> FolderCard::folder(std::uint32_t port) const {
  if (port > 1 || !folders_[port] || !is_dir(*folders_[port])) return std::nullopt;
  return folders_[port];
}

std::optional<FolderCard::Path> FolderCard::volume_dir(std::uint32_t port, std::uint32_t index) const {
  auto root = folder(port);
  if (!root) return std::nullopt;
  return *root / names_[index];
}

std::optional<FolderCard::Path> FolderCard::save_dir(std::uint32_t port) const { return volume_dir(port, volume_); }

namespace {
std::uint32_t index_of_number(std::uint32_t volume_number) {
  return std::min<std::uint32_t>(volume_number == 0 ? 0 : volume_number - 1, 3);
}
}  // namespace

std::optional<FolderCard::Path> FolderCard::directory_file(std::uint32_t port, std::uint32_t volume_number) const {
  const std::uint32_t index = index_of_number(volume_number);
  auto dir = volume_dir(port, index);
  if (!dir) return std::nullopt;
  return *dir / names_[index];
}

std::optional<FolderCard::Path> FolderCard::slot_file(std::uint32_t port, std::uint32_t slot,
                                                      std::uint32_t volume_number) const {
  if (slot >= kSlots) return std::nullopt;
  auto dir = volume_dir(port, index_of_number(volume_number));
  if (!dir) return std::nullopt;
  return *dir / slot_file_name(slot);
}

void FolderCard::recover_once(std::uint32_t port, std::uint32_t index) {
  if (port > 1 || recovered_[port][index]) return;
  auto dir = volume_dir(port, index);
  if (!dir || !is_dir(*dir)) return;
  recovered_[port][index] = recover_save_folder(*dir, names_[index]);
}

void FolderCard::drop_staged() {
  if (staged_) ::unlink(staged_->part.c_str());
  staged_.reset();
}

std::uint8_t FolderCard::card_state(std::uint32_t port) {
  auto dir = save_dir(port);
  if (!dir) return kNoCard;
  return is_dir(*dir) ? kReady : kNoFolder;
}

std::optional<std::vector<std::uint8_t>> FolderCard::read_directory(std::uint32_t port, std::uint32_t volume_number) {
  recover_once(port, index_of_number(volume_number));
  auto file = directory_file(port, volume_number);
  if (!file) return std::nullopt;
  auto bytes = card_files::read_bytes(*file);
  if (!bytes) return std::nullopt;
  if (bytes->size() > kDirectoryBytes) bytes->resize(kDirectoryBytes);
  return std::move(*bytes);
}

bool FolderCard::write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) {
  drop_staged();
  auto dir = save_dir(port);
  if (slot >= kSlots || !dir || !is_dir(*dir)) return false;
  recover_once(port, volume_);
  // 1. The slot aside, whole and synced; the card still shows the old save.
  const Path target = *dir / slot_file_name(slot);
  const Path part = with_suffix(target, ".part");
  if (!card_files::write_synced(part, bytes)) return false;
  card_files::stop_point("slot-part");
  staged_ = Staged{part, target};
  return true;
}

bool FolderCard::write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) {
  auto dir = save_dir(port);
  if (!dir || !is_dir(*dir) || directory.size() != kDirectoryBytes) {
    drop_staged();
    return false;
  }
  // A staged slot means write_slot put this folder right already; doing it again would
  // take that slot for a stray part.
  if (!staged_) recover_once(port, volume_);
  const Path file = *dir / names_[volume_];
  const Path part = with_suffix(file, ".part");
  const Path commit = with_suffix(file, ".commit");
  // 2. The directory aside, whole and synced.
  if (!card_files::write_synced(part, directory)) {
    drop_staged();
    return false;
  }
  card_files::stop_point("directory-part");
  // 3. The point of no return: once the commit name stands, a card stopped from here on
  //    is rolled forward to the new save.
  if (::rename(part.c_str(), commit.c_str()) != 0) {
    ::unlink(part.c_str());
    drop_staged();
    return false;
  }
  card_files::stop_point("commit");
  // 4. The slot into place, 5. the directory over the old one, 6. the renames durable.
  bool ok = true;
  if (staged_) {
    ok = ::rename(staged_->part.c_str(), staged_->target.c_str()) == 0;
    staged_.reset();
  }
  card_files::stop_point("slot-rename");
  ok = ::rename(commit.c_str(), file.c_str()) == 0 && ok;
  card_files::stop_point("directory-rename");
  ok = card_files::sync_folder(*dir) && ok;
  card_files::stop_point("folder-sync");
  // The save has won even when a rename was refused: the folder is put right now, or at
  // this card's next use.
  if (!ok) recovered_[port][volume_] = recover_save_folder(*dir, names_[volume_]);
  return true;
}

bool FolderCard::check_card(std::uint32_t port) { return folder(port).has_value(); }

bool FolderCard::create_save_folder(std::uint32_t port) {
  drop_staged();
  auto dir = save_dir(port);
  if (!dir) return false;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec || !is_dir(*dir)) return false;
  recover_once(port, volume_);
  const std::vector<std::uint8_t> empty_slot(slot_bytes(volume_), 0);
  for (std::uint32_t i = 0; i < kSlots; ++i)
    if (!write_replacing(*dir / slot_file_name(i), empty_slot)) return false;
  const std::vector<std::uint8_t> empty_directory(kDirectoryBytes, 0);
  if (!write_replacing(*dir / names_[volume_], empty_directory)) return false;
  return card_files::sync_folder(*dir);
}

std::optional<std::vector<std::uint8_t>> FolderCard::read_slot(std::uint32_t port, std::uint32_t slot,
                                                               std::uint32_t volume_number, std::size_t min_length) {
  recover_once(port, index_of_number(volume_number));
  auto file = slot_file(port, slot, volume_number);
  if (!file) return std::nullopt;
  auto bytes = card_files::read_bytes(*file);
  if (!bytes || bytes->size() < min_length) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace tovel::desktop
