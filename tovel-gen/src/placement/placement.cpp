/*
 * Runs the table generators for one volume and collects what they return as files. The run_
 * functions all go through run_placement, which loads the programs before it calls the generator,
 * so a failed load is returned and the generator never starts. make_tables walks a list of
 * placements in order and calls their run functions. The remaining helpers append little-endian
 * values and counted bytes to a blob, and convert text.
 */
#include "tovel/gen/placement/placement.h"

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/placement/dungeon.h"
#include "tovel/gen/placement/field.h"
#include "tovel/gen/placement/sound.h"
#include "tovel/gen/placement/statics.h"
#include "tovel/gen/volume.h"

namespace tovel::placement {

GeneratorResult run_placement(Volume volume, const Generator& generator) {
  // Generators read volume 1's programs beside the volume's own, so both are loaded here
  // on the calling thread, whose cache the generator then reads.
  if (auto loaded = volume::load(0); !loaded) return std::unexpected(loaded.error());
  if (auto loaded = volume::load(volume.index()); !loaded) return std::unexpected(loaded.error());
  return generator(volume.index());
}

GeneratorResult run_area(std::uint8_t volume) { return run_placement(Volume::from_index(volume), &area::generate); }

GeneratorResult run_dungeon(std::uint8_t volume) {
  return run_placement(Volume::from_index(volume), &dungeon::generate);
}

GeneratorResult run_field(std::uint8_t volume) {
  return run_placement(Volume::from_index(volume), [](std::uint8_t v) { return field::generate(v); });
}

GeneratorResult run_setbl(std::uint8_t volume) {
  return run_placement(Volume::from_index(volume), &sound::generate_setbl);
}

GeneratorResult run_sound(std::uint8_t volume) { return run_placement(Volume::from_index(volume), &sound::generate); }

GeneratorResult run_statics(std::uint8_t volume) {
  return run_placement(Volume::from_index(volume), &statics::generate);
}

std::expected<Tables, std::string> make_tables(Volume volume) { return make_tables(volume, PLACEMENTS); }

// A placement that is not present or has no run function is noted in missing and the walk goes on,
// but a generator's error ends the walk and drops the files made so far.
std::expected<Tables, std::string> make_tables(Volume volume, std::span<const Placement> placements) {
  Tables out;
  for (const Placement& p : placements) {
    if (!p.present() || !p.run) {
      out.missing.push_back(p.name);
      continue;
    }
    auto made = p.run(volume.index());
    if (!made) return std::unexpected(fmt::format("{}: {}", p.name, made.error()));
    // A generator may succeed without a blob; that adds neither a file nor a missing name.
    if (*made) out.files.push_back({fmt::format("TOVEL/TABLES/{}.bin", p.name), std::move(**made)});
  }
  return out;
}

void push_u32(Blob& blob, std::uint32_t value) { le::put32(blob, value); }

void push_bytes(Blob& blob, std::span<const std::uint8_t> bytes) {
  le::put32(blob, static_cast<std::uint32_t>(bytes.size()));
  le::put_bytes(blob, bytes);
}

// Gives UTF-8: bytes from 0x80 up become two, so 0xE9 turns into 0xC3 0xA9.
std::string latin1_to_string(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

}  // namespace tovel::placement
