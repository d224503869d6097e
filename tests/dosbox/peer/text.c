/*
 * Reads text files through a buffer in the reader, and gathers report lines that EndLine appends
 * to the report file. Peek shows the next byte and Take steps past it, so TextReadLine can test
 * what follows a CR without losing it. The Put functions share one pending buffer, and nothing
 * reaches the disk before EndLine.
 */
#include "text.h"

#include "dos.h"

static const char kReportName[] = "D:\\REPORT.TXT";

int TextOpen(TextReader* reader, const char* name) {
  int error = DosOpen(name, DOS_READ, &reader->handle);
  if (error) return error;
  DosSeek(reader->handle, DOS_SEEK_END, 0, &reader->size);
  DosSeek(reader->handle, DOS_SEEK_SET, 0, 0);
  reader->filled = reader->next = 0;
  reader->offset = 0;
  reader->ctrl_z = 0;
  return 0;
}

/* The next byte without taking it, or -1 at the end (Ctrl-Z included). */
static int Peek(TextReader* reader) {
  if (reader->ctrl_z) return -1;
  if (reader->next == reader->filled) {
    uint16_t done;
    if (DosRead(reader->handle, reader->buffer, sizeof reader->buffer, &done) || done == 0)
      return -1;
    reader->filled = done;
    reader->next = 0;
  }
  uint8_t byte = reader->buffer[reader->next];
  if (byte == 26) {
    reader->ctrl_z = 1;
    return -1;
  }
  return byte;
}

static void Take(TextReader* reader) {
  ++reader->next;
  ++reader->offset;
}

int TextReadLine(TextReader* reader, uint8_t line[256], uint16_t* length) {
  int byte = Peek(reader);
  /* Only the end of the file gives 0; an empty line gives 1 with length 0. */
  if (byte < 0) return 0;
  *length = 0;
  for (; byte >= 0; byte = Peek(reader)) {
    Take(reader);
    if (byte == '\r') {
      if (Peek(reader) == '\n') Take(reader);
      break;
    }
    /* Characters past the 255th are still taken, so the next call starts on the next line. */
    if (*length < 255) line[(*length)++] = (uint8_t)byte;
  }
  return 1;
}

void TextClose(TextReader* reader) { DosClose(reader->handle); }

static uint8_t pending[600];
static uint16_t pending_length;

static void PutByte(uint8_t byte) {
  if (pending_length < sizeof pending) pending[pending_length++] = byte;
}

void Put(const char* text) {
  while (*text) PutByte((uint8_t)*text++);
}

void PutNumber(int32_t value) {
  char digits[12];
  int count = 0;
  /* Negating as unsigned also works for -2147483648, which has no positive int32_t. */
  uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
  if (value < 0) PutByte('-');
  do {
    digits[count++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (count) PutByte((uint8_t)digits[--count]);
}

void PutVisible(const uint8_t* bytes, uint16_t length) {
  static const char hex[] = "0123456789ABCDEF";
  for (uint16_t i = 0; i < length; ++i) {
    uint8_t byte = bytes[i];
    if (byte == '\\') {
      Put("\\\\");
    } else if (byte >= 32 && byte < 127) {
      PutByte(byte);
    } else {
      Put("\\x");
      PutByte((uint8_t)hex[byte >> 4]);
      PutByte((uint8_t)hex[byte & 15]);
    }
  }
}

void PutCounted(const uint8_t* counted) {
  PutByte('"');
  PutVisible(counted + 1, counted[0]);
  PutByte('"');
}

void EndLine(void) {
  uint16_t handle, done;
  PutByte('\r');
  PutByte('\n');
  /* Opening is tried before creating, so the lines already written stay. If both fail, the pending
     line is dropped. */
  if (DosOpen(kReportName, DOS_WRITE, &handle) && DosCreate(kReportName, &handle)) {
    pending_length = 0;
    return;
  }
  DosSeek(handle, DOS_SEEK_END, 0, 0);
  DosWrite(handle, pending, pending_length, &done);
  DosClose(handle);
  pending_length = 0;
}

int32_t ParseNumber(const char* text) {
  int negative = *text == '-';
  int32_t value = 0;
  if (negative) ++text;
  while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
  return negative ? -value : value;
}

int SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  /* Equal only if both strings ended together: "hp" and "hpmax" stop at 0 and "m". */
  return *a == *b;
}
