// The table reader and the store's checked loader over arbitrary bytes: the `area`
// group decoded as the store decodes it, its lookups over what was read, and a run of
// reader primitives that the input itself picks. Every failure must be one of the
// reader's or the loader's sentences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovel/data/area.h"
#include "tovel/data/store.h"

namespace {

using tovel::store::TableReader;

const std::string kContext = ".murk//Saltwhirl's area";

void expect_sentence(const std::string& message) {
  const std::string head = kContext + ": ";
  const bool ok = message.starts_with(head) &&
                  (message.find(" wanting ", head.size()) != std::string::npos ||
                   message.starts_with(head + "text not UTF-8: ") || message.ends_with(" bytes left over"));
  if (!ok) std::abort();
}

void lookups(const tovel::AreaTable& t) {
  if (t.keywords.empty() || t.keywords.size() > 64) return;
  const auto id = [&](std::size_t i) { return static_cast<std::uint32_t>(t.keywords[i % t.keywords.size()].id); };
  for (bool flag : {false, true}) {
    (void)t.area_from_words(id(0), id(1), id(2), 0, flag);
    for (const auto& e : t.event_areas) {
      (void)t.area_of_code(e.code, flag);
      (void)t.special_area_flag(e.code, flag);
      (void)t.special_keyword(e.code, e.code % 4, flag);
    }
    (void)t.area_by_number(id(0), 1, flag);
  }
  // Each round of the random address walks the list: keep the walk short.
  if (t.keywords.size() <= 16) (void)t.random_area(id(0), 0, false);
}

// Reads primitives picked by the input's own bytes until it stops or ends.
void primitives(const std::uint8_t* data, std::size_t size) {
  TableReader r(kContext, {data, size});
  while (!r.stopped() && r.position() < r.length()) {
    switch (r.u8() % 8) {
      case 0: (void)r.u16(); break;
      case 1: (void)r.u32(); break;
      case 2: (void)r.u64(); break;
      case 3: (void)r.text(); break;
      case 4: (void)r.option_text(); break;
      case 5: (void)r.vec([](TableReader& r) { return r.u8(); }); break;
      case 6: (void)r.vec([](TableReader& r) { return r.option([](TableReader& r) { return r.text(); }); }); break;
      case 7:
        (void)r.vec([](TableReader& r) { return r.vec([](TableReader& r) { return r.i16(); }); });
        break;
    }
  }
  if (r.position() > r.length()) std::abort();
  if (r.stop()) expect_sentence(*r.stop());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  tovel::store::Store store("/nonexistent");
  store.set_byte_source([&](tovel::Volume, tovel::store::Group) { return bytes; });
  auto table = store.group_checked<tovel::AreaTable>(tovel::Volume::from_index(0), tovel::store::Group::Area,
                                                     &tovel::AreaTable::read);
  if (table) lookups(**table);
  else expect_sentence(table.error());
  primitives(data, size);
  return 0;
}
