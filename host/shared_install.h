// A shared installation: one directory that the members of a group may
// write (the package's /var/lib/statwarden, root:statwarden 2775). What
// keeps a member from turning it against another user or against root:
// its files are read only as regular files (Links::kRefuse in files.h),
// root does not run on it, and a user left outside its group is told
// which group to join. One form per host: shared_install-posix.cc,
// shared_install-win32.cc (where there is no root and no group to join).
#ifndef STATWARDEN_HOST_SHARED_INSTALL_H_
#define STATWARDEN_HOST_SHARED_INSTALL_H_

#include <cstdint>
#include <string>

namespace warden {

// What of the installation directory dir someone besides root may write,
// as the start of a message ("/var/lib/statwarden/ may be written by the
// members of group statwarden"): the directory itself, STATWRD.DAT or
// WARNMSG.DAT in any spelling, the undo journals' directory undo/ or a
// file in it, or a directory above it (one that is
// writable but sticky is safe there: nobody can move root's directory out
// of it). Empty when only root may write them all.
std::string WritableByOthers(const std::string& dir);

// What of a directory that a run writes in (the game directory, the
// log's) someone besides root may write, as the start of a message: the
// directory itself or one on the way to it, as named and as it resolves
// ("/srv/bbs may be written by the members of group bbs"). A directory
// that is writable but sticky (/tmp) is safe, unless it is another user's:
// nobody can move or remove root's directory, or root's files, out of it.
// Empty when only root may write them all.
std::string DirWritableByOthers(const std::string& dir);

// Whether the refusals apply: the effective uid is 0.
bool RunsAsRoot();

// The refusal of a root run for problem (as the two above give it),
// without the program's name before it: "not running as root: PROBLEM,
// who could direct a root run at any file; run PROGRAM as ...".
std::string RootRefusalText(const std::string& program, const std::string& problem);

// The one line (without its line end) with which the program refuses to
// run as root (effective uid 0) on an installation directory that others
// may write: any of them could point a root run at any file through the
// settings. Empty when the program may run: not root, or a directory only
// root may write.
std::string RootRunRefusal(const std::string& program, const std::string& dir);

// For a permission failure (err EACCES or EPERM) on a file: "join group
// statwarden and log in again", naming the group of the file or of its
// directory when that group is not one of this process's and may do there
// what other users may not. Empty otherwise. For every line on standard
// error that reports such a failure.
std::string JoinGroupHint(const std::string& path, int err);

// For a permission failure (EACCES or EPERM) of an open of a file that is
// there: that it is there, the right this process lacks of those the open
// wanted (rights: R_OK and W_OK bits), who owns it, and what gives the
// right: "PATH is there (owner lord, group bbs, rw-r--r--) but you (user
// sysop) may not write it: join group bbs and log in again, and have its
// owner or root chmod g+w PATH". Empty when the file is not there, grants
// those rights (the directory refused), or the failure is no permission one.
std::string RightsHint(const std::string& path, int err, int rights);

// The user this process runs as (its effective uid), the name of a user
// as messages show it (the number when it has none, "?" for a control
// byte), and the user a name or a number names (false when none does).
// On Windows every file's owner is 0, as is the process's user.
uint32_t CurrentUser();
std::string UserName(uint32_t uid);
bool FindUser(const std::string& name, uint32_t* uid);

}  // namespace warden

#endif
