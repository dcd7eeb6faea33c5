// PSS bytes through the movie player: the demultiplexer, the sound, the decoder and the
// frame building together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovel/mpeg/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto movie = tovel::mpeg::Movie::from_bytes({data, size});
  if (!movie) return 0;
  (void)movie->take_pcm();
  for (int n = 0; n < 64; ++n) {
    auto frame = movie->next_frame();
    if (!frame || !*frame) break;
    const auto& t = (**frame).file_textures.at(0);
    if (t.data.size() != std::size_t(t.width) * t.height * 4) std::abort();
  }
  return 0;
}
