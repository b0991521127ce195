# lv_add_unit_test(NAME [ONE_PROCESS] SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program. By default each of its tests becomes a CTest
# entry of its own, run in a process of its own, so that tests holding process
# state (a display, the environment, child processes) cannot disturb each other.
#
# ONE_PROCESS registers the whole program as one CTest entry instead. Under the
# sanitizers a process start costs far more than a table case, so programs made
# of pure, stateless tables run this way; GoogleTest's output still names every
# case, and a failing one as "[  FAILED  ] Suite/Test.Case/name".
if(LOCKVALE_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(lv_add_unit_test name)
  if(NOT LOCKVALE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ONE_PROCESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES LV_UNIT_TEST TRUE)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lv_test_support GTest::gtest GTest::gtest_main)
  lv_precompile_test(${name})
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES LABELS unit)
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      PROPERTIES LABELS unit
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
