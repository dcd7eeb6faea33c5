// The import of another emulator's saves into the game's card folder. What it replaces is
// kept first: a save folder moves whole into the backup folder beside the card folder,
// and the files of a save folder that slots go into are copied there before one changes.
#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "card_files.h"
#include "tovel/data/file_io.h"
#include "tovel/data/memcard.h"
#include "tovel/data/savedata.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop::card {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The files another emulator keeps beside the saves of its folder card.
constexpr std::string_view kBookkeepingPrefix = "_pcsx2";

std::string error_of(const fs::path& path, const std::error_code& ec) {
  return fmt::format("{}: {}", path.string(), ec.message());
}

// The card folder without a trailing separator, so its parent is the folder it sits in.
fs::path without_trailing_slash(const fs::path& p) {
  // A trailing separator leaves an empty last component: "saves/card/" has no filename, and its
  // parent_path is "saves/card". An empty path has neither and comes back as it is.
  fs::path out = p.lexically_normal();
  if (out.has_filename() || !out.has_parent_path()) return out;
  return out.parent_path();
}

// The backup folder beside the card folder, named once and created when first needed.
class Backup {
 public:
  // Only picks a free name. The folder itself is made by `folder`, so an import that replaces
  // nothing leaves no empty backup behind.
  explicit Backup(const fs::path& card_folder) {
    fs::path base = without_trailing_slash(card_folder).parent_path();
    if (base.empty()) base = card_folder;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
    path_ = base / fmt::format("backup-{}", seconds);
    std::error_code ec;
    // The entry's own status is asked for, so a dangling link also counts as taken. With
    // backup-100 and backup-100-1 present, the loop settles on backup-100-2.
    for (unsigned n = 1; fs::exists(fs::symlink_status(path_, ec)); ++n)
      path_ = base / fmt::format("backup-{}-{}", seconds, n);
  }
  // The backup folder's `name`, made with its parents.
  std::expected<fs::path, std::string> folder(const std::string& name) const {
    const fs::path out = path_ / name;
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) return std::unexpected(error_of(out, ec));
    return out;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Slot {
  std::uint32_t index = 0;
  Bytes bytes;
};

// With the error_code, a path that cannot be examined counts as no directory instead of throwing.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}
bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Copied files, slots, directory files and backup copies are all written through here, so the stop
// point falls after each of them.
std::expected<void, std::string> write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  auto written = write_replacing(path, bytes);
  if (!written) return std::unexpected(written.error().with_path());
  card_files::stop_point("import-file");
  return {};
}

// Reads the slot files of a folder, or the one slot file that `source` names. An empty result is
// no error: `import` then looks for whole save folders or a card image.
std::expected<std::vector<Slot>, std::string> source_slots(const fs::path& source) {
  std::vector<Slot> out;
  auto read_slot = [&](const fs::path& path, std::uint32_t index) -> std::expected<void, std::string> {
    auto bytes = card_files::read_bytes(path);
    if (!bytes) return std::unexpected(card_files::failure(path, bytes.error()));
    out.push_back({index, std::move(*bytes)});
    return {};
  };
  if (is_dir(source)) {
    std::error_code ec;
    std::vector<std::pair<std::uint32_t, fs::path>> found;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
      const auto index = slot_index_of_name(it->path().filename().string());
      if (index && is_file(it->path())) found.emplace_back(*index, it->path());
    }
    // A failed listing ends the loop just as the last entry does, so this test keeps a partial
    // list from passing as the whole folder.
    if (ec) return std::unexpected(error_of(source, ec));
    // Directory order is unspecified; the pairs sort by slot index first.
    std::sort(found.begin(), found.end());
    for (const auto& [index, path] : found)
      if (auto r = read_slot(path, index); !r) return std::unexpected(r.error());
  } else if (auto index = slot_index_of_name(source.filename().string()); index && is_file(source)) {
    if (auto r = read_slot(source, *index); !r) return std::unexpected(r.error());
  }
  return out;
}

