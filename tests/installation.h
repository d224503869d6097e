// A scratch installation of the checker: a program directory with
// STATWRD.DAT and WARNMSG.DAT, a game directory with PLAYER.DAT, a log
// directory; and a way to run the checker on it in-process.
#ifndef STATWARDEN_TESTS_INSTALLATION_H_
#define STATWARDEN_TESTS_INSTALLATION_H_

#include <memory>
#include <string>
#include <vector>

#include "checker/player_record.h"
#include "checker/undo_run.h"
#include "settings/settings_record.h"
#include "tests/test_support.h"

namespace warden {

// A player as the tests describe one; unset statistics stay low. The game
// gives every player a name: a file of nameless records is refused as
// not the game's.
struct TestPlayer {
  std::string name = "Player";
  std::string second_name;
  int level = 1;
  int hit_points_max = 20, hit_points = 20;
  int strength = 10, defense = 10, charm = 1, kids = 0;
  int forest_fights = 15, user_fights = 3;
  int on_now = 0;
};

// The 236 bytes of a player, every byte we do not own patterned so that
// the tests see them survive. Built with offsets of its own, not the
// checker's record type.
std::string PlayerBytes(const TestPlayer& player);
// Bytes with a little-endian int16 put at offset.
void PutLe16(std::string& bytes, int offset, int value);
// Text with "/" for every "\\": the programs name a file as the host
// spells it ("\\" between the parts on Windows), the tests build paths
// with "/".
inline std::string Slashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}
// A path as the programs name it on this host ("\\" between the parts on
// Windows), for the expected text of a message that names it.
inline std::string HostShown(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}
// A row of the checker's table or log as the tests write it, with "|" for
// the CP437 vertical line the files hold.
std::string Box(std::string text);

class Installation {
 public:
  Installation();

  std::string prog() const { return dir_ / "prog/"; }
  std::string game() const { return dir_ / "game/"; }
  std::string logs() const { return dir_ / "logs/"; }
  const std::string& root() const { return dir_.path(); }

  // The settings that WriteSettings stores: defaults, the game directory,
  // no log and no news unless a test sets them.
  SettingsRecord settings;
  void WriteSettings();
  std::string SettingsBytes() const;

  void WritePlayers(const std::vector<TestPlayer>& players);
  // Logging on in logs/ and the news once a day, in the settings (not yet
  // written): what the failure tests run with.
  void TurnOnLogAndNews();
  // A player whose maximum hit points (70) are over level 1's.
  static TestPlayer Cheater();
  void WriteTemplate(const std::string& text);  // bytes as given

  // Runs the checker in-process; the console and clock stay for checks.
  int Run();
  int DryRun();  // statwrd --dry-run
  // statwrd --undo RUN ("" the last), with --list or --dry-run.
  int Undo(const std::string& run = "", bool list = false, bool dry_run = false);
  int Undo(const UndoRequest& request);  // with --partial or --from
  int Last();                            // statwrd --last
  int RotateLog();                       // statwrd --rotate-log
  // statwrd --json (with --dry-run), and statwrd --history [NAME] (with
  // --json): a JSON report is what the console's device got (Reported).
  int RunJson(bool dry_run = false);
  int History(const std::string& name = "", bool json = false);
  const std::string& Reported() const { return platform_->console.reported(); }
  // Standard error's lines so far.
  const std::string& Errors() const { return platform_->console.errors(); }
  MemoryConsole& console() { return platform_->console; }
  FixedClock& clock() { return platform_->clock; }
  // The console's lines, each "\n"-ended, the raw bytes as written.
  std::string Lines() const { return ConsoleText(platform_->console); }
  void NewPlatform();
  // A new platform whose files go through fs (a fault plan, a count).
  void UseFileSystem(FileSystem& fs);

 private:
  ScratchDir dir_;
  std::unique_ptr<TestPlatform> platform_;
};

}  // namespace warden

#endif
