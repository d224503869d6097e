# A cross build (cmake/toolchains/) runs the target's programs under the
# emulator it names in CMAKE_CROSSCOMPILING_EMULATOR. CTest uses it for the
# test binaries; the tests that start the built programs themselves start
# them through WARDEN_EMULATOR, the same command as one string with the
# emulator's full path (a test may change PATH): compiled into the C++
# tests, and set in the environment of the test scripts. Empty on a native
# build, and on a Windows build: its test binary runs under Wine
# (scripts/wine-run.sh), and a Windows program started from there is a Wine
# process already.
set(WARDEN_EMULATOR "")
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(POP_FRONT emulator emulator_program)
  find_program(WARDEN_EMULATOR_PROGRAM ${emulator_program} REQUIRED)
  string(JOIN " " WARDEN_EMULATOR ${WARDEN_EMULATOR_PROGRAM} ${emulator})
endif()
