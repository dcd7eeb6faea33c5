/*
 * Turns a section of length-prefixed DWARF entries into a flat list in file order, then rebuilds
 * the tree from the references among them. A first pass decodes each entry and records its offset
 * in a parallel vector; a second checks references against those offsets and fills in siblings; a
 * third walks children to set parents. The passes cannot be merged, since a reference may point
 * forward to an entry not yet read. Later lookups by offset and child walks use the same two
 * vectors, and a malformed entry ends the parse with a message giving its offset.
 */
#include "tovel/gen/dwarf.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/bytes.h"

namespace tovel::dwarf {
namespace {

// A null entry: shorter than a length and a tag; it still occupies its length field.
constexpr std::uint32_t kMinEntry = 8;

}  // namespace

const Attribute* Entry::find(std::uint16_t name) const {
  for (const Attribute& a : attributes)
    if (a.name == name) return &a;
  return nullptr;
}

// Tests only that the attribute is present, not that its form is numeric.
std::optional<std::uint64_t> Entry::number(std::uint16_t name) const {
  if (const Attribute* a = find(name)) return a->number;
  return std::nullopt;
}

const std::string& Entry::name() const {
  // Static, so the reference returned for an unnamed entry stays valid after the call.
  static const std::string kEmpty;
  const Attribute* a = find(at::kName);
  return a != nullptr ? a->text : kEmpty;
}

std::expected<Section, std::string> Section::parse(ByteView d) {
  Section s;
  if (d.size() > 0xFFFFFFFFu) return std::unexpected(std::string("a .debug section over 4 GiB"));
  s.size_ = static_cast<std::uint32_t>(d.size());
  std::uint32_t at = 0;
  while (at < s.size_) {
    if (s.size_ - at < 4) return std::unexpected(fmt::format("DWARF entry at 0x{:x} runs past the section", at));
    std::uint32_t length = le::u32(&d[at]);
    Entry e;
    e.offset = at;
    if (length < kMinEntry) {
      e.null = true;
      // Stepping by at least 4 keeps zero lengths from stalling the loop: length 0 at 0x10 moves
      // on to 0x14, length 6 to 0x16.
      std::uint32_t step = std::max<std::uint32_t>(length, 4);
      if (step > s.size_ - at) return std::unexpected(fmt::format("DWARF entry at 0x{:x} runs past the section", at));
      s.offsets_.push_back(at);
      s.entries_.push_back(std::move(e));
      at += step;
      continue;
    }
    if (length > s.size_ - at) return std::unexpected(fmt::format("DWARF entry at 0x{:x} runs past the section", at));
    const std::uint32_t end = at + length;
    e.tag = le::u16(&d[at + 4]);
    std::uint32_t p = at + 6;
    // p never passes end, so the subtraction cannot wrap.
    auto past = [&](std::uint64_t n) { return n > end - p; };
    auto bad = [&] { return std::unexpected(fmt::format("DWARF entry at 0x{:x} runs past the section", at)); };
    while (p < end) {
      if (past(2)) return bad();
      Attribute a;
      a.name = le::u16(&d[p]);
      p += 2;
      switch (a.form()) {
        case form::kAddr:
        case form::kRef:
        case form::kData4:
          if (past(4)) return bad();
          a.number = le::u32(&d[p]);
          p += 4;
          break;
        case form::kData2:
          if (past(2)) return bad();
          a.number = le::u16(&d[p]);
          p += 2;
          break;
        case form::kData8:
          if (past(8)) return bad();
          a.number = le::u64(&d[p]);
          p += 8;
          break;
        case form::kBlock2:
        case form::kBlock4: {
          unsigned w = a.form() == form::kBlock2 ? 2 : 4;
          if (past(w)) return bad();
          std::uint32_t n = w == 2 ? le::u16(&d[p]) : le::u32(&d[p]);
          p += w;
          if (past(n)) return bad();
          a.block.assign(d.begin() + p, d.begin() + p + n);
          p += n;
          break;
        }
        case form::kString: {
          // The search stops at this entry's end, so a text cannot borrow a NUL from the next one.
          auto nul = std::find(d.begin() + p, d.begin() + end, 0);
          if (nul == d.begin() + end) return bad();
          a.text.assign(d.begin() + p, nul);
          p = static_cast<std::uint32_t>(nul - d.begin()) + 1;
          break;
        }
        default:
          return std::unexpected(fmt::format("DWARF entry at 0x{:x}: attribute 0x{:04x} of unknown form", at, a.name));
      }
      e.attributes.push_back(std::move(a));
    }
    // Offsets are pushed in rising order and null entries are included, which gives index_at a
    // sorted vector whose positions match entries_.
    s.offsets_.push_back(at);
    s.entries_.push_back(std::move(e));
    at = end;
  }

  // References must land on entries, siblings past their own entry.
  for (Entry& e : s.entries_) {
    for (const Attribute& a : e.attributes) {
      if (a.form() != form::kRef) continue;
      auto target = static_cast<std::uint32_t>(a.number);
      bool is_sibling = a.name == at::kSibling;
      // The last entry's sibling may be the section size, where no entry starts.
      bool lands = s.index_at(target).has_value() || (is_sibling && target == s.size_);
      if (!lands)
        return std::unexpected(
            fmt::format("DWARF entry at 0x{:x}: a reference to 0x{:x} outside the section", e.offset, target));
      if (is_sibling) {
        // A sibling strictly after its entry also guarantees that the walk in children moves
        // forward.
        if (target <= e.offset)
          return std::unexpected(fmt::format("DWARF entry at 0x{:x}: a sibling at 0x{:x} before it", e.offset, target));
        e.sibling = target;
      }
    }
  }
  for (std::uint32_t i = 0; i < s.entries_.size(); ++i) {
    if (!s.entries_[i].null && s.entries_[i].sibling)
      for (std::uint32_t c : s.children(i)) s.entries_[c].parent = i;
  }
  return s;
}

std::optional<std::uint32_t> Section::index_at(std::uint32_t offset) const {
  auto it = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
  if (it == offsets_.end() || *it != offset) return std::nullopt;
  return static_cast<std::uint32_t>(it - offsets_.begin());
}

// Direct children only: with a parent at 0 whose sibling is 0x40, a child at 0x10 with sibling
// 0x30 leads straight to 0x30, passing over a grandchild at 0x20. A child without a sibling is
// followed by the next entry, and a null entry ends the list.
std::vector<std::uint32_t> Section::children(std::uint32_t index) const {
  std::vector<std::uint32_t> out;
  const Entry& parent = entries_[index];
  if (parent.null || !parent.sibling) return out;
  const std::uint32_t end = *parent.sibling;
  std::uint32_t j = index + 1;
  while (j < entries_.size() && entries_[j].offset < end) {
    const Entry& c = entries_[j];
    if (c.null) break;
    out.push_back(j);
    if (c.sibling) {
      auto next = index_at(*c.sibling);
      if (!next) break;  // the section's end
      j = *next;
    } else {
      ++j;
    }
  }
  return out;
}

}  // namespace tovel::dwarf
