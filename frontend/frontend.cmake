# The live view of a run: a window through SDL2 when it is there, the terminal
# always. Without SDL2 the programs still build and run headless.
find_package(SDL2 QUIET CONFIG)
find_package(X11 QUIET)

set(VGALAB_FRONTEND_SOURCES
  ${CMAKE_SOURCE_DIR}/frontend/console.cpp ${CMAKE_SOURCE_DIR}/frontend/factory.cpp
  ${CMAKE_SOURCE_DIR}/frontend/layout.cpp ${CMAKE_SOURCE_DIR}/frontend/terminal.cpp)
if(TARGET SDL2::SDL2)
  message(STATUS "SDL2 ${SDL2_VERSION} found: programs open a window when a display is there")
  # SDL2 is opened at run time, when a window is first wanted (sdl_library.cpp):
  # its headers only here, so headless runs never load it.
  add_library(vgalab_frontend STATIC ${VGALAB_FRONTEND_SOURCES} ${CMAKE_SOURCE_DIR}/frontend/window.cpp
    ${CMAKE_SOURCE_DIR}/frontend/sdl_library.cpp)
  target_include_directories(vgalab_frontend PUBLIC $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(vgalab_frontend PUBLIC vgalab_platform ${CMAKE_DL_LIBS})
  target_compile_definitions(vgalab_frontend PUBLIC VGALAB_HAVE_SDL=1)
else()
  message(STATUS "SDL2 not found: no window, programs run headless (install libsdl2-dev for one)")
  add_library(vgalab_frontend STATIC ${VGALAB_FRONTEND_SOURCES})
  target_link_libraries(vgalab_frontend PUBLIC vgalab_platform)
  target_compile_definitions(vgalab_frontend PUBLIC VGALAB_HAVE_SDL=0)
endif()

# The tests and the benchmarks reach the front end too; they are defined
# after this file is read.
function(vgalab_link_frontend)
  if(TARGET vgalab_tests)
    target_link_libraries(vgalab_tests PRIVATE vgalab_frontend)
    if(X11_FOUND)
      # The window tests ask a window to close as a window manager would.
      target_link_libraries(vgalab_tests PRIVATE X11::X11)
      target_compile_definitions(vgalab_tests PRIVATE VGALAB_HAVE_X11=1)
    endif()
  endif()
  if(TARGET vgalab_bench)
    target_link_libraries(vgalab_bench PRIVATE vgalab_frontend)
    if(TARGET SDL2::SDL2)
      target_link_libraries(vgalab_bench PRIVATE SDL2::SDL2)  # it drives a renderer of its own
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL vgalab_link_frontend)