// A volume without tables has an empty string in `names`, which an empty `name` would otherwise
// match.
bool known_name(const std::array<std::string, 4>& names, std::string_view name) {
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// A directory is either a save folder itself, known by its own name, or the parent of some;
// anything else is read as a memory card image. All contents are in memory before the card folder
// is touched.
std::expected<std::vector<CardFolder>, std::string> source_folders(const fs::path& source,
                                                                   const std::array<std::string, 4>& names) {
  std::vector<CardFolder> out;
  if (is_dir(source)) {
    const std::string own = without_trailing_slash(source).filename().string();
    std::vector<std::string> wanted;
    if (known_name(names, own)) {
      wanted.push_back(own);
    } else {
      for (const std::string& name : names)
        if (!name.empty() && is_dir(source / name)) wanted.push_back(name);
    }
    for (const std::string& name : wanted) {
      // If the source is itself a save folder, `wanted` holds just its own name. Otherwise `own`
      // is not a known name, so no wanted name can equal it.
      auto files = read_folder_files(name == own ? source : source / name);
      if (!files) return std::unexpected(files.error());
      out.push_back({name, std::move(*files)});
    }
    return out;
  }
  auto image = card_files::read_bytes(source);
  if (!image) return std::unexpected(card_files::failure(source, image.error()));
  auto folders = card_image_folders(std::move(*image), names);
  if (!folders) return std::unexpected(fmt::format("{}: {}", source.string(), folders.error()));
  return folders;
}

// Replaces the save folder instead of merging into it: a file the source lacks is afterwards found
// only in the backup.
std::expected<Imported, std::string> copy_folder(const CardFolder& folder, const fs::path& card_folder,
                                                 const Backup& backup) {
  const fs::path destination = card_folder / folder.name;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destination, ec))) {
    // The old folder moves whole, so a stopped import leaves it complete in the backup.
    auto kept = backup.folder("");
    // The empty name makes the backup folder alone, leaving the place of `folder.name` in it free
    // for the rename.
    if (!kept) return std::unexpected(kept.error());
    fs::rename(destination, backup.path() / folder.name, ec);
    if (ec) return std::unexpected(error_of(destination, ec));
  }
  fs::create_directories(destination, ec);
  if (ec) return std::unexpected(error_of(destination, ec));
  for (const auto& [name, bytes] : folder.files)
    if (auto w = write_file(destination / name, bytes); !w) return std::unexpected(w.error());
  return Imported{folder.name, folder.files.size()};
}

// The record the console writes for a slot, from the slot's own bytes.
void put_record(std::span<std::uint8_t> record, const SaveData& save, std::span<const std::uint8_t> file) {
  // Clears what an earlier save left, so the bytes not set below are zero.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  record[0] = 1;
  record[1] = save.u8_at(kLevelByte);
  record[2] = save.u8_at(kVolumeCounterByte);
  record[3] = save.u8_at(kParodyByte);
  const auto name = record_name(save);
  // The name has bytes 4 to 21, 18 in all; anything longer would be overwritten by the checksum at
  // 22.
  std::copy(name.begin(), name.end(), record.begin() + 4);
  const std::uint16_t sum = slot_checksum(file);
  // The sum covers the slot file's bytes as given and is stored low byte first: 0x1234 becomes
  // 0x34 at 22 and 0x12 at 23.
  record[22] = std::uint8_t(sum);
  record[23] = std::uint8_t(sum >> 8);
  const std::uint32_t time = save.play_time();
  // Also low byte first, in bytes 24 to 27, so a record needs at least 28 bytes. A time of
  // 0x00012345 is stored as 45 23 01 00.
  for (int k = 0; k < 4; ++k) record[24 + k] = std::uint8_t(time >> (8 * k));
}

