# The browser build is this project configured with Debian's emscripten
# (./vgalab _build_web: emcmake cmake -S . -B build/web): the platform, the
# units and the programs as the folders declare them, and web/ in place of the
# native front ends; no libpng, libwebp or SDL2 here.

# Exceptions carry a program's end, as natively; the vector code of the
# filters goes to WebAssembly SIMD, their SSE2 paths too (emscripten's SSE2
# headers give each of their intrinsics as SIMD instructions, where the scalar
# copies are slower). With bulk memory a memcpy whose
# length is not known is one memory.copy: the library's own copies byte by byte
# where the two ends are aligned differently, as a viewer's rows mostly are.
# compat.h fills in what this C++ library lacks.
add_compile_options(-fexceptions -msimd128 -msse2 -mbulk-memory -include ${PROJECT_SOURCE_DIR}/web/compat.h)

# vgalab_program(NAME SOURCE unit...): a program of the page's module, with
# the headers of the units it links and no others, as natively. Its own names
# (its globals, its helpers) go in a namespace of their own, as a process of
# its own keeps them apart; its headers first, outside it. web/ links them.
function(vgalab_program name source)
  get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} includes REGEX "^#include ")
  list(JOIN includes "\n" includes)
  set(wrapper ${PROJECT_BINARY_DIR}/programs/${name}.cpp)
  file(CONFIGURE OUTPUT ${wrapper} CONTENT
"// Made by cmake/web.cmake from ${relative}.
${includes}

namespace vgalab_program_${name} {
namespace pc {
using namespace ::pc;
void ProgramMain();
void ProgramReset();
}  // namespace pc
#include \"${path}\"
}  // namespace vgalab_program_${name}
" @ONLY)
  add_library(${name} OBJECT ${wrapper})
  target_link_libraries(${name} PUBLIC vgalab_platform ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VGALAB_WEB_PROGRAMS ${name})
endfunction()
