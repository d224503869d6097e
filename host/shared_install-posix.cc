#include "host/shared_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "host/shown_text.h"

namespace warden {

namespace {

std::string GroupName(gid_t gid) {
  struct group* g = getgrgid(gid);
  return ShownAsGlyphs(g ? g->gr_name : std::to_string(gid));
}

// Who besides root may change what st describes, or empty. The owner may
// always change its mode; a symlink's own bits mean nothing. In a
// directory that is writable but sticky (/tmp) others can add names but
// not move or remove root's, which is enough for a directory above the
// installation.
std::string Writers(const struct stat& st, bool sticky_is_safe) {
  if (st.st_uid != 0) return "user " + UserName(st.st_uid);
  if (S_ISLNK(st.st_mode)) return {};
  if (sticky_is_safe && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return {};
  if (st.st_mode & S_IWOTH) return "every user";
  if (st.st_mode & S_IWGRP) return "the members of group " + GroupName(st.st_gid);
  return {};
}

// The problem with path, when there is one ("PATH may be written by WHO").
std::string Problem(const std::string& path, bool sticky_is_safe) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  std::string who = Writers(st, sticky_is_safe);
  return who.empty() ? std::string() : ShownAsGlyphs(path) + " may be written by " + who;
}

// Every directory on the way to dir ("/", "/srv", "/srv/bbs" and
// "/srv/bbs/sw" for "/srv/bbs/sw/"), a symlink among them as the link
// itself: whoever may replace one could put another directory in the
// installation's place.
std::string AboveProblem(const std::string& dir) {
  for (size_t slash = dir.find('/'); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
    std::string above = slash == 0 ? "/" : dir.substr(0, slash);
    if (std::string problem = Problem(above, true); !problem.empty()) return problem;
  }
  return {};
}

// dir (ending with "/") and every directory on the way to it, by the path
// as named, then as it resolves: a link on the way is the link's owner's
// to replace, and what it leads to has owners of its own. A sticky dir
// is safe itself only with sticky_is_safe.
std::string WayProblem(const std::string& dir, bool sticky_is_safe) {
  if (std::string problem = Problem(dir, sticky_is_safe); !problem.empty()) return problem;
  std::string absolute = dir;
  if (absolute[0] != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return {};
    absolute = std::string(here) + "/" + dir;
  }
  if (std::string problem = AboveProblem(absolute); !problem.empty()) return problem;
  char real[PATH_MAX];
  if (!realpath(dir.c_str(), real)) return {};
  std::string resolved = std::string(real) + (real[1] ? "/" : "");
  if (std::string problem = Problem(resolved, sticky_is_safe); !problem.empty()) return problem;
  return AboveProblem(resolved);
}

bool IsOwnGroup(gid_t gid) {
  if (gid == getegid()) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = getgroups(count, groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[i] == gid) return true;
  return false;
}

}  // namespace

uint32_t CurrentUser() { return geteuid(); }

std::string UserName(uint32_t uid) {
  struct passwd* u = getpwuid(uid);
  return ShownAsGlyphs(u ? u->pw_name : std::to_string(uid));
}

bool FindUser(const std::string& name, uint32_t* uid) {
  if (struct passwd* u = getpwnam(name.c_str())) {
    *uid = u->pw_uid;
    return true;
  }
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *uid = static_cast<uint32_t>(std::stoul(name));
  return true;
}

std::string WritableByOthers(const std::string& dir_name) {
  std::string dir = dir_name.empty() ? "./" : dir_name;
  if (dir.back() != '/') dir += '/';
  if (std::string problem = Problem(dir, false); !problem.empty()) return problem;
  // The two files in every spelling the lookup could open, and the undo
  // journals' directory: a journal planted there would have an undo put
  // bytes of its choosing into a player file.
  std::vector<std::string> undo_dirs;
  if (DIR* d = opendir(dir.c_str())) {
    std::string problem;
    while (dirent* e = readdir(d)) {
      bool undo = strcasecmp(e->d_name, "undo") == 0;
      if (strcasecmp(e->d_name, "STATWRD.DAT") != 0 && strcasecmp(e->d_name, "WARNMSG.DAT") != 0 &&
          !undo)
        continue;
      problem = Problem(dir + e->d_name, false);
      if (!problem.empty()) break;
      if (undo) undo_dirs.push_back(dir + e->d_name + "/");
    }
    closedir(d);
    if (!problem.empty()) return problem;
  }
  for (const std::string& undo : undo_dirs) {
    DIR* d = opendir(undo.c_str());
    if (!d) continue;
    std::string problem;
    while (dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      problem = Problem(undo + e->d_name, false);
      if (!problem.empty()) break;
    }
    closedir(d);
    if (!problem.empty()) return problem;
  }
  return WayProblem(dir, false);
}

std::string DirWritableByOthers(const std::string& dir_name) {
  std::string dir = dir_name.empty() ? "./" : dir_name;
  if (dir.back() != '/') dir += '/';
  return WayProblem(dir, true);
}

bool RunsAsRoot() { return geteuid() == 0; }

std::string RootRefusalText(const std::string& program, const std::string& problem) {
  return "not running as root: " + problem + ", who could direct a root run at any file; run " +
         program +
         " as a member of the installation's group instead (the package's statwarden.service, "
         "or a member's crontab)";
}

std::string RootRunRefusal(const std::string& program, const std::string& dir) {
  if (!RunsAsRoot()) return {};
  std::string problem = WritableByOthers(dir);
  if (problem.empty()) return {};
  return program + ": " + RootRefusalText(program, problem);
}

std::string JoinGroupHint(const std::string& path, int err) {
  if (err != EACCES && err != EPERM) return {};
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  for (const std::string& place : {path, dir}) {
    struct stat st;
    if (lstat(place.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (st.st_uid == geteuid() || IsOwnGroup(st.st_gid)) continue;
    unsigned group_bits = (st.st_mode >> 3) & 7, other_bits = st.st_mode & 7;
    if (group_bits & ~other_bits) return "join group " + GroupName(st.st_gid) + " and log in again";
  }
  return {};
}

namespace {

// "rw-r--r--"
std::string ModeText(mode_t mode) {
  std::string text;
  for (int shift = 6; shift >= 0; shift -= 3) {
    text += (mode >> shift) & 4 ? 'r' : '-';
    text += (mode >> shift) & 2 ? 'w' : '-';
    text += (mode >> shift) & 1 ? 'x' : '-';
  }
  return text;
}

// "read", "write" or "read and write"
std::string RightsText(int rights) {
  if (rights == (R_OK | W_OK)) return "read and write";
  return rights == R_OK ? "read" : "write";
}

// "u+w", "g+rw"
std::string ChmodText(char who, int rights) {
  std::string text(1, who);
  text += '+';
  if (rights & R_OK) text += 'r';
  if (rights & W_OK) text += 'w';
  return text;
}

}  // namespace

std::string RightsHint(const std::string& path, int err, int rights) {
  int wanted = rights & (R_OK | W_OK);
  if ((err != EACCES && err != EPERM) || wanted == 0) return {};
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  int missing = 0;
  for (int right : {R_OK, W_OK})
    if ((wanted & right) && faccessat(AT_FDCWD, path.c_str(), right, AT_EACCESS) != 0)
      missing |= right;
  if (missing == 0) return {};  // the file grants it: the directory's rights are JoinGroupHint's
  std::string group = GroupName(st.st_gid);
  std::string shown = ShownOnTerminal(path);
  std::string text = shown + " is there (owner " + UserName(st.st_uid) + ", group " + group + ", " +
                     ModeText(st.st_mode) + ") but you (user " + UserName(geteuid()) +
                     ") may not " + RightsText(missing) + " it";
  if (st.st_uid == geteuid()) return text + ": chmod " + ChmodText('u', missing) + " " + shown;
  unsigned group_bits = (st.st_mode >> 3) & 7;
  bool group_has = (group_bits & missing) == static_cast<unsigned>(missing);
  bool member = IsOwnGroup(st.st_gid);
  std::string chmod = "have its owner or root chmod " + ChmodText('g', missing) + " " + shown;
  if (group_has && !member) return text + ": join group " + group + " and log in again";
  if (!group_has && member) return text + ": " + chmod;
  if (!group_has) return text + ": join group " + group + " and log in again, and " + chmod;
  return text;  // a member whose group has the right: an ACL or a mount says no
}

}  // namespace warden
