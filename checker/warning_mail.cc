#include "checker/warning_mail.h"

#include "checker/checker_run.h"
#include "platform/platform.h"
#include "support/locks.h"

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

}  // namespace

char WarningSelector(Statistic statistic) {
  static const char kSelectors[kStatisticCount] = {'1', '3', '2', '4', '5', '6', '7'};
  return kSelectors[statistic];
}

std::string ExpandWarningText(const CheckerRun& run, std::string_view text) {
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
      out += std::to_string(run.player.Level());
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
        out += std::to_string(run.previous_value[statistic]);
      } else {
        out += std::to_string(run.player.Get(static_cast<Statistic>(statistic)));
      }
      i += 3;
    } else {
      out += '|';  // the next character is read again on its own
      ++i;
    }
  }
  return out;
}

void WarnPlayer(CheckerRun& run, Statistic statistic) {
  Platform& p = run.p;
  std::string number = std::to_string(run.player_index);
  std::string template_name = run.settings.ProgramDir() + "WARNMSG.DAT";
  if (FileExists(p, template_name)) {
    ComposeWarning(run, WarningSelector(statistic), number);
    return;
  }
  p.Write(" File ");
  p.WriteGlyphs(run.settings.ProgramDir());
  p.WriteLn(" WARNMSG.DAT, does not exist.");
  p.WriteLn(" Please correct this, then try again!");
  p.files.Close(run.player_file);
  UnlockFile(p, template_name);
  p.Stop();
}

void ComposeWarning(CheckerRun& run, char selector, const std::string& number) {
  Platform& p = run.p;
  std::string template_name = run.settings.ProgramDir() + "WARNMSG.DAT";
  LockFile(p, template_name, true);
  DosFile warning;
  if (Untested(p.files, [&] { p.files.OpenText(warning, template_name); }) != 0) {
    p.Write("File ");
    p.WriteGlyphs(template_name);
    p.WriteLn(" is missing");
    p.NoteFailure();
    return;
  }
  std::string mail_name = run.settings.GameDir() + "mail" + number + ".dat";
  LockFile(p, mail_name, false);
  // Opened for appending, created when missing: a mail file that is there
  // after all is never emptied.
  DosFile mail;
  p.files.AppendText(mail, mail_name);
  char owner = 0;  // the selector of the nearest non-empty line above
  // The lines of this warning go out in one write: a crash or a full disk
  // leaves the whole warning or none of it.
  std::string text;
  bool any = false;
  while (!p.files.EndOfText(warning)) {
    std::string line = p.files.ReadLine(warning);
    if (!line.empty()) owner = line[0];
    if (owner != selector) continue;
    if (any) text += "\r\n";
    if (!line.empty()) text += ExpandWarningText(run, line.substr(1));
    any = true;
  }
  if (any) p.files.WriteLine(mail, text);
  p.files.Close(warning);
  p.files.Close(mail);
  UnlockFile(p, mail_name);
  UnlockFile(p, template_name);
}

}  // namespace warden
