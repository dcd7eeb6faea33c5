/* 64-bit behaviour of MIPS III code: doubleword arithmetic, shifts and compares, the
   sign-extension rules of 32-bit operations in 64-bit registers, and the doubleword and
   unsigned-word loads and stores, aligned and not. No 64-bit multiply or divide: the
   R5900 has none. */
#include "harness.h"

typedef unsigned long long u64;
typedef long long i64;
typedef unsigned int u32;
typedef int i32;

/* Arithmetic edge cases and plain patterns, with 31, 32 and 63 added as shift counts on both sides
   of the 32-bit boundary. run_all pairs each entry with each, itself included, so the 14 values
   make 196 calls of arith. */
u64 values[] = {0,
                1,
                0xFFFFFFFFFFFFFFFFull,
                0x7FFFFFFFFFFFFFFFull,
                0x8000000000000000ull,
                0x00000000FFFFFFFFull,
                0x0000000080000000ull,
                0xFFFFFFFF80000000ull,
                0x123456789ABCDEF0ull,
                0xFEDCBA9876543210ull,
                31,
                32,
                63,
                0x0000000100000001ull};
#define NV (int)(sizeof values / sizeof values[0])

__attribute__((noinline)) static void arith(u64 a, u64 b) {
  i64 sa = (i64)a, sb = (i64)b;
  put(a + b);
  put(a - b);
  /* The count is masked to 0..63 because C leaves a 64-bit shift by 64 or more undefined. */
  put(a << (b & 63));
  put(a >> (b & 63));
  put((u64)(sa >> (b & 63)));
  put(a << 40);
  put(a >> 36);
  put((u64)(sa >> 44));
  put(a << 5 | a >> 59);
  put((u64)(sa < sb));
  put((u64)(a < b));
  put((u64)(sa < -5));
  put(a & b);
  put(a | b);
  put(a ^ b);
  put(~(a ^ b));
  put(a + 0x7FFF);
  /* The sum is taken unsigned so that it may wrap, then widened as signed: low words 0x80000000
     and 0 give 0xFFFFFFFF80000000. */
  put((u64)(i64)(i32)((u32)a + (u32)b));
  put((u64)(i64)(i32)((u32)a << ((u32)b & 31)));
  put((u64)(i64)(i32)((i32)a >> ((u32)b & 31)));
  put((u64)((u32)a >> ((u32)b & 31)));
  put((u64)((u32)a * (u32)b));
  put(sa > sb ? a : b);
}

/* Packing puts dword at offset 1 and word at offset 9, so the compiler can't assume alignment and
   must use unaligned accesses. */
struct __attribute__((packed)) Unaligned {
  unsigned char pad;
  u64 dword;
  u32 word;
};

unsigned char bytes[96];

__attribute__((noinline)) static void memory(void) {
  for (int i = 0; i < 96; ++i) bytes[i] = (unsigned char)(i * 53 + 0x97);
  for (int off = 0; off < 8; ++off) {
    struct Unaligned* u = (struct Unaligned*)(bytes + off);
    put(u->dword);
    put(u->word);
    put(((u32*)bytes)[off]);
    put((u64)(i64)((i32*)bytes)[off]);
  }
  /* Each store starts three bytes after the last and overwrites five of its bytes, so the order of
     the stores decides what the dump below reads. */
  for (int off = 0; off < 8; ++off) {
    struct Unaligned* u = (struct Unaligned*)(bytes + 32 + off * 3);
    u->dword = 0x0102030405060708ull * (u64)(off + 1);
  }
  for (int i = 0; i < 12; ++i) put(((u64*)bytes)[i]);
}

void run_all(void) {
  result_count = 0;
  for (int i = 0; i < NV; ++i)
    for (int j = 0; j < NV; ++j) arith(values[i], values[j]);
  memory();
}
