/*
 * Builds a folder of volume containers that share one chunk pack, from disc images and from
 * volumes kept from an earlier build there. Each volume's files and its port data are cut into
 * chunks that go through one Store, and entries hold chunk numbers until the writer has finished
 * and its table can be read. The results are first written under scratch names, then swapped in by
 * renames while a provisional stamp marks the folder as unfinished. The final stamp is saved last,
 * after the optional verification. build_in_folder wraps build and clears the scratch files
 * whatever the result.
 */
#include "tovel/build/driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/build/chunk_writer.h"
#include "tovel/build/chunker.h"
#include "tovel/build/hash.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/fatal.h"
#include "tovel/data/file_io.h"
#include "tovel/gen/source.h"
#include "tovel/gen/symbols.h"
#include "tovel/gen/syms_driver.h"

namespace tovel::build {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 32 MiB (32 * 1048576); a file of at least this size gets its own progress line.
constexpr std::uint64_t kLargeFile = 33554432;

// Cancelled is a case of its own beside Failed, so a caller can tell a requested stop from an
// error.
std::unexpected<BuildError> failed(std::string text) { return std::unexpected(BuildError{Failed{std::move(text)}}); }
std::unexpected<BuildError> cancelled() { return std::unexpected(BuildError{Cancelled{}}); }

std::string mib(std::uint64_t bytes) { return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / 1048576.0); }
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
std::string os_text(const std::error_code& ec) { return ec.message(); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Step 1: the given paths, with each folder replaced by its .iso files.
std::expected<std::vector<fs::path>, std::string> gather(const std::vector<fs::path>& discs) {
  std::vector<fs::path> out;
  for (const fs::path& given : discs) {
    std::error_code ec;
    // With an error code the test does not throw: a path that does not exist counts as no folder,
    // is passed on, and is reported when build opens it.
    if (!fs::is_directory(given, ec)) {
      out.push_back(given);
      continue;
    }
    fs::directory_iterator it(given, ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", given.string(), os_text(ec)));
    std::vector<fs::path> images;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& p = it->path();
      std::string ext = p.extension().string();
      if (iequals(ext, ".iso")) images.push_back(p);
    }
    // A folder without images is an error, so a mistyped path does not quietly give a smaller
    // build.
    if (images.empty()) return std::unexpected(fmt::format("{}: no .iso in it", given.string()));
    // Directory order is unspecified, so each folder's images are sorted; the order of the given
    // paths themselves is kept.
    std::sort(images.begin(), images.end());
    out.insert(out.end(), images.begin(), images.end());
  }
  return out;
}

// One volume's files turned into entries whose chunks are still chunk numbers.
struct PendingEntry {
  PackEntry entry;
  // Chunk numbers in file order, repeats included; build replaces them with table entries once the
  // writer has finished.
  std::vector<std::uint32_t> numbers;
};
struct PendingVolume {
  std::string label;
  Volume volume;
  std::vector<PendingEntry> entries;
};

// The chunk writer together with what the report counts of it.
struct Store {
  ChunkWriter writer;
  std::uint64_t new_raw = 0;  // raw bytes of every chunk that entered the table

  // A returned number at or above the earlier count means the chunk is new. With 5 chunks in the
  // table, 5 is new and adds to new_raw, while 2 is a repeat and adds nothing.
  std::expected<std::uint32_t, std::string> add(std::vector<std::uint8_t> bytes) {
    const std::size_t before = writer.chunk_count();
    // Taken before the move below, after which bytes no longer tells its size.
    const std::size_t size = bytes.size();
    auto n = writer.add(std::move(bytes));
    if (n && *n >= before) new_raw += size;
    return n;
  }
};

// The boot serial stands in only for a label that reads well but is empty; a failed read gives an
// empty string, not an error.
std::string label_of(const DiscSource& source) {
  auto label = source.label();
  if (!label) return {};
  if (!label->empty()) return *label;
  auto cnf = source.read("SYSTEM.CNF");
  if (!cnf) return {};
  return disc::boot_serial(*cnf).value_or(std::string());
}

// The digests a kept volume's container records, so a container that no longer matches
// the pack beside it is caught instead of carried into the new build.
std::unordered_map<std::string, Digest> recorded_digests(const fs::path& container) {
  std::unordered_map<std::string, Digest> out;
  std::ifstream in(container, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto pack = Pack::parse(bytes);
  // A container that cannot be read or parsed gives an empty map. chunk_volume then finds no
  // digest for its files and refuses the kept volume.
  if (!pack) return out;
  for (const PackEntry& e : pack->entries())
    if (!e.is_dir) out.emplace(e.path, e.digest);
  return out;
}

// Fills out with one volume's label and entries while the chunks go into the shared store. On
// failure out is left half filled, and build drops it.
BuildResult chunk_volume(const BuildDisc& bd, const port::PortData& port_data, Store& store, BuildProgress& progress,
                         PendingVolume& out) {
  auto source = DiscSource::open(bd.path);
  if (!source) return failed(fmt::format("{}: {}", bd.path.string(), source.error().display()));
  out.volume = bd.volume;
  out.label = label_of(*source);
  auto walked = source->walk();
  if (!walked) return failed(fmt::format("{}: {}", bd.path.string(), walked.error().display()));
  std::vector<DiscFile> files;
  // A kept container also holds the port's folder from its earlier build. It is left out here
  // because the port's data is made afresh below and would otherwise appear twice.
  for (DiscFile& f : *walked)
    if (!is_port_path(f.path)) files.push_back(std::move(f));
  // Sector order reads the files in the order they lie on the disc. The path settles equal
  // sectors, since std::sort promises nothing about the order of equal elements.
  std::sort(files.begin(), files.end(), [](const DiscFile& a, const DiscFile& b) {
    if (a.sector != b.sector) return a.sector < b.sector;
    return a.path < b.path;  // std::string compares bytes as unsigned char
  });
  std::uint64_t total = 0;
  std::size_t file_count = 0;
  for (const DiscFile& f : files)
    if (!f.is_dir) total += f.size, ++file_count;
  progress.line(fmt::format("{} ({}), {} files from {}", bd.volume.title(), out.label, file_count,
                            bd.kept ? "the build" : "the image"));
  const std::uint8_t v = bd.volume.index();
  progress.progress({0, total, v, BuildStage::Files});
  // The store counts over the whole build, so the new bytes of this volume, and of each file
  // further down, are differences from a remembered start.
  const std::uint64_t volume_new_before = store.new_raw;
  const auto recorded = bd.kept ? recorded_digests(bd.path) : std::unordered_map<std::string, Digest>{};

  std::uint64_t done = 0;
  std::uint64_t port_bytes = 0;
  for (const DiscFile& f : files) {
    PendingEntry pe{PackEntry{f.path, f.sector, f.size, f.is_dir, {}, {}, {}}, {}};
    if (f.is_dir) {
      out.entries.push_back(std::move(pe));
      continue;
    }
    const auto started = Clock::now();
    const std::uint64_t new_before = store.new_raw;
    Blake3 hasher;
    StreamChunker chunker(FileReader(*source, f));
    std::uint64_t read = 0;
    while (true) {
      auto chunk = chunker.next();
      if (!chunk)
        return failed(fmt::format("{}: {}", bd.path.string(), fmt::format("{}: {}", f.path, chunk.error())));
      // An empty optional marks the end of the file, unlike the error handled above.
      if (!*chunk) break;
      std::vector<std::uint8_t> bytes = std::move(**chunk);
      // Must come before store.add, which takes the bytes away. The digest covers the whole file
      // and so does not depend on where the chunks were cut.
      hasher.update(bytes);
      read += bytes.size();
      if (progress.cancel_requested()) return cancelled();
      auto n = store.add(std::move(bytes));
      if (!n) return failed(n.error());
      pe.numbers.push_back(*n);
      progress.progress({done + read, total, v, BuildStage::Files});
    }
    // The entry promises f.size bytes, so a file that ends early must not enter the pack with
    // fewer bytes behind it.
    if (read != f.size)
      return failed(fmt::format("{}: {}", bd.path.string(), fmt::format("{}: read {} bytes of {}", f.path, read, f.size)));
    done += read;
    pe.entry.digest = hasher.digest();
    if (bd.kept) {
      auto it = recorded.find(f.path);
      // A path the container does not record is refused just like a differing digest.
      if (it == recorded.end() || it->second != pe.entry.digest)
        return failed(fmt::format("{}: {} reads back wrong from the build; give its disc image to build it again",
                                  bd.volume.title(), f.path));
    }
    if (f.size >= kLargeFile)
      progress.line(fmt::format("  {:<24} {:>10}  {:>10} new  {:.1f} s", f.path, mib(f.size),
                                mib(store.new_raw - new_before), seconds_since(started)));
    out.entries.push_back(std::move(pe));
  }

  // The port's data, made in memory; no cancel is heard while it is made.
  const auto port_started = Clock::now();
  // The stage goes from 0 of 1 straight to 1 of 1, because making the data reports no steps
  // between.
  progress.progress({0, 1, v, BuildStage::PortData});
  auto port = port_data.make_port_data(*source);
  if (!port) return failed(fmt::format("{}: {}", bd.path.string(), port.error()));
  // The folder's entry goes in ahead of its files. Port entries have no place on the disc, so they
  // all carry kPortSector.
  out.entries.push_back({PackEntry{"TOVEL", kPortSector, 0, true, {}, {}, {}}, {}});
  for (port::PortEntry& file : *port) {
    PendingEntry pe{PackEntry{file.path, kPortSector, static_cast<std::uint32_t>(file.bytes.size()), false, {}, {}, {}},
                    {}};
    // Entry sizes have 32 bits: the cast above would turn 4294967296 into 0. Returning here keeps
    // such an entry out of the list.
    if (file.bytes.size() > UINT32_MAX) return failed(fmt::format("{}: {} is too large for a container", bd.path.string(), file.path));
    pe.entry.digest = blake3(file.bytes);
    for (ByteView chunk : fastcdc::split(file.bytes)) {
      // The pieces are views into file.bytes, so each is copied into a vector the store can own.
      auto n = store.add(std::vector<std::uint8_t>(chunk.begin(), chunk.end()));
      if (!n) return failed(n.error());
      pe.numbers.push_back(*n);
    }
    port_bytes += file.bytes.size();
    out.entries.push_back(std::move(pe));
  }
  progress.progress({1, 1, v, BuildStage::PortData});
  progress.line(fmt::format("  the port's data ({}): {} in {:.1f} s", "TOVEL", mib(port_bytes), seconds_since(port_started)));
  progress.line(fmt::format("  {} of files, {} of it new to the build", mib(done + port_bytes),
                            mib(store.new_raw - volume_new_before)));
  return {};
}

// Writes bytes to a scratch file and synchronises it; the file is removed on failure.
std::expected<void, std::string> write_synced(const fs::path& path, ByteView bytes) {
  // O_TRUNC clears what a stopped build may have left under the same scratch name, so no old tail
  // survives behind shorter contents.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(errno)));
  int error_number = 0;
  for (std::size_t done = 0; done < bytes.size() && error_number == 0;) {
    // write may take fewer bytes than asked: if 4096 of 10000 go out, the next call sends the
    // remaining 5904. An interrupted call leaves done unchanged and is repeated.
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno != EINTR) error_number = errno;
    if (w > 0) done += static_cast<std::size_t>(w);
  }
  // The contents must reach the disk before the later rename, or a crash could leave the final
  // name on a file without its data.
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  // A failing close counts as a failed write too, but does not replace an earlier error.
  if (::close(fd) != 0 && error_number == 0) error_number = errno;
  if (error_number != 0) {
    ::unlink(path.c_str());
    return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(error_number)));
  }
  return {};
}

