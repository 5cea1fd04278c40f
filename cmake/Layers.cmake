# Each layer is one static library made of every source file under its folder, so a new
# file needs no edit here. Sources of a layer: *.cpp below the folder, excluding main files.
function(coiltrek_layer name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT _srcs)
    # A layer without sources yet still links: give it one empty unit.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "namespace { [[maybe_unused]] int unused_; }\n")
    set(_srcs ${_empty})
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  coiltrek_unity_layer(${name} ${_srcs})
endfunction()

# A target whose sources are compiled in the groups their UNITY_GROUP names. In a unit an
# included source file counts as a header to GCC, so a type of its anonymous namespace in a member
# of one of its classes (or a TEST_F's fixture there) would be warned of as if a header did it.
# Each file is still compiled exactly once, so nothing is shared across units: not a fault here.
function(coiltrek_grouped_units target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# The sources of a layer folder are compiled a few at a time as one unit (a unity build): most of
# a unit's cost under the sanitizers is the headers it shares with its neighbours (the standard
# library, JSON, the layer's own headers) and the inline code they bring, which a group pays once.
# A folder is split into groups of at most COILTREK_UNITY_LAYER_SIZE files, so that two cores
# still have units to share. Names a source defines for itself, in its anonymous namespace too,
# must not clash with the other sources of its folder (STYLE.md); a source that cannot share a
# unit (one that includes system headers which define common names as macros, like Xlib's) sets
# SKIP_UNITY_BUILD_INCLUSION. To build each file alone while hunting a clash:
# -DCOILTREK_UNITY_LAYERS=OFF.
option(COILTREK_UNITY_LAYERS "Compile the sources of each layer folder as a few units" ON)
set(COILTREK_UNITY_LAYER_SIZE 8 CACHE STRING "Most source files in one unit of a layer")
function(coiltrek_unity_layer target)
  if(NOT COILTREK_UNITY_LAYERS)
    return()
  endif()
  coiltrek_grouped_units(${target})
  # Source properties belong to the folder that defines the target.
  get_target_property(_home ${target} SOURCE_DIR)
  set(_dirs)
  foreach(_s ${ARGN})
    get_filename_component(_d ${_s} DIRECTORY)
    list(APPEND _dirs ${_d})
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  foreach(_d ${_dirs})
    set(_in ${ARGN})
    list(FILTER _in INCLUDE REGEX "^${_d}/[^/]+$")
    list(SORT _in)
    list(LENGTH _in _n)
    # Even groups: ceil(n / size) of them, the files dealt out in order.
    math(EXPR _groups "(${_n} + ${COILTREK_UNITY_LAYER_SIZE} - 1) / ${COILTREK_UNITY_LAYER_SIZE}")
    math(EXPR _per "(${_n} + ${_groups} - 1) / ${_groups}")
    file(RELATIVE_PATH _g ${PROJECT_SOURCE_DIR} ${_d})
    string(MAKE_C_IDENTIFIER "${_g}" _g)
    set(_i 0)
    foreach(_s ${_in})
      math(EXPR _k "${_i} / ${_per}")
      set_source_files_properties(${_s} DIRECTORY ${_home} PROPERTIES UNITY_GROUP ${_g}_${_k})
      math(EXPR _i "${_i} + 1")
    endforeach()
  endforeach()
endfunction()

# Registers a test program with CTest as `count` gtest shards (GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX), each a CTest test with a timeout. One process per shard instead of one
# per test: the program's start (sanitizer runtimes, SDL, fonts) is paid a few times, and the
# tests are found when the shards run, not by running the program during the build. Every
# test still runs, each with the clean slate the test main gives it. One test alone:
# <program> --gtest_filter=Suite.Name.
set(COILTREK_TEST_SHARDS 4 CACHE STRING "Shards per test program")
function(coiltrek_test_shards target)
  set(_count ${COILTREK_TEST_SHARDS})
  if(ARGC GREATER 1)
    set(_count ${ARGV1})
  endif()
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    set(_test ${target}.shard${_i}of${_count})
    add_test(NAME ${_test} COMMAND ${target})
    set_tests_properties(${_test} PROPERTIES TIMEOUT 300
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${_count};GTEST_SHARD_INDEX=${_i}")
  endforeach()
endfunction()

# The test files of one folder are compiled as one unit (a unity build): the headers they share
# (gtest, the layers, SDL, JSON) are read once per folder instead of once per file. So the
# names a test file defines for itself must not clash with its neighbours' (STYLE.md). A new
# folder only ever joins its own files.
option(COILTREK_UNITY_TESTS "Compile the test files of each folder as one unit" ON)
function(coiltrek_unity_by_folder target)
  if(NOT COILTREK_UNITY_TESTS)
    return()
  endif()
  coiltrek_grouped_units(${target})
  foreach(_s ${ARGN})
    get_filename_component(_d ${_s} DIRECTORY)
    file(RELATIVE_PATH _g ${PROJECT_SOURCE_DIR} ${_d})
    string(MAKE_C_IDENTIFIER "${_g}" _g)
    set_source_files_properties(${_s} PROPERTIES UNITY_GROUP ${_g})
  endforeach()
endfunction()

# One test program per folder of tests/, run as a few shards. The libraries after the folder
# are linked in (the layer under test, the shared test helpers it needs). The files named in
# COILTREK_TESTS_OF_THEIR_OWN are left out.
function(coiltrek_tests name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*Test.cpp)
  # Test files built into programs of their own.
  if(COILTREK_TESTS_OF_THEIR_OWN)
    list(REMOVE_ITEM _srcs ${COILTREK_TESTS_OF_THEIR_OWN})
  endif()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  coiltrek_unity_by_folder(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock coiltrek_testmain)
  # Network tests run against the bundled game server, started in-process.
  if(TARGET coiltrek_gameserver)
    target_link_libraries(${name} PRIVATE coiltrek_gameserver)
  endif()
  # The test main sets the environment every test needs (source tree, offscreen SDL drivers).
  coiltrek_test_shards(${name})
endfunction()
