# The two shapes every folder of the project builds: a static library of the sources of one
# folder of src/, and a GoogleTest program of the sources of one folder of tests/.

# orvenda_add_library(NAME [DIR SUBFOLDER] [EXCLUDE REGEX] [SOURCES FILE...] [LINKS TARGET...])
# A static library of every .cpp and .h in the calling folder (or its SUBFOLDER), less the files
# that match REGEX, plus SOURCES (generated files); src/ is on its include path and LINKS are
# linked publicly.
function(orvenda_add_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "SOURCES;LINKS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(dir ${dir}/${ARG_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# orvenda_add_test(NAME [LINKS TARGET...])
# A test program of every .cpp and .h in the calling folder, linked with LINKS and GoogleTest's
# main. The tests find the fixtures through ORVENDA_FIXTURES_DIR and the shared kit of
# tests/support/ as "support/…"; CTest learns the test names from the program when the tests
# run, with no display needed.
function(orvenda_add_test name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name}
                             PRIVATE ORVENDA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
