// The movie demultiplexer and the PCM unpacking over arbitrary bytes (seeds: writer
// output in corpus/pss_fuzz). Nothing it returns may be larger than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovel/data/pss.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pss = tovel::Pss::parse(tovel::ByteView(data, size));
  if (!pss) return 0;
  std::size_t out = pss->video.size();
  if (pss->audio) {
    out += pss->audio->body.size();
    auto samples = tovel::Pss::pcm_samples(*pss->audio);
    if (samples && samples->size() * 2 > pss->audio->body.size()) std::abort();
  }
  if (out > size) std::abort();
  return 0;
}
