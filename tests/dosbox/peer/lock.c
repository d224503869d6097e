/*
 * Takes and drops the lock of a data file by creating and deleting a file beside it. The
 * create-new call is itself the test, so finding the lock free and taking it are one step. Lock
 * repeats that call between waits, and Unlock derives the same name again from the data file's
 * name.
 */
#include "lock.h"

#include "dos.h"

void WaitHundredths(uint32_t hundredths) {
  uint32_t start = DosClockHundredths();
  for (;;) {
    uint32_t now = DosClockHundredths();
    /* The clock starts again from 0 at midnight. Adding a day keeps the difference right: from
       8639998 to 3 gives 5. */
    if (now < start) now += 24ul * 60 * 60 * 100; /* past midnight */
    if (now - start >= hundredths) return;
  }
}

void Rescan(const char* path) {
  uint8_t drive = DosCurrentDrive();
  uint8_t target = path[0] && path[1] == ':' ? (uint8_t)((path[0] | 0x20) - 'a') : drive;
  if (target != drive) DosSetCurrentDrive(target);
  DosExec("Z:\\RESCAN.COM");
  if (target != drive) DosSetCurrentDrive(drive);
}

void LockName(const char* data_file, char* lock_file) {
  uint16_t i = 0;
  for (; data_file[i]; ++i) lock_file[i] = data_file[i];
  lock_file[i] = 0;
  if (i) lock_file[i - 1] = 'X';
}

static void MakeEmpty(const char* name) {
  uint16_t handle;
  if (!DosCreate(name, &handle)) DosClose(handle);
}

/* After the forced delete the game waits on for as long as the lock is
   there again; the peer gives up after this many waits in all. */
enum { kStaleWait = 9, kGiveUp = 200 };

LockResult Lock(const char* data_file, const char* busy_signal, uint16_t* waits) {
  char lock_file[80];
  uint16_t handle;
  int taken_over = 0;
  LockName(data_file, lock_file);
  for (*waits = 0;;) {
    int error = DosCreateNew(lock_file, &handle);
    if (!error) {
      DosClose(handle);
      return taken_over ? LOCK_TAKEN_OVER : *waits ? LOCK_FREED : LOCK_FREE;
    }
    if (error != DOS_ERR_EXISTS) return LOCK_FAILED;
    if (*waits == 0 && busy_signal) MakeEmpty(busy_signal);
    if (*waits == kGiveUp) return LOCK_STILL_HELD;
    WaitHundredths(5);
    if (++*waits == kStaleWait) {
      /* Only a delete that worked counts as a takeover, and the count passes nine just once per
         call. */
      taken_over = DosDelete(lock_file) == 0;
    }
  }
}

int Unlock(const char* data_file) {
  char lock_file[80];
  LockName(data_file, lock_file);
  return DosDelete(lock_file) == 0;
}
