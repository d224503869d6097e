/*
 * Reads, changes and reports the fixed-size player and settings records. A step opens its file
 * through OpenRecords, which rescans the drive and finds the size; ReadPlayer goes on from there
 * to fetch one whole player record. Changes are made to a copy in memory, which is then written
 * back at the record's own offset in one piece. The results are put together with the Put
 * functions and reach the report at EndLine.
 */
#include "records.h"

#include <stddef.h>

#include "dos.h"
#include "layout.h"
#include "lock.h"
#include "text.h"

static void ReportError(const char* what, const char* file, int error) {
  Put(what);
  Put(" ");
  Put(file);
  Put(": DOS error ");
  PutNumber(error);
  EndLine();
}

static int OpenRecords(const char* file, uint8_t mode, uint16_t* handle, uint32_t* size) {
  Rescan(file); /* a file Linux made in lower case is found only then */
  int error = DosOpen(file, mode, handle);
  if (error) {
    ReportError("open", file, error);
    return 0;
  }
  /* Seeking to the end yields the size but leaves the file position there, so a caller has to seek
     again before it reads or writes. */
  DosSeek(*handle, DOS_SEEK_END, 0, size);
  return 1;
}

/* Reads record `index` (the file left open on success). */
static int ReadPlayer(const char* file, uint8_t mode, int32_t index, uint16_t* handle,
                      PlayerRecord* record) {
  uint32_t size;
  uint16_t done;
  if (!OpenRecords(file, mode, handle, &size)) return 0;
  DosSeek(*handle, DOS_SEEK_SET, index * (int32_t)sizeof *record, 0);
  /* A read that meets the end of the file is no error to DOS, it just gives fewer bytes, so the
     count is tested too. The file is closed on this path; after a 0 the caller has nothing to
     close. */
  if (DosRead(*handle, record, sizeof *record, &done) || done != sizeof *record) {
    Put("read ");
    Put(file);
    Put(" record ");
    PutNumber(index);
    Put(": only ");
    PutNumber(done);
    Put(" bytes");
    EndLine();
    DosClose(*handle);
    return 0;
  }
  return 1;
}

void CountRecords(const char* file) {
  uint16_t handle;
  uint32_t size;
  if (!OpenRecords(file, DOS_READ, &handle, &size)) return;
  DosClose(handle);
  Put(file);
  Put(": ");
  PutNumber((int32_t)size);
  Put(" bytes, ");
  /* Whole records first, then what is left over: 500 bytes are 2 records and 28 bytes more. */
  PutNumber((int32_t)(size / sizeof(PlayerRecord)));
  Put(" records");
  if (size % sizeof(PlayerRecord)) {
    Put(" and ");
    PutNumber((int32_t)(size % sizeof(PlayerRecord)));
    Put(" bytes more");
  }
  EndLine();
}

/* " label value", or " value" for an empty label. */
static void PutField(const char* label, int32_t value) {
  Put(" ");
  if (*label) {
    Put(label);
    Put(" ");
  }
  PutNumber(value);
}

void ShowRecord(const char* file, int32_t index) {
  PlayerRecord record;
  uint16_t handle;
  if (!ReadPlayer(file, DOS_READ, index, &handle, &record)) return;
  DosClose(handle);
  Put("record ");
  PutNumber(index);
  Put(": name ");
  PutCounted(record.name);
  Put(" second ");
  PutCounted(record.second_name);
  PutField("level", record.level);
  PutField("hpmax", record.hit_points_max);
  PutField("hp", record.hit_points);
  PutField("str", record.strength);
  PutField("def", record.defense);
  PutField("charm", record.charm);
  PutField("kids", record.kids);
  PutField("ff", record.forest_fights);
  PutField("uf", record.user_fights);
  PutField("onnow", record.on_now);
  EndLine();
}

/* Writes the length byte and at most `capacity` characters; the rest of `value` is cut off. Bytes
   after the new text keep what they held: "Bob" set over "Alice" leaves 3, B, o, b, c, e. */
static void SetCounted(uint8_t* field, uint16_t capacity, const char* value) {
  uint16_t length = 0;
  while (value[length] && length < capacity) {
    field[1 + length] = (uint8_t)value[length];
    ++length;
  }
  field[0] = (uint8_t)length;
}

/* The whole record is read, changed in memory and written back, so the bytes around the field
   return as they were read. A field name that is not known leaves the file unwritten, and the
   report says so. */
