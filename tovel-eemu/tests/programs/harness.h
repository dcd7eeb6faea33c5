/* Shared by the routines the interpreter is checked with. Each program fills results[]
   in run_all(); under qemu a tiny main prints them, in the interpreter the test reads
   them from RAM after calling run_all, and the two lists must agree. */
#ifndef EEMU_HARNESS_H
#define EEMU_HARNESS_H

#ifdef EEMU_WIDE
typedef unsigned long long result_t;
#else
typedef unsigned int result_t;
#endif

#define MAX_RESULTS 16384
extern result_t results[MAX_RESULTS];
extern int result_count;

static inline void put(result_t v) {
  if (result_count < MAX_RESULTS) results[result_count++] = v;
}

void run_all(void);

#endif
