#include "platform/platform.h"

#include <csignal>
#include <cstdio>

#include "platform/halt.h"

namespace warden {

namespace {
volatile std::sig_atomic_t g_break = 0;
}  // namespace

void RequestBreak() { g_break = 1; }
bool BreakRequested() { return g_break != 0; }
void ClearBreak() { g_break = 0; }

void Platform::Break() {
  ClearBreak();
  console.Write("^C");
  console.WriteLn();
  console.Flush();
  HaltProgram(kExitBreak);
}

void Platform::BeforeConsole() {
  if (BreakRequested()) Break();
  if (files.pending() && files.checks_on()) files.Check();
}

void Platform::Write(std::string_view text) {
  BeforeConsole();
  if (files.pending()) return;
  console.Write(text);
}

void Platform::WriteGlyphs(std::string_view text) {
  BeforeConsole();
  if (files.pending()) return;
  console.WriteGlyphs(text);
}

void Platform::WriteLn() {
  BeforeConsole();
  if (files.pending()) return;
  console.WriteLn();
}

void Platform::WriteLn(std::string_view text) {
  Write(text);
  WriteLn();
}

void Platform::TextColor(int colour) {
  BeforeConsole();
  console.SetTextColor(colour);
}

void Platform::TextBackground(int colour) {
  BeforeConsole();
  console.SetBackground(colour);
}

void Platform::ClrScr() {
  BeforeConsole();
  console.ClearScreen();
}

void Platform::GotoXY(int x, int y) {
  BeforeConsole();
  console.GotoXY(x, y);
}

int Platform::WhereX() { return console.WhereX(); }
int Platform::WhereY() { return console.WhereY(); }

int Platform::ReadKey() {
  BeforeConsole();
  console.Flush();
  int key = console.ReadKey();
  if (key == kCtrlC || key == kEndOfKeys || BreakRequested()) Break();
  return key;
}

std::string Platform::ReadLine() {
  std::string line;
  while (true) {
    int key = ReadKey();
    if (key == 13) break;
    if (key == 0) {  // a key without a character: both codes are dropped
      ReadKey();
      continue;
    }
    if (key == 8 || key == 19) {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (key == 27 || key == 1) {
      while (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (key >= 32 && line.size() < 126) {
      line.push_back(static_cast<char>(key));
      WriteGlyphs(std::string(1, static_cast<char>(key)));
    }
  }
  WriteLn();
  return line;
}

void Platform::Stop() {
  failed_ = true;
  HaltProgram(kExitFailure);
}

std::string RuntimeErrorReport(int code) {
  char text[64];
  snprintf(text, sizeof text, "Runtime error %03d at 0000:0000.\n", code);
  return text;
}

int Platform::Run(const std::function<void()>& body) {
  int code;
  try {
    body();
    code = failed_ ? kExitFailure : kExitOk;
    console.Finish();
  } catch (const Halt& halt) {
    code = halt.code;
    console.Finish();
    if (halt.runtime_error) console.Report(RuntimeErrorReport(halt.code));
  }
  return code;
}

}  // namespace warden