void SetField(const char* file, int32_t index, const char* field, const char* value) {
  /* The fields stored as 16-bit numbers. The offsets fit in a byte because a record has only 236
     bytes; the highest here is 210, for kids. */
  static const struct {
    const char* name;
    uint8_t offset;
  } kFields[] = {
      {"hp", offsetof(PlayerRecord, hit_points)},
      {"hpmax", offsetof(PlayerRecord, hit_points_max)},
      {"ff", offsetof(PlayerRecord, forest_fights)},
      {"uf", offsetof(PlayerRecord, user_fights)},
      {"def", offsetof(PlayerRecord, defense)},
      {"str", offsetof(PlayerRecord, strength)},
      {"charm", offsetof(PlayerRecord, charm)},
      {"level", offsetof(PlayerRecord, level)},
      {"kids", offsetof(PlayerRecord, kids)},
  };
  PlayerRecord record;
  uint8_t* bytes = (uint8_t*)&record;
  uint16_t handle, done;
  if (!ReadPlayer(file, DOS_READ_WRITE, index, &handle, &record)) return;
  int known = 1;
  if (SameText(field, "name")) {
    SetCounted(record.name, 20, value);
  } else if (SameText(field, "second")) {
    SetCounted(record.second_name, 50, value);
  } else if (SameText(field, "onnow")) {
    record.on_now = (uint8_t)ParseNumber(value);
  } else if (field[0] == 'b' && field[1] == 'y' && field[2] == 't' && field[3] == 'e') {
    /* The digits after "byte" are the offset, so "byte170" sets the same byte as "onnow". Offsets
       outside 0 to 235 are refused, which keeps the store inside `record`. */
    int32_t at = ParseNumber(field + 4);
    known = at >= 0 && at < (int32_t)sizeof record;
    if (known) bytes[at] = (uint8_t)ParseNumber(value);
  } else {
    known = 0;
    for (uint16_t k = 0; k < sizeof kFields / sizeof kFields[0]; ++k) {
      if (!SameText(field, kFields[k].name)) continue;
      int16_t number = (int16_t)ParseNumber(value);
      /* Low byte first, as the file has it: 300 is stored as 44, 1 and -2 as 254, 255. */
      bytes[kFields[k].offset] = (uint8_t)number;
      bytes[kFields[k].offset + 1] = (uint8_t)((uint16_t)number >> 8);
      known = 1;
    }
  }
  if (known) {
    DosSeek(handle, DOS_SEEK_SET, index * (int32_t)sizeof record, 0);
    DosWrite(handle, &record, sizeof record, &done);
  }
  DosClose(handle);
  /* `done` has a meaning only after the write, so `known` must be tested first. */
  Put(known && done == sizeof record ? "set " : "could not set ");
  Put(file);
  Put(" record ");
  PutNumber(index);
  Put(" ");
  Put(field);
  Put(" ");
  Put(value);
  EndLine();
}

void AppendRecord(const char* file, const char* name, int32_t level, int32_t hit_points_max) {
  PlayerRecord record;
  uint16_t handle, done;
  uint32_t size;
  if (!OpenRecords(file, DOS_READ_WRITE, &handle, &size)) return;
  /* Clearing has to come before the fields are set: the record lies on the stack, and SetCounted
     leaves the bytes behind the name alone. */
  for (uint16_t i = 0; i < sizeof record; ++i) ((uint8_t*)&record)[i] = 0;
  SetCounted(record.name, 20, name);
  record.level = (int16_t)level;
  record.hit_points_max = record.hit_points = (int16_t)hit_points_max;
  /* The division rounds down: a file of 500 bytes gives index 2, so the write starts at byte 472
     and ends at 708. */
  uint32_t index = size / sizeof record; /* a partial record is overwritten */
  DosSeek(handle, DOS_SEEK_SET, (int32_t)(index * sizeof record), 0);
  DosWrite(handle, &record, sizeof record, &done);
  DosClose(handle);
  Put(done == sizeof record ? "appended " : "could not append ");
  Put(file);
  Put(" record ");
  PutNumber((int32_t)index);
  EndLine();
}

/* Static storage keeps these 4796 bytes off the stack; each ShowSettings call reads over them. */
static SettingsRecord settings;

static void PutText(const char* label, const uint8_t* counted) {
  Put(label);
  PutCounted(counted);
  EndLine();
}

void ShowSettings(const char* file) {
  uint16_t handle, done;
  uint32_t size;
  if (!OpenRecords(file, DOS_READ, &handle, &size)) return;
  DosSeek(handle, DOS_SEEK_SET, 0, 0);
  DosRead(handle, &settings, sizeof settings, &done);
  DosClose(handle);
  Put(file);
  Put(": ");
  PutNumber((int32_t)size);
  Put(" bytes, read ");
  PutNumber(done);
  EndLine();
  /* After a short read the rest of `settings` would be zeros or left from an earlier call, so only
     the sizes are reported. A longer file passes and is shown from its first 4796 bytes. */
  if (done != sizeof settings) return;
  PutText("game dir ", settings.game_dir);
  PutText("log path ", settings.log_path);
  PutText("program dir ", settings.program_dir);
  Put("checks");
  for (int i = 0; i < 7; ++i) PutField("", settings.checks[i]);
  PutField("log", settings.log_enabled);
  PutField("threshold", settings.news_threshold);
  EndLine();
  for (int i = 0; i < 3; ++i) {
    Put("news ");
    PutNumber(i + 1);
    PutText(" ", settings.news[i]);
  }
  int reserved_set = 0;
  /* Each comparison adds 0 or 1, so this counts the bytes that are set and does not sum their
     values. */
  for (uint16_t i = 0; i < sizeof settings.reserved; ++i) reserved_set += settings.reserved[i] != 0;
  Put("reserved bytes not 0: ");
  PutNumber(reserved_set);
  EndLine();
  for (int i = 0; i < 10; ++i) {
    Put("exempt ");
    PutNumber(i + 1);
    PutText(" ", settings.exempt[i]);
  }
  for (int i = 0; i < 12; ++i) {
    const LevelLimits* row = &settings.levels[i];
    Put("level ");
    PutNumber(i + 1);
    Put(":");
    PutField("hp", row->hit_points);
    PutField("kids", row->kids);
    PutField("charm", row->charm);
    PutField("def", row->defense);
    PutField("str", row->strength);
    PutField("ff", row->forest_fights);
    PutField("uf", row->user_fights);
    EndLine();
  }
  Put("last run");
  PutField("", settings.last_run_year);
  PutField("", settings.last_run_month);
  PutField("", settings.last_run_day);
  EndLine();
}
