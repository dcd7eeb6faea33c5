#pragma once
// The game's memory card as a folder on disk: one save folder per volume holding its
// 336-byte directory file (named like the folder) and twelve slot files "dmdata01" to
// "dmdata12". FolderCard is the save machine's CardAccess over such a folder; card::import
// fills one from other emulators' cards.
//
// A save is never half made: the slot file is written aside as "dmdataNN.part", then the
// directory as "NAME.part", which becomes "NAME.commit" (from here the new save wins), the
// slot is renamed into place and "NAME.commit" over "NAME". A card that was stopped in
// between is put right before its first use: a commit is rolled forward, stray parts go.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/desktop/card_access.h"

namespace tovel::desktop {

class FolderCard final : public CardAccess {
 public:
  using Path = std::filesystem::path;

  // The running volume's save-folder names come from its own Title group.
  FolderCard(std::array<std::optional<Path>, 2> folders, std::uint8_t volume);
  // The same with the four names given (without their leading "/"), by volume index.
  FolderCard(std::array<std::optional<Path>, 2> folders, std::uint8_t volume, std::array<std::string, 4> names);
  ~FolderCard() override;
  FolderCard(const FolderCard&) = delete;
  FolderCard& operator=(const FolderCard&) = delete;

  // None when the port is above 1, has no folder, or its folder is not a directory.
  std::optional<Path> save_dir(std::uint32_t port) const;
  std::optional<Path> directory_file(std::uint32_t port, std::uint32_t volume_number) const;
  std::optional<Path> slot_file(std::uint32_t port, std::uint32_t slot, std::uint32_t volume_number) const;

  std::uint8_t card_state(std::uint32_t port) override;
  std::optional<std::vector<std::uint8_t>> read_directory(std::uint32_t port, std::uint32_t volume_number) override;
  bool write_directory(std::uint32_t port, std::span<const std::uint8_t> directory) override;
  bool write_slot(std::uint32_t port, std::uint32_t slot, std::span<const std::uint8_t> bytes) override;
  bool check_card(std::uint32_t port) override;
  bool create_save_folder(std::uint32_t port) override;
  std::optional<std::vector<std::uint8_t>> read_slot(std::uint32_t port, std::uint32_t slot,
                                                     std::uint32_t volume_number, std::size_t min_length) override;

 private:
  struct Staged {
    Path part, target;
  };
  std::optional<Path> folder(std::uint32_t port) const;
  std::optional<Path> volume_dir(std::uint32_t port, std::uint32_t index) const;
  // Puts a save folder right once per card before it is read or written.
  void recover_once(std::uint32_t port, std::uint32_t index);
  void drop_staged();

  std::array<std::optional<Path>, 2> folders_;
  std::uint8_t volume_ = 0;
  std::array<std::string, 4> names_;
  std::array<std::array<bool, 4>, 2> recovered_{};
  std::optional<Staged> staged_;
};

// The slot file name of slot index i ("dmdata" and i + 1 in two digits).
std::string slot_file_name(std::uint32_t slot);

// Rolls a save folder's interrupted save forward when its "NAME.commit" is there, else
// removes the parts a save left. False when the file system refused.
bool recover_save_folder(const std::filesystem::path& save_folder, std::string_view name);

namespace card {

struct Imported {
  std::string name;     // the save folder's
  std::size_t files = 0;
  bool operator==(const Imported&) const = default;
};

struct ImportResult {
  std::vector<Imported> folders;  // in the order written
  std::vector<std::string> notes;  // the volumes the build lacks whose slots were found and left
  // "{} ({} files)" per folder, then the notes, joined by ", ".
  std::string describe() const;
};

// Copies the saves found at `source` (a card image, a folder card, one save folder or one
// slot file) into `card_folder`; `volume` places a 36228-byte slot.
std::expected<ImportResult, std::string> import(const std::filesystem::path& source,
                                                const std::filesystem::path& card_folder,
                                                std::optional<std::uint8_t> volume);
// The same with the save-folder names given by volume index (empty: not in the build).
std::expected<ImportResult, std::string> import(const std::filesystem::path& source,
                                                const std::filesystem::path& card_folder,
                                                std::optional<std::uint8_t> volume,
                                                const std::array<std::string, 4>& names);

// The save-folder names the import looks for, by volume index, from each volume's own
// Title group; empty for a volume whose group cannot be read.
std::array<std::string, 4> save_folder_names();

using FolderFiles = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
// The folder's files, read whole, sorted by name (byte order), less the bookkeeping files
// another emulator keeps beside a folder card's saves.
std::expected<FolderFiles, std::string> read_folder_files(const std::filesystem::path& folder);
std::optional<std::uint32_t> slot_index_of_name(std::string_view name);
std::optional<std::uint8_t> slot_volume(std::size_t slot_bytes, std::optional<std::uint8_t> volume);
// Whether a card image's entry name is one plain path component.
bool plain_entry_name(std::string_view name);

struct CardFolder {
  std::string name;
  FolderFiles files;
};
// The save folders of a card image named like one of `names`, in card order, with their
// files (bytes of an entry that does not read stop the walk with its text).
std::expected<std::vector<CardFolder>, std::string> card_image_folders(std::vector<std::uint8_t> image,
                                                                       const std::array<std::string, 4>& names);

}  // namespace card

}  // namespace tovel::desktop
