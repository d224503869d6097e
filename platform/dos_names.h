// DOS path names on the host's file system. On Windows (dos_names-win32.cc)
// the system already takes DOS names: "\\" or "/", any case, a drive
// letter; only the wildcards are matched here, and nothing is cached.
// On Linux (dos_names-posix.cc): DOS ignores the case of names and
// takes "\" and "/" alike; Linux does neither. Every component of a path is
// looked up ignoring the case of ASCII letters: an exact match wins, else
// the first entry, in byte order of names, that matches. The answer comes
// from a listing of each directory kept until the directory changes, so a
// game directory of tens of thousands of mail files costs one scan, not
// one per file operation.
#ifndef STATWARDEN_PLATFORM_DOS_NAMES_H_
#define STATWARDEN_PLATFORM_DOS_NAMES_H_

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace warden {

// DOS error numbers that the name lookup gives.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;

// ASCII-only lower case, as DOS folds names.
std::string FoldCase(std::string_view name);

// DOS wildcards: "*" any run of characters, "?" any one; nothing else is
// special, and "*.*" is every name, with a dot or without. Exact bytes:
// fold both sides first to ignore case.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

class DosNames {
 public:
  // Maps a DOS name to a host path. Existing components take their
  // spelling on disk; a last component that does not exist keeps the
  // spelling given. Returns 0, or kDosPathNotFound when a directory of the
  // path is missing or the name carries a drive letter.
  int Resolve(std::string_view dos_name, std::string* host_path);

  // Our own changes to a directory keep its listing fresh: Begin before
  // creating or deleting an entry, End after. Without this every new mail
  // file would make the next lookup read the whole game directory again.
  // The listing is patched only when it was fresh right before the change;
  // a change by another program at that very moment can go unseen until
  // the directory changes again.
  struct Change {
    std::string dir;
    bool fresh = false;
  };
  Change BeginChange(const std::string& host_path);
  void EndChange(const Change& change, const std::string& host_path, bool added);

  // How many times a directory was read, for tests of the cache.
  int listing_reads() const { return listing_reads_; }

  // The entries of a host directory whose names match a DOS pattern with
  // "*" and "?" (ignoring case), in byte order.
  std::vector<std::string> Match(const std::string& host_dir, std::string_view pattern);

 private:
  struct Listing {
    timespec mtime{};
    ino_t inode = 0;
    // Every name, by its folded form; the spellings of one folded name in
    // byte order. Kept by folded name so that our own creates and deletes
    // patch it in constant time, however many files the directory holds.
    std::unordered_map<std::string, std::vector<std::string>> by_folded;
  };
  // The listing of a host directory, fresh when the directory changed.
  const Listing* List(const std::string& host_dir);
  // The name on disk of component in dir, or empty when there is none.
  std::string Find(const std::string& host_dir, const std::string& component);

  std::unordered_map<std::string, Listing> listings_;
  int listing_reads_ = 0;
};

// Splits a resolved host path into its directory (with a trailing "/", or
// "\\" on Windows, or
// empty for the current directory) and its last component.
void SplitHostPath(const std::string& path, std::string* dir, std::string* base);

}  // namespace warden

#endif