// Merges slots into the save folder of volume `v`, leaving its other slots alone. The order
// matters: the backup is complete before a slot changes, and the directory file is written last.
// The returned count is of imported slots, without the blank files of a new folder.
std::expected<Imported, std::string> import_slots(std::uint8_t v, const std::string& name,
                                                  const std::vector<const Slot*>& slots,
                                                  const fs::path& card_folder, const Backup& backup) {
  const fs::path folder = card_folder / name;
  const fs::path directory_file = folder / name;
  std::error_code ec;
  if (!is_dir(folder)) {
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(error_of(folder, ec));
    // A new folder first gets a zeroed file for every slot, in this volume's size; the imported
    // slots then replace theirs.
    const Bytes empty(slot_bytes(v), 0);
    for (std::uint32_t i = 0; i < kSlots; ++i)
      if (auto w = write_file(folder / slot_file_name(i), empty); !w) return std::unexpected(w.error());
  } else {
    // A save the game was stopped in the middle of is finished first, so the backup and the
    // directory read below are the card as the game would see it.
    (void)recover_save_folder(folder, name);
    auto kept = backup.folder(name);
    if (!kept) return std::unexpected(kept.error());
    // Copies the files directly in the folder, the directory file among them; subfolders are
    // skipped. One unreadable file ends the import before a slot is replaced.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!is_file(it->path())) continue;
      auto bytes = card_files::read_bytes(it->path());
      if (!bytes) return std::unexpected(card_files::failure(it->path(), bytes.error()));
      if (auto w = write_file(*kept / it->path().filename(), *bytes); !w) return std::unexpected(w.error());
    }
    if (ec) return std::unexpected(error_of(folder, ec));
  }
  // A missing or unreadable directory starts out as zeros. Resizing pads a short one and cuts a
  // long one, so the record offsets below stay inside it.
  Bytes directory = card_files::read_bytes(directory_file).value_or(Bytes{});
  directory.resize(kDirectoryBytes, 0);
  for (const Slot* slot : slots) {
    // Parsed before its file is written, so a slot that does not parse never replaces the one on
    // the card.
    auto save = SaveData::from_bytes(slot->bytes);
    if (!save) return std::unexpected(save.error().display());
    if (auto w = write_file(folder / slot_file_name(slot->index), slot->bytes); !w) return std::unexpected(w.error());
    // The index comes from `slot_index_of_name` and is 0 to 11. Records of slots that are not
    // imported keep their bytes.
    put_record(std::span(directory).subspan(slot->index * kRecordBytes, kRecordBytes), *save, slot->bytes);
  }
  // Written after the slots, so its new records describe files that are already in place.
  if (auto w = write_file(directory_file, directory); !w) return std::unexpected(w.error());
  return Imported{name, slots.size()};
}

std::string joined_names(const std::array<std::string, 4>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (n.empty()) continue;
    // Empty names add no separator: "A", "", "B", "" gives "A, B".
    out += out.empty() ? n : ", " + n;
  }
  return out;
}

}  // namespace

// Puts the folders first and the notes after them, as in "NAME (14 files), note".
std::string ImportResult::describe() const {
  std::string out;
  auto add = [&](const std::string& piece) { out += out.empty() ? piece : ", " + piece; };
  for (const Imported& f : folders) add(fmt::format("{} ({} files)", f.name, f.files));
  for (const std::string& n : notes) add(n);
  return out;
}

// The position in the array is the volume's index, which `import` relies on. A volume without a
// title, or whose table is too short, keeps an empty name.
std::array<std::string, 4> save_folder_names() {
  std::array<std::string, 4> out;
  for (unsigned v = 0; v < out.size(); ++v) {
    // Volume 1's table names the later folders by placeholders: each volume's own is right.
    auto title = store::title_checked(Volume::from_index(v));
    if (!title || v >= (*title)->mc_dir_names.size()) continue;
    std::string_view name = (*title)->mc_dir_names[v];
    while (name.starts_with('/')) name.remove_prefix(1);
    out[v] = std::string(name);
  }
  return out;
}

// Accepts exactly "dmdata01" to "dmdata12" and returns 0 to 11: "dmdata07" gives 7, then index 6.
// "dmdata00", "dmdata13" and "dmdata1" are refused.
std::optional<std::uint32_t> slot_index_of_name(std::string_view name) {
  if (name.size() != 8 || !name.starts_with("dmdata")) return std::nullopt;
  const char hi = name[6], lo = name[7];
  if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return std::nullopt;
  const int number = (hi - '0') * 10 + (lo - '0');
  if (number < 1 || number > 12) return std::nullopt;
  return static_cast<std::uint32_t>(number - 1);
}

// The size alone settles volume 1. The later volumes share one size, so for them the answer is the
// caller's `volume`, which may be empty.
std::optional<std::uint8_t> slot_volume(std::size_t bytes, std::optional<std::uint8_t> volume) {
  if (bytes == kSlotBytesVolume1) return 0;
  if (bytes == kSlotBytesLater) return volume;
  return std::nullopt;
}

