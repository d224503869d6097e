/*
 * Runs the whole editor on scripted keys and checks the screen at chosen keys, the exit code, the
 * messages and the bytes of the settings file. A test makes a Session, may put a settings file in
 * place first, runs the keys and compares the file with an expected record. The expected exit
 * codes are 0 after a save, 1 when the save fails, 100 for a short file, 101 when the screen
 * cannot be written and 255 for Ctrl-C or the end of the keys.
 */
#include "editor/main_menu.h"

#include <cerrno>
#include <initializer_list>

#include <gtest/gtest.h>

#include "tests/editor_session.h"
#include "support/color_text.h"
#include "tests/file_size_limit.h"

namespace warden {
namespace {

std::vector<std::string> MenuScreen() {
  return EditorScreen({
      {5, "                   {2}[{A}1{2}] {F}General Config"},
      {6, "                   {2}[{A}2{2}] {F}Level Setup"},
      {7, "                   {2}[{A}3{2}] {F}Exempt Setup"},
      {8, "                   {2}[{A}Q{2}] {F}Quit."},
      {10, "    {2}[{A}1{2},{A}2,3{2}] Edit, [{A}Q{2}] to quit:"},
  });
}

// A file as another program or an older editor may have left it: nothing
// of it tidied.
Bytes UntidyFile(const std::string& dir) {
  Bytes b = NewFile(dir);
  // No closing backslash: a save adds it.
  b.Str(0, "D:\\GAMES\\LORD");
  // A maximum below 1, which a save raises to 1.
  b.Max(4, 2, 0);
  // This byte and the word below must come through a save unchanged.
  b.Byte(1600, 0x5A);  // reserved
  b.Word(4790, 2025);
  return b;
}

TEST(MainMenu, NewInstallationShowsTheMenuAndQuitSaves) {
  for (int quit : std::initializer_list<int>{'Q', 'q'}) {
    Session s;
    EXPECT_EQ(s.Run(Keys().Key(quit)), 0);
    EXPECT_EQ(Rows(s.AtKey(0).screen), MenuScreen());
    // The prompt shows 31 characters, its closing blank included, so the cursor waits in column
    // 32.
    EXPECT_EQ(s.AtKey(0).x, 32);
    EXPECT_EQ(s.AtKey(0).y, 10);
    EXPECT_EQ(FirstDifference(s.File(), NewFile(s.dir.path()).data), "");
    // The line was ended before the save, and the colour put back.
    EXPECT_EQ(s.rig.console.WhereX(), 1);
    EXPECT_EQ(s.rig.console.WhereY(), 11);
    EXPECT_EQ(s.rig.console.TextColor(), 7);
  }
}

TEST(MainMenu, QuitSavesTheTidiedRecordAlsoWhenNothingChanged) {
  Session s;
  Bytes file = UntidyFile(s.dir.path());
  WriteFile(s.Path(), file.data);
  EXPECT_EQ(s.Run(Keys().Key('Q')), 0);
  // Starting from the old bytes and changing just two fields also proves that the save leaves the
  // rest of the record alone.
  Bytes want = file;
  want.Str(0, "D:\\GAMES\\LORD\\");
  want.Max(4, 2, 1);
  EXPECT_EQ(FirstDifference(s.File(), want.data), "");
}

TEST(MainMenu, UnknownKeysOnlyRedrawTheMenu) {
  Keys keys;
  keys.Text("4590xZ ").Key(kEnterKey).Key(27).Key(8);
  // Scan sends two codes, a 0 and then the number, and the menu reads them as two keys. The second
  // code must not equal a menu key, such as 81 for Q, or the menu would act on it.
  keys.Scan(59).Scan(45).Scan(72).Scan(133);  // F1, Alt-X, Up, F11
  // The index of the closing q: 7 typed characters, 3 single keys and 4 times 2 scan codes make
  // 18. The loop below includes it, since the menu must still be shown while q is awaited.
  size_t ignored = keys.next();
  keys.Key('q');
  Session s;
  Bytes file = UntidyFile(s.dir.path());
  WriteFile(s.Path(), file.data);
  EXPECT_EQ(s.Run(keys), 0);
  for (size_t n = 0; n <= ignored; ++n) {
    EXPECT_EQ(Rows(s.AtKey(n).screen), MenuScreen()) << "key " << n;
    EXPECT_EQ(s.AtKey(n).x, 32) << "key " << n;
  }
  // The start's clear, then one clear and draw of the menu for each key.
  EXPECT_EQ(s.rig.console.before_clears().size(), keys.codes.size() + 1);
}

TEST(MainMenu, CtrlCOrTheEndOfKeysStopsWith255AndSavesNothing) {
  struct Case {
    const char* name;
    Keys keys;
  } cases[] = {
      {"Ctrl-C on the menu", Keys().Key(3)},
      {"no keys at all", Keys()},
      {"Ctrl-C in a text field", Keys().Text("11X").Key(3)},
      {"Ctrl-C in a number field", Keys().Text("215").Key(3)},
      {"keys end in a yes/no field", Keys().Text("12")},
      {"keys end on the exempt screen", Keys().Text("30Bob").Key(kEnterKey)},
      {"Ctrl-C after leaving a screen", Keys().Text("2Dq").Key(3)},
  };
  // The cases stop the run at different depths: on the menu, inside a field, on another screen,
  // and after a reset of the levels that has not been saved.
  for (const Case& c : cases) {
    Session s;
    Bytes file = UntidyFile(s.dir.path());
    WriteFile(s.Path(), file.data);
    EXPECT_EQ(s.Run(c.keys), 255) << c.name;
    // The untidy file must be byte for byte the same; even the tidying done by a save would show
    // here.
    EXPECT_EQ(FirstDifference(s.File(), file.data), "") << c.name;
    ASSERT_FALSE(s.rig.console.lines().empty()) << c.name;
    const std::string& last = s.rig.console.lines().back();
    // Keys that run out end the screen with the same mark as a typed Ctrl-C.
    EXPECT_EQ(last.substr(last.size() - 2), "^C") << c.name;
  }
}

TEST(MainMenu, FileFromAnotherInstallationIsSavedWhereItWasRead) {
  Session s;
  Bytes file = NewFile("C:\\ELSEWHERE\\");
  WriteFile(s.Path(), file.data);
  EXPECT_EQ(s.Run(Keys().Key('q')), 0);
  Bytes want = file;
  // The counted string at 512 names the directory the record belongs to; the save replaces it with
  // the one the file was read from, and no other byte changes.
  want.Str(512, s.dir.path());
  EXPECT_EQ(FirstDifference(s.File(), want.data), "");
}

TEST(MainMenu, ShortFileStopsTheStartWithError100) {
  Session s;
  // Far too short for a record, which has a word as far in as offset 4790.
  WriteFile(s.Path(), std::string(300, '\1'));
  EXPECT_EQ(s.Run(Keys().Key('q')), 100);
  EXPECT_EQ(s.rig.console.reported(), "Runtime error 100 at 0000:0000.\n");
  EXPECT_EQ(s.File(), std::string(300, '\1'));
  // No key was ever waited for, so the run stopped before the first menu and the q was not read.
  EXPECT_TRUE(s.rig.console.at_keys().empty());
}

TEST(MainMenu, FailedSaveReportsOnTheNextRowAndExits1) {
  if (!FileSizeLimit::Available()) GTEST_SKIP() << "no file size limit on this host";
  Session s;
  Bytes file = UntidyFile(s.dir.path());
  WriteFile(s.Path(), file.data);
  int code;
  {
    // 1000 bytes are fewer than the record needs, so the save cannot finish. The inner block lifts
    // the limit again before the checks.
    FileSizeLimit full(1000);
    code = s.Run(Keys().Key('q'));
  }
  EXPECT_EQ(code, 1);
  const Screen& screen = s.rig.console.screen();
  // The menu's prompt is on row 10 and its line is ended before the save, so the message begins on
  // row 11.
  EXPECT_EQ(TrimTrailing(screen.RowBytes(11)), "  Error Writing to file: " + s.Path() + ".");
  EXPECT_EQ(TrimTrailing(screen.RowBytes(12)), "  Please Correct and try again.");
  // A failed save must leave the old settings whole, not cut off at the limit.
  EXPECT_EQ(s.File(), file.data);
}

// Leaving with a save: one line on standard error for each directory the
// checker will not find, after the screen; the settings as typed.
TEST(MainMenu, ASaveSaysWhatTheCheckerWillNotFind) {
  ScratchDir places;
  MakeDir(places / "lord");
  MakeDir(places / "empty");
  MakeDir(places / "logs");
  // The mixed case is on purpose: the "both there" case expects no message, so PLAYER.DAT has to
  // be found whatever the case of its name.
  WriteFile(places / "lord/Player.Dat", "");
  // A directory as the host spells it in a message: its own separator.
  const char separator = places.path().back();
  // Gives the path with a closing separator, as the messages show it even when it was typed
  // without one.
  auto dir = [&](const char* name) { return places.path() + name + separator; };
  const std::string game = dir("lord"), empty = dir("empty"), logs = dir("logs");
  struct Case {
    const char* what;
    std::string game_dir, log_dir;
    std::string errors;
  } cases[] = {
      {"both there", game, logs, ""},
      {"no log", game, "", ""},
      {"no game directory", places / "gone", "",
       "ward-cfg: the game directory " + dir("gone") +
           " does not exist (saved as typed); statwrd needs the directory that holds the game's "
           "PLAYER.DAT\n"},
      {"no PLAYER.DAT, no log directory", empty, places / "no-logs",
       "ward-cfg: no PLAYER.DAT in the game directory " + empty +
           " (saved as typed); statwrd needs the game's player file there\n"
           "ward-cfg: the log directory " +
           dir("no-logs") +
           " does not exist (saved as typed); statwrd stops at its log until it is made\n"},
  };
  for (const Case& c : cases) {
    Session s;
    Keys k;
    // Key 21 is Ctrl-U, which clears the old directory; without it the new path would be appended
    // to it.
    k.Key('1').Key('1').Key(21).Text(c.game_dir).Key(kEnterKey);
    k.Key('L').Key(21).Text(c.log_dir).Key(kEnterKey).Text("qQ");
    EXPECT_EQ(s.Run(k), 0) << c.what;
    EXPECT_EQ(s.rig.console.errors(), c.errors) << c.what;
    std::string file = s.File();
    // A Linux path is saved with "/" added, a DOS-style one with "\\".
    bool ends = c.game_dir.back() == '/' || c.game_dir.back() == separator;
    bool linux_path = c.game_dir.find('\\') == std::string::npos;
    // A path typed without a closing separator gets one that fits its style: a path ending in
    // "gone" and holding no backslash is saved ending in "gone/".
    std::string saved_game = ends ? c.game_dir : c.game_dir + (linux_path ? "/" : "\\");
    // The first byte is the length. It is read as unsigned because a path longer than 127 would
    // otherwise give a negative count.
    EXPECT_EQ(file.substr(1, static_cast<unsigned char>(file[0])), saved_game) << c.what;
    // Ctrl-C saves nothing and says nothing of the directories.
    Session broken;
    Keys b;
    b.Key('1').Key('1').Key(21).Text(c.game_dir).Key(kEnterKey).Key(3);
    EXPECT_EQ(broken.Run(b), 255);
    EXPECT_EQ(broken.rig.console.errors(), "") << c.what;
  }
}

// A terminal that went away, a full disk behind a redirect: no key acts
// on a screen the user could not see, so nothing is saved.
TEST(MainMenu, AScreenThatCannotBeShownEndsTheRunWithoutSaving) {
  Session s;
  Bytes file = UntidyFile(s.dir.path());
  WriteFile(s.Path(), file.data);
  s.rig.console.FailWrites(EIO);
  // If the keys still acted, 2 would open the levels, the second code of Scan(68) is D and would
  // reset them, and the two q would leave and save. The unchanged file below shows that none of
  // this happened.
  EXPECT_EQ(s.Run(Keys().Text("2").Scan(68).Key('q').Key('q')), 101);
  EXPECT_EQ(s.File(), file.data);
  EXPECT_EQ(s.rig.console.reported(), "");
  EXPECT_EQ(s.rig.console.errors(),
            "ward-cfg: cannot write standard output: Input/output error (error 101)\n");
  // The settings file is the only entry, so the run left no other file behind.
  EXPECT_EQ(Entries(s.dir.path()), std::vector<std::string>{"STATWRD.DAT"});
}

}  // namespace
}  // namespace warden
