/* 32-bit integer behaviour of MIPS II code: arithmetic, shifts, compares, multiply and
   divide, every load and store width (aligned and not), branches of every kind, jump
   tables, calls through pointers, recursion and the C library routines. */
#include "harness.h"
#include "libc.h"

typedef unsigned int u32;
typedef int i32;

/* Zero, the signed and unsigned limits, 16-bit borders, shift counts around 32, and 12345 with its
   negative 0xFFFFCFC7. signs_and_halves reads the first 16 entries by fixed index, so the table
   must not shrink below that. */
u32 values[] = {0,          1,          2,          3,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                0x80000001u, 12345,     0xFFFFCFC7u, 0xDEADBEEFu, 31,         32,          33,
                0x0000FFFFu, 0x00010000u, 0xFFFF8000u, 0x12345678u};
#define NV (int)(sizeof values / sizeof values[0])

__attribute__((noinline)) static void arith(u32 a, u32 b) {
  i32 sa = (i32)a, sb = (i32)b;
  put(a + b);
  put(a - b);
  put(a * b);
  /* The high words differ by signedness: for -1 times -1 the signed one is 0, the unsigned one
     0xFFFFFFFE. */
  put((u32)(((long long)sa * sb) >> 32));
  put((u32)(((unsigned long long)a * b) >> 32));
  /* C leaves division by zero undefined, and also 0x80000000 / -1, whose quotient does not fit;
     the unsigned results of that second pair are still recorded. */
  if (b != 0) {
    put(a / b);
    put(a % b);
    if (!(sa == (i32)0x80000000 && sb == -1)) {
      put((u32)(sa / sb));
      put((u32)(sa % sb));
    }
  }
  /* The mask keeps the count below 32, as C requires: 32 shifts by 0 and 33 by 1. */
  put(a << (b & 31));
  put(a >> (b & 31));
  put((u32)(sa >> (b & 31)));
  put(a << 7 | a >> 25);
  put((u32)(sa >> 13));
  put(sa < sb);
  put(a < b);
  put(sa < 100);
  put(a < 100u);
  put(a & b);
  put(a | b);
  put(a ^ b);
  put(~(a | b));
  put((a & 0xF0F0) | 0x1234);
  put(a ^ 0x8001);
  put(a + 0x7FFF - 0x8000);
  put(sa > sb ? a : b);
  put(sa <= 0 ? 1u : 2u);
  put(sa > 0 ? 3u : 4u);
  put(sa >= 0 ? 5u : 6u);
  long long wide = (long long)sa + sb;
  put((u32)wide);
  put((u32)(wide >> 32));
  /* The high word shows the borrow: 0 - 1 gives 0xFFFFFFFF in both halves. */
  unsigned long long uw = (unsigned long long)a - b;
  put((u32)uw);
  put((u32)(uw >> 32));
}

/* Packing puts word at offset 1, half at 5 and shalf at 7, so the eight starting offsets take each
   field through every alignment. */
struct __attribute__((packed)) Unaligned {
  unsigned char pad;
  u32 word;
  unsigned short half;
  short shalf;
};

unsigned char bytes[64];

__attribute__((noinline)) static void memory(void) {
  for (int i = 0; i < 64; ++i) bytes[i] = (unsigned char)(i * 37 + 0x81);
  for (int off = 0; off < 8; ++off) {
    struct Unaligned* u = (struct Unaligned*)(bytes + off);
    put(u->word);
    put(u->half);
    put((u32)(i32)u->shalf);
    put((u32)(i32)(signed char)bytes[off + 3]);
    put(bytes[off + 5]);
  }
  /* Each pass starts one byte later and overwrites most of the previous one, so the final bytes
     depend on partial stores leaving their neighbours alone. */
  for (int off = 0; off < 8; ++off) {
    struct Unaligned* u = (struct Unaligned*)(bytes + 16 + off);
    u->word = 0xA1B2C3D4u + (u32)off;
    u->half = (unsigned short)(0x5A5A + off);
  }
  for (int i = 0; i < 16; ++i) put(((u32*)bytes)[i]);
  short* h = (short*)bytes;
  for (int i = 0; i < 8; ++i) put((u32)(i32)h[i]);
}

/* Orders by signed value: 0x80000000 comes first and 0x7FFFFFFF last. */
__attribute__((noinline)) static void sort(u32* v, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = n - 1; j > i; --j)
      if ((i32)v[j] < (i32)v[j - 1]) {
        u32 t = v[j];
        v[j] = v[j - 1];
        v[j - 1] = t;
      }
}

