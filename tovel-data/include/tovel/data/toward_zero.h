#pragma once
// The host's float arithmetic made the console's, for code that works many console floats
// side by side in the host's vector lanes. Rounding toward zero, with denormal results
// flushed to zeros of their sign and denormal operands read as zeros, a host product,
// quotient, root or sum of two floats is the exact one truncated to 24 bits, and a result
// below 2^-126 a zero of its sign: ps2f's, bit for bit, while every operand and result has
// an exponent below 255 (the host's infinities, the console's top binade). Comparisons
// read a zero-exponent operand as a zero, as ps2f::lt does. A value in a lane is the host
// float of its pattern.
#if defined(__SSE2__)
namespace tovel::ps2f {

// For as long as it lives the host rounds toward zero, flushes and reads denormals as
// zeros, and raises no exception; the caller's own settings come back when it goes. The
// control word is written as a memory barrier, so no load or store of the lanes' values
// moves across either write. Out of line, so that the files compiled for the wider lanes
// share the one compiled for every host.
class TowardZero {
 public:
  TowardZero();
  TowardZero(const TowardZero&) = delete;
  TowardZero& operator=(const TowardZero&) = delete;
  ~TowardZero();

 private:
  unsigned saved_;
};

}  // namespace tovel::ps2f
#else
namespace tovel::ps2f {
// Hosts without the lanes work every console float through ps2f itself.
class TowardZero {
 public:
  TowardZero() {}
};
}  // namespace tovel::ps2f
#endif
