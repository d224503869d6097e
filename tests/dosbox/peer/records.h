/* The steps on PLAYER.DAT and STATWRD.DAT records. Each writes what it did
   or saw to the report. */
#ifndef PEER_RECORDS_H
#define PEER_RECORDS_H

#include <stdint.h>

void CountRecords(const char* file);
void ShowRecord(const char* file, int32_t index);
/* Changes one field of record `index` in place: name, second, hp, hpmax,
   ff, uf, def, str, charm, level, onnow, kids, or byteN for the byte at
   offset N. */
void SetField(const char* file, int32_t index, const char* field, const char* value);
/* A new record at the end: every byte 0 but these fields. */
void AppendRecord(const char* file, const char* name, int32_t level, int32_t hit_points_max);
void ShowSettings(const char* file);

#endif
