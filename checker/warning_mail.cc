#include "checker/warning_mail.h"

#include "checker/run_state.h"
#include "checker/warning_template.h"
#include "files/dos_errors.h"
#include "platform/platform.h"
#include "support/locks.h"
#include "support/version.h"

namespace warden {

namespace {

// The statistic of a macro letter (either case), or -1.
int MacroStatistic(char letter) {
  switch (letter) {
    case 'H': case 'h': return kHitPoints;
    case 'D': case 'd': return kDefense;
    case 'S': case 's': return kStrength;
    case 'C': case 'c': return kCharm;
    case 'K': case 'k': return kKids;
    case 'F': case 'f': return kForestFights;
    case 'U': case 'u': return kUserFights;
    default: return -1;
  }
}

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

std::string ExpandWarningText(std::string_view text, const WarningValues& values) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '|' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    char macro = text[i + 1];
    if (macro == 'V' || macro == 'v') {
      out += kVersion;
      i += 2;
    } else if (macro == 'L' || macro == 'l') {
      out += std::to_string(values.level);
      i += 2;
    } else if (macro == 'O' || macro == 'o' || macro == 'C' || macro == 'c') {
      if (i + 2 == text.size()) {  // "|O" at the end of the line stays
        out.append(text.substr(i, 2));
        i += 2;
        continue;
      }
      int statistic = MacroStatistic(text[i + 2]);
      if (statistic < 0) {
        out.append(text.substr(i, 3));
      } else if (macro == 'O' || macro == 'o') {
        out += std::to_string(values.previous[statistic]);
      } else {
        out += std::to_string(values.current[statistic]);
      }
      i += 3;
    } else {
      out += '|';  // the next character is read again on its own
      ++i;
    }
  }
  return out;
}

char LineOwner(const std::string& line, char owner_above) {
  return line.empty() ? owner_above : line[0];
}

void WarnPlayer(CheckerRun& run, Statistic statistic) {
  ComposeWarning(run, WarningSelector(statistic), std::to_string(run.player_index));
}

void ComposeWarning(CheckerRun& run, char selector, const std::string& number) {
  Platform& p = run.p;
  std::string template_name = run.settings.ProgramDir() + "WARNMSG.DAT";
  // The template is looked for once, under its lock: the look that tells
  // whether it is there also tells whether the copy read for an earlier
  // warning is still the file.
  LockFile(p, template_name, false);
  DosFile warning;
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
  std::string mail_name = run.settings.GameDir() + "mail" + number + ".dat";
  LockFile(p, mail_name, false);
  // Opened for appending, created when missing: a mail file that is there
  // after all is never emptied.
  DosFile mail;
  p.files.AppendText(mail, mail_name);
  WarningValues values;
  values.level = run.player.Level();
  for (int s = 0; s < kStatisticCount; ++s) {
    values.current[s] = run.player.Get(static_cast<Statistic>(s));
    values.previous[s] = run.previous_value[s];
  }
  char owner = 0;  // the selector of the nearest non-empty line above
  // Read whole, to tell a UTF-8 template from a CP437 one.
  WarningTemplate lines = ReadWarningTemplate(p.files, warning);
  TellLackingCharacters(run, template_name, lines);
  // The lines of this warning go out in one write: a crash or a full disk
  // leaves the whole warning or none of it.
  std::string text;
  bool any = false;
  for (const std::string& line : lines.lines) {
    owner = LineOwner(line, owner);
    if (owner != selector) continue;
    if (any) text += "\r\n";
    if (!line.empty()) text += ExpandWarningText(line.substr(1), values);
    any = true;
  }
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
