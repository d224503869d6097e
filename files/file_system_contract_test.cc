// What every form of the file-system seam does, as its callers rely on it:
// the host's own form (the POSIX calls, or the Windows ones under a Windows
// build) and the fault wrapper over it with nothing armed.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/file_system_contract_testing.h"
#include "files/files.h"

namespace warden {
namespace {

using Names = std::vector<std::string>;

TEST_P(FileSystemContract, AnExclusiveCreateMakesANameOnlyOnce) {
  int f = Open("A.DAT", Create());
  size_t done = 0;
  EXPECT_EQ(fs().Write(f, "hello", 5, &done), 0);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(Close(f), 0);
  // The lock protocol rests on this exact error, whatever has the name.
  int err = 0;
  EXPECT_EQ(Open("A.DAT", Create(), &err), -1);
  EXPECT_EQ(err, EEXIST);
  EXPECT_EQ(Read("A.DAT"), "hello");  // the file is left as it was
  ASSERT_EQ(fs().MakeDir(d, "SUB"), 0);
  Open("SUB", Create(), &err);
  EXPECT_EQ(DosErrorOf(err), kDosAccessDenied) << err;
  // A create without exclusive opens what is there, bytes kept.
  OpenMode create;
  create.write = create.create = true;
  EXPECT_GE(Open("A.DAT", create), 0);
  EXPECT_EQ(Read("A.DAT"), "hello");
}

TEST_P(FileSystemContract, WritesAndReadsAtAnOffsetAndAtTheEnd) {
  int f = Open("R.DAT", Create());
  size_t done = 0;
  ASSERT_EQ(fs().Write(f, "hello", 5, &done), 0);
  ASSERT_EQ(fs().Write(f, " world", 6, &done), 0);  // on from where the last one ended
  EXPECT_EQ(done, 6u);
  ASSERT_EQ(fs().WriteAt(f, "W", 1, 6, &done), 0);
  EXPECT_EQ(done, 1u);
  ASSERT_EQ(fs().WriteAt(f, "!", 1, 13, &done), 0);  // past the end: the gap is zeros
  ASSERT_EQ(fs().Sync(f), 0);
  EXPECT_EQ(Read("R.DAT"), std::string("hello World\0\0!", 14));
  // A read is one read: short at the end, nothing past it, and no error.
  char buffer[32];
  ASSERT_EQ(fs().ReadAt(f, buffer, sizeof buffer, 10, &done), 0);
  EXPECT_EQ(std::string(buffer, done), std::string("d\0\0!", 4));
  ASSERT_EQ(fs().ReadAt(f, buffer, sizeof buffer, 14, &done), 0);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(fs().ReadAt(f, buffer, sizeof buffer, 1000, &done), 0);
  EXPECT_EQ(done, 0u);
  // Truncate, both ways.
  ASSERT_EQ(fs().Truncate(f, 5), 0);
  EXPECT_EQ(Read("R.DAT"), "hello");
  ASSERT_EQ(fs().Truncate(f, 7), 0);
  EXPECT_EQ(Read("R.DAT"), std::string("hello\0\0", 7));
}

TEST_P(FileSystemContract, AnAppendingHandleWritesAtTheEndAnotherMadeSince) {
  Make("LOG.TXT", "one\n");
  OpenMode append;
  append.write = append.append = true;
  int log = Open("LOG.TXT", append);
  OpenMode update;
  update.write = true;
  int other = Open("LOG.TXT", update);
  size_t done = 0;
  ASSERT_EQ(fs().WriteAt(other, "two\n", 4, 4, &done), 0);  // the game's line, meanwhile
  ASSERT_EQ(fs().Write(log, "three\n", 6, &done), 0);
  EXPECT_EQ(Read("LOG.TXT"), "one\ntwo\nthree\n");
}

TEST_P(FileSystemContract, ATruncatingOpenEmptiesTheFile) {
  Make("T.DAT", "old bytes");
  OpenMode truncate;
  truncate.write = truncate.create = truncate.truncate = true;
  int f = Open("T.DAT", truncate);
  FileInfo info;
  ASSERT_EQ(fs().StatHandle(f, &info), 0);
  EXPECT_EQ(info.size, 0u);
  EXPECT_EQ(Read("T.DAT"), "");
}

// The OS lock beside our lock files: one handle's (a second handle of the
// same process conflicts with it, another handle's close drops nothing),
// taken by a handle opened for reading too, and gone with its handle.
TEST_P(FileSystemContract, AnOsLockIsOneHandlesTillItIsClosed) {
  Make("L.DAX", "");
  OpenMode write;
  write.read = false;
  write.write = true;
  int holder = -1;
  ASSERT_EQ(fs().Open(d, "L.DAX", write, &holder), 0);
  ASSERT_EQ(fs().TryLock(holder, true), 0);
  int reader = Open("L.DAX", OpenMode{});
  EXPECT_EQ(fs().TryLock(reader, false), EWOULDBLOCK);
  EXPECT_EQ(fs().TryLock(reader, true), EWOULDBLOCK);
  long pid = 0;
  int err = fs().LockHolder(reader, &pid);
  if (err == 0) {
    EXPECT_GT(pid, 0);
  } else {
    EXPECT_EQ(err, ENOSYS);  // a host that cannot tell
  }
  int other = -1;
  ASSERT_EQ(fs().Open(d, "L.DAX", OpenMode{}, &other), 0);
  ASSERT_EQ(fs().Close(other), 0);
  EXPECT_EQ(fs().TryLock(reader, false), EWOULDBLOCK);
  ASSERT_EQ(fs().Close(holder), 0);
  EXPECT_EQ(fs().TryLock(reader, true), 0);
}

TEST_P(FileSystemContract, StatOfANameAndOfItsHandleAgree) {
  Make("A.DAT", "12345");
  Make("B.DAT", "");
  FileInfo by_name = StatOf("A.DAT");
  EXPECT_EQ(by_name.type, FileInfo::Type::kFile);
  EXPECT_EQ(by_name.size, 5u);
  EXPECT_EQ(by_name.links, 1u);
  EXPECT_NE(by_name.modified_ns, 0);
  int f = Open("A.DAT", OpenMode{});
  FileInfo by_handle;
  ASSERT_EQ(fs().StatHandle(f, &by_handle), 0);
  EXPECT_TRUE(SameIdentity(by_name, by_handle));
  EXPECT_EQ(by_handle.size, 5u);
  EXPECT_EQ(by_handle.type, FileInfo::Type::kFile);
  EXPECT_FALSE(SameIdentity(by_name, StatOf("B.DAT")));
  // A handle sees its file grow.
  OpenMode update;
  update.write = true;
  size_t done = 0;
  ASSERT_EQ(fs().WriteAt(Open("A.DAT", update), "678", 3, 5, &done), 0);
  ASSERT_EQ(fs().StatHandle(f, &by_handle), 0);
  EXPECT_EQ(by_handle.size, 8u);
  // Following changes nothing for a plain file.
  FileInfo followed;
  ASSERT_EQ(fs().Stat(d, "A.DAT", true, &followed), 0);
  EXPECT_TRUE(SameIdentity(by_name, followed));
  // A directory, by name and held.
  ASSERT_EQ(fs().MakeDir(d, "SUB"), 0);
  EXPECT_EQ(StatOf("SUB").type, FileInfo::Type::kDirectory);
  FileInfo held;
  ASSERT_EQ(fs().StatHandle(OpenDir(d, "SUB"), &held), 0);
  EXPECT_EQ(held.type, FileInfo::Type::kDirectory);
  EXPECT_TRUE(SameIdentity(held, StatOf("SUB")));
  // A read may open a directory, to see what it is.
  FileInfo opened;
  ASSERT_EQ(fs().StatHandle(Open("SUB", OpenMode{}), &opened), 0);
  EXPECT_EQ(opened.type, FileInfo::Type::kDirectory);
}

TEST_P(FileSystemContract, ANewFileHasTheModeACreateGives) {
  // What Files gives the file a replace makes in place of a new one.
  Make("M.DAT", "");
  EXPECT_EQ(StatOf("M.DAT").mode & 0777, 0666 & ~fs().CreationMask());
}

TEST_P(FileSystemContract, NamesInsideAHeldDirectoryAndBelowIt) {
  ASSERT_EQ(fs().MakeDir(d, "Game"), 0);
  int game = OpenDir(d, "Game");
  int f = -1;
  ASSERT_EQ(fs().Open(game, "Mail1.Dat", Create(), &f), 0);
  fs().Close(f);
  EXPECT_EQ(Listing(game), Names{"Mail1.Dat"});
  EXPECT_EQ(Listing(d), Names{"Game"});
  // The name is found by the held directory, by a path through it, and by
  // an absolute path from the current directory.
  FileInfo info;
  EXPECT_EQ(fs().Stat(game, "Mail1.Dat", false, &info), 0);
  EXPECT_EQ(fs().Stat(d, "Game/Mail1.Dat", false, &info), 0);
  EXPECT_EQ(fs().Stat(kCurrentDir, dir / "Game/Mail1.Dat", false, &info), 0);
  EXPECT_EQ(fs().Stat(kCurrentDir, dir.path(), false, &info), 0);
  EXPECT_EQ(info.type, FileInfo::Type::kDirectory);
  // Another spelling is the same file only where the host ignores case.
  int other = fs().Stat(game, "MAIL1.DAT", false, &info);
  if (fs().NamesIgnoreCase()) EXPECT_EQ(other, 0);
  else EXPECT_EQ(other, ENOENT);
  EXPECT_EQ(fs().CanWrite(game, "Mail1.Dat"), 0);
  EXPECT_EQ(fs().CanWrite(game, ""), 0);
  EXPECT_EQ(fs().CanWrite(game, "NONE.DAT"), ENOENT);
}

TEST_P(FileSystemContract, AListingGivesEveryNameOnceAsItsBytes) {
  EXPECT_EQ(Listing(d), Names{});
  // A CP437 byte (0x82, e acute) comes back as the byte it went in as.
  for (const char* name : {"b.dat", "A.DAT", "Caf\x82.Dat", "LOGNOW.TXT"}) Make(name, "x");
  ASSERT_EQ(fs().MakeDir(d, "SUB"), 0);
  Names all{"A.DAT", "Caf\x82.Dat", "LOGNOW.TXT", "SUB", "b.dat"};
  EXPECT_EQ(Listing(d), all);
  EXPECT_EQ(Listing(d), all);  // the held handle did not move
  EXPECT_EQ(Read("Caf\x82.Dat"), "x");
  ASSERT_EQ(fs().Unlink(d, "b.dat"), 0);
  all.pop_back();
  EXPECT_EQ(Listing(d), all);
}

TEST_P(FileSystemContract, ARenameReplacesItsTargetInOneStep) {
  Make("NEW.TMP", "new");
  Make("PLAYER.DAT", "old");
  FileInfo moved = StatOf("NEW.TMP");
  ASSERT_EQ(fs().Rename(d, "NEW.TMP", d, "PLAYER.DAT"), 0);
  EXPECT_EQ(Read("PLAYER.DAT"), "new");
  EXPECT_TRUE(SameIdentity(StatOf("PLAYER.DAT"), moved));
  EXPECT_EQ(Listing(d), Names{"PLAYER.DAT"});
  // Into another directory, by its handle.
  ASSERT_EQ(fs().MakeDir(d, "UNDO"), 0);
  int undo = OpenDir(d, "UNDO");
  ASSERT_EQ(fs().Rename(d, "PLAYER.DAT", undo, "P.1"), 0);
  EXPECT_EQ(Listing(undo), Names{"P.1"});
  EXPECT_EQ(Listing(d), Names{"UNDO"});
}

TEST_P(FileSystemContract, ALinkGivesASecondNameOnlyWhenNoneHasIt) {
  Make("TEMP", "made");
  Make("TAKEN", "theirs");
  ASSERT_EQ(fs().Link(d, "TEMP", d, "FREE"), 0);
  FileInfo a = StatOf("TEMP"), b = StatOf("FREE");
  EXPECT_TRUE(SameIdentity(a, b));
  EXPECT_EQ(a.links, 2u);
  EXPECT_EQ(b.links, 2u);
  EXPECT_EQ(fs().Link(d, "TEMP", d, "TAKEN"), EEXIST);
  EXPECT_EQ(Read("TAKEN"), "theirs");
  ASSERT_EQ(fs().Unlink(d, "TEMP"), 0);
  EXPECT_EQ(StatOf("FREE").links, 1u);
  EXPECT_EQ(Read("FREE"), "made");
}

TEST_P(FileSystemContract, MakeDirAndTempFiles) {
  ASSERT_EQ(fs().MakeDir(d, "Undo"), 0);
  EXPECT_EQ(fs().MakeDir(d, "Undo"), EEXIST);
  Make("FILE", "");
  EXPECT_EQ(fs().MakeDir(d, "FILE"), EEXIST);
  std::string first, second;
  int a = -1, b = -1;
  ASSERT_EQ(fs().CreateTemp(d, "PLAYER.DAT.", &first, &a), 0);
  ASSERT_EQ(fs().CreateTemp(d, "PLAYER.DAT.", &second, &b), 0);
  EXPECT_EQ(first.rfind("PLAYER.DAT.", 0), 0u) << first;
  EXPECT_GT(first.size(), std::string("PLAYER.DAT.").size());
  EXPECT_NE(first, second);
  size_t done = 0;
  EXPECT_EQ(fs().Write(a, "temp", 4, &done), 0);  // open for writing
  fs().Close(a);
  fs().Close(b);
  EXPECT_EQ(Read(first), "temp");
  EXPECT_EQ(StatOf(second).size, 0u);
  Names expected{"FILE", "Undo", first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(d), expected);
}

TEST_P(FileSystemContract, FailuresAreTheErrnoTheDosMappingExpects) {
  Make("FILE", "x");
  ASSERT_EQ(fs().MakeDir(d, "SUB"), 0);
  FileInfo info;
  int handle = -1;
  OpenMode write;
  write.write = true;
  struct Case {
    const char* what;
    int err;
    int dos;  // the DOS error Files reports for it
  } cases[] = {
      {"open a missing file", fs().Open(d, "NONE", OpenMode{}, &handle), kDosFileNotFound},
      {"stat a missing name", fs().Stat(d, "NONE", false, &info), kDosFileNotFound},
      {"unlink a missing name", fs().Unlink(d, "NONE"), kDosFileNotFound},
      {"rename a missing name", fs().Rename(d, "NONE", d, "OTHER"), kDosFileNotFound},
      {"open a directory to write", fs().Open(d, "SUB", write, &handle), kDosAccessDenied},
      {"unlink a directory", fs().Unlink(d, "SUB"), kDosAccessDenied},
      {"rename a file onto a directory", fs().Rename(d, "FILE", d, "SUB"), kDosAccessDenied},
      {"create a directory's name", fs().Open(d, "SUB", Create(), &handle), kDosAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_NE(c.err, 0) << c.what;
    EXPECT_EQ(DosErrorOf(c.err), c.dos) << c.what << ": errno " << c.err;
  }
  // The directory lookup tells a missing directory from a file in its way.
  EXPECT_EQ(fs().OpenDir(d, "NODIR", &handle), ENOENT);
  EXPECT_EQ(fs().OpenDir(d, "FILE", &handle), ENOTDIR);
  EXPECT_EQ(fs().Close(-1), EBADF);
  EXPECT_EQ(Read("FILE"), "x");  // none of it touched the file
  EXPECT_EQ(StatOf("SUB").type, FileInfo::Type::kDirectory);
}

TEST_P(FileSystemContract, AWatchSeesAnotherProgramsNamesOrIsNotThere) {
  int w = -1;
  int err = fs().Watch(d, &w);
  std::vector<std::pair<int, DirEvent>> events;
  if (err != 0) {
    // Without a watch Files keeps to the timestamps; nothing is reported.
    // ENOSYS: none in this form, or turned off; else why the host gave none.
    bool why_none = err == ENOSYS || err == ENOSPC || err == EMFILE;
#ifdef EREMOTE  // POSIX hosts: a network file system
    why_none = why_none || err == EREMOTE;
#endif
    EXPECT_TRUE(why_none) << err;
    EXPECT_EQ(fs().ReadEvents(&events), 0);
    EXPECT_TRUE(events.empty());
    return;
  }
  // Only this watch's: a form shared by the tests may hold others.
  auto read_events = [&] {
    EXPECT_EQ(fs().ReadEvents(&events), 0);
    std::erase_if(events, [&](const auto& e) { return e.first != w; });
  };
  // What other tests' watches left in a shared form's queue goes first: a
  // queue that overflowed meanwhile would drop this test's events.
  read_events();
  events.clear();
  // Another program's changes (made here without the seam).
  WriteFile(dir / "Mail1.Dat", "");
  read_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second.kind, DirEvent::Kind::kAdded);
  EXPECT_EQ(events[0].second.name, "Mail1.Dat");
  read_events();
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(fs().Unlink(d, "Mail1.Dat"), 0);
  read_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second.kind, DirEvent::Kind::kRemoved);
  EXPECT_EQ(events[0].second.name, "Mail1.Dat");
  EXPECT_EQ(fs().Unwatch(w), 0);
}

TEST_P(FileSystemContract, PathSyntaxOfTheHost) {
  EXPECT_EQ(fs().RootLength(""), 0);
  EXPECT_EQ(fs().RootLength("game/PLAYER.DAT"), 0);
  // The scratch directory's own path, with "/" for every separator.
  std::string absolute = dir.path();
  for (char& c : absolute)
    if (c == '\\') c = '/';
  int root = fs().RootLength(absolute);
  EXPECT_GT(root, 0) << absolute;
  EXPECT_EQ(absolute[root - 1], '/') << absolute;
  EXPECT_TRUE(fs().Separator() == '/' || fs().Separator() == '\\');
  FileInfo held;
  ASSERT_EQ(fs().StatHandle(d, &held), 0);
  EXPECT_GT(fs().TimestampGranularityNs(held), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HostForms, FileSystemContract,
    ::testing::Values(FileSystemForm{"Host", [](auto*) -> FileSystem& { return TestFileSystem(); }},
                      UnarmedFaultsOver({"Host",
                                         [](auto*) -> FileSystem& { return TestFileSystem(); }})),
    FormName);

}  // namespace
}  // namespace warden
