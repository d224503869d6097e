# ward-cfg, the configuration editor: its main only builds the real
# platform (a terminal or a script as the console) and runs the editor.
add_executable(ward-cfg ${CMAKE_CURRENT_LIST_DIR}/ward_cfg_main.cc)
target_link_libraries(ward-cfg PRIVATE warden_editor)
set_target_properties(ward-cfg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
