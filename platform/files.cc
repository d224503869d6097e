// The parts of the file services that are the same on every host: the
// pending code and the failure it came with, the text reading rules over a
// filled buffer. The host calls are files-posix.cc and files-win32.cc.
#include "platform/files.h"

#include <cerrno>
#include <cstring>

#include "platform/halt.h"

namespace warden {

int Files::IoResult() {
  int code = pending_;
  pending_ = 0;
  return code;
}

void Files::Check() {
  if (pending_ == 0 || checks_off_ > 0) return;
  int code = pending_;
  pending_ = 0;
  RunError(code);
}

void Files::Fail(int code, const char* operation, std::string_view path, int err) {
  pending_ = code;
  failure_ = Failure{code, operation, std::string(path), err};
}

namespace {
// The reason of a failure that has no errno of its own.
const char* ReasonOf(int code) {
  switch (code) {
    case kDosFileNotFound:
    case kDosPathNotFound: return strerror(ENOENT);
    case kDosAccessDenied: return "not a regular file";
    case kDosReadError: return "the file ends within a record";
    case kDosWriteError: return "short write";
    case kDosFileNotOpen: return "file not open";
    default: return "failed";
  }
}
}  // namespace

std::string FailureLine(std::string_view program, const Files::Failure& failure) {
  std::string line(program);
  line += ": cannot ";
  line += failure.operation;
  line += ' ';
  line += failure.path;
  line += ": ";
  line += failure.err ? strerror(failure.err) : ReasonOf(failure.code);
  line += " (error " + std::to_string(failure.code) + ")\n";
  return line;
}

std::string Files::HostPath(std::string_view dos_name) {
  std::string host;
  if (names_.Resolve(dos_name, &host) != 0) return {};
  return host;
}

bool Files::EndOfText(DosFile& f) {
  if (!pending_ && !f.is_open()) {
    Fail(kDosFileNotOpen, "read", f.path);
    Done();
    return true;
  }
  if (pending_) return true;
  Fill(f);
  bool end = f.at_end || static_cast<uint8_t>(f.buffer[f.buffer_pos]) == kCtrlZ;
  Done();
  return end;
}

std::string Files::ReadLine(DosFile& f) {
  std::string line;
  if (!pending_ && !f.is_open()) Fail(kDosFileNotOpen, "read", f.path);
  if (pending_) {
    Done();
    return line;
  }
  while (true) {
    Fill(f);
    if (f.at_end) break;
    uint8_t c = static_cast<uint8_t>(f.buffer[f.buffer_pos]);
    if (c == kCtrlZ) break;  // the end of the text; it stays for EndOfText
    ++f.buffer_pos;
    if (c == '\r') {
      Fill(f);
      if (!f.at_end && f.buffer[f.buffer_pos] == '\n') ++f.buffer_pos;
      break;
    }
    if (c == '\n') break;  // Linux editors end their lines with LF alone
    if (line.size() < 255) line.push_back(static_cast<char>(c));
  }
  Done();
  return line;
}

void Files::Seek(DosFile& f, long record) {
  if (!f.is_open()) Fail(kDosFileNotOpen, "seek in", f.path);
  else f.position = record;
  Done();
}

}  // namespace warden
