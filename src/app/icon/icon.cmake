# The application icon, included from src/app/CMakeLists.txt. A host tool of ours draws the
# pictures at build time into a source that registers them as MAINICON (compiled into the
# always-linked resource object library) and into PNG files for the hicolor icon theme.
set(ROWMARK_ICON_SIZES 256 128 64 48 32 16)

add_library(rowmark_icon_art STATIC ${CMAKE_CURRENT_LIST_DIR}/icon_painter.cpp ${CMAKE_CURRENT_LIST_DIR}/png_writer.cpp)
target_include_directories(rowmark_icon_art PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_executable(make_icon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
target_link_libraries(make_icon PRIVATE rowmark_icon_art)
# Built for the target like the rest; in a cross build the emulator runs it (cmake/cross.cmake).
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "a cross build runs make_icon at build time: it needs CMAKE_CROSSCOMPILING_EMULATOR")
endif()

set(ICON_CPP ${CMAKE_CURRENT_BINARY_DIR}/main_icon.cpp)
set(ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(ICON_PNGS)
foreach(size IN LISTS ROWMARK_ICON_SIZES)
  list(APPEND ICON_PNGS ${ICON_DIR}/rowmark-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_CPP} ${ICON_PNGS}
  COMMAND make_icon ${ICON_CPP} ${ICON_DIR} ${ROWMARK_ICON_SIZES}
  DEPENDS make_icon
  COMMENT "Drawing the application icon")
target_sources(rowmark_form_resource PRIVATE ${ICON_CPP})

foreach(size IN LISTS ROWMARK_ICON_SIZES)
  install(FILES ${ICON_DIR}/rowmark-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME rowmark.png)
endforeach()
