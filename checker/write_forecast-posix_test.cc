// statwrd --dry-run forecasts the real run: every file and directory the
// real run would write that would fail is named in a "WOULD FAIL" line
// after the table, the dry run leaves the whole tree as it was, and it
// ends with the exit code the real run then gives, which each case runs
// to prove it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "checker/checker_run.h"
#include "files/file_system.h"
#include "tests/faulty_file_system.h"
#include "tests/file_size_limit.h"
#include "tests/installation.h"

namespace warden {
namespace {

// The "WOULD FAIL" lines of a dry run's output.
std::string WouldFail(const std::string& lines) {
  std::string found;
  size_t at = 0;
  while ((at = lines.find("WOULD FAIL: ", at)) != std::string::npos) {
    size_t end = lines.find('\n', at);
    found += lines.substr(at, end - at + 1);
    at = end;
  }
  return found;
}

// Directories this process may not make names in (EACCES, as for a
// directory of another user) or not write at all (EROFS, a read-only
// mount): every call that would make, change or remove a name there
// fails, and the write test says so, so that the dry run and the real run
// meet the same refusal. Tests run as root, who may write everywhere.
class RefusingDirs : public FaultyFileSystem {
 public:
  RefusingDirs(FileSystem& real, int error) : FaultyFileSystem(real), real_(real), error_(error) {}
  void Refuse(const std::string& path) {
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    refused_.insert(st.st_ino);
  }
  int Open(int dir, const std::string& name, const OpenMode& mode, int* handle) override {
    if ((mode.create || (mode.write && error_ == EROFS)) && Refused(dir)) return error_;
    return FaultyFileSystem::Open(dir, name, mode, handle);
  }
  int CreateTemp(int dir, const std::string& prefix, std::string* name, int* handle) override {
    if (Refused(dir)) return error_;
    return FaultyFileSystem::CreateTemp(dir, prefix, name, handle);
  }
  int Rename(int from_dir, const std::string& from, int to_dir, const std::string& to) override {
    if (Refused(from_dir) || Refused(to_dir)) return error_;
    return FaultyFileSystem::Rename(from_dir, from, to_dir, to);
  }
  int Unlink(int dir, const std::string& name) override {
    if (Refused(dir)) return error_;
    return FaultyFileSystem::Unlink(dir, name);
  }
  int CanWrite(int dir, const std::string& name) override {
    if ((name.empty() || error_ == EROFS) && Refused(dir)) return error_;
    return FaultyFileSystem::CanWrite(dir, name);
  }

 private:
  bool Refused(int dir) {
    FileInfo info;
    int err = dir == kCurrentDir ? real_.Stat(kCurrentDir, ".", true, &info)
                                 : real_.StatHandle(dir, &info);
    return err == 0 && refused_.count(info.inode) > 0;
  }
  FileSystem& real_;
  int error_;
  std::set<uint64_t> refused_;
};

class WriteForecastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_cwd_ = here;
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_.c_str()), 0); }

  // A new installation: logging on, news once a day, one cheater of
  // record 0 (so a warning is due), the sample template.
  std::unique_ptr<Installation> NewInstallationWithACheater() {
    auto in = std::make_unique<Installation>();
    in->TurnOnLogAndNews();
    in->WriteSettings();
    in->WritePlayers({Installation::Cheater()});
    in->WriteTemplate("1you had |OH\r\n");
    // error.log would go to the current directory: inside the tree.
    EXPECT_EQ(chdir(in->root().c_str()), 0);
    return in;
  }

  std::string old_cwd_;
};

