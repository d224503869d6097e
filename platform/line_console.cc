#include "platform/line_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/sgr.h"

namespace warden {

LineConsole::LineConsole(int fd, bool colour, bool bright)
    : fd_(fd), colour_(colour), bright_(bright) {}

LineConsole::~LineConsole() { Flush(); }

bool LineConsole::StdoutWantsColour() {
  const char* no_colour = getenv("NO_COLOR");
  return isatty(1) && !(no_colour && *no_colour);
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
  size_t done = 0;
  while (done < out_.size() && write_error_ == 0) {
    ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // an output someone made non-blocking
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, 1000);
      continue;
    }
    // A full disk, a reader gone, a terminal hung up: the walk goes on to
    // its end, with nothing more sent, and the run says so at its end.
    if (n <= 0) write_error_ = n < 0 ? errno : EIO;
    else done += n;
  }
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
