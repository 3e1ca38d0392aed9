# The page's importer (import_module.cpp): the importer's fit, resampling,
# palette and BMP writer in a WebAssembly module of its own, apart from the
# programs', which the page loads only to import a picture. libimagequant is
# Debian's source package, which ./vgalab _build_web unpacks into the build
# (its binary package is native only), built here as the native one is: with
# its SSE paths, which emscripten gives as SIMD instructions, so that the
# palette and the dithering come out as natively, byte for byte.
set(VGALAB_IMAGEQUANT_SOURCE ${CMAKE_BINARY_DIR}/imagequant-source CACHE PATH "libimagequant's unpacked source")
if(NOT EXISTS ${VGALAB_IMAGEQUANT_SOURCE}/libimagequant.c)
  message(FATAL_ERROR "no libimagequant source in ${VGALAB_IMAGEQUANT_SOURCE}: ./vgalab _build_web fetches it")
endif()
enable_language(C)
add_library(vgalab_imagequant STATIC
  ${VGALAB_IMAGEQUANT_SOURCE}/libimagequant.c ${VGALAB_IMAGEQUANT_SOURCE}/blur.c
  ${VGALAB_IMAGEQUANT_SOURCE}/kmeans.c ${VGALAB_IMAGEQUANT_SOURCE}/mediancut.c
  ${VGALAB_IMAGEQUANT_SOURCE}/mempool.c ${VGALAB_IMAGEQUANT_SOURCE}/nearest.c ${VGALAB_IMAGEQUANT_SOURCE}/pam.c)
# Its own flags, not the directory's C++ ones; its warnings are its makers'.
set_target_properties(vgalab_imagequant PROPERTIES COMPILE_OPTIONS "-std=c99;-O3;-msimd128;-msse;-w"
  COMPILE_DEFINITIONS "NDEBUG;USE_SSE=1")
# It asks the processor for SSE unless built for x86-64; here SSE is always there.
set_source_files_properties(${VGALAB_IMAGEQUANT_SOURCE}/libimagequant.c PROPERTIES COMPILE_DEFINITIONS __amd64=1)
target_include_directories(vgalab_imagequant PUBLIC ${VGALAB_IMAGEQUANT_SOURCE})

# libpng and zlib, Debian's source packages too (the same versions as the
# native importer's), so that a PNG is read in the page by the native
# importer's own reader (import/png_read.h), not by the browser's decoder.
set(VGALAB_PNG_SOURCE ${CMAKE_BINARY_DIR}/png-source CACHE PATH "libpng's unpacked source")
set(VGALAB_ZLIB_SOURCE ${CMAKE_BINARY_DIR}/zlib-source CACHE PATH "zlib's unpacked source")
foreach(source ${VGALAB_PNG_SOURCE}/pngread.c ${VGALAB_ZLIB_SOURCE}/inflate.c)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "no ${source}: ./vgalab _build_web fetches it")
  endif()
endforeach()
# The inflating half: a reader writes nothing.
set(zlib_files adler32 crc32 inffast inflate inftrees zutil)
list(TRANSFORM zlib_files PREPEND ${VGALAB_ZLIB_SOURCE}/)
list(TRANSFORM zlib_files APPEND .c)
add_library(vgalab_zlib STATIC ${zlib_files})
set_target_properties(vgalab_zlib PROPERTIES COMPILE_OPTIONS "-O3;-w")
target_include_directories(vgalab_zlib PUBLIC ${VGALAB_ZLIB_SOURCE})
# libpng's configuration as its own build makes it by default.
configure_file(${VGALAB_PNG_SOURCE}/scripts/pnglibconf.h.prebuilt ${CMAKE_CURRENT_BINARY_DIR}/png/pnglibconf.h COPYONLY)
set(png_files png pngerror pngget pngmem pngread pngrio pngrtran pngrutil pngset pngtrans)
list(TRANSFORM png_files PREPEND ${VGALAB_PNG_SOURCE}/)
list(TRANSFORM png_files APPEND .c)
add_library(vgalab_png STATIC ${png_files})
set_target_properties(vgalab_png PROPERTIES COMPILE_OPTIONS "-O3;-w")
target_include_directories(vgalab_png PUBLIC ${VGALAB_PNG_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/png)
target_link_libraries(vgalab_png PUBLIC vgalab_zlib)

add_executable(vgalab-import import_module.cpp ${PROJECT_SOURCE_DIR}/import/convert.cpp ${PROJECT_SOURCE_DIR}/import/resample.cpp
  ${PROJECT_SOURCE_DIR}/import/quantise.cpp ${PROJECT_SOURCE_DIR}/import/bmp_write.cpp
  ${PROJECT_SOURCE_DIR}/import/png_read.cpp)
target_link_libraries(vgalab-import PRIVATE vgalab_imagequant vgalab_png)
# The importer's sources as the native importer builds them: from the top of
# the tree, with the fixed layout's and the monitor's headers it reads.
target_include_directories(vgalab-import PRIVATE ${PROJECT_SOURCE_DIR})
# One factory, and the module's bytes inside its script: the page loads one
# file when a picture is imported, from the disk as from a host.
set(VGALAB_IMPORT_LINK_FLAGS
  -fexceptions -mbulk-memory
  -sMODULARIZE=1 -sEXPORT_NAME=VgalabImportModule -sENVIRONMENT=web -sSINGLE_FILE=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=0 -sFILESYSTEM=0
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "-sEXPORTED_FUNCTIONS=['_malloc','_free']")
string(REPLACE ";" " " import_link_flags "${VGALAB_IMPORT_LINK_FLAGS}")
set_target_properties(vgalab-import PROPERTIES LINK_FLAGS "${import_link_flags}" SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
