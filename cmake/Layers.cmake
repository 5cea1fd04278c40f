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

# Deals the given files of `target` out to unity units: each folder's files stay together, a
# folder of `size` files or more takes units of its own (split into even groups of at most `size`
# files when `split` is true, one unit otherwise), and smaller folders share units, each put into
# the first unit (in the order of their paths) that still has room for it. Every unit has a fixed
# cost, the headers its files share (the standard library, JSON, gtest, the layers' own) and the
# inline code they bring, which under the sanitizers is most of it: a folder of one or two small
# files is cheaper beside its neighbours than alone.
function(coiltrek_deal_units target size split)
  coiltrek_grouped_units(${target})
  # Source properties belong to the folder that defines the target.
  get_target_property(_home ${target} SOURCE_DIR)
  set(_files ${ARGN})
  set(_dirs)
  foreach(_s ${_files})
    get_filename_component(_d ${_s} DIRECTORY)
    list(APPEND _dirs ${_d})
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  list(SORT _dirs)
  set(_packNames)  # the units small folders share, and how many files each holds
  set(_packSizes)
  foreach(_d ${_dirs})
    set(_in ${_files})
    list(FILTER _in INCLUDE REGEX "^${_d}/[^/]+$")
    list(SORT _in)
    list(LENGTH _in _n)
    file(RELATIVE_PATH _g ${PROJECT_SOURCE_DIR} ${_d})
    string(MAKE_C_IDENTIFIER "${_g}" _g)
    if(_n GREATER_EQUAL size)
      set(_groups 1)
      if(split)
        # Even groups: ceil(n / size) of them, the files dealt out in order.
        math(EXPR _groups "(${_n} + ${size} - 1) / ${size}")
      endif()
      math(EXPR _per "(${_n} + ${_groups} - 1) / ${_groups}")
      set(_i 0)
      foreach(_s ${_in})
        math(EXPR _k "${_i} / ${_per}")
        set_source_files_properties(${_s} DIRECTORY ${_home} PROPERTIES UNITY_GROUP ${_g}_${_k})
        math(EXPR _i "${_i} + 1")
      endforeach()
      continue()
    endif()
    # The first shared unit with room for the whole folder, or a new one named after it.
    set(_unit "")
    list(LENGTH _packSizes _packs)
    if(_packs GREATER 0)
      math(EXPR _last "${_packs} - 1")
      foreach(_p RANGE ${_last})
        list(GET _packSizes ${_p} _used)
        math(EXPR _after "${_used} + ${_n}")
        if(_after LESS_EQUAL size)
          list(GET _packNames ${_p} _unit)
          list(REMOVE_AT _packSizes ${_p})
          list(INSERT _packSizes ${_p} ${_after})
          break()
        endif()
      endforeach()
    endif()
    if(NOT _unit)
      set(_unit ${_g}_shared)
      list(APPEND _packNames ${_unit})
      list(APPEND _packSizes ${_n})
    endif()
    set_source_files_properties(${_in} DIRECTORY ${_home} PROPERTIES UNITY_GROUP ${_unit})
  endforeach()
endfunction()

# The sources of a layer are compiled a few at a time as one unit (a unity build): a folder of at
# least COILTREK_UNITY_LAYER_SIZE files is split into even groups of at most that many, so that
# two cores still have units to share; smaller folders of the layer share units of up to that
# many files. Names a source defines for itself, in its anonymous namespace too, must not clash
# with the other sources of its layer (STYLE.md); a source that cannot share a unit (one that
# includes system headers which define common names as macros, like Xlib's) sets
# SKIP_UNITY_BUILD_INCLUSION. To build each file alone while hunting a clash:
# -DCOILTREK_UNITY_LAYERS=OFF.
option(COILTREK_UNITY_LAYERS "Compile the sources of each layer as a few units" ON)
set(COILTREK_UNITY_LAYER_SIZE 8 CACHE STRING "Most source files in one unit of a layer")
function(coiltrek_unity_layer target)
  if(NOT COILTREK_UNITY_LAYERS)
    return()
  endif()
  coiltrek_deal_units(${target} ${COILTREK_UNITY_LAYER_SIZE} TRUE ${ARGN})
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

# The test files of a folder are compiled as one unit (a unity build): the headers they share
# (gtest, the layers, SDL, JSON) are read once per unit instead of once per file. A folder of
# fewer than COILTREK_UNITY_TEST_SIZE files shares its unit with other small folders of the same
# test program. So the names a test file defines for itself must not clash with those of the
# other test files of its program (STYLE.md).
option(COILTREK_UNITY_TESTS "Compile the test files of each program as a few units" ON)
set(COILTREK_UNITY_TEST_SIZE 8 CACHE STRING "Most test files of small folders in one unit")
function(coiltrek_unity_by_folder target)
  if(NOT COILTREK_UNITY_TESTS)
    return()
  endif()
  coiltrek_deal_units(${target} ${COILTREK_UNITY_TEST_SIZE} FALSE ${ARGN})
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
