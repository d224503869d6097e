#include "console/line_console.h"

#include <string_view>

#include "host/cp437.h"
#include "console/sgr.h"
#include "host/write_all.h"

namespace warden {

LineConsole::LineConsole(int fd, bool colour, bool bright)
    : fd_(fd), colour_(colour), bright_(bright) {}

LineConsole::~LineConsole() { LineConsole::Flush(); }

bool LineConsole::WantsColour(bool terminal, const char* no_colour, const char* term) {
  if (!terminal || (no_colour && *no_colour)) return false;
  // A terminal that names no type, or the dumb one, may show escape
  // sequences as text (an editor's shell buffer, a serial line).
  return term && *term && std::string_view(term) != "dumb";
}

void LineConsole::SendColour() {
  if (!colour_ || (fg_ == sent_fg_ && bg_ == sent_bg_)) return;
  out_ += SgrSequence(fg_, bg_, bright_);
  sent_fg_ = fg_;
  sent_bg_ = bg_;
  coloured_ = true;
}

void LineConsole::Glyph(unsigned char c) {
  SendColour();
  AppendGlyphUtf8(c, &out_);
  ++column_;
}

void LineConsole::Write(std::string_view bytes) {
  for (unsigned char c : bytes) {
    switch (c) {
      case '\n': WriteLn(); break;
      case '\r': case 7: case 8: break;  // nothing to move on a stream
      default: Glyph(c);
    }
  }
}

void LineConsole::WriteGlyphs(std::string_view bytes) {
  for (unsigned char c : bytes) Glyph(c);
}

void LineConsole::WriteLn() {
  out_ += '\n';
  column_ = 0;
  if (out_.size() >= 8192) Flush();
}

void LineConsole::Flush() {
  // A full disk, a reader gone, a terminal hung up: the walk goes on to
  // its end, with nothing more sent, and the run says so at its end.
  if (write_error_ == 0) write_error_ = WriteAll(fd_, out_);
  out_.clear();
}

void LineConsole::Finish() {
  if (coloured_) {
    out_ += "\x1b[0m";
    coloured_ = false;
    sent_fg_ = sent_bg_ = -1;
  }
  Flush();
}

void LineConsole::Report(std::string_view text) {
  Finish();
  out_ += text;
  Flush();
}

}  // namespace warden
