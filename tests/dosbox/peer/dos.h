/* The DOS services the peer uses, each one INT 21h call. A .COM program
   has one segment for code, data and stack, so a near pointer is a DOS
   offset. Calls that can fail return 0 on success and the DOS error number
   on failure (carry set). */
#ifndef PEER_DOS_H
#define PEER_DOS_H

#include <stdint.h>

enum { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };
enum { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };
enum { DOS_ERR_NOT_FOUND = 2, DOS_ERR_NO_MORE_FILES = 18, DOS_ERR_EXISTS = 80 };

/* The 43-byte disk transfer area that find first and find next fill. */
typedef struct {
  uint8_t reserved[21];
  uint8_t attributes;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[13];
} __attribute__((packed)) DosFindData;

int DosCreate(const char* name, uint16_t* handle);    /* AH=3Ch, truncates */
int DosCreateNew(const char* name, uint16_t* handle); /* AH=5Bh, fails when present */
int DosOpen(const char* name, uint8_t mode, uint16_t* handle);
int DosClose(uint16_t handle);
int DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
int DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
int DosSeek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position);
int DosDelete(const char* name);
int DosAttributes(const char* name, uint16_t* attributes); /* AH=43h AL=0 */
void DosSetTransferArea(DosFindData* area);
int DosFindFirst(const char* pattern, uint16_t attributes);
int DosFindNext(void);
/* The time of day in hundredths of a second since midnight; DOS's clock
   moves in steps of about 55 ms. */
uint32_t DosClockHundredths(void);
/* Gives back the memory above the program's 64 KB, so that it can EXEC. */
int DosShrinkToSegment(void);
/* Runs a program (a full path) with an empty command tail; 0 when it ran. */
int DosExec(const char* program);
/* The current drive, 0 for A:. */
uint8_t DosCurrentDrive(void);
void DosSetCurrentDrive(uint8_t drive);
void DosExit(uint8_t code) __attribute__((noreturn));

#endif