// Makes the renames in the folder durable before the stamp says the build is whole.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Removes every scratch file this build may have made; errors do not matter.
void remove_scratch(const fs::path& folder, const fs::path& scratch) {
  std::error_code ec;
  fs::remove(scratch, ec);
  // Goes through every volume, not just those of this build; removing a file that is not there is
  // no error.
  for (Volume v : Volume::all()) fs::remove(container_part(folder, v), ec);
}

bool has_volume_one(const std::vector<BuildDisc>& discs) {
  return std::any_of(discs.begin(), discs.end(), [](const BuildDisc& d) { return d.volume.index() == 0; });
}

// Step 11: the symbol lists, into their own folder.
std::expected<void, std::string> write_symbols(const fs::path& folder, const std::vector<BuildDisc>& discs,
                                               BuildProgress& progress) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", folder.string(), os_text(ec)));
  const bool volume_one = has_volume_one(discs);
  for (const BuildDisc& d : discs) {
    // Without volume one each disc gets only a message and no list, and the function still
    // succeeds.
    if (!volume_one) {
      progress.line(fmt::format("{}: no names (the carried names need Saltwhirl's disc in the build)", d.volume.title()));
      continue;
    }
    auto list = symbol_list(d.volume);
    if (!list) return std::unexpected(list.error());
    const fs::path file = folder / fmt::format("{}.syms", d.volume.serial());
    // The list's own name, not its scratch file's: that is the file the player looks for.
    if (auto w = write_replacing(file, *list); !w)
      return std::unexpected(fmt::format("{}: {}", file.string(), w.error().text()));
    std::size_t names = 0;
    std::string_view text = *list;
    // Counts the lines that do not start with #. The loop stops once text is empty, so a final
    // newline adds nothing: "a\nb\n" gives 2.
    while (!text.empty()) {
      auto nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      if (line.empty() || line.front() != '#') ++names;
      text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    }
    progress.line(fmt::format("{} names of {} -> {}", names, d.volume.title(), file.string()));
  }
  return {};
}

}  // namespace

