#pragma once
// The game side's only way to the generated tables. For each volume the store knows
// which disc was registered (a converted container or an ISO image); the first request
// for a group of a volume reads TOVEL/TABLES/<group>.bin from that disc, or, with no
// disc, the group's file in the source tree's development folder, decodes it with the
// group's reader, requires that every byte was consumed, and keeps the record for the
// rest of the process. Later requests are a type check and a pointer.
//
// A record's type and reader arrive with the library that uses it; the cells are
// generic, so a library above this one declares its group's accessor on the store's own
// cell with no dependency upward:
//
//   const SetblTable& setbl(Volume v) {
//     return store::instance().group<SetblTable>(v, store::Group::Setbl, &SetblTable::read);
//   }
//
// Every failure to produce a record stops the process with the message of its case.
// The checked variants give the same text as a failure value and cache nothing; only
// the codex, the fuzz targets and end-to-end tests use them.
#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/error.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/tables.h"
#include "tovel/data/volume.h"

namespace tovel {
class DiscSource;
}

namespace tovel::store {

template <class T>
using GroupReader = T (*)(TableReader&);

// Which record type a cell holds: the address of a variable of the type's own.
using TypeTag = const void*;
template <class T>
inline constexpr char kTypeTagOf = 0;
template <class T>
constexpr TypeTag type_tag() {
  return &kTypeTagOf<T>;
}

using GroupBytes = std::expected<std::vector<std::uint8_t>, std::string>;
// Where a store's group files come from; the default is the registry, then the
// development folder. A replacement is for tests that count or vary the reads.
using ByteSource = std::function<GroupBytes(Volume, Group)>;

inline constexpr std::string_view kWrongType = "a group read as another type";

// The kept form of one loaded group: the record, its type, and the file's bytes, which
// stay because every text of the record views into them.
struct LoadedGroup {
  TypeTag tag = nullptr;
  const void* record = nullptr;
  std::shared_ptr<const void> owner;
  std::vector<std::uint8_t> bytes;
};

// A group's record read by its reader (`T::read`), compiled once in the library beside
// the group's accessor: a test or tool that decodes a group by itself names this one, and
// does not compile the whole record's reader (hundreds of members) again.
template <class T>
T read_group_record(TableReader& reader);

// A record read straight into the block the store keeps: the reader's result initialises
// the member, so the record is never moved. A group's record is large (hundreds of members,
// rows of records), and a move of it compiles to more code than its reader.
template <class T>
struct HeldRecord {
  T value;
  HeldRecord(GroupReader<T> read, TableReader& reader) : value(read(reader)) {}
};

// A group's reader with its record type put aside: everything around the reading (the
// reader, the leftover check, the failure texts, the kept form) is compiled once in the
// store, not once for every record type; only the record's own block is made per type.
struct Decoder {
  using Erased = void (*)();
  TypeTag tag = nullptr;
  // Reads the record into a block of its own; `record` is its address.
  std::shared_ptr<const void> (*make)(TableReader& reader, Erased read, const void*& record) = nullptr;
  Erased read = nullptr;
};
template <class T>
std::shared_ptr<const void> make_record(TableReader& reader, Decoder::Erased read, const void*& record) {
  auto held = std::make_shared<const HeldRecord<T>>(reinterpret_cast<GroupReader<T>>(read), reader);
  record = &held->value;
  return held;
}
template <class T>
Decoder decoder_of(GroupReader<T> read) {
  return Decoder{type_tag<T>(), &make_record<T>, reinterpret_cast<Decoder::Erased>(read)};
}

// The loader's steps after the bytes are read: the reader over them with the context
// "{title}'s {group}", the kept stop, the leftover check.
std::expected<LoadedGroup, std::string> decode_group(std::vector<std::uint8_t> bytes, std::string context,
                                                     const Decoder& decoder);
template <class T>
std::expected<LoadedGroup, std::string> decode_group(std::vector<std::uint8_t> bytes, std::string context,
                                                     GroupReader<T> read) {
  return decode_group(std::move(bytes), std::move(context), decoder_of(read));
}

class Store {
 public:
  using Path = std::filesystem::path;

  // A store whose development folders lie under `source_root`/work/data.
  explicit Store(Path source_root);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Registers (or, with none, forgets) the volume's disc. Opens nothing and touches no
  // cell: a group already loaded stays the one read first.
  void set_disc(Volume volume, std::optional<Path> path);
  std::optional<Path> disc(Volume volume) const;
  // The registered disc of the volume opened as a group's read opens it, so a caller that
  // checks the image before its first group opens it once: a container stays open for
  // the groups after. A volume with no disc registered is a broken invariant.
  DataResult<std::shared_ptr<const DiscSource>> opened_disc(Volume volume) const;
  // The lowest registered volume; else the first whose development file of the group
  // exists; else volume 0.
  Volume current_volume(Group group) const;
  // <source root>/work/data/<stem>/TABLES.
  Path dev_tables_dir(Volume volume) const;

