// ward-cfg: the configuration editor, from its start to its exit code.
#ifndef STATWARDEN_EDITOR_EDITOR_RUN_H_
#define STATWARDEN_EDITOR_EDITOR_RUN_H_

namespace warden {

class Platform;

// Loads (or makes) STATWRD.DAT beside the program, runs the main menu and
// saves the settings when the operator quits. Returns the exit code: 0, 1
// after a failure message, 255 after Ctrl-C or the end of scripted keys
// (nothing saved), or a run-time error's number.
int RunEditor(Platform& p);

}  // namespace warden

#endif
