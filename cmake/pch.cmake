# Precompiled headers: the headers that nearly every unit of a layer parses are
# parsed once per target instead of once per unit. Each list under cmake/pch/ holds
# only what its layer may include (scripts/check-includes), so that no unit can lean
# on a precompiled header for a header its layer must not use; the compiler's own
# header is precompiled only for the units that include it themselves.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
#
# GCC 12 forgets the warning pragmas of a precompiled header, and libstdc++ silences
# GCC's false -Warray-bounds reports on std::string with such pragmas; they need -O2,
# which the C++ tests' own units are never compiled with, so they may precompile.

# ccache hashes a unit's .gch instead of preprocessing the header when GCC names it.
if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fpch-preprocess)
endif()

# zorva_precompile(TARGET LIST): TARGET's units get cmake/pch/LIST.hpp precompiled.
# The list is named as <pch/LIST.hpp>, found through an include folder, so that the header
# CMake generates around it holds no path of this clone: that path would keep another
# clone's build from finding the precompiled header, and so every unit, in the cache.
function(zorva_precompile target list)
  target_precompile_headers(${target} PRIVATE "<pch/${list}.hpp>")
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
endfunction()

# zorva_matching(OUT REGEX SOURCES...): the SOURCES with a line that matches REGEX.
function(zorva_matching out regex)
  set(found "")
  foreach(src IN LISTS ARGN)
    file(STRINGS "${src}" hit REGEX "${regex}" LIMIT_COUNT 1)
    if(hit)
      list(APPEND found "${src}")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zorva_including(OUT HEADER SOURCES...): the SOURCES that include "HEADER" themselves.
function(zorva_including out header)
  zorva_matching(found "^#include \"${header}\"" ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