__attribute__((noinline)) static u32 classify(u32 x) {
  switch (x % 11) {
    case 0: return x * 3;
    case 1: return x ^ 0x55;
    case 2: return x + 1000;
    case 3: return x >> 2;
    case 4: return ~x;
    case 5: return x << 4;
    case 6: return x - 77;
    case 7: return x | 0x100;
    case 8: return x & 0xF0F;
    case 9: return 9;
    default: return x * x;
  }
}

static u32 twice(u32 x) { return x * 2; }
static u32 square(u32 x) { return x * x; }
static u32 negate(u32 x) { return 0u - x; }
u32 (*const ops[])(u32) = {twice, square, negate};

__attribute__((noinline)) static u32 fib(u32 n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

__attribute__((noinline)) static u32 gcd(u32 a, u32 b) {
  while (b) {
    u32 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

__attribute__((noinline)) static void control(void) {
  u32 v[NV];
  for (int i = 0; i < NV; ++i) v[i] = values[i];
  sort(v, NV);
  for (int i = 0; i < NV; ++i) put(v[i]);
  /* The 14 inputs reach all eleven arms. For x = 3 the argument is 23757, which leaves 8 and gives
     0x5CCD & 0xF0F = 0xC0D. */
  for (u32 x = 0; x < 40; x += 3) put(classify(x * 7919u));
  for (int i = 0; i < 9; ++i) put(ops[i % 3](values[i + 4]));
  put(fib(15));
  put(gcd(1071, 462));
  /* Needs unsigned remainders: 0xFF0, then 0x10, then 0, so the result is 16. */
  put(gcd(0xFFFFFFF0u, 0x1000u));
  u32 acc = 0;
  for (u32 i = 0; i < 300; ++i) {
    if (i & 1) continue;
    if (i % 7 == 0) acc += i;
    else acc ^= i << 3;
  }
  put(acc);
}

char text[96];

__attribute__((noinline)) static void strings(void) {
  static const char hello[] = "Hello, console";
  static const char other[] = "Hello, world";
  memset(text, 'x', sizeof text);
  strcpy(text, hello);
  put(strlen(text));
  strcat(text, other);
  put(strlen(text));
  /* The returned number itself is recorded. C fixes only its sign, so a hooked routine must match
     the program's own value exactly. */
  put((u32)strcmp(hello, other));
  put((u32)strcmp(other, hello));
  put((u32)strcmp(hello, hello));
  put((u32)strncmp(hello, other, 7));
  put((u32)strncmp(hello, other, 8));
  /* Bytes compare as unsigned, so 0xF0 ranks above 'a'; as a signed char it would rank below. */
  put((u32)strcmp("\xF0", "a"));
  /* Overlapping moves, one upwards and one downwards, so neither a purely forward nor a purely
     backward copy gets both right. */
  memmove(text + 3, text, 20);
  memmove(text, text + 5, 20);
  memcpy(text + 60, hello, 5);
  put((u32)memcmp(text, hello, 4));
  put((u32)memcmp(text + 60, hello, 5));
  for (int i = 0; i < 24; ++i) put(((u32*)text)[i]);
}

unsigned short halves[16];

__attribute__((noinline)) static u32 sign_class(i32 v) {
  if (v < 0) return 1;
  if (v > 0) return 2;
  return 3;
}

__attribute__((noinline)) static void signs_and_halves(void) {
  for (int i = 0; i < 16; ++i) halves[i] = (unsigned short)(values[i] * 3u);
  for (int i = 0; i < 16; ++i) put(halves[i]);
  for (int i = 0; i < NV; ++i) {
    i32 v = (i32)values[i];
    put(sign_class(v));
    /* Zero records both 7 and 8, other values just one, so a wrongly taken branch also shifts or
       lengthens the list. */
    if (v >= 0) put(7);
    if (v <= 0) put(8);
  }
}

/* The 324 pairs record at most 33 results each, up to 10692 of the 16384 slots. With 23 values
   they would overflow, and put drops the excess silently. */
void run_all(void) {
  result_count = 0;
  for (int i = 0; i < NV; ++i)
    for (int j = 0; j < NV; ++j) arith(values[i], values[j]);
  memory();
  control();
  strings();
  signs_and_halves();
}
