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
endfunction()

# One test program per folder of tests/, each test registered with CTest and a timeout.
function(coiltrek_tests name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*Test.cpp)
  if(NOT _srcs)
    return()
  endif()
  file(GLOB_RECURSE _support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  if(NOT name STREQUAL "platform_tests")
    list(APPEND _support ${PROJECT_SOURCE_DIR}/tests/support/services/ServicesReset.cpp)
  endif()
  add_executable(${name} ${_srcs} ${_support})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock coiltrek_testmain)
  # Network tests run against the bundled game server, started in-process.
  if(TARGET coiltrek_gameserver)
    target_link_libraries(${name} PRIVATE coiltrek_gameserver)
  endif()
  # The test main sets the environment every test needs (source tree, offscreen SDL drivers).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
