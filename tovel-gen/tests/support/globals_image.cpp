/*
 * Collects globals in the order they are added and turns them into bytes, symbols and an address
 * map. Pointers are kept as keys until `build`, so a global may point at one added after it. Keys
 * must be unique by then, though adding does not check this.
 */
#include "globals_image.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::test {

std::uint32_t BuiltImage::address(std::string_view key) const {
  auto it = addresses.find(key);
  if (it == addresses.end()) fatal(fmt::format("globals image: no global {}", key));
  return it->second;
}

GlobalsImage::Global& GlobalsImage::add(std::string name, Bytes bytes) {
  Global g;
  g.key = std::move(name);
  g.bytes = std::move(bytes);
  return globals_.emplace_back(std::move(g));
}

GlobalsImage::Global& GlobalsImage::text(std::string text, std::string key) {
  Global g;
  // The text is copied into the key, not moved, since its bytes are still needed below.
  g.key = key.empty() ? text : std::move(key);
  g.bytes.assign(text.begin(), text.end());
  g.bytes.push_back(0);
  g.named = false;
  return globals_.emplace_back(std::move(g));
}

GlobalsImage::Global& GlobalsImage::pointers(std::string name, const std::vector<std::string>& targets) {
  Global& g = add(std::move(name), Bytes(4 * targets.size(), 0));
  // An empty target keeps the zero already in its word.
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (!targets[i].empty()) g.point(static_cast<std::uint32_t>(4 * i), targets[i]);
  return g;
}

bool GlobalsImage::has(std::string_view key) const {
  for (const Global& g : globals_)
    if (g.key == key) return true;
  return false;
}

GlobalsImage::Global& GlobalsImage::at(std::string_view key) {
  for (Global& g : globals_)
    if (g.key == key) return g;
  fatal(fmt::format("globals image: no global {}", key));
}

// A key that matches nothing is passed over silently, unlike in `at`.
void GlobalsImage::unname(std::string_view key) {
  for (Global& g : globals_)
    if (g.key == key) g.named = false;
}

// The first pass places the globals and the second fills in their pointers. Padding goes by the
// final address, not the offset, so an alignment holds even when the base lacks it.
BuiltImage GlobalsImage::build() const {
  BuiltImage out;
  out.base = base_;
  std::vector<std::uint32_t> at;
  for (const Global& g : globals_) {
    while ((base_ + out.bytes.size()) % g.align) out.bytes.push_back(0);
    const auto address = static_cast<std::uint32_t>(base_ + out.bytes.size());
    at.push_back(address);
    if (!out.addresses.emplace(g.key, address).second) fatal(fmt::format("globals image: {} twice", g.key));
    // A recorded size changes only the symbol, not the bytes laid out.
    if (g.named) out.symbols.push_back({g.key, address, g.size.value_or(static_cast<std::uint32_t>(g.bytes.size())), g.function});
    out.bytes.insert(out.bytes.end(), g.bytes.begin(), g.bytes.end());
    out.bytes.resize(out.bytes.size() + g.slack, 0);
  }
  while (out.bytes.size() % 4) out.bytes.push_back(0);
  // This runs last because a target's address may come from a later global.
  for (std::size_t i = 0; i < globals_.size(); ++i)
    for (const Global::Pointer& p : globals_[i].pointers)
      le::store32(out.bytes.data() + (at[i] - base_) + p.at, out.address(p.target) + p.offset);
  return out;
}

std::string carried_lines(const std::vector<ImageSymbol>& symbols, std::string_view label) {
  std::string out = "# section\tva\tsize\ttype\tname\thow\n";
  for (const ImageSymbol& s : symbols)
    out += fmt::format("{}\t{:08x}\t{}\t{}\t{}\texact\n", label, s.address, s.size, s.function ? "FUNC" : "OBJECT", s.name);
  return out;
}

}  // namespace tovel::test