// Names out of a card image become path components under the card folder, where ".." or a slash
// would lead to some other place.
bool plain_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Takes the regular files directly in the folder, sorted by name because directory order is
// unspecified. One unreadable file fails the whole read rather than giving an incomplete save.
std::expected<FolderFiles, std::string> read_folder_files(const fs::path& folder) {
  FolderFiles out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kBookkeepingPrefix) || !is_file(it->path())) continue;
    auto bytes = card_files::read_bytes(it->path());
    if (!bytes) return std::unexpected(card_files::failure(it->path(), bytes.error()));
    out.emplace_back(name, std::move(*bytes));
  }
  if (ec) return std::unexpected(error_of(folder, ec));
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Looks only at directories in the card's root whose names are in `names`, and at the files
// directly inside them. An entry that cannot be read fails the whole image, before `import` has
// changed the card folder.
std::expected<std::vector<CardFolder>, std::string> card_image_folders(std::vector<std::uint8_t> image,
                                                                       const std::array<std::string, 4>& names) {
  auto card = MemCard::open(std::move(image));
  if (!card) return std::unexpected(card.error().display());
  auto root = card->root_dir();
  if (!root) return std::unexpected(root.error().display());
  std::vector<CardFolder> out;
  for (const CardEntry& dir : *root) {
    if (!dir.is_directory() || !plain_entry_name(dir.name) || !known_name(names, dir.name)) continue;
    auto entries = card->read_dir(dir);
    if (!entries) return std::unexpected(entries.error().display());
    CardFolder folder{dir.name, {}};
    for (const CardEntry& file : *entries) {
      if (!file.is_file() || !plain_entry_name(file.name)) continue;
      auto bytes = card->read_file(file);
      if (!bytes) return std::unexpected(fmt::format("{}/{}: {}", dir.name, file.name, bytes.error().display()));
      folder.files.emplace_back(file.name, std::move(*bytes));
    }
    out.push_back(std::move(folder));
  }
  return out;
}

std::expected<ImportResult, std::string> import(const fs::path& source, const fs::path& card_folder,
                                                std::optional<std::uint8_t> volume) {
  return import(source, card_folder, volume, save_folder_names());
}

// Reads the source completely, then writes. Whole save folders come before loose slots: a save
// folder given as the source is copied whole, although its slot files were also found. One Backup
// serves the whole call, so all replaced folders end up together.
std::expected<ImportResult, std::string> import(const fs::path& source, const fs::path& card_folder,
                                                std::optional<std::uint8_t> volume,
                                                const std::array<std::string, 4>& names) {
  const Backup backup(card_folder);
  ImportResult result;

  auto slots = source_slots(source);
  if (!slots) return std::unexpected(slots.error());
  // A single file with a slot's name is never tried as a card image; a file with another name is.
  const bool slot_file = !is_dir(source) && !slots->empty();
  std::vector<CardFolder> folders;
  if (!slot_file) {
    auto found = source_folders(source, names);
    if (!found) return std::unexpected(found.error());
    folders = std::move(*found);
  }

  if (!folders.empty()) {
    for (const CardFolder& folder : folders) {
      auto copied = copy_folder(folder, card_folder, backup);
      if (!copied) return std::unexpected(copied.error());
      result.folders.push_back(std::move(*copied));
    }
    return result;
  }
  if (slots->empty())
    return std::unexpected(fmt::format("{}: no .murk save directory ({})", source.string(), joined_names(names)));

  for (std::uint8_t v = 0; v < names.size(); ++v) {
    // Groups the slots by volume. An empty `slot_volume` equals no `v`, so a slot whose volume is
    // unclear joins no group.
    std::vector<const Slot*> of_volume;
    for (const Slot& s : *slots)
      if (slot_volume(s.bytes.size(), volume) == v) of_volume.push_back(&s);
    if (of_volume.empty()) continue;
    if (names[v].empty()) {
      // Without the volume's tables its folder is unknown; its slots are left where they are.
      result.notes.push_back(
          fmt::format("{} is not in the build; its saves stay where they are", Volume::from_index(v).title()));
      continue;
    }
    auto imported = import_slots(v, names[v], of_volume, card_folder, backup);
    if (!imported) return std::unexpected(imported.error());
    result.folders.push_back(std::move(*imported));
  }
  if (result.folders.empty()) {
    // Nothing was imported, and the first slot's size picks the message. If that slot's volume
    // only got a note above, neither test holds and the result is returned with its notes.
    const std::size_t first = slots->front().bytes.size();
    if (first == kSlotBytesLater && !volume) return std::unexpected("a slot of 0x8d84 bytes: which part's is it? (--volume N)");
    if (first != kSlotBytesVolume1 && first != kSlotBytesLater)
      return std::unexpected(fmt::format("a slot of {:#x} bytes is no .murk save", first));
  }
  return result;
}

}  // namespace tovel::desktop::card
