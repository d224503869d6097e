/* PEER.COM plays the game's side of a shared game directory in DOSBox. It
   reads its steps from D:\STEPS.TXT, one a line (the Linux side of the test
   writes them), runs them in order and writes what it did and saw to
   D:\REPORT.TXT, which the test compares byte for byte:

     say TEXT                    the text, as a heading of the report
     signal NAME                 makes NAME, an empty file (not reported)
     wait NAME                   waits until NAME is there (not reported)
     ticks N                     waits N steps of DOS's clock (not reported)
     lock FILE [BUSY]            the game's lock of FILE; makes BUSY the first
                                 time it finds the lock taken
     unlock FILE                 deletes FILE's lock file
     exists NAME                 whether DOS finds NAME (after a rescan)
     list PATTERN                find first / find next after a rescan
     records FILE                size and number of 236-byte records
     show-record FILE N          the fields of record N
     set-field FILE N FIELD V    changes one field of record N in place
     append-record FILE NAME LEVEL HPMAX
     read-text FILE              the lines as DOS text reading gives them
     append-text FILE line|ctrlz TEXT
                                 appends TEXT and CR LF as the game appends
                                 mail; ctrlz ends the file with a Ctrl-Z
     settings FILE               the fields of a STATWRD.DAT
     game NODE COUNT [READS]     COUNT turns of a game node (game.h)
     race NAME COUNT             COUNT tries to make NAME with create-new;
                                 each one made gets "D" written into it and
                                 is deleted (create_race.sh measures with it)
*/
#include "dos.h"
#include "game.h"
#include "lock.h"
#include "records.h"
#include "text.h"

enum { kMaxWords = 6 };

static DosFindData find_data;

/* Splits `line` at blanks into at most `count` words; the last word takes
   the rest of the line. Returns the number of words. */
static int Split(char* line, char** words, int count) {
  int n = 0;
  while (*line && n < count) {
    while (*line == ' ') ++line;
    if (!*line) break;
    words[n++] = line;
    if (n == count) break;
    while (*line && *line != ' ') ++line;
    if (*line) *line++ = 0;
  }
  return n;
}

static void Report2(const char* a, const char* b) {
  Put(a);
  Put(b);
  EndLine();
}

static void MakeSignal(const char* name) {
  uint16_t handle;
  if (!DosCreate(name, &handle)) DosClose(handle);
}

/* Signals come from Linux, so DOSBox sees them only after a rescan. */
static int WaitFor(const char* name) {
  uint16_t attributes;
  uint32_t start = DosClockHundredths();
  for (;;) {
    Rescan(name);
    if (!DosAttributes(name, &attributes)) return 1;
    uint32_t now = DosClockHundredths();
    if (now > start && now - start > 6000) {
      Report2("gave up after 60 s waiting for ", name);
      return 0;
    }
  }
}

static void LockStep(const char* file, const char* busy) {
  static const char* const kResults[] = {": free", ": taken, free again before the ninth wait",
                                         ": taken, taken over after the ninth wait",
                                         ": still taken after 200 waits", ": could not be made"};
  uint16_t waits;
  LockResult result = Lock(file, busy, &waits);
  Put("lock ");
  Put(file);
  Put(kResults[result]);
  EndLine();
}

static void Exists(const char* name) {
  uint16_t attributes;
  Rescan(name);
  int error = DosAttributes(name, &attributes);
  Put(name);
  if (error) {
    Put(": not found, DOS error ");
    PutNumber(error);
  } else {
    Put(": there, attributes ");
    PutNumber(attributes);
  }
  EndLine();
}

static int CompareNames(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return (unsigned char)*a - (unsigned char)*b;
}

/* The listing is sorted by name: DOSBox gives the order of the host's
   directory. */
static void List(const char* pattern) {
  static char names[64][13];
  static uint32_t sizes[64];
  int count = 0;
  Rescan(pattern);
  DosSetTransferArea(&find_data); /* EXEC gave the rescan one of its own */
  for (int error = DosFindFirst(pattern, 0x37); !error && count < 64; error = DosFindNext()) {
    if (find_data.attributes & 0x10) continue; /* ".", ".." and directories */
    int at = count++;
    while (at > 0 && CompareNames(names[at - 1], find_data.name) > 0) {
      for (int i = 0; i < 13; ++i) names[at][i] = names[at - 1][i];
      sizes[at] = sizes[at - 1];
      --at;
    }
    for (int i = 0; i < 13; ++i) names[at][i] = find_data.name[i];
    sizes[at] = find_data.size;
  }
  Put("list ");
  Put(pattern);
  Put(":");
  if (!count) Put(" nothing");
  EndLine();
  for (int i = 0; i < count; ++i) {
    Put("  ");
    Put(names[i]);
    Put(" ");
    PutNumber((int32_t)sizes[i]);
    EndLine();
  }
}

