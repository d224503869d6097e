/* Text files as a DOS program reads them, and the report the peer writes. */
#ifndef PEER_TEXT_H
#define PEER_TEXT_H

#include <stdint.h>

/* A line ends at CR, an LF right after the CR is skipped, an LF anywhere
   else is a character of the line, Ctrl-Z ends the file, and of a longer
   line the first 255 characters are kept. */
typedef struct {
  uint16_t handle;
  uint8_t buffer[512];
  uint16_t filled, next;
  uint32_t offset; /* of buffer[next] in the file */
  uint32_t size;
  int ctrl_z; /* the reading stopped at a Ctrl-Z at `offset` */
} TextReader;

int TextOpen(TextReader* reader, const char* name); /* 0 or the DOS error */
/* 0 at the end of the file, else 1 with the line in `line` (no ending). */
int TextReadLine(TextReader* reader, uint8_t line[256], uint16_t* length);
void TextClose(TextReader* reader);

/* The report: D:\REPORT.TXT, CR LF lines, each written through at once so
   that a run that stops early still shows how far it got. */
void Put(const char* text);
void PutNumber(int32_t value);
/* Bytes shown so that every one can be told apart: printable ASCII as it
   is, a backslash as \\, every other byte as \xHH. */
void PutVisible(const uint8_t* bytes, uint16_t length);
void PutCounted(const uint8_t* counted); /* "text", of a counted string */
void EndLine(void);

int32_t ParseNumber(const char* text);
int SameText(const char* a, const char* b);

#endif