// Returns at the first failure and leaves scratch files where they are; build_in_folder removes
// them.
BuildResult build(const BuildOptions& options, const fs::path& scratch, BuildProgress& progress) {
  const port::PortData& port_data = options.port ? *options.port : port::production();
  const fs::path& folder = options.folder;

  auto gathered = gather(options.discs);
  if (!gathered) return failed(gathered.error());
  std::vector<BuildDisc> discs;
  for (const fs::path& path : *gathered) {
    auto source = DiscSource::open(path);
    if (!source) return failed(fmt::format("{}: {}", path.string(), source.error().display()));
    auto volume = source->volume();
    if (!volume)
      return failed(fmt::format("{}: not a .murk disc this port knows ({})", path.string(), volume.error().display()));
    // A container's name follows from its volume, so two images of one volume would write to the
    // same file.
    for (const BuildDisc& earlier : discs)
      if (earlier.volume == *volume)
        return failed(fmt::format("{} and {} are both {}", earlier.path.string(), path.string(), volume->title()));
    progress.line(fmt::format("{}: {}", path.string(), volume->title()));
    discs.push_back({path, false, *volume});
  }
  // A volume given as an image takes the place of the one in the folder; the others are carried
  // over and chunked again from their containers.
  for (const auto& [volume, container] : pack::discs_in(folder)) {
    if (std::any_of(discs.begin(), discs.end(), [&](const BuildDisc& d) { return d.volume == volume; })) continue;
    progress.line(fmt::format("keeping {} from the build in {}", volume.title(), folder.string()));
    discs.push_back({container, true, volume});
  }
  if (discs.empty()) return failed("no .murk disc given (--help)");
  // Volume order makes chunking, containers and report independent of the order in which the discs
  // were given.
  std::stable_sort(discs.begin(), discs.end(),
                   [](const BuildDisc& a, const BuildDisc& b) { return a.volume.index() < b.volume.index(); });

  std::error_code ec;
  // Has to precede the writer, whose scratch file build_in_folder places inside this folder.
  fs::create_directories(folder, ec);
  if (ec) return failed(fmt::format("{}: {}", folder.string(), os_text(ec)));
  ChunkWriter::Options writer_options;
  writer_options.overlap_batches = true;
  auto writer = ChunkWriter::create(scratch, writer_options);
  if (!writer) return failed(writer.error());
  Store store{std::move(*writer)};
  const auto started = Clock::now();

  // The stripped volumes' programs read their names from the carried list.
  syms::install();
  // All discs are registered before any symbol list or port data is made, because work on one
  // volume can need another's disc.
  for (const BuildDisc& d : discs) source::set_disc(d.volume, d.path);
  // Asked before any chunking, so a build without the volume it needs fails at once and not after
  // reading whole discs.
  for (const BuildDisc& d : discs)
    if (!d.kept)
      if (auto need = port_data.need_volume_one(d.volume); !need) return failed(need.error());

  if (options.symbols) {
    if (auto w = write_symbols(*options.symbols, discs, progress); !w) return failed(w.error());
    // With symbol lists wanted and no disc given, the work ends here and the existing build stays
    // as it is.
    if (options.discs.empty()) return {};
  }

  std::vector<PendingVolume> volumes;
  for (const BuildDisc& d : discs) {
    PendingVolume pv;
    if (auto r = chunk_volume(d, port_data, store, progress, pv); !r) return r;
    volumes.push_back(std::move(pv));
  }
  // Comes before the loop below, which reads the writer's table to turn chunk numbers into
  // entries.
  if (auto f = store.writer.finish(); !f) return failed(f.error());

  std::vector<Pack> packs;
  std::uint64_t file_bytes = 0;
  for (PendingVolume& pv : volumes) {
    std::vector<PackEntry> entries;
    for (PendingEntry& pe : pv.entries) {
      pe.entry.chunks.reserve(pe.numbers.size());
      for (std::uint32_t n : pe.numbers) pe.entry.chunks.push_back(store.writer.table().at(n));
      // Called only once the entry's chunk list is complete.
      pe.entry.compute_starts();
      file_bytes += pe.entry.size;
      entries.push_back(std::move(pe.entry));
    }
    packs.emplace_back(pv.label, pv.volume, std::move(entries));
  }

  // Every new container is complete on disk before the old build is touched, so the
  // pack and the containers are replaced by renames alone, back to back.
  for (const Pack& pack : packs) {
    auto bytes = pack.write();
    if (!bytes) return failed(bytes.error().display());
    if (auto w = write_synced(container_part(folder, pack.volume()), *bytes); !w) return failed(w.error());
  }

  // The new stamp's records, made while the old stamp still says what the kept volumes
  // were made from; identifying the images may take a while, so a cancel is heard after.
  stamp::Stamp next = stamp_for(discs, stamp::read(folder));
  // The last place where a cancel stops the build; from here on verify merely notes it.
  if (progress.cancel_requested()) return cancelled();

  // From here until the new stamp is saved, stamp.txt holds the new records under a data
  // version no program writes for a whole build: a process stopped between the renames
  // below leaves containers the next build and the launcher distrust, yet the records of
  // the kept volumes stay on disk for the build that mends it.
  stamp::Stamp replacing = next;
  replacing.data = std::string(stamp::kReplacingData);
  if (auto s = stamp::save(replacing, folder); !s) return failed(s.error());
  // Makes the provisional stamp's name durable before the first rename, so a crash cannot show new
  // files under the old stamp.
  sync_folder(folder);
  if (auto c = store.writer.commit(folder / "chunks.pak"); !c) return failed(c.error());
  for (const Pack& pack : packs) {
    const fs::path target = folder / pack.volume().container_name();
    // Both names are in one folder, so rename replaces the old container in a single step.
    if (::rename(container_part(folder, pack.volume()).c_str(), target.c_str()) != 0)
      return failed(fmt::format("{}: {}", target.string(), std::strerror(errno)));
  }
  sync_folder(folder);

  std::string names;
  for (const Pack& pack : packs) {
    if (!names.empty()) names += ", ";
    names += fmt::format("{} ({})", pack.volume().title(), pack.name());
  }
  const std::uint64_t stored = store.writer.stored_total();
  const std::string first = fmt::format("{} disc(s): {}", packs.size(), names);
  // The percentage is stored bytes against all file bytes: 300 stored of 400 gives 75.0%. A build
  // with no file bytes divides by 1 instead of 0.
  const std::string second = fmt::format(
      "{} of files: {} of distinct chunks, {} stored ({:.1f}%), {} chunks, built in {:.0f} s", mib(file_bytes),
      mib(store.writer.raw_total()), mib(stored),
      static_cast<double>(stored) * 100.0 / static_cast<double>(file_bytes == 0 ? 1 : file_bytes),
      store.writer.chunk_count(), seconds_since(started));
  progress.line(first);
  progress.line(second);
  // The same two lines go into build.txt; a failure to write it is ignored and does not fail the
  // build.
  const std::string report = first + "\n" + second + "\n";
  (void)replace_file(folder / "build.txt", ByteView(reinterpret_cast<const std::uint8_t*>(report.data()), report.size()));

  if (options.verify) {
    // Shared by all verify calls, so the message about a late cancel appears once and not for each
    // volume.
    bool cancel_noted = false;
    for (const Pack& pack : packs)
      if (auto r = verify(folder / pack.volume().container_name(), pack, progress, cancel_noted); !r) return r;
  }
  // Reached only if verification, when asked for, found every file right. After a failure the
  // provisional stamp stays, and the folder still counts as unfinished.
  if (auto s = stamp::save(next, folder); !s) return failed(s.error());
  progress.line(fmt::format("the build is in {}; tovel-game finds it there", folder.string()));
  return {};
}

