// What holds a descriptor, a terminal, a lock or a reference to one of
// them cannot be copied: a copy would close, give back or remove it twice.
// Checked when this file compiles.
#include <type_traits>

#include "checker/run_state.h"
#include "checker/undo_journal.h"
#include "console/key_decoder.h"
#include "console/line_console.h"
#include "console/scripted_console.h"
#include "console/terminal_console.h"
#include "files/dos_names.h"
#include "files/file_system.h"
#include "files/files.h"
#include "files/lock_file.h"
#include "files/owned_handle.h"
#include "host/owned_fd.h"
#include "platform/platform.h"

namespace warden {
namespace {

template <class... T>
constexpr bool kNoneCopyable = ((!std::is_copy_constructible_v<T> &&
                                 !std::is_copy_assignable_v<T>)&&...);

static_assert(kNoneCopyable<Platform, TerminalConsole, KeyDecoder>);
static_assert(kNoneCopyable<Console, LineConsole, ScriptedConsole, FdByteSource>);
static_assert(kNoneCopyable<FileSystem, Files, IoChecksOff, DosNames, LockFiles, OwnedHandle>);
static_assert(kNoneCopyable<OwnedFd, CheckerRun, JournalWriter>);
// A descriptor can still be handed on.
static_assert(std::is_move_constructible_v<OwnedFd> && std::is_move_constructible_v<OwnedHandle>);

}  // namespace
}  // namespace warden