static void ReadText(const char* file) {
  static TextReader reader;
  static uint8_t line[256];
  uint16_t length;
  Rescan(file);
  int error = TextOpen(&reader, file);
  if (error) {
    Put("read-text ");
    Put(file);
    Put(": DOS error ");
    PutNumber(error);
    EndLine();
    return;
  }
  Put("read-text ");
  Put(file);
  Put(":");
  EndLine();
  for (int32_t number = 1; TextReadLine(&reader, line, &length); ++number) {
    Put("  ");
    PutNumber(number);
    Put(" (");
    PutNumber(length);
    Put(") ");
    PutVisible(line, length);
    EndLine();
  }
  if (reader.ctrl_z) {
    Put("  Ctrl-Z at byte ");
    PutNumber((int32_t)reader.offset);
    Put(" of ");
  } else {
    Put("  end of file, ");
  }
  PutNumber((int32_t)reader.size);
  Put(" bytes");
  EndLine();
  TextClose(&reader);
}

/* The game appends as a DOS run time does: open the file (or create it),
   cut it at the first Ctrl-Z among its last 128 bytes, write the line. */
static void AppendText(const char* file, const char* mode, const char* text) {
  static uint8_t tail[128];
  uint16_t handle, done, length = 0;
  uint32_t size;
  Rescan(file);
  if (DosOpen(file, DOS_READ_WRITE, &handle) && DosCreate(file, &handle)) {
    Report2("append-text: cannot open or create ", file);
    return;
  }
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
  while (text[length]) ++length;
  DosWrite(handle, text, length, &done);
  DosWrite(handle, SameText(mode, "ctrlz") ? "\r\n\x1A" : "\r\n", SameText(mode, "ctrlz") ? 3 : 2,
           &done);
  DosClose(handle);
  Put("append-text ");
  Put(file);
  Put(" at byte ");
  PutNumber((int32_t)size);
  Put(SameText(mode, "ctrlz") ? ", then a Ctrl-Z: " : ": ");
  PutVisible((const uint8_t*)text, length);
  EndLine();
}

static void Race(const char* name, int32_t count) {
  int32_t made = 0, there = 0, other = 0;
  uint16_t handle, done;
  for (int32_t i = 0; i < count; ++i) {
    int error = DosCreateNew(name, &handle);
    if (error == DOS_ERR_EXISTS) {
      ++there;
    } else if (error) {
      ++other;
    } else {
      ++made;
      DosWrite(handle, "D", 1, &done);
      DosClose(handle);
      DosDelete(name);
    }
  }
  Put("race ");
  Put(name);
  Put(": made ");
  PutNumber(made);
  Put(", found there ");
  PutNumber(there);
  Put(", other errors ");
  PutNumber(other);
  EndLine();
}

static int RunStep(char* line) {
  char* w[kMaxWords] = {0};
  int n = Split(line, w, 2);
  if (n == 0 || w[0][0] == '#') return 1;
  const char* step = w[0];
  if (SameText(step, "say")) {
    Report2("== ", n > 1 ? w[1] : "");
    return 1;
  }
  /* The other steps take words; text comes last. */
  if (n > 1) n = 1 + Split(w[1], w + 1, SameText(step, "append-text") ? 3 : kMaxWords - 1);
  if (SameText(step, "signal") && n == 2) MakeSignal(w[1]);
  else if (SameText(step, "wait") && n == 2) return WaitFor(w[1]);
  else if (SameText(step, "ticks") && n == 2) WaitHundredths((uint32_t)ParseNumber(w[1]) * 55 / 10);
  else if (SameText(step, "lock") && (n == 2 || n == 3)) LockStep(w[1], n == 3 ? w[2] : 0);
  else if (SameText(step, "unlock") && n == 2)
    Report2(Unlock(w[1]) ? "unlock: deleted the lock of " : "unlock: no lock file for ", w[1]);
  else if (SameText(step, "exists") && n == 2) Exists(w[1]);
  else if (SameText(step, "list") && n == 2) List(w[1]);
  else if (SameText(step, "records") && n == 2) CountRecords(w[1]);
  else if (SameText(step, "show-record") && n == 3) ShowRecord(w[1], ParseNumber(w[2]));
  else if (SameText(step, "set-field") && n == 5) SetField(w[1], ParseNumber(w[2]), w[3], w[4]);
  else if (SameText(step, "append-record") && n == 5)
    AppendRecord(w[1], w[2], ParseNumber(w[3]), ParseNumber(w[4]));
  else if (SameText(step, "read-text") && n == 2) ReadText(w[1]);
  else if (SameText(step, "append-text") && n == 4) AppendText(w[1], w[2], w[3]);
  else if (SameText(step, "settings") && n == 2) ShowSettings(w[1]);
  else if (SameText(step, "race") && n == 3) Race(w[1], ParseNumber(w[2]));
  else if (SameText(step, "game") && (n == 3 || n == 4))
    PlayGame(ParseNumber(w[1]), ParseNumber(w[2]), n == 4 ? ParseNumber(w[3]) : 0);
  else {
    Report2("unknown step or wrong number of words: ", step);
    return 0;
  }
  return 1;
}

int PeerMain(void) {
  static TextReader steps;
  static uint8_t line[256];
  uint16_t length;
  DosShrinkToSegment();
  if (TextOpen(&steps, "D:\\STEPS.TXT")) {
    Report2("cannot open ", "D:\\STEPS.TXT");
    return 1;
  }
  while (TextReadLine(&steps, line, &length)) {
    line[length] = 0;
    if (!RunStep((char*)line)) {
      TextClose(&steps);
      return 1;
    }
  }
  TextClose(&steps);
  Report2("== ", "end of the steps");
  return 0;
}