BuildResult build_in_folder(const BuildOptions& options, BuildProgress& progress) {
  // Kept beside the final pack because a rename cannot cross file systems.
  const fs::path scratch = options.folder / "chunks.pak.part";
  BuildResult result = build(options, scratch, progress);
  // Also after success: a run that only wrote symbol lists made the scratch pack too.
  remove_scratch(options.folder, scratch);
  return result;
}

// Reads each file back through the container on disk and compares it with the digests of the pack
// in memory, so damage to the written container cannot vouch for itself.
BuildResult verify(const fs::path& container, const Pack& pack, BuildProgress& progress, bool& cancel_noted) {
  auto source = DiscSource::open(container);
  if (!source) return failed(fmt::format("{}: {}", container.string(), source.error().display()));
  const Volume volume = pack.volume();
  std::uint64_t total = 0;
  for (const PackEntry& e : pack.entries())
    if (!e.is_dir) total += e.size;
  auto note_cancel = [&] {
    if (!cancel_noted && progress.cancel_requested()) {
      cancel_noted = true;
      progress.line("cancel asked after the new build replaced the old one; checking it to the end");
    }
  };
  note_cancel();
  progress.progress({0, total, volume.index(), BuildStage::Verify});
  std::uint64_t done = 0;
  for (const PackEntry& e : pack.entries()) {
    if (e.is_dir) continue;
    const DiscFile file{e.path, e.sector, e.size, false};
    Blake3 hasher;
    for (std::uint64_t offset = 0; offset < e.size;) {
      auto piece = source->read_range(file, offset, FileReader::kPieceSize);
      if (!piece) return failed(fmt::format("{}: {}", e.path, piece.error().display()));
      // An empty piece before the expected end would otherwise repeat forever; after the break the
      // digest comparison reports the file.
      if (piece->empty()) break;
      hasher.update(*piece);
      offset += piece->size();
      done += piece->size();
      note_cancel();
      progress.progress({done, total, volume.index(), BuildStage::Verify});
    }
    if (hasher.digest() != e.digest)
      return failed(fmt::format("{}: {} reads back wrong from the build", volume.title(), e.path));
  }
  progress.line(fmt::format("{}: every file reads back as it was", volume.title()));
  return {};
}

