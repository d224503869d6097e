/* Each service is one INT 21h. The registers go in and come out through
   one routine; EBP is saved by hand because GCC keeps its frame in it, and
   the carry flag comes back in SI as 0 or -1. */
#include "dos.h"

typedef struct {
  uint16_t ax, bx, cx, dx;
} Registers;

/* Returns the DOS error number (AX) when DOS set the carry flag, else 0. */
static int Int21(Registers* r) {
  uint16_t ax = r->ax, bx = r->bx, cx = r->cx, dx = r->dx, carry;
  __asm__ volatile(
      "pushl %%ebp\n\t"
      "int $0x21\n\t"
      "popl %%ebp\n\t"
      "sbbw %%si, %%si"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=S"(carry)
      :
      : "edi", "memory", "cc");
  r->ax = ax;
  r->bx = bx;
  r->cx = cx;
  r->dx = dx;
  return carry ? ax : 0;
}

static uint16_t Offset(const void* p) { return (uint16_t)(uintptr_t)p; }

static int HandleCall(uint16_t ax, uint16_t cx, const char* name, uint16_t* handle) {
  Registers r = {ax, 0, cx, Offset(name)};
  int error = Int21(&r);
  if (!error) *handle = r.ax;
  return error;
}

int DosCreate(const char* name, uint16_t* handle) { return HandleCall(0x3C00, 0, name, handle); }
int DosCreateNew(const char* name, uint16_t* handle) { return HandleCall(0x5B00, 0, name, handle); }
int DosOpen(const char* name, uint8_t mode, uint16_t* handle) {
  return HandleCall(0x3D00 | mode, 0, name, handle);
}

int DosClose(uint16_t handle) {
  Registers r = {0x3E00, handle, 0, 0};
  return Int21(&r);
}

static int Transfer(uint16_t ax, uint16_t handle, const void* buffer, uint16_t count,
                    uint16_t* done) {
  Registers r = {ax, handle, count, Offset(buffer)};
  int error = Int21(&r);
  *done = error ? 0 : r.ax;
  return error;
}

int DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
  return Transfer(0x3F00, handle, buffer, count, done);
}
/* A write of 0 bytes cuts the file at the current position. */
int DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
  return Transfer(0x4000, handle, buffer, count, done);
}

int DosSeek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position) {
  Registers r = {(uint16_t)(0x4200 | whence), handle, (uint16_t)((uint32_t)offset >> 16),
                 (uint16_t)offset};
  int error = Int21(&r);
  if (!error && position) *position = ((uint32_t)r.dx << 16) | r.ax;
  return error;
}

int DosDelete(const char* name) {
  Registers r = {0x4100, 0, 0, Offset(name)};
  return Int21(&r);
}

int DosAttributes(const char* name, uint16_t* attributes) {
  Registers r = {0x4300, 0, 0, Offset(name)};
  int error = Int21(&r);
  if (!error) *attributes = r.cx;
  return error;
}

void DosSetTransferArea(DosFindData* area) {
  Registers r = {0x1A00, 0, 0, Offset(area)};
  Int21(&r);
}

int DosFindFirst(const char* pattern, uint16_t attributes) {
  Registers r = {0x4E00, 0, attributes, Offset(pattern)};
  return Int21(&r);
}

int DosFindNext(void) {
  Registers r = {0x4F00, 0, 0, 0};
  return Int21(&r);
}

uint32_t DosClockHundredths(void) {
  Registers r = {0x2C00, 0, 0, 0};
  Int21(&r);
  uint32_t hours = r.cx >> 8, minutes = r.cx & 0xFF, seconds = r.dx >> 8;
  return ((hours * 60 + minutes) * 60 + seconds) * 100 + (r.dx & 0xFF);
}

static uint16_t CodeSegment(void) {
  uint16_t segment;
  __asm__("movw %%cs, %0" : "=r"(segment));
  return segment;
}

/* ES is the program's own segment (that of its PSP) in a .COM. */
int DosShrinkToSegment(void) {
  Registers r = {0x4A00, 0x1000, 0, 0};
  return Int21(&r);
}

int DosExec(const char* program) {
  static const uint8_t empty_tail[2] = {0, 0x0D};
  uint16_t segment = CodeSegment();
  /* Environment (0: the parent's), command tail, two FCBs (none). */
  uint16_t block[7] = {0, Offset(empty_tail), segment, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t ax = 0x4B00, bx = Offset(block), dx = Offset(program), carry;
  /* A DOS may return from EXEC with every register but CS:IP and SS:SP
     changed: everything is saved on the stack, DS and ES come back from
     CS. */
  __asm__ volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "sbbw %%si, %%si\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+d"(dx), "=S"(carry)
      :
      : "ecx", "edi", "memory", "cc");
  return carry ? ax : 0;
}

uint8_t DosCurrentDrive(void) {
  Registers r = {0x1900, 0, 0, 0};
  Int21(&r);
  return (uint8_t)r.ax;
}

void DosSetCurrentDrive(uint8_t drive) {
  Registers r = {0x0E00, 0, 0, drive};
  Int21(&r);
}

void DosExit(uint8_t code) {
  __asm__ volatile("int $0x21" : : "a"((uint16_t)(0x4C00 | code)));
  __builtin_unreachable();
}
