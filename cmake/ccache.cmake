# Every unit compiles through ccache, in its depend mode: on a miss (every unit of a
# fresh clone's build) ccache takes the unit's headers from the compiler's own
# dependency file instead of preprocessing the unit once more first, which cost a
# twentieth of a cold build. The units that use a precompiled header are cached only
# when ccache need not check the macros and __DATE__/__TIME__ of the header (it
# hashes the .gch instead). The settings travel in ccache's environment, added to
# what its configuration already says.
execute_process(COMMAND "${CCACHE_PROGRAM}" --get-config sloppiness
  OUTPUT_VARIABLE ZORVA_CCACHE_SLOPPINESS OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX REPLACE "[ ,]+" ";" ZORVA_CCACHE_SLOPPINESS "${ZORVA_CCACHE_SLOPPINESS}")
list(APPEND ZORVA_CCACHE_SLOPPINESS pch_defines time_macros)
list(REMOVE_ITEM ZORVA_CCACHE_SLOPPINESS "")
list(REMOVE_DUPLICATES ZORVA_CCACHE_SLOPPINESS)
list(JOIN ZORVA_CCACHE_SLOPPINESS "," ZORVA_CCACHE_SLOPPINESS)
find_program(ZORVA_ENV_PROGRAM env REQUIRED)
set(CMAKE_C_COMPILER_LAUNCHER "${ZORVA_ENV_PROGRAM}" CCACHE_DEPEND=1
  "CCACHE_SLOPPINESS=${ZORVA_CCACHE_SLOPPINESS}" "${CCACHE_PROGRAM}")
set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
# The debug information names the source folder as ".": with CCACHE_BASEDIR at the clone
# (the scripts set it), ccache then hashes the working folder as mapped, and a unit
# compiled in another clone of the same commit is found in the cache.
add_compile_options("-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.")
