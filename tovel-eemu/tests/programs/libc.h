/*
 * Declares the memory and string routines that libc.c defines, with size_t taken from the
 * compiler's built-in __SIZE_TYPE__ so that no system header is needed.
 */
#ifndef EEMU_LIBC_H
#define EEMU_LIBC_H
typedef __SIZE_TYPE__ size_t;
void* memcpy(void* d, const void* s, size_t n);
void* memmove(void* d, const void* s, size_t n);
void* memset(void* d, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
size_t strlen(const char* s);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
char* strcpy(char* d, const char* s);
char* strcat(char* d, const char* s);
#endif
