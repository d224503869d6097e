# term_bytes: bytes sent to the terminal per key against a full repaint.
add_executable(term_bytes ${CMAKE_CURRENT_LIST_DIR}/term_bytes_main.cc)
target_link_libraries(term_bytes PRIVATE warden_editor)
set_target_properties(term_bytes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME term_bytes COMMAND term_bytes)
set_tests_properties(term_bytes PROPERTIES LABELS bench)