TEST_F(WriteForecastTest, EachWriteThatWouldFailIsNamedAndTheExitCodeIsTheRealRuns) {
  using Setup = std::function<void(Installation&)>;
  struct Case {
    const char* what;
    Setup setup;
    int code;
    std::string lines;  // "ROOT" stands for the installation's root
  } cases[] = {
      {"all is well", [](Installation&) {}, 0, ""},
      {"no log directory", [](Installation& in) { std::filesystem::remove_all(in.logs()); }, 3,
       "WOULD FAIL: make files in ROOT/logs/ (lock files, STATWRD.LOG): a directory of the path "
       "does not exist (error 3)\n"},
      {"the log directory is a file",
       [](Installation& in) {
         std::filesystem::remove_all(in.logs());
         WriteFile(in.root() + "/logs", "");
       },
       3,
       "WOULD FAIL: make files in ROOT/logs/ (lock files, STATWRD.LOG): a directory of the path "
       "does not exist (error 3)\n"},
      {"a drive letter for the log",
       [](Installation& in) {
         in.settings.SetLogPath("C:\\LOGS\\");
         in.WriteSettings();
       },
       3,
       "WOULD FAIL: make files in C:\\LOGS\\ (lock files, STATWRD.LOG): a drive letter names "
       "nothing here (error 3)\n"},
      {"the log is a directory", [](Installation& in) { MakeDir(in.logs() + "STATWRD.LOG"); }, 5,
       "WOULD FAIL: append to ROOT/logs/STATWRD.LOG: Is a directory (error 5)\n"},
      {"the player file is a symbolic link",
       [](Installation& in) {
         std::filesystem::rename(in.game() + "PLAYER.DAT", in.root() + "/elsewhere.dat");
         ASSERT_EQ(
             symlink((in.root() + "/elsewhere.dat").c_str(), (in.game() + "PLAYER.DAT").c_str()),
             0);
       },
       1,
       "WOULD FAIL: write ROOT/game/PLAYER.DAT: a symbolic link, not followed: it could point "
       "this run at another user's file (error 5)\n"},
      {"the mail file is a directory", [](Installation& in) { MakeDir(in.game() + "MAIL0.DAT"); },
       5, "WOULD FAIL: append to ROOT/game/MAIL0.DAT: Is a directory (error 5)\n"},
      {"the news file is a directory", [](Installation& in) { MakeDir(in.game() + "lognow.txt"); },
       1, "WOULD FAIL: append to ROOT/game/lognow.txt: Is a directory (error 5)\n"},
      {"the undo journal's directory is a file",
       [](Installation& in) { WriteFile(in.prog() + "Undo", ""); }, 5,
       "WOULD FAIL: make the directory ROOT/prog/Undo: a file has its name (error 5)\n"},
      // The journal is begun before the first warning looks for the
      // template.
      {"no template, the undo journal's directory a file",
       [](Installation& in) {
         std::filesystem::remove(in.prog() + "WARNMSG.DAT");
         WriteFile(in.prog() + "undo", "");
       },
       5, "WOULD FAIL: make the directory ROOT/prog/undo: a file has its name (error 5)\n"},
      // The real run stops at its first failure; the dry run names all.
      {"no log directory, the news file a directory",
       [](Installation& in) {
         std::filesystem::remove_all(in.logs());
         MakeDir(in.game() + "LOGNOW.TXT");
       },
       3,
       "WOULD FAIL: make files in ROOT/logs/ (lock files, STATWRD.LOG): a directory of the path "
       "does not exist (error 3)\n"
       "WOULD FAIL: append to ROOT/game/LOGNOW.TXT: Is a directory (error 5)\n"},
      // A template that cannot be read sends no mail: the mail file is
      // never opened, and the run ends with 1 after its message.
      {"the template unreadable, the mail file a directory",
       [](Installation& in) {
         std::filesystem::remove(in.prog() + "WARNMSG.DAT");
         MakeDir(in.prog() + "WARNMSG.DAT");
         MakeDir(in.game() + "mail0.dat");
       },
       1, "WOULD FAIL: append to ROOT/game/mail0.dat: Is a directory (error 5)\n"},
      // A directory in a lock's place fails the lock's create.
      {"the mail file's lock is a directory",
       [](Installation& in) { MakeDir(in.game() + "MAIL0.DAX"); }, 5,
       "WOULD FAIL: create ROOT/game/MAIL0.DAX: Is a directory (error 5)\n"},
      {"the player file's lock is a directory",
       [](Installation& in) { MakeDir(in.game() + "PLAYER.DAX"); }, 1,
       "WOULD FAIL: create ROOT/game/PLAYER.DAX: Is a directory (error 5)\n"},
      {"the news file's lock is a directory",
       [](Installation& in) { MakeDir(in.game() + "LOGNOW.TXX"); }, 1,
       "WOULD FAIL: create ROOT/game/LOGNOW.TXX: Is a directory (error 5)\n"},
      {"the settings' lock is a directory",
       [](Installation& in) { MakeDir(in.prog() + "STATWRD.DAX"); }, 5,
       "WOULD FAIL: create ROOT/prog/STATWRD.DAX: Is a directory (error 5)\n"},
      {"the log's lock is a directory",
       [](Installation& in) { MakeDir(in.logs() + "STATWRD.LOX"); }, 5,
       "WOULD FAIL: create ROOT/logs/STATWRD.LOX: Is a directory (error 5)\n"},
      // The log's failure comes before the player file: the real run
      // never says the player file is missing.
      {"no log directory, no player file",
       [](Installation& in) {
         std::filesystem::remove_all(in.logs());
         std::filesystem::remove(in.game() + "PLAYER.DAT");
       },
       3,
       "WOULD FAIL: make files in ROOT/logs/ (lock files, STATWRD.LOG): a directory of the path "
       "does not exist (error 3)\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Installation> in = NewInstallationWithACheater();
    c.setup(*in);
    std::string root = std::filesystem::path(in->root()).string();
    if (!root.empty() && root.back() == '/') root.pop_back();
    std::string want = c.lines;
    for (size_t at; (at = want.find("ROOT")) != std::string::npos;) want.replace(at, 4, root);

    TreeState before = ReadTree(in->root());
    in->NewPlatform();
    EXPECT_EQ(in->DryRun(), c.code) << c.what << "\n" << in->Lines();
    EXPECT_EQ(TreeChanges(before, ReadTree(in->root())), "") << c.what;
    EXPECT_EQ(WouldFail(in->Lines()), want) << c.what;
    EXPECT_EQ(in->console().reported(), "") << c.what;  // no run-time error report
    if (c.code > 1) {
      EXPECT_EQ(in->Lines().find("does not exist!"), std::string::npos) << c.what;
    }

    in->NewPlatform();
    EXPECT_EQ(in->Run(), c.code) << c.what << "\n" << in->Lines();
  }
}

// Free space and the file-size limit against what the run would write:
// the dry run's estimate fails where the real run's writes do, with 101.
class NoRoom : public FaultyFileSystem {
 public:
  explicit NoRoom(FileSystem& real) : FaultyFileSystem(real) {}
  int FreeSpace(int, uint64_t* bytes) override {
    *bytes = 0;
    return 0;
  }
};

TEST_F(WriteForecastTest, TheRoomForWhatTheRunWritesIsForecast) {
  if (!FileSizeLimit::Available()) GTEST_SKIP() << "no file size limit on this host";
  std::unique_ptr<Installation> in = NewInstallationWithACheater();
  std::string root = std::filesystem::path(in->root()).string();
  if (root.back() == '/') root.pop_back();
  {
    // The log's head alone is longer than 600 bytes, and so is a journal
    // of one record, whose head and entry go in one write before the
    // record's row is logged: the real run stops at the journal.
    FileSizeLimit limit(600);
    in->NewPlatform();
    EXPECT_EQ(in->DryRun(), 101) << in->Lines();
    EXPECT_EQ(WouldFail(in->Lines()), "WOULD FAIL: append to " + root +
                                          "/logs/STATWRD.LOG: File too large (error 101)\n"
                                          "WOULD FAIL: write the undo journal in " +
                                          root + "/prog/undo/: File too large (error 101)\n");
    in->NewPlatform();
    EXPECT_EQ(in->Run(), 101) << in->Lines();
    EXPECT_EQ(in->Errors(),
              "statwrd: cannot write " + root +
                  "/prog/undo/STATWRD-20261222-140509.UND: File too large (error 101)\n");
  }
  // A full file system: one line for it, whatever else would go there.
  NoRoom dry_fs(TestFileSystem());
  in->UseFileSystem(dry_fs);
  EXPECT_EQ(in->DryRun(), 101);
  EXPECT_EQ(WouldFail(in->Lines()), "WOULD FAIL: append to " + root +
                                        "/logs/STATWRD.LOG: No space left on device (error 101)\n");
  FaultyFileSystem full(TestFileSystem());
  for (auto op : {FaultyFileSystem::Op::kWrite, FaultyFileSystem::Op::kWriteAt})
    full.Inject({op, "", 1, true, ENOSPC});
  in->UseFileSystem(full);
  EXPECT_EQ(in->Run(), 101);
  in->NewPlatform();
}

// A directory the user may not write, or a read-only mount: the dry run
// names it once, with every use the run has for it.
TEST_F(WriteForecastTest, DirectoriesThatRefuseNewNames) {
  struct Case {
    const char* what;
    const char* dir;
    int error;
    int code;
    std::string line;
  } cases[] = {
      // The player file's lock cannot be made: its message, exit 1.
      {"the game directory", "game", EACCES, 1,
       "WOULD FAIL: make files in ROOT/game/ (lock files, mail files, LOGNOW.TXT): Permission "
       "denied (error 5)\n"},
      // The settings' lock: a run-time error when the settings are read.
      {"the installation directory", "prog", EACCES, 5,
       "WOULD FAIL: make files in ROOT/prog/ (lock files, the undo journal's directory, the new "
       "STATWRD.DAT): Permission denied (error 5)\n"},
      {"the log directory, read-only", "logs", EROFS, 150,
       "WOULD FAIL: make files in ROOT/logs/ (lock files, STATWRD.LOG): Read-only file system "
       "(error 150)\n"},
      {"the undo journal's directory", "prog/undo", EACCES, 5,
       "WOULD FAIL: make files in ROOT/prog/undo/ (the undo journal): Permission denied "
       "(error 5)\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Installation> in = NewInstallationWithACheater();
    std::string root = std::filesystem::path(in->root()).string();
    if (!root.empty() && root.back() == '/') root.pop_back();
    std::string want = c.line;
    want.replace(want.find("ROOT"), 4, root);

    if (std::string(c.dir) == "prog/undo") MakeDir(in->prog() + "undo");
    TreeState before = ReadTree(in->root());
    RefusingDirs dry_fs(TestFileSystem(), c.error);
    dry_fs.Refuse(root + "/" + c.dir);
    in->UseFileSystem(dry_fs);
    EXPECT_EQ(in->DryRun(), c.code) << c.what << "\n" << in->Lines();
    EXPECT_EQ(TreeChanges(before, ReadTree(in->root())), "") << c.what;
    EXPECT_EQ(WouldFail(in->Lines()), want) << c.what;

    RefusingDirs real_fs(TestFileSystem(), c.error);
    real_fs.Refuse(root + "/" + c.dir);
    in->UseFileSystem(real_fs);
    EXPECT_EQ(in->Run(), c.code) << c.what << "\n" << in->Lines();
    in->NewPlatform();  // off the file systems before they go
  }
}

// A player warned for several statistics, and several players, give one
// line for a mail directory that refuses names; and a dry run that finds
// nothing to fail still says nothing of it.
TEST_F(WriteForecastTest, OneLinePerDirectoryWhateverTheNumberOfWarnings) {
  std::unique_ptr<Installation> in = NewInstallationWithACheater();
  for (int s = 0; s < kStatisticCount; ++s) in->settings.CheckFlag(static_cast<Statistic>(s)) = 1;
  in->WriteSettings();
  TestPlayer greedy = Installation::Cheater();
  greedy.strength = 900;
  greedy.defense = 900;
  in->WritePlayers({greedy, Installation::Cheater(), greedy});
  in->NewPlatform();
  EXPECT_EQ(in->DryRun(), 0);
  EXPECT_EQ(WouldFail(in->Lines()), "");

  std::string root = std::filesystem::path(in->root()).string();
  if (root.back() == '/') root.pop_back();
  RefusingDirs fs(TestFileSystem(), EACCES);
  fs.Refuse(root + "/game");
  in->UseFileSystem(fs);
  EXPECT_EQ(in->DryRun(), 1);
  EXPECT_EQ(WouldFail(in->Lines()),
            "WOULD FAIL: make files in " + root +
                "/game/ (lock files, mail files, LOGNOW.TXT): Permission denied (error 5)\n");
  in->NewPlatform();
}

}  // namespace
}  // namespace warden
