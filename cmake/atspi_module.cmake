# The AT-SPI2 bridge as the module the program loads after its first frame (rowmark-atspi.so), and
# the program's side that loads it. The module lives in a private folder found from the
# executable's own folder by a relative path fixed here, the same in the build tree and installed.

set(ROWMARK_MODULE_DIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/rowmark"
    CACHE STRING "Where the accessibility module is installed, relative to the prefix")
cmake_path(SET ROWMARK_MODULE_DIR NORMALIZE "${ROWMARK_MODULE_DIR}")
# Relative to the executable's folder, whatever the prefix.
file(RELATIVE_PATH ROWMARK_MODULE_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ROWMARK_MODULE_DIR})
set(ROWMARK_MODULE_FILE rowmark-atspi.so)
# Every program that loads the module is built into rowmark's folder, the module beside it as installed.
set(ROWMARK_RUNTIME_DIR ${CMAKE_BINARY_DIR}/src/app CACHE INTERNAL "")
cmake_path(SET ROWMARK_MODULE_BUILD_DIR NORMALIZE "${ROWMARK_RUNTIME_DIR}/${ROWMARK_MODULE_FROM_BIN}")

# The build's fingerprint: the headers whose types cross and the compiler that lays them out. A
# change to one of them configures again, so the digest cannot go stale.
set(ROWMARK_MODULE_HEADERS
    ${CMAKE_CURRENT_SOURCE_DIR}/a11y/accessibility_bridge.h ${CMAKE_CURRENT_SOURCE_DIR}/a11y/accessible_tree.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/event_loop.h ${CMAKE_CURRENT_SOURCE_DIR}/gfx/rect.h
    ${CMAKE_CURRENT_SOURCE_DIR}/a11y/atspi/atspi_bridge.h
    ${CMAKE_CURRENT_SOURCE_DIR}/a11y/atspi/module/atspi_module.h)
set(digestInput "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_BUILD_TYPE} ${ROWMARK_SANITIZE}")
foreach(header IN LISTS ROWMARK_MODULE_HEADERS)
  file(READ ${header} text)
  string(APPEND digestInput "${text}")
endforeach()
string(SHA256 ROWMARK_ATSPI_MODULE_BUILD "${digestInput}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ROWMARK_MODULE_HEADERS})

# The guard the module puts around the program's loop and its calls; a library of its own so that
# the tests reach it too.
add_library(rowmark_atspi_guard STATIC ${CMAKE_CURRENT_SOURCE_DIR}/a11y/atspi/module/guarded_loop.cpp)
target_link_libraries(rowmark_atspi_guard PUBLIC rowmark_gfx)

# The bridge's code and the guard are linked into the module, so they are position-independent.
set_target_properties(rowmark_atspi rowmark_atspi_guard PROPERTIES POSITION_INDEPENDENT_CODE ON)
# It takes gfx's UTF-8 decoding too, which needs no more than the program's own code model; the
# sanitizers' instrumentation does.
if(ROWMARK_SANITIZE)
  set_target_properties(rowmark_gfx PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

# A module made with `build` as its fingerprint: the real one, and one of "another build" for the
# tests of a refused module.
function(rowmark_add_atspi_module target build)
  add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/src/a11y/atspi/module/module_entry.cpp)
  target_link_libraries(${target} PRIVATE rowmark_atspi rowmark_atspi_guard)
  target_compile_definitions(${target} PRIVATE ROWMARK_ATSPI_MODULE_BUILD="${build}")
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Its own C++ runtime, none of whose symbols it exports, and nothing left for the program to
  # resolve. The sanitizers' runtime is shared and resolved from the program.
  set(exports ${PROJECT_SOURCE_DIR}/src/a11y/atspi/module/atspi_module.map)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${exports} -Wl,--as-needed
                      -Wl,-z,relro -Wl,-z,now)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${exports})
  if(NOT ROWMARK_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,-z,defs)
  endif()
endfunction()

rowmark_add_atspi_module(rowmark_atspi_module "${ROWMARK_ATSPI_MODULE_BUILD}")
set_target_properties(rowmark_atspi_module PROPERTIES OUTPUT_NAME rowmark-atspi LIBRARY_OUTPUT_DIRECTORY
                                                                                 ${ROWMARK_MODULE_BUILD_DIR})
install(TARGETS rowmark_atspi_module LIBRARY DESTINATION ${ROWMARK_MODULE_DIR})

# The program's side: the factory that loads the module. It links none of the bridge's code.
add_library(rowmark_atspi_loader STATIC ${CMAKE_CURRENT_SOURCE_DIR}/a11y/atspi/module/module_loader.cpp)
target_link_libraries(rowmark_atspi_loader PUBLIC rowmark_gfx rowmark_loop PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(rowmark_atspi_loader PRIVATE ROWMARK_ATSPI_MODULE_BUILD="${ROWMARK_ATSPI_MODULE_BUILD}"
                                                        ROWMARK_ATSPI_MODULE_PATH="${ROWMARK_MODULE_FROM_BIN}/${ROWMARK_MODULE_FILE}")
# Whatever loads the module has it built too.
add_dependencies(rowmark_atspi_loader rowmark_atspi_module)
