/*
 * Loads a volume's program into an emulated machine, calls one static initialiser by its symbol
 * name and hands on what it leaves in memory. machine() builds the loaded machine and run() makes
 * the call; the save messages are then read back as words, while the mail path keeps the whole
 * machine. mail_tables() needs the mail initialiser to run without error, but takes its words from
 * a seam. Results are cached per thread, successes only, and each cache registers a clearer with
 * source::keep_forgettable.
 */
#include "tovel/gen/sinit.h"

#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "tovel/data/volume.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel::sinit {

namespace {

std::string_view vol(std::uint8_t volume) { return Volume::from_index(volume).upper(); }

constexpr std::string_view kSaveInitialiser = "__sinit_sdmng.cpp";
constexpr std::string_view kSaveMessages = "saveSysMsg";
// Must stay four times the 64 words read back by run_save_messages (64 * 4 = 256), so that each of
// those words is cleared first.
constexpr std::uint32_t kSaveMessageBytes = 256;

}  // namespace

// The main segments go in first and the overlay last, so the overlay's bytes win where the two
// overlap.
std::expected<eemu::Machine, std::string> machine(const Program& program, [[maybe_unused]] std::uint32_t flag) {
  eemu::Machine m;
  for (const Segment& s : program.segments()) {
    // Skipped before the range check, so an empty segment at an odd address cannot fail the load.
    if (s.memory_size == 0) continue;
    const ByteView bytes = program.segment_bytes(s);
    // The first test keeps the subtraction in the second from wrapping, which vaddr + memory_size
    // could do in 32 bits. With 0x10 bytes left above vaddr, a memory_size of 0x20 is refused.
    if (s.vaddr >= eemu::Machine::kRamSize || s.memory_size > eemu::Machine::kRamSize - s.vaddr)
      return std::unexpected(fmt::format("0x{:08x}: a segment past the emulator's 32 MiB", s.vaddr));
    (void)m.write(s.vaddr, bytes.first(std::min<std::size_t>(bytes.size(), s.memory_size)));
  }
  if (const OverlayModule* overlay = program.overlay()) {
    // Summed in 64 bits, so large header sizes cannot wrap round to a small end and pass the
    // check.
    const std::uint64_t end = std::uint64_t{overlay->base} + overlay_header::kSize + overlay->text_size +
                              overlay->data_size + overlay->bss_size;
    if (end > eemu::Machine::kRamSize)
      return std::unexpected(fmt::format("0x{:08x}: a segment past the emulator's 32 MiB", overlay->base));
    // The overlay space may hold the main executable's placeholder bytes; the module's
    // bss starts cleared as the console's loader leaves it, whatever the file holds past
    // its data.
    (void)m.fill(overlay->base, overlay->end() - overlay->base, 0);
    (void)m.write(overlay->base, overlay->loaded());
  }
  // MIPS code reaches small data relative to gp, so it has to be set before any routine is called.
  m.set_gp(program.gp());
  for (eemu::Hle routine : eemu::kAllHle) {
    // A routine the program has no symbol for is left unhooked, without an error.
    if (const Symbol* s = program.symbol(eemu::hle_name(routine))) m.hook(s->value, routine);
  }
  return m;
}

// Works on m in place. The routine gets no arguments and its return value is dropped: the result
// is the memory it leaves.
std::expected<void, std::string> run(eemu::Machine& m, const Program& program, std::uint8_t volume,
                                     std::string_view routine) {
  const Symbol* s = program.symbol(routine);
  if (!s) return std::unexpected(fmt::format("{}: no {}", vol(volume), routine));
  auto r = m.call(s->value, {}, kInitialiserBudget);
  if (!r) return std::unexpected(fmt::format("{}: {}: {}", vol(volume), routine, r.error()));
  return {};
}

std::expected<std::array<std::uint32_t, 64>, std::string> run_save_messages(const Program& program,
                                                                            std::uint8_t volume) {
  const Symbol* table = program.symbol(kSaveMessages);
  if (!table) return std::unexpected(fmt::format("{}: no {}", vol(volume), kSaveMessages));
  auto m = machine(program);
  if (!m) return std::unexpected(fmt::format("{}: {}: {}", vol(volume), kSaveInitialiser, m.error()));
  // Cleared before the run, so a word the initialiser never stores reads back as zero and not as
  // whatever the image held there.
  if (auto cleared = m->fill(table->value, kSaveMessageBytes, 0); !cleared)
    return std::unexpected(fmt::format("{}: {}: {}", vol(volume), kSaveInitialiser, cleared.error()));
  if (auto ran = run(*m, program, volume, kSaveInitialiser); !ran) return std::unexpected(ran.error());
  std::array<std::uint32_t, 64> words{};
  // Dereferenced without a check, relying on the fill above having accepted this same range; the
  // last word, i = 63, lies at offset 252.
  for (std::uint32_t i = 0; i < words.size(); ++i) words[i] = *m->read_u32(table->value + 4 * i);
  return words;
}

