// The setbl reader through the store's checked loader on arbitrary bytes (seeds: small
// tables in corpus/setbl_fuzz), then every look-up over what was read. A failure must be
// the table reader's or the loader's sentence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tovel/audio/seword.h"
#include "tovel/audio/setbl.h"

namespace {

void expect_sentence(const std::string& message) {
  const std::string head = ".murk//Saltwhirl's setbl: ";
  if (!message.starts_with(head)) std::abort();
  if (message.find(" wanting ") == std::string::npos && !message.ends_with(" bytes left over")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  tovel::store::Store store("/nonexistent");
  store.set_byte_source([&](tovel::Volume, tovel::store::Group) { return bytes; });
  auto t = store.group_checked<tovel::SetblTable>(tovel::Volume::from_index(0), tovel::store::Group::Setbl,
                                                  &tovel::SetblTable::read);
  if (!t) {
    expect_sentence(t.error());
    return 0;
  }
  const tovel::SetblTable& table = **t;
  for (std::uint8_t v : {0, 1})
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 70000u})
      for (std::int32_t row : {-1, 0, 1, 6, 20, 0x10006}) {
        for (auto c : {tovel::audio::setbl_first_entry(table, v, i, row, 0x606060),
                       tovel::audio::setbl_second_entry(table, i, row), tovel::audio::setbl_fixed_entry(table, v, i, 0)})
          if (c && c->number > 0x7FFFFFFF) std::abort();
      }
  return 0;
}
