/*
 * Gets a volume's event scripts and shares one list of them among all callers. load_scripts looks
 * in the volume's slot first, then reads the scripts file, and turns to the bytecode in the boot
 * executable, found through SYSTEM.CNF, only when that file cannot be read. The first success
 * fills the slot; a failure is not stored, so the next call tries again.
 */
#include "tovel/event/load.h"

#include <array>
#include <atomic>

#include <fmt/format.h>

#include "tovel/data/utf8.h"
#include "tovel/event/official/bytecode.h"
#include "tovel/event/text.h"

namespace tovel::event {
namespace {

// One slot a volume: empty until the first successful load stores its list, which then
// stays for the life of the process. Readers only load the pointer.
std::array<std::atomic<VolumeScripts*>, Volume::kCount> g_slots{};

// Both ends are trimmed by moving the view, so the result still points into the caller's text, and
// a blank string gives an empty view.
std::string_view trim_blank(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::expected<std::vector<ScriptEvent>, std::string> read_scripts_file(Volume volume, std::span<const std::uint8_t> bytes) {
  const std::string_view text = utf8::as_chars(bytes);
  if (!utf8::valid(text))
    return std::unexpected(fmt::format("{}'s {}: stream did not contain valid UTF-8", volume.title(), kScriptsFile));
  auto events = text::parse(text);
  if (!events)
    return std::unexpected(
        fmt::format("{}'s {}: line {}: {}", volume.title(), kScriptsFile, events.error().line, events.error().message));
  return std::move(*events);
}

VolumeScripts store(Volume volume, std::vector<ScriptEvent> events) {
  auto& slot = g_slots[volume.index()];
  auto* fresh = new VolumeScripts(std::make_shared<const std::vector<ScriptEvent>>(std::move(events)));
  VolumeScripts* expected = nullptr;
  // Two threads may load one volume at once. Only one exchange finds the slot empty; the other
  // thread drops its own list and returns the winner's, which the failed exchange has put in
  // expected. The release half pairs with the acquire load in load_scripts, so a reader that sees
  // the pointer sees a finished list.
  if (!slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
    delete fresh;
    return *expected;
  }
  return *fresh;
}

}  // namespace

std::string describe(const ScriptsError& error) {
  if (const auto* data = std::get_if<DataError>(&error)) return data->display();
  return std::get<std::string>(error);
}

std::expected<VolumeScripts, ScriptsError> load_scripts(const DiscSource& source) {
  const auto volume = source.volume();
  if (!volume) return std::unexpected(ScriptsError(volume.error()));
  if (const VolumeScripts* held = g_slots[volume->index()].load(std::memory_order_acquire)) return *held;

  std::expected<std::vector<ScriptEvent>, std::string> events;
  if (auto bytes = source.read(kScriptsFile)) {
    // A file that can be read but does not parse ends the load with its error; it does not fall
    // back to the disc.
    events = read_scripts_file(*volume, *bytes);
  } else {
    // No readable file, for whatever reason: the disc itself is the other road.
    events = official_scripts(source);
    // The title is added here because the errors of official_scripts do not pass through
    // read_scripts_file, which adds its own.
    if (!events) events = std::unexpected(fmt::format("{}'s scripts: {}", volume->title(), events.error()));
  }
  if (!events) return std::unexpected(ScriptsError(std::move(events.error())));
  return store(*volume, std::move(*events));
}

std::expected<std::string, std::string> boot_file_name(std::string_view cnf) {
  while (!cnf.empty()) {
    const auto end = cnf.find('\n');
    std::string_view line = cnf.substr(0, end);
    // The last line may have no newline. npos + 1 wraps to 0, so without this case the loop would
    // read the same text forever.
    cnf = end == std::string_view::npos ? std::string_view{} : cnf.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto eq = line.find('=');
    // The key must be BOOT2 exactly, so a BOOT line or one in small letters is passed over.
    if (eq == std::string_view::npos || trim_blank(line.substr(0, eq)) != "BOOT2") continue;
    std::string_view value = trim_blank(line.substr(eq + 1));
    // Leaves the bare file name: cdrom0:\GAME.ELF;1 loses everything up to the last backslash or
    // colon, then the semicolon and what follows it, and gives GAME.ELF.
    const auto cut = value.find_last_of("\\:");
    if (cut != std::string_view::npos) value.remove_prefix(cut + 1);
    value = value.substr(0, value.find(';'));
    return std::string(value);
  }
  return std::unexpected(std::string("SYSTEM.CNF has no BOOT2"));
}

std::expected<official::BootElf, std::string> read_boot_executable(const DiscSource& source) {
  const auto cnf = source.read("SYSTEM.CNF");
  if (!cnf) return std::unexpected(cnf.error().text());
  const auto name = boot_file_name(lossy_utf8(*cnf));
  if (!name) return std::unexpected(name.error());
  auto bytes = source.read(*name);
  if (!bytes) return std::unexpected(bytes.error().text());
  return official::BootElf::parse(std::move(*bytes));
}

std::expected<std::vector<ScriptEvent>, std::string> official_scripts(const DiscSource& source) {
  const auto elf = read_boot_executable(source);
  if (!elf) return std::unexpected(elf.error());
  return official::decode_official_scripts(*elf);
}

std::string print_scripts_file(Volume volume, std::span<const ScriptEvent> events) {
  return write_script_text(volume.title(), volume.serial(), events);
}

// Deletes the lists that load_scripts reaches through the same pointers, so no load may run at the
// same time.
void forget_loaded_scripts_for_tests() {
  for (auto& slot : g_slots) delete slot.exchange(nullptr);
}

}  // namespace tovel::event
