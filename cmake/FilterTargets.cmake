# Shared build rules: plug-in libraries, SIMD source files, test programs.

# Both builds compute floating point the same way: SSE2 scalar maths, no
# fused multiply-add, so a double gives the same bits on Linux and Windows.
add_compile_options(-Wall -Wextra -ffp-contract=off)
# The test builds (test.sh) turn warnings in our own sources into errors; third-party code
# built here (GoogleTest) is exempted where it is added.
option(FILTERS_WERROR "Treat warnings in our sources as errors" OFF)
if(FILTERS_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$")
  # -mstackrealign: Windows keeps a 32-bit stack 4-byte aligned, so functions realign it
  # themselves for the 16- and 32-byte vectors they keep there.
  add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
  set(FILTERS_X86_32 ON)
else()
  set(FILTERS_X86_32 OFF)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(FILTERS_X86_64 ON)
else()
  set(FILTERS_X86_64 OFF)
endif()
if(WIN32 AND FILTERS_X86_64)
  # GCC cannot align 64-bit Windows stack frames beyond 16 bytes, yet spills AVX vectors with
  # aligned moves: the assembler turns every aligned vector move into an unaligned one.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()
if(WIN32)
  # One file for the user to copy: no libgcc, libstdc++ or winpthread DLL.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
if(FILTERS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(FILTERS_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The fuzz build (scripts/fuzz.sh, clang): every library and plug-in carries libFuzzer's
# coverage counters; only the fuzz targets link libFuzzer itself.
if(FILTERS_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link -Wno-unknown-warning-option)
endif()

set(FILTERS_PLUGIN_DIR ${CMAKE_BINARY_DIR}/plugins)
if(WIN32)
  set(FILTERS_PLUGIN_SUFFIX ".vdf")
  # Paths handed to the Windows programs under wine: drive Z: is the Linux root.
  set(FILTERS_PLUGIN_DIR_FOR_PROGRAMS "Z:${FILTERS_PLUGIN_DIR}")
else()
  set(FILTERS_PLUGIN_SUFFIX ".so")
  set(FILTERS_PLUGIN_DIR_FOR_PROGRAMS "${FILTERS_PLUGIN_DIR}")
endif()

# add_filter_plugin(<target> DELIVERABLE <name> SOURCES <files...> [LIBRARIES <libs...>])
# A plug-in module: build/plugins/<name>.so natively, <name>.vdf (a DLL) on Windows,
# exporting only the two module entry points.
function(add_filter_plugin target)
  cmake_parse_arguments(ARG "" "DELIVERABLE" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE plugin_api ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "${FILTERS_PLUGIN_SUFFIX}" OUTPUT_NAME "${ARG_DELIVERABLE}"
    LIBRARY_OUTPUT_DIRECTORY ${FILTERS_PLUGIN_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${FILTERS_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32)
    # Hidden visibility covers our own sources only; the version script also hides what the
    # static libraries inside bring along. (clang's sanitizer runtime lives in the program,
    # not in the module: the fuzz build leaves its symbols to be found at load.)
    if(NOT FILTERS_FUZZ)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin_exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin_exports.map)
  endif()
  set_property(GLOBAL APPEND PROPERTY FILTER_PLUGIN_TARGETS ${target})
endfunction()

# add_filter_dialog(<library> PLUGIN <plugin target> SOURCES <files...> WINDOWS <files...>
#                   [LIBRARIES <libs...>])
# A filter's settings dialog: its decisions (SOURCES) as a library built everywhere, so the
# tests run them natively; in the Windows build the plug-in adds the real dialog around them
# (WINDOWS: its Configure and the .rc with the template).
function(add_filter_dialog library)
  cmake_parse_arguments(ARG "" "PLUGIN" "SOURCES;WINDOWS;LIBRARIES" ${ARGN})
  add_library(${library} STATIC ${ARG_SOURCES})
  target_link_libraries(${library} PUBLIC dialog_layer ${ARG_LIBRARIES})
  set_target_properties(${library} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_sources(${ARG_PLUGIN} PRIVATE ${ARG_WINDOWS})
    target_link_libraries(${ARG_PLUGIN} PRIVATE ${library})
  endif()
endfunction()

# filter_simd_sources(<target> [SSE2 files...] [AVX2 files...] [AVX512 files...] [AVX512VBMI files...])
# Each file gets its instruction set's flags, and only those that the run-time check of
# its level proves (platform/cpu_features.h: DetectCpuLevel, MachineHas): the AVX2 level is
# AVX2 with BMI1, BMI2, LZCNT and POPCNT, the AVX-512 level that plus AVX-512 F, BW, VL and
# DQ; VBMI files are chosen only where the processor also reports VBMI. AVX2 is built for
# both processors (a 32-bit process has eight vector registers instead of sixteen, and the
# kernels use intrinsics only, so the compiler spills what does not fit); AVX-512 on
# x86-64 only, since no 32-bit test can run it (wine here runs on an emulator without
# AVX-512). The target learns what it has through FILTERS_HAVE_*.
set(FILTERS_SSE2_FLAGS -msse2)
set(FILTERS_AVX2_FLAGS -mavx2 -mbmi -mbmi2 -mlzcnt -mpopcnt)
# GCC's avx512fintrin.h makes its "undefined" vectors by initialising a variable with
# itself, which -Wmaybe-uninitialized reports wherever such an intrinsic is inlined into
# our code: a false positive of the compiler's own header, silenced for these files only.
set(FILTERS_AVX512_FLAGS -mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512dq -Wno-maybe-uninitialized)
set(FILTERS_AVX512VBMI_FLAGS ${FILTERS_AVX512_FLAGS} -mavx512vbmi)
function(filter_simd_sources target)
  cmake_parse_arguments(ARG "" "" "SSE2;AVX2;AVX512;AVX512VBMI" ${ARGN})
  target_sources(${target} PRIVATE ${ARG_SSE2})
  set_source_files_properties(${ARG_SSE2} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${FILTERS_SSE2_FLAGS}")
  target_compile_definitions(${target} PUBLIC FILTERS_HAVE_SSE2=1)
  if(ARG_AVX2 AND (FILTERS_X86_64 OR FILTERS_X86_32))
    target_sources(${target} PRIVATE ${ARG_AVX2})
    set_source_files_properties(${ARG_AVX2} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${FILTERS_AVX2_FLAGS}")
    target_compile_definitions(${target} PUBLIC FILTERS_HAVE_AVX2=1)
  endif()
  if(ARG_AVX512 AND FILTERS_X86_64)
    target_sources(${target} PRIVATE ${ARG_AVX512})
    set_source_files_properties(${ARG_AVX512} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${FILTERS_AVX512_FLAGS}")
    target_compile_definitions(${target} PUBLIC FILTERS_HAVE_AVX512=1)
  endif()
  if(ARG_AVX512VBMI AND FILTERS_X86_64)
    target_sources(${target} PRIVATE ${ARG_AVX512VBMI})
    set_source_files_properties(${ARG_AVX512VBMI} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS "${FILTERS_AVX512VBMI_FLAGS}")
    target_compile_definitions(${target} PUBLIC FILTERS_HAVE_AVX512VBMI=1)
  endif()
endfunction()

# How long a test may take. Under wine a hung process must cost seconds, not minutes: a few
# times the longest Windows test's usual time (the Rireda dialog test, 80 s on a loaded machine).
if(WIN32)
  set(FILTERS_TEST_TIMEOUT 240)
else()
  set(FILTERS_TEST_TIMEOUT 900)
endif()

# add_filter_test(<name> [SHOWS_WINDOWS] SOURCES <files...> [LIBRARIES <libs...>] [DEPENDS <targets...>]
#                 [LABELS <labels...>])
# A GoogleTest program run by CTest (through wine on the Windows build). Tests
# find the built plug-ins through FILTERS_PLUGIN_DIR. Tests that show windows take
# the display one at a time (two wine programs on one X server at once have failed)
# and carry the label `display`; tests/CMakeLists.txt lists the labels.
function(add_filter_test name)
  cmake_parse_arguments(ARG "SHOWS_WINDOWS;BANDS" "" "SOURCES;LIBRARIES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE plugin_api gtest gtest_main ${ARG_LIBRARIES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    FILTERS_PLUGIN_DIR="${FILTERS_PLUGIN_DIR_FOR_PROGRAMS}"
    FILTERS_PLUGIN_SUFFIX="${FILTERS_PLUGIN_SUFFIX}")
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${FILTERS_TEST_TIMEOUT})
  set(labels ${ARG_LABELS})
  if(ARG_BANDS)
    # Runs frames in bands of rows on several threads (its *Concurrent* cases): the
    # ThreadSanitizer build (test.sh) builds these programs only, by the target band_tests.
    list(APPEND labels threads bands)
    list(REMOVE_DUPLICATES labels)
    set_property(GLOBAL APPEND PROPERTY FILTER_BAND_TESTS ${name})
  endif()
  if(ARG_SHOWS_WINDOWS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
    list(APPEND labels display)
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()