std::expected<std::array<std::uint32_t, 64>, std::string> save_messages(std::uint8_t volume) {
  thread_local std::map<std::uint8_t, std::array<std::uint32_t, 64>> cache;
  // Registered once per process. The lambda captures nothing, so it converts to a plain function
  // pointer, and it clears the cache of whichever thread calls it.
  [[maybe_unused]] static const bool forgettable = source::keep_forgettable([] { cache.clear(); });
  if (auto it = cache.find(volume); it != cache.end()) return it->second;
  auto program = volume::program(volume);
  if (!program) return std::unexpected(program.error());
  auto words = run_save_messages(**program, volume);
  // A failure is not kept, so the next call tries again.
  if (words) cache.emplace(volume, *words);
  return words;
}

// Each initialiser runs on a fresh machine, so neither table's run sees the other's stores.
// Callers share one const machine and must copy it to run anything more.
std::expected<std::shared_ptr<const eemu::Machine>, std::string> mail_machine(std::uint8_t volume, bool parody) {
  thread_local std::map<std::pair<std::uint8_t, bool>, std::shared_ptr<const eemu::Machine>> cache;
  [[maybe_unused]] static const bool forgettable = source::keep_forgettable([] { cache.clear(); });
  const auto key = std::pair{volume, parody};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto program = volume::program(volume, "desktop");
  if (!program) return std::unexpected(program.error());
  const std::string_view initialiser = parody ? "__sinit_mailtblp.cpp" : "__sinit_mailtbl.cpp";
  auto m = machine(**program);
  if (!m) return std::unexpected(fmt::format("{}: {}: {}", vol(volume), initialiser, m.error()));
  if (auto ran = run(*m, **program, volume, initialiser); !ran) return std::unexpected(ran.error());
  auto shared = std::make_shared<const eemu::Machine>(std::move(*m));
  cache.emplace(key, shared);
  return shared;
}

std::expected<std::shared_ptr<const MailTables>, std::string> mail_tables(std::uint8_t volume, bool parody) {
  thread_local std::map<std::pair<std::uint8_t, bool>, std::shared_ptr<const MailTables>> cache;
  [[maybe_unused]] static const bool forgettable = source::keep_forgettable([] { cache.clear(); });
  const auto key = std::pair{volume, parody};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Run only for its error; the machine itself is not used here.
  if (auto ran = mail_machine(volume, parody); !ran) return std::unexpected(ran.error());
  const std::string_view initialiser = parody ? "__sinit_mailtblp.cpp" : "__sinit_mailtbl.cpp";
  const std::string_view seam_name = parody ? kMailTablesParodySeam : kMailTablesSeam;
  auto answer = seam::find(seam_name, volume);
  if (!answer) {
    // The one error that gets reworded is recognised by its exact text, so this string must stay
    // in step with the one seam::find gives.
    if (answer.error() == fmt::format("{}: {} is not ported yet", vol(volume), seam_name))
      return std::unexpected(fmt::format("{}: {}: the mail tables' derivation is not ported yet", vol(volume), initialiser));
    return std::unexpected(answer.error());
  }
  // The layout is two leading words, then pairs. Two words mean no replies and six mean two; none,
  // one or five are refused, which also keeps the i + 1 below in range.
  if (answer->size() < 2 || answer->size() % 2 != 0)
    return std::unexpected(fmt::format("{}: {}: the derivation gave {} words, not an address, a count and two per mail",
                                       vol(volume), initialiser, answer->size()));
  auto tables = std::make_shared<MailTables>();
  tables->reply_table = (*answer)[0];
  tables->reply_rows = (*answer)[1];
  for (std::size_t i = 2; i < answer->size(); i += 2)
    tables->replies.emplace_back(static_cast<std::int32_t>((*answer)[i]), static_cast<std::int32_t>((*answer)[i + 1]));
  // Filled while mutable, then shared as const, so no caller can alter the cached tables.
  std::shared_ptr<const MailTables> shared = std::move(tables);
  cache.emplace(key, shared);
  return shared;
}

}  // namespace tovel::sinit
