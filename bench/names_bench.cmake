# names_bench: checker runs that send 300, 600 and 1,200 warnings into a
# game directory of 20,000 other files, with a directory watch and with
# timestamps alone (STATWARDEN_NO_INOTIFY=1). Runs only when asked for:
#   ctest --test-dir build -L bench -R names_bench -V
add_test(NAME names_bench COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/names_bench.sh ${CMAKE_BINARY_DIR})
set_tests_properties(names_bench PROPERTIES LABELS bench TIMEOUT 3600 RUN_SERIAL TRUE
                     ENVIRONMENT_MODIFICATION "STATWARDEN_DIR=unset:")
