# checker_bench: statwrd's wall time and peak memory on generated player
# files of 1,000, 32,767 and 200,000 records, 0% and 10% of them over a
# maximum. Minutes long and machine-bound, so it runs only when asked for:
#   ctest --test-dir build -L bench -R checker_bench -V
# and the test command leaves it out with -LE bench. The scratch
# installations go to $TMPDIR; put that on the file system the game uses.
add_test(NAME checker_bench
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/checker_bench.sh ${CMAKE_BINARY_DIR})
set_tests_properties(checker_bench PROPERTIES LABELS bench TIMEOUT 3600 RUN_SERIAL TRUE
                     ENVIRONMENT_MODIFICATION "STATWARDEN_DIR=unset:")

# The minimal-I/O program the benchmark holds statwrd against.
add_executable(minimal-checker ${CMAKE_CURRENT_LIST_DIR}/minimal_checker_main.cc)
target_link_libraries(minimal-checker PRIVATE warden_checker)
set_target_properties(minimal-checker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# statwrd with its allocations counted (bench/counting_allocator.cc), for
# the benchmark's allocations per record and per violation.
add_executable(statwrd-counting ${CMAKE_SOURCE_DIR}/checker/statwrd_main.cc
                                ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cc)
target_link_libraries(statwrd-counting PRIVATE warden_checker)
set_target_properties(statwrd-counting PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The benchmark's timer: wall time, peak memory and CPU time of one run.
add_executable(timed-run ${CMAKE_CURRENT_LIST_DIR}/timed_run_main.cc)
set_target_properties(timed-run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# report_bench: statwrd --json beside a normal run at 200,000 records, 10%
# over, and --history over a log of 365 nights of 2,000 cuts:
#   ctest --test-dir build -L bench -R report_bench -V
add_test(NAME report_bench
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/report_bench.sh ${CMAKE_BINARY_DIR})
set_tests_properties(report_bench PROPERTIES LABELS bench TIMEOUT 1800 RUN_SERIAL TRUE
                     ENVIRONMENT_MODIFICATION "STATWARDEN_DIR=unset:")
