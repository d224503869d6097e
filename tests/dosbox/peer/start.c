/* The entry of the .COM at offset 0x100, and the few library routines that
   GCC may call on its own. DOS leaves the memory after the program image
   as it was, so the zero-initialised data is cleared here first. */
#include <stddef.h>
#include <stdint.h>

#include "dos.h"

int PeerMain(void);

extern char bss_start[], bss_end[];

/* SP is DOS's (0xFFFE at most); the code addresses the stack through ESP. */
__asm__(
    ".section .text.start, \"ax\"\n"
    ".globl start\n"
    "start:\n"
    "  movzwl %sp, %esp\n"
    "  calll Start\n");

void* memset(void* to, int value, size_t count) {
  unsigned char* p = to;
  while (count--) *p++ = (unsigned char)value;
  return to;
}

void* memcpy(void* to, const void* from, size_t count) {
  unsigned char* p = to;
  const unsigned char* q = from;
  while (count--) *p++ = *q++;
  return to;
}

void* memmove(void* to, const void* from, size_t count) {
  unsigned char* p = to;
  const unsigned char* q = from;
  if (p < q) return memcpy(to, from, count);
  while (count--) p[count] = q[count];
  return to;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char *p = a, *q = b;
  for (; count; --count, ++p, ++q)
    if (*p != *q) return *p - *q;
  return 0;
}

void Start(void) __attribute__((noreturn, used));
void Start(void) {
  memset(bss_start, 0, (size_t)(bss_end - bss_start));
  DosExit((uint8_t)PeerMain());
}
