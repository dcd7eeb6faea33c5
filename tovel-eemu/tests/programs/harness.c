/* The freestanding start of a test program under qemu: run the routines, print every
   result as hexadecimal, one a line, and exit. Nothing here runs in the interpreter. */
#include "harness.h"

result_t results[MAX_RESULTS];
int result_count;

#ifdef EEMU_WIDE
/* Linux numbers its MIPS system calls by ABI, from 5000 for 64-bit programs and from 4000 for
   32-bit ones. */
#define SYS_WRITE 5001
#define SYS_EXIT 5058
#else
#define SYS_WRITE 4004
#define SYS_EXIT 4001
#endif

/* The kernel takes the number in $2 and reports failure in $7, hence the extra output. The memory
   clobber makes the compiler store line[] before the write. */
static long sys3(long n, long a, long b, long c) {
  register long v0 __asm__("$2") = n;
  register long a0 __asm__("$4") = a;
  register long a1 __asm__("$5") = b;
  register long a2 __asm__("$6") = c;
  register long a3 __asm__("$7");
  __asm__ volatile("syscall" : "+r"(v0), "=r"(a3) : "r"(a0), "r"(a1), "r"(a2) : "memory");
  return v0;
}

int main(void) {
  run_all();
  static char line[32];
  for (int i = 0; i < result_count; ++i) {
    result_t v = results[i];
    int digits = (int)sizeof(result_t) * 2;
    for (int d = 0; d < digits; ++d) {
      /* Highest digit first: with 8 digits the shift runs from 28 down to 0. Full width and lower
         case match the test's formatting. */
      unsigned nibble = (unsigned)(v >> (4 * (digits - 1 - d))) & 15u;
      line[d] = (char)(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    line[digits] = '\n';
    sys3(SYS_WRITE, 1, (long)line, digits + 1);
  }
  /* Exit must happen here, as __start has no code after its call to main. */
  sys3(SYS_EXIT, 0, 0, 0);
  return 0;
}

#ifdef EEMU_WIDE
__asm__(".text\n.globl __start\n.ent __start\n__start:\n"
        "  .set noreorder\n"
        "  lui $28, %hi(_gp)\n  addiu $28, $28, %lo(_gp)\n"
        "  daddiu $29, $29, -64\n  jal main\n  nop\n"
        "  .set reorder\n.end __start\n");
#else
__asm__(".text\n.globl __start\n.ent __start\n__start:\n"
        "  .set noreorder\n"
        "  lui $28, %hi(_gp)\n  addiu $28, $28, %lo(_gp)\n"
        "  addiu $29, $29, -32\n  jal main\n  nop\n"
        "  .set reorder\n.end __start\n");
#endif
