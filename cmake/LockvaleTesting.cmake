# lv_add_unit_test(NAME SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program and registers it whole, as one CTest entry:
# every program must pass when run by itself, all its tests in one process
# and in their order, exactly as a person runs it from the shell. GoogleTest's
# output still names every case, and a failing one as
# "[  FAILED  ] Suite/Test.Case/name"; with GTEST_OUTPUT=xml:DIR/ (as the
# test command sets it) each program writes DIR/NAME.xml, one entry per case.
if(LOCKVALE_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

function(lv_add_unit_test name)
  if(NOT LOCKVALE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES LV_UNIT_TEST TRUE)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lv_test_support GTest::gtest GTest::gtest_main)
  lv_precompile_test(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  # A hang guard: the slowest program takes seconds.
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
endfunction()
