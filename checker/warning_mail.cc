#include "checker/warning_mail.h"

#include <charconv>

#include "checker/run_state.h"
#include "checker/warning_template.h"
#include "files/dos_errors.h"
#include "platform/platform.h"
#include "support/locks.h"
#include "support/version.h"

namespace warden {

namespace {

// Once a run, what of a UTF-8 template the mail cannot hold.
void TellLackingCharacters(CheckerRun& run, const std::string& name, const WarningTemplate& text) {
  if (run.told_lacking_characters || text.lacking.empty()) return;
  run.told_lacking_characters = true;
  run.p.ErrorLine(LackingCharactersNote(run.p.files.HostName(name), text));
}

}  // namespace

char WarningSelector(Statistic statistic) {
  static const char kSelectors[kStatisticCount] = {'1', '3', '2', '4', '5', '6', '7'};
  return kSelectors[statistic];
}

char LineOwner(const std::string& line, char owner_above) {
  return line.empty() ? owner_above : line[0];
}

void WarnPlayer(CheckerRun& run, Statistic statistic, const WarningValues& values) {
  ComposeWarning(run, WarningSelector(statistic), run.player_index, values);
}

namespace {

// The lines of a template that carry selector, as one text: the lines
// after the first joined by CR LF, each without its selector digit.
void SelectLines(const WarningTemplate& lines, char selector, WarningText* text) {
  text->Clear();
  char owner = 0;  // the selector of the nearest non-empty line above
  bool any = false;
  for (const std::string& line : lines.lines) {
    owner = LineOwner(line, owner);
    if (owner != selector) continue;
    if (any) text->AddPlainText("\r\n");
    if (!line.empty()) text->AddMacroText(std::string_view(line).substr(1));
    any = true;
  }
  text->any = any;
}

}  // namespace

void ComposeWarning(CheckerRun& run, char selector, long number, const WarningValues& values) {
  Platform& p = run.p;
  if (run.template_name.empty()) run.template_name = run.settings.ProgramDir() + "WARNMSG.DAT";
  const std::string& template_name = run.template_name;
  // The template is looked for once, under its lock: the look that tells
  // whether it is there also tells whether the copy read for an earlier
  // warning is still the file.
  LockFile(p, template_name, false);
  DosFile& warning = run.warning_file;
  // Never through a symlink: another user of a shared installation could
  // point it at a file of ours, and its lines would go into the mail.
  int code = Untested(p.files, [&] { p.files.OpenTextKept(warning, template_name); });
  if (code == kDosFileNotFound || code == kDosPathNotFound) {
    UnlockFile(p, template_name);
    p.Write(" File ");
    p.WriteGlyphs(run.settings.ProgramDir());
    p.WriteLn(" WARNMSG.DAT, does not exist.");
    p.WriteLn(" Please correct this, then try again!");
    p.ErrorLine("no warning template " + p.files.HostName(template_name) +
                ": put one there (the sample WARNMSG.DAT comes with the programs); the run stopped "
                "before it wrote this player's record back");
    p.files.Close(run.player_file);
    p.Stop();
  }
  if (code != 0) {
    // Something is there that cannot be read. A directory is stopped at
    // as the lock's own presence test would (it is no file to lock):
    // that test is made now, with the lock let go first.
    UnlockFile(p, template_name);
    LockFile(p, template_name, true, "put the warning template there");
    p.Write("File ");
    p.WriteGlyphs(template_name);
    p.WriteLn(" is missing");
    p.ReportFailure("this player got no warning");
    p.NoteFailure();
    // The run goes on: the template's lock goes now, or every later warning
    // would wait it out as stale while the game is locked out of its file.
    UnlockFile(p, template_name);
    return;
  }
  if (run.mail_prefix.empty()) run.mail_prefix = run.settings.GameDir() + "mail";
  std::string& mail_name = run.mail_name;
  mail_name.assign(run.mail_prefix);
  char digits[24];
  mail_name.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  mail_name.append(".dat");
  LockFile(p, mail_name, false);
  // Opened for appending, created when missing: a mail file that is there
  // after all is never emptied.
  DosFile& mail = run.mail_file;
  p.files.AppendText(mail, mail_name);
  // The template's lines, read whole to tell a UTF-8 template from a
  // CP437 one, and each statistic's text made from them, are kept while
  // the copy of the template that Files keeps is the same bytes: only the
  // player's values are new in each warning.
  WarningTexts& texts = run.warning_texts;
  if (!(warning.kept && texts.valid && texts.source == warning.buffer)) {
    texts.valid = false;
    for (bool& made : texts.made) made = false;
    if (warning.kept) texts.source = warning.buffer;
    texts.lines = ReadWarningTemplate(p.files, warning);
    texts.valid = warning.kept;
  }
  TellLackingCharacters(run, template_name, texts.lines);
  WarningText* selected = &texts.other;
  int slot = selector - '1';
  if (slot >= 0 && slot < kStatisticCount && texts.valid) {
    selected = &texts.text[slot];
    if (!texts.made[slot]) SelectLines(texts.lines, selector, selected);
    texts.made[slot] = true;
  } else {
    SelectLines(texts.lines, selector, selected);
  }
  // The lines of this warning go out in one write: a crash or a full disk
  // leaves the whole warning or none of it.
  std::string& text = texts.out;
  text.clear();
  selected->ExpandInto(values, &text);
  bool any = selected->any;
  // A DOS program that took the mail lock too may have appended since the
  // file was opened: it is opened again (its Ctrl-Z cut) once the lock is
  // ours again.
  while (RetakeIfShared(p, mail_name)) {
    p.files.Close(mail);
    p.files.AppendText(mail, mail_name);
  }
  if (any) p.files.WriteLine(mail, text);
  p.files.Close(warning);
  p.files.Close(mail);
  UnlockFile(p, mail_name);
  UnlockFile(p, template_name);
}

namespace {

// The statistics in the order of their selector digits, as a template
// author reads them.
const Statistic kBySelector[kStatisticCount] = {kHitPoints, kDefense,      kStrength,  kCharm,
                                                kKids,      kForestFights, kUserFights};
const char* const kStatisticNames[kStatisticCount] = {
    "hit points", "strength", "defense", "charm", "kids", "forest fights", "user fights"};

std::string Plural(long n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

TemplateForecast ReportWarningTemplate(CheckerRun& run) {
  Platform& p = run.p;
  std::string name = run.settings.ProgramDir() + "WARNMSG.DAT";
  bool due = run.violation_count > 0;
  p.Write("Warning template ");
  p.WriteGlyphs(name);
  if (!FileExists(p, name)) {
    if (!due) {
      p.WriteLn(" does not exist (not needed: this run lowers nothing).");
      return TemplateForecast::kSends;
    }
    p.WriteLn(" does not exist: a run stops at the first statistic it lowers.");
    return TemplateForecast::kMissing;
  }
  DosFile warning;
  {
    IoChecksOff unchecked(p.files);
    p.files.OpenText(warning, name, Links::kRefuse);
  }
  if (int code = p.files.IoResult()) {
    p.WriteLn(" cannot be read (error " + std::to_string(code) + "): no warning would be sent.");
    p.ReportFailure();
    return due ? TemplateForecast::kUnreadable : TemplateForecast::kSends;
  }
  long lines[kStatisticCount] = {};
  char owner = 0;
  WarningTemplate text = ReadWarningTemplate(p.files, warning);
  TellLackingCharacters(run, name, text);
  for (const std::string& line : text.lines) {
    owner = LineOwner(line, owner);
    for (int s = 0; s < kStatisticCount; ++s)
      if (owner == WarningSelector(static_cast<Statistic>(s))) ++lines[s];
  }
  p.files.Close(warning);
  p.WriteLn(text.utf8 ? " (UTF-8, mailed in CP437), by the first digit of its lines:"
                      : ", by the first digit of its lines:");
  for (Statistic s : kBySelector) {
    std::string label = kStatisticNames[s];
    label.resize(15, ' ');
    p.Write(std::string("  ") + WarningSelector(s) + " " + label);
    if (run.settings.CheckFlag(s) != 1) {
      p.WriteLn("not checked");
      continue;
    }
    p.Write(std::to_string(run.lowered[s]) + " to lower, ");
    if (lines[s] > 0) {
      p.WriteLn(Plural(lines[s], "line") + " in each warning");
    } else if (run.lowered[s] > 0) {
      p.WriteLn("NO LINE: these players get no warning");
    } else {
      p.WriteLn("no line");
    }
  }
  return TemplateForecast::kSends;
}

}  // namespace warden
