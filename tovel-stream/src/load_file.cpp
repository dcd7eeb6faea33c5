// A stream file loaded into the indexes the scene code and the drawing look its chunks up
// in by object id, its timed commands in file order, and its object replacements.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tovel/data/qrs.h"
#include "tovel/stream/load.h"

namespace tovel::stream {

namespace {

// Fields of a chunk cut short by the end of the file read as zero.
struct ChunkFields {
  // The whole file, not just one chunk. start is the chunk's offset in it and every at counts from
  // there, so a read past the chunk's own end still returns file bytes.
  ByteView bytes;
  std::uint64_t start = 0;
  std::uint32_t u32(std::uint64_t at) const {
    const std::uint64_t p = start + at;
    // The first test keeps the subtraction from wrapping. With 10 bytes and p = 7 only 3 remain,
    // so the result is 0 and not a partial word.
    if (p > bytes.size() || bytes.size() - p < 4) return 0;
    return std::uint32_t(bytes[p]) | std::uint32_t(bytes[p + 1]) << 8 | std::uint32_t(bytes[p + 2]) << 16 |
           std::uint32_t(bytes[p + 3]) << 24;
  }
  std::int32_t i32(std::uint64_t at) const { return std::int32_t(u32(at)); }
  std::uint16_t u16(std::uint64_t at) const {
    const std::uint64_t p = start + at;
    if (p > bytes.size() || bytes.size() - p < 2) return 0;
    return std::uint16_t(bytes[p] | bytes[p + 1] << 8);
  }
  std::uint8_t u8(std::uint64_t at) const {
    const std::uint64_t p = start + at;
    return p < bytes.size() ? bytes[p] : 0;
  }
};

// Entries follow the u16 count at byte 8, 8 bytes apart, with a class byte at 12 and an id at 16.
// The first pass only looks for a zero id in class 0 and in class 1, because each one missing gets
// a slot ahead of the list and shifts the slots of all entries. Nonzero class 0 ids also go into
// kinds, as 0x1700.
SlotTable read_slot_table(const ChunkFields& c, std::unordered_map<std::int32_t, std::uint16_t>& kinds) {
  const std::uint16_t n = c.u16(8);
  bool class0_zero = false, class1_zero = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t cls = c.u8(12 + 8 * std::uint64_t(i));
    const std::int32_t id = c.i32(16 + 8 * std::uint64_t(i));
    class0_zero |= cls == 0 && id == 0;
    class1_zero |= cls == 1 && id == 0;
  }
  SlotTable t;
  std::uint16_t free = 0;
  if (!class0_zero) {
    t.class0_zero = 0;
    free = 1;
  }
  // With both zeros missing, class 0 takes slot 0, class 1 takes slot 1 and entry i gets slot i +
  // 2. With only the class 1 zero missing, it takes slot 0 and the entries start at 1.
  if (!class1_zero) t.class1[0] = free++;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t cls = c.u8(12 + 8 * std::uint64_t(i));
    const std::int32_t id = c.i32(16 + 8 * std::uint64_t(i));
    // The slot comes from i, so an entry of another class stores nothing yet still uses up its
    // number.
    const auto slot = std::uint16_t(i + free);  // slots are u16 and wrap as the console's did
    if (cls == 0 && id != 0) {
      t.class0[id] = slot;
      kinds[id] = 0x1700;
    } else if (cls == 0) {
      t.class0_zero = slot;
    } else if (cls == 1) {
      t.class1[id] = slot;
    }
  }
  return t;
}

