// Random frame-chunk groups, step keys and object tables through the animation player:
// binding, stepping, camera keys and the parent walk. The group's offset and sizes come
// from the disc's files, so any read may fall past the end; nothing may crash, and the
// parent walk must end however the parents loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "tovel/desktop/anm.h"

using namespace tovel::desktop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto byte = [&] { return in.ConsumeIntegral<std::uint8_t>(); };
  auto u32 = [&] { return in.ConsumeIntegral<std::uint32_t>(); };
  auto file = std::make_shared<QrsFile>();
  file->index.objects.resize(8);
  file->index.objects[1].name = "ANM_f";
  tovel::anim::Anim a;
  a.frames = std::int32_t(byte() % 40);
  a.loops = byte() & 1;
  a.offset = byte() & 0x80 ? u32() : byte();
  for (int k = byte() % 8; k > 0; --k) {
    tovel::anim::StepKey key;
    key.frame = byte() % 48;
    key.object = std::int32_t(byte() % 8);
    key.transform.translation = {u32(), u32(), u32()};
    key.transform.scale = {u32(), u32(), u32()};
    key.transform.opacity = u32();
    key.transform.flags = byte();
    a.step_keys.push_back(key);
  }
  for (int k = byte() % 8; k > 0; --k) file->objects.parents[byte() % 8] = byte() % 8;
  for (int k = byte() % 4; k > 0; --k) file->objects.pair_first[byte() % 8] = byte() % 8;
  for (int k = byte() % 8; k > 0; --k) file->first_model[byte() % 8] = byte();
  if (byte() & 1) file->objects.flagged.insert(byte() % 8);
  const std::uint32_t speed = byte() * 8u;
  // The rest is the file's bytes, where the frame chunks are read.
  file->index.bytes = in.ConsumeRemainingBytes<std::uint8_t>();
  file->anims.push_back(std::move(a));
  file->anim_by_name["ANM_f"] = 0;

  AnimPlayer p;
  p.bind(file, "ANM_f");
  p.speed = speed;
  for (int s = 0; s < 12; ++s) {
    p.step();
    (void)p.render();
    (void)p.poses();
  }
  (void)frame_camera_keys(*file, 0);
  (void)p.object_ids();
  (void)p.objects_named("ANM");
  return 0;
}