  // The whole group file through the byte source; the stop text as a failure.
  GroupBytes read_group_bytes_checked(Volume volume, Group group) const;
  // The same, stopping the process on a failure.
  std::vector<std::uint8_t> read_group_bytes(Volume volume, Group group) const;
  // The registry's disc, else the development file: the default byte source.
  GroupBytes read_from_disc_or_dev(Volume volume, Group group) const;
  // Replaces the byte source; only before the first group is asked for.
  void set_byte_source(ByteSource source);
  // For tests only, with no group being read: every group is read again on its next use,
  // from the byte source then in force, so a fixture's tables never reach the fixtures
  // after it in the process. A record handed out before stays readable.
  void forget_groups_for_tests();

  // The group's record of a volume, loaded on first use.
  template <class T>
  const T& group(Volume volume, Group g, GroupReader<T> read) {
    const LoadedGroup* loaded = cell(g, volume.index()).filled.load(std::memory_order_acquire);
    if (loaded == nullptr) [[unlikely]]
      loaded = or_stop(fill(g, volume, decoder_of(read)));
    return checked<T>(loaded);
  }
  template <class T>
  std::expected<const T*, std::string> group_checked(Volume volume, Group g, GroupReader<T> read) {
    return typed<T>(fill(g, volume, decoder_of(read)));
  }

  // The group's record of its current volume, chosen on first use and kept.
  template <class T>
  const T& current(Group g, GroupReader<T> read) {
    const LoadedGroup* loaded = cell(g, kCurrent).filled.load(std::memory_order_acquire);
    if (loaded == nullptr) [[unlikely]]
      loaded = or_stop(fill_current(g, decoder_of(read)));
    return checked<T>(loaded);
  }
  template <class T>
  std::expected<const T*, std::string> current_checked(Group g, GroupReader<T> read) {
    return typed<T>(fill_current(g, decoder_of(read)));
  }

 private:
  static constexpr std::size_t kCurrent = Volume::kCount;

  struct Cell {
    std::atomic<const LoadedGroup*> filled{nullptr};
    std::mutex filling;
    std::unique_ptr<LoadedGroup> owned;  // empty in a current cell, which refers
  };

  Cell& cell(Group g, std::size_t slot) { return cells_[static_cast<std::size_t>(g)][slot]; }

  template <class T>
  static const T& checked(const LoadedGroup* loaded) {
    if (loaded->tag != type_tag<T>()) [[unlikely]]
      wrong_type();
    return *static_cast<const T*>(loaded->record);
  }
  template <class T>
  static std::expected<const T*, std::string> typed(std::expected<const LoadedGroup*, std::string> loaded) {
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    if ((*loaded)->tag != type_tag<T>()) return std::unexpected(std::string(kWrongType));
    return static_cast<const T*>((*loaded)->record);
  }

  std::expected<const LoadedGroup*, std::string> fill(Group g, Volume volume, const Decoder& decode);
  std::expected<const LoadedGroup*, std::string> fill_current(Group g, const Decoder& decode);
  static const LoadedGroup* or_stop(std::expected<const LoadedGroup*, std::string> loaded);
  [[noreturn]] static void wrong_type();

  // A registered disc and the chunk store a container of it reads from, named once: each
  // group's read checks both files, and builds no path to do it.
  struct Registered {
    Path path;
    Path chunks;
  };
  // A registered container kept open between group reads, with what its two files were
  // when it opened: a build replaces both by renames, and a changed file is opened anew.
  struct Opened {
    std::shared_ptr<const Registered> disc;
    std::array<std::uint64_t, 8> files{};  // device, inode, size and change time of each
    std::shared_ptr<const DiscSource> source;
  };
  std::shared_ptr<const Registered> registered(Volume volume) const;
  DataResult<std::shared_ptr<const DiscSource>> open_disc(Volume volume,
                                                         const std::shared_ptr<const Registered>& disc) const;

  Path source_root_;
  ByteSource source_;
  mutable std::mutex registry_;  // guards discs_ only
  std::array<std::shared_ptr<const Registered>, Volume::kCount> discs_;
  mutable std::mutex opening_;  // guards opened_ only; never held with registry_
  mutable std::array<std::optional<Opened>, Volume::kCount> opened_;
  std::array<std::array<Cell, Volume::kCount + 1>, kGroupCount> cells_;
  std::vector<std::unique_ptr<LoadedGroup>> forgotten_;  // kept for the records handed out
};

// The process-wide store, over this source tree; never destroyed, because the audio
// thread may still read a record while main returns.
Store& instance();

void set_disc(Volume volume, std::optional<std::filesystem::path> path);
Volume current_volume(Group group);
std::filesystem::path dev_tables_dir(Volume volume);
std::vector<std::uint8_t> read_group_bytes(Volume volume, Group group);

}  // namespace tovel::store
