#pragma once
// Element draws stepped one after another, each just as its own step does, with the
// bolts' turns worked out together. A bolt's turns are most of its step, and worked out a
// few hundred at a time in the host's vector lanes they cost a fraction of one bolt's
// few dozen: so a bolt draws its randoms and takes its draw records' places in the list
// when it steps, in the frame's order, and its points and segment placements are filled
// in when enough bolts wait or at finish. Until then nothing may read a waiting bolt's
// points or draw records, nor move or drop the bolt.
#include <array>
#include <cstddef>
#include <cstdint>

#include "tovel/effect/elemdraw.h"
#include "tovel/effect/host.h"

namespace tovel::effect {

class DrawSteps {
 public:
  explicit DrawSteps(EffectCx& cx) : cx_(cx) {}
  DrawSteps(const DrawSteps&) = delete;
  DrawSteps& operator=(const DrawSteps&) = delete;
  ~DrawSteps() { finish(); }

  // One frame of the draw: the countdown, then the shape's own motion and draws.
  void step(ElementDraw& d);
  // Every waiting bolt's points and segment placements.
  void finish();

  // How many bolts wait at most before their turns are worked out.
  static constexpr std::size_t kWaiting = 16;

 private:
  // A bolt whose randoms are drawn and whose records are placed.
  struct Waiting {
    shape::Bolt* bolt;
    Wrap wrap;
    std::size_t first;  // its first draw record in the list
    std::size_t drawn;  // its segments, 0 when its model is missing
  };

  void bolt(ElementDraw& d, shape::Bolt& s);

  EffectCx& cx_;
  std::size_t count_ = 0;
  // The window of the last bolt, made again only when the host's subject or bounds move.
  ps2f::Vec4 origin_, bounds_;
  Wrap wrap_;
  bool wrapped_ = false;
  // The record every segment of a bolt starts from.
  ClumpDraw segment_;
  // Written before it is read, so never cleared: a single draw's step makes one of these.
  union Room {
    Room() {}
    std::array<Waiting, kWaiting> at;
  } waiting_;
  // The waiting bolts' randoms, thirty-six a bolt in turn.
  std::array<std::uint32_t, kWaiting * 36> randoms_;
  // The waiting bolts' inner points' offsets and turns, eighteen a bolt in turn, and room
  // for the lanes to write two past the last.
  std::array<std::uint32_t, kWaiting * 18 + 2> offsets_, angles_;
};

}  // namespace tovel::effect
