/* The game's side of the lock-file protocol, and the waits it is built on. */
#ifndef PEER_LOCK_H
#define PEER_LOCK_H

#include <stdint.h>

/* Waits one step of DOS's clock past `hundredths` (at least that many
   hundredths of a second; the clock moves in steps of about 55 ms). */
void WaitHundredths(uint32_t hundredths);
/* Makes DOSBox read the directory of the drive of `path` afresh (it keeps
   a copy, and misses files that Linux made or deleted otherwise). */
void Rescan(const char* path);

typedef enum { LOCK_FREE, LOCK_FREED, LOCK_TAKEN_OVER, LOCK_STILL_HELD, LOCK_FAILED } LockResult;

/* Takes the lock of `data_file` (its name with the last character "X") as
   the game does: create it new; while it is there, wait 50 ms by DOS's
   clock, and after the ninth wait delete it as stale. `busy_signal`, when
   not 0, is made the first time the lock is found taken. */
LockResult Lock(const char* data_file, const char* busy_signal, uint16_t* waits);
/* Deletes the lock of `data_file`; 1 when there was one. */
int Unlock(const char* data_file);
void LockName(const char* data_file, char* lock_file);

#endif
