# PEER.COM, the DOS program of the DOSBox tests (game_peer.sh), built from
# C with the host's GCC for 16-bit real mode and GNU ld, as a flat .COM at
# offset 0x100 (com.ld). Also in a cross build: the program is for DOSBox,
# not for the build's target. Where no compiler takes -m16, the tests that
# need it are skipped and say so. Sets DOS_PEER_COM (empty when skipped).
set(DOS_PEER_COM "")
find_program(WARDEN_DOS_CC NAMES gcc cc)
find_program(WARDEN_DOS_LD NAMES ld.bfd ld)
set(peer_dir ${CMAKE_CURRENT_LIST_DIR})
set(peer_flags -m16 -march=i386 -Os -ffreestanding -fno-pic -fno-pie -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-tree-loop-distribute-patterns -std=c11
    -Wall -Wextra -Werror)
set(peer_probe_result 1)
if(WARDEN_DOS_CC AND WARDEN_DOS_LD)
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/peer_probe)
  file(MAKE_DIRECTORY ${probe})
  file(WRITE ${probe}/probe.c "void start(void) { for (;;) {} }\n")
  execute_process(COMMAND ${WARDEN_DOS_CC} ${peer_flags} -c probe.c -o probe.o
    WORKING_DIRECTORY ${probe} RESULT_VARIABLE peer_probe_result OUTPUT_QUIET ERROR_QUIET)
  if(peer_probe_result EQUAL 0)
    execute_process(COMMAND ${WARDEN_DOS_LD} -m elf_i386 -nostdlib -T ${peer_dir}/com.ld -o probe.com probe.o
      WORKING_DIRECTORY ${probe} RESULT_VARIABLE peer_probe_result OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
if(NOT peer_probe_result EQUAL 0)
  message(STATUS "DOS peer (tests/dosbox/peer): SKIPPED, no C compiler here takes -m16 "
                 "and links a .COM with GNU ld (${WARDEN_DOS_CC}, ${WARDEN_DOS_LD}); "
                 "the DOSBox game tests will be skipped")
  return()
endif()

file(GLOB peer_sources CONFIGURE_DEPENDS ${peer_dir}/*.c)
file(GLOB peer_headers CONFIGURE_DEPENDS ${peer_dir}/*.h)
set(peer_objects "")
foreach(source ${peer_sources})
  get_filename_component(stem ${source} NAME_WE)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/peer/${stem}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/peer
    COMMAND ${WARDEN_DOS_CC} ${peer_flags} -c ${source} -o ${object}
    DEPENDS ${source} ${peer_headers}
    COMMENT "Compiling the DOS peer's ${stem}.c (16-bit)" VERBATIM)
  list(APPEND peer_objects ${object})
endforeach()
set(DOS_PEER_COM ${CMAKE_CURRENT_BINARY_DIR}/PEER.COM)
add_custom_command(OUTPUT ${DOS_PEER_COM}
  COMMAND ${WARDEN_DOS_LD} -m elf_i386 -nostdlib -T ${peer_dir}/com.ld -o ${DOS_PEER_COM} ${peer_objects}
  DEPENDS ${peer_objects} ${peer_dir}/com.ld
  COMMENT "Linking PEER.COM, the DOS program of the DOSBox tests" VERBATIM)
add_custom_target(dos_peer ALL DEPENDS ${DOS_PEER_COM})