// The order of chunks matters for kinds: plain assignment lets a later chunk replace the kind of
// an id, while the try_emplace group sets it only if the id has none yet. Kinds 0x0005, 0x1800,
// 0x2000 and 0x2200 leave the map alone. For 0x1700 the word read as an id here holds the entry
// count instead.
void index_chunk(StreamFile& f, const ChunkFields& c, std::uint16_t kind, std::uint16_t version) {
  const std::int32_t id = c.i32(8);
  switch (kind) {
    case 0x0005: f.id_0005 = id; break;
    case 0x0100:
      // Versions up to 0x95 get 0 for the third word, without byte 20 being read.
      f.records_0100[id] = {c.i32(12), c.i32(16), version > 0x95 ? c.i32(20) : 0};
      f.kinds[id] = kind;
      break;
    case 0x0200: case 0x0300: case 0x0400: case 0x0800: case 0x0D00: case 0x0E00:
    case 0x1300: case 0x1400: case 0x1900:
      f.kinds.try_emplace(id, kind);
      break;
    case 0x0500:
      f.ids_0500.push_back(id);
      f.kinds[id] = kind;
      break;
    case 0x0600:
      f.ids_0600.emplace_back(id, std::int16_t(c.u16(12)));
      f.kinds[id] = kind;
      break;
    case 0x0900: {
      const std::uint16_t n = c.u16(12);
      // The u16 count limits the list to 65535 values.
      std::vector<std::int32_t> values(n);
      for (std::uint32_t i = 0; i < n; ++i) values[i] = c.i32(16 + 4 * std::uint64_t(i));
      f.lists_0900.emplace_back(id, std::move(values));
      f.kinds[id] = kind;
      break;
    }
    case 0x0A00:
      f.records_0a00[id] = {c.i32(12), c.i32(16)};
      f.kinds[id] = kind;
      break;
    // The table is replaced as a whole, so the last such chunk supplies the slots, while kinds
    // keeps the class 0 ids added by earlier ones.
    case 0x1700: f.slot_table = read_slot_table(c, f.kinds); break;
    case 0x1800:
      f.records_1800[id] = ShadowRecord{c.i32(28), {c.u16(12), c.u16(14), c.u16(16), c.u16(18)}, c.u8(24), c.u8(25)};
      break;
    case 0x2000: f.records_2000[id] = {c.i32(12), c.i32(16), c.i32(20), c.i32(24)}; break;
    // The first field is an offset from the start of the file, not a copy of the data.
    case 0x2200: f.entries_2200.push_back(AudioEntry{c.start + 24, c.i32(16), c.i32(20), c.u8(15)}); break;
    default: break;
  }
}

// The file names an object belongs to when it links to another file.
bool links_elsewhere(const qrs::QrsIndex& index, std::int32_t id) {
  if (id < 0 || std::size_t(id) >= index.objects.size()) return false;
  const std::size_t file = index.objects[std::size_t(id)].file;
  // An object whose file index is out of range, or whose file name is empty, counts as belonging
  // to this file.
  return file < index.file_names.size() && !index.file_names[file].empty() && index.file_names[file][0] == '#';
}

}  // namespace

StreamFile StreamFile::make(std::string_view name, desktop::QrsFileRef qrs) {
  StreamFile f;
  f.name.assign(name.begin(), name.end());
  // From here on the file is reached through f.qrs, as the parameter has been moved from.
  f.qrs = std::move(qrs);
  const auto scan = qrs::scan_chunks(f.qrs->index);
  const ByteView bytes = f.qrs->index.bytes;
  for (const auto& chunk : scan.chunks) {
    if (chunk.in_stream) {
      // The offset skips the chunk's first 8 bytes, whereas index_chunk counts its offsets from
      // the chunk's start.
      f.commands.push_back(StreamCommand{chunk.offset + 8, chunk.size, chunk.type()});
      continue;
    }
    index_chunk(f, ChunkFields{bytes, chunk.offset}, chunk.type(), f.qrs->index.version);
  }
  return f;
}

DataResult<StreamFile> load_stream_file(const Archive& archive, std::string_view name) {
  auto qrs = desktop::QrsFile::load(archive, name);
  if (!qrs) return std::unexpected(qrs.error());
  return StreamFile::make(name, std::move(*qrs));
}

// Both names must resolve to objects of this file, and the target must also be in models. All
// checks come before the first change, so a false result leaves replacements as they were.
bool StreamFile::replace_object(std::string_view target, std::string_view replacement) {
  const auto& index = qrs->index;
  const auto with = qrs::object_index(index, replacement);
  if (!with || links_elsewhere(index, *with)) return false;
  const auto what = qrs::object_index(index, target);
  if (!what || links_elsewhere(index, *what)) return false;
  if (!qrs->models.contains(*what)) return false;
  const auto t = std::uint32_t(*what);
  // Keeps at most one entry for a target. Replacing A with B and later A with C leaves only A to
  // C, at the end of the list.
  std::erase_if(replacements, [&](const auto& p) { return p.first == t; });
  replacements.emplace_back(t, std::uint32_t(*with));
  return true;
}

}  // namespace tovel::stream
