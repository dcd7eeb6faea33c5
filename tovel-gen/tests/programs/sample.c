/* A tiny program with every kind of reference the program model resolves: calls
   (R_MIPS_26), absolute addresses built in two halves (R_MIPS_HI16/LO16), small data
   reached through $gp (R_MIPS_GPREL16) and a table of pointers (R_MIPS_32); plus bss
   and two overlay modules' data over each other at the overlay address. */

int counter = 7;                       /* small data: gp-relative */
int table_values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const char greeting[] = "hello, quodle";
const char* const messages[3] = {"first", "second", greeting};
int scratch[16];                       /* bss inside the main segment */
int gcmn_words[4] __attribute__((section(".ovl.gcmn"))) = {0x4f564c31, 2, 3, 4};
int demo_words[2] __attribute__((section(".ovl.demo"))) = {0x4f564c32, 5};

int add_values(int n) {
  int total = 0;
  for (int i = 0; i < n; ++i) total += table_values[i] + scratch[i];
  return total;
}

const char* pick(int i) { return messages[i]; }

__attribute__((section(".text.start"))) void start(void) {
  counter = add_values(counter) + (pick(2)[0]);
  for (;;) {
  }
}
