#include "game.h"

#include "dos.h"
#include "layout.h"
#include "lock.h"
#include "text.h"

/* Bytes of a record that neither program uses: the turn the node stamped
   in its own record, and the counter of the shared record. */
enum { kStampOffset = 216, kSharedRecord = 3 };

static const char kPlayers[] = "C:\\PLAYER.DAT";

static uint32_t Get32(const PlayerRecord* record) {
  const uint8_t* b = (const uint8_t*)record + kStampOffset;
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static void Put32(PlayerRecord* record, uint32_t value) {
  uint8_t* b = (uint8_t*)record + kStampOffset;
  for (int i = 0; i < 4; ++i) b[i] = (uint8_t)(value >> (8 * i));
}

static int ReadAt(uint16_t handle, int32_t index, PlayerRecord* record) {
  uint16_t done;
  DosSeek(handle, DOS_SEEK_SET, index * (int32_t)sizeof *record, 0);
  return !DosRead(handle, record, sizeof *record, &done) && done == sizeof *record;
}

static int WriteAt(uint16_t handle, int32_t index, const PlayerRecord* record) {
  uint16_t done;
  DosSeek(handle, DOS_SEEK_SET, index * (int32_t)sizeof *record, 0);
  return !DosWrite(handle, record, sizeof *record, &done) && done == sizeof *record;
}

/* The counts of a node's turns. */
typedef struct {
  int32_t writes;       /* records written */
  int32_t replaced;     /* turns that found the node's last write replaced by an older copy */
  int32_t taken_over;   /* locks taken over as stale */
  int32_t gone;         /* releases that found the lock already deleted */
  int32_t mail_missing; /* the most of the node's own mail lines missing at a read */
  int32_t errors;       /* DOS calls that failed */
} Counts;

static void Count(const char* label, int32_t value) {
  Put(" ");
  Put(label);
  Put(" ");
  PutNumber(value);
}

/* With a window, the lock is taken as a program written for real DOS takes
   it: a presence test, `window` reads of the clock, then a create that
   truncates (AH=3Ch); a create of another program between the two is
   taken too. The wait and the stale rule are the game's. */
static int32_t window;

static LockResult TestThenCreate(const char* file) {
  char lock_file[80];
  uint16_t handle, attributes;
  int taken_over = 0, waits = 0;
  LockName(file, lock_file);
  for (;;) {
    if (DosAttributes(lock_file, &attributes) == DOS_ERR_NOT_FOUND) {
      for (int32_t i = 0; i < window; ++i) DosClockHundredths();
      if (DosCreate(lock_file, &handle)) return LOCK_FAILED;
      DosClose(handle);
      return taken_over ? LOCK_TAKEN_OVER : LOCK_FREE;
    }
    if (waits == 200) return LOCK_STILL_HELD;
    WaitHundredths(5);
    if (++waits == 9) taken_over = DosDelete(lock_file) == 0;
  }
}

static void Take(const char* file, Counts* counts) {
  uint16_t waits;
  LockResult result = window ? TestThenCreate(file) : Lock(file, 0, &waits);
  if (result == LOCK_TAKEN_OVER) ++counts->taken_over;
  if (result == LOCK_STILL_HELD || result == LOCK_FAILED) ++counts->errors;
}

static void LetGo(const char* file, Counts* counts) {
  if (!Unlock(file)) ++counts->gone;
}

/* Whether line is "node N turn ..." of this node. */
static int OwnLine(const uint8_t* line, uint16_t length, const char* prefix) {
  uint16_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= length || line[i] != (uint8_t)prefix[i]) return 0;
  return 1;
}

static void PlayerTurn(int node, int32_t turn, Counts* counts) {
  static PlayerRecord record;
  uint16_t handle;
  Take(kPlayers, counts);
  if (DosOpen(kPlayers, DOS_READ_WRITE, &handle)) {
    ++counts->errors;
  } else {
    if (ReadAt(handle, node, &record)) {
      if (Get32(&record) != (uint32_t)(turn - 1)) ++counts->replaced;
      ++record.strength;
      ++record.hit_points_max;
      Put32(&record, (uint32_t)turn);
      if (WriteAt(handle, node, &record)) ++counts->writes;
      else ++counts->errors;
    } else {
      ++counts->errors;
    }
    if (ReadAt(handle, kSharedRecord, &record)) {
      Put32(&record, Get32(&record) + 1);
      if (!WriteAt(handle, kSharedRecord, &record)) ++counts->errors;
    } else {
      ++counts->errors;
    }
    DosClose(handle);
  }
  LetGo(kPlayers, counts);
}

static void MailTurn(const char* mail, const char* prefix, int32_t turn, Counts* counts) {
  static TextReader reader;
  static uint8_t line[256], tail[128];
  static char text[40];
  uint16_t length, handle, done;
  uint32_t size;
  Take(mail, counts);
  int32_t own = 0;
  if (!TextOpen(&reader, mail)) {
    while (TextReadLine(&reader, line, &length))
      if (OwnLine(line, length, prefix)) ++own;
    TextClose(&reader);
  }
  if (turn - 1 - own > counts->mail_missing) counts->mail_missing = turn - 1 - own;
  /* Appended as the game appends: the Ctrl-Z among the last 128 bytes cut. */
  if (DosOpen(mail, DOS_READ_WRITE, &handle) && DosCreate(mail, &handle)) {
    ++counts->errors;
  } else {
    DosSeek(handle, DOS_SEEK_END, 0, &size);
    uint32_t from = size > 128 ? size - 128 : 0;
    DosSeek(handle, DOS_SEEK_SET, (int32_t)from, 0);
    DosRead(handle, tail, (uint16_t)(size - from), &done);
    for (uint16_t i = 0; i < done; ++i) {
      if (tail[i] == 26) {
        size = from + i;
        break;
      }
    }
    DosSeek(handle, DOS_SEEK_SET, (int32_t)size, 0);
    DosWrite(handle, tail, 0, &done); /* cuts the file here */
    uint16_t n = 0;
    for (; prefix[n]; ++n) text[n] = prefix[n];
    char digits[12];
    int d = 0;
    for (int32_t v = turn; v > 0 || d == 0; v /= 10) digits[d++] = (char)('0' + v % 10);
    while (d > 0) text[n++] = digits[--d];
    text[n++] = '\r';
    text[n++] = '\n';
    text[n++] = 26;
    DosWrite(handle, text, n, &done);
    DosClose(handle);
  }
  LetGo(mail, counts);
}

void PlayGame(int node, int32_t count, int32_t clock_reads) {
  static Counts counts;
  window = clock_reads;
  static char mail[] = "C:\\MAIL0.DAT";
  static char prefix[] = "node 0 turn ";
  mail[7] = (char)('0' + node);
  prefix[5] = (char)('0' + node);
  for (int32_t turn = 1; turn <= count; ++turn) {
    PlayerTurn(node, turn, &counts);
    MailTurn(mail, prefix, turn, &counts);
  }
  Put("game node ");
  PutNumber(node);
  Put(":");
  Count("turns", count);
  Count("writes", counts.writes);
  Count("replaced", counts.replaced);
  Count("taken-over", counts.taken_over);
  Count("lock-gone", counts.gone);
  Count("mail-missing", counts.mail_missing);
  Count("errors", counts.errors);
  EndLine();
}