// A kept volume has no image to identify, so its record comes from the previous stamp. If there is
// none the result is empty, and stamp_for leaves the volume out.
std::optional<disc::DiscRecord> disc_record(const BuildDisc& d, const std::optional<stamp::Stamp>& previous) {
  if (d.kept) return previous ? previous->disc(d.volume) : std::nullopt;
  return disc::identify(d.path).record();
}

std::expected<void, std::string> write_stamp(const fs::path& folder, const std::vector<BuildDisc>& discs) {
  // The old stamp is read before the save replaces it, since it holds the kept volumes' records.
  return save_stamp(folder, discs, stamp::read(folder));
}

std::expected<void, std::string> save_stamp(const fs::path& folder, const std::vector<BuildDisc>& discs,
                                            const std::optional<stamp::Stamp>& previous) {
  return stamp::save(stamp_for(discs, previous), folder);
}

stamp::Stamp stamp_for(const std::vector<BuildDisc>& discs, const std::optional<stamp::Stamp>& previous) {
  stamp::Stamp out{{}, port::data_version(), stamp::kPackVersion};
  for (const BuildDisc& d : discs)
    if (auto r = disc_record(d, previous)) out.discs.push_back(std::move(*r));
  std::stable_sort(out.discs.begin(), out.discs.end(), [](const disc::DiscRecord& a, const disc::DiscRecord& b) {
    return a.volume.index() < b.volume.index();
  });
  return out;
}

std::string_view stage_name(BuildStage stage) {
  switch (stage) {
    case BuildStage::Files: return "files";
    case BuildStage::PortData: return "port-data";
    case BuildStage::Verify: return "verify";
  }
  fatal("a build stage out of its three");
}

bool is_port_path(std::string_view path) {
  // Only the first path component counts, in any letter case: "tovel" and "TOVEL/a" match,
  // "TOVEL2/a" does not.
  auto end = path.find_first_of("/\\");
  return iequals(path.substr(0, end), "tovel");
}

// Writing, renaming and clean-up all take the scratch name from here, so they cannot drift apart.
fs::path container_part(const fs::path& folder, Volume volume) {
  return folder / fmt::format("{}.part", volume.container_name());
}

}  // namespace tovel::build
