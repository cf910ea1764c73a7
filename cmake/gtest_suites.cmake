# One CTest test per GoogleTest suite of `target`, each a single run of the binary filtered to that
# suite: a process per case costs more than the cases themselves, under a sanitizer above all.
# The suites are listed from the binary when ctest loads the tests, so a new suite needs no
# reconfigure; labels go on every test.
function(rowmark_add_gtest_suites target)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "LABELS" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  # A binary of another architecture is listed and run through its emulator (qemu-user).
  set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
  file(GENERATE OUTPUT "${include_file}" CONTENT "
set(exe \"${emulator}\" \"$<TARGET_FILE:${target}>\")
execute_process(COMMAND \${exe} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  add_test(${ARG_PREFIX}.NOT_BUILT \${exe})
else()
  string(REPLACE \"\\n\" \";\" lines \"\${listing}\")
  foreach(line IN LISTS lines)
    if(line MATCHES \"^([^ #][^ ]*)\\\\.\")
      set(suite \"\${CMAKE_MATCH_1}\")
      add_test(${ARG_PREFIX}.\${suite} \${exe} \"--gtest_filter=\${suite}.*\" --gtest_brief=1)
      set_tests_properties(${ARG_PREFIX}.\${suite} PROPERTIES LABELS \"${ARG_LABELS}\" TIMEOUT ${ARG_TIMEOUT})
    endif()
  endforeach()
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
