# Precompiled headers. Most of a translation unit's compile time here goes on
# nlohmann::json and (in the tests) GoogleTest: both are parsed once per build
# into a donor target's precompiled header, and every program library and every
# unit test program reuses it (REUSE_FROM), so their flags match by
# construction. GTK and WebKitGTK stay out of them: pure logic must not see the
# toolkit without including it, and those headers parse in about a second.
#
# lv_precompile_program(<target>...)  the program's libraries and executables
# lv_precompile_test(<target>)        a unit test program (lv_add_unit_test)
option(LOCKVALE_PRECOMPILED_HEADERS "Reuse precompiled standard, JSON and test framework headers" ON)
if(LOCKVALE_FUZZ)
  # The fuzz build adds instrumentation options to some libraries only.
  set(LOCKVALE_PRECOMPILED_HEADERS OFF)
endif()

set(_lv_common_headers <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional>
    <string> <string_view> <utility> <variant> <vector>)

if(LOCKVALE_PRECOMPILED_HEADERS)
  # A precompiled header is used only where the same macros are predefined. GTK's and the
  # thread library's flags bring -pthread (which defines _REENTRANT) to some targets, so
  # every target gets it, the donors included.
  add_compile_options(-pthread)
  set(_lv_donor_source ${PROJECT_BINARY_DIR}/precompiled/donor.cpp)
  file(CONFIGURE OUTPUT ${_lv_donor_source} CONTENT "// The donor of a precompiled header.\n")

  add_library(lv_precompiled_program OBJECT ${_lv_donor_source})
  target_link_libraries(lv_precompiled_program PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(lv_precompiled_program PRIVATE ${_lv_common_headers} <nlohmann/json.hpp>)

  if(LOCKVALE_TESTS)
    add_library(lv_precompiled_test OBJECT ${_lv_donor_source})
    target_link_libraries(lv_precompiled_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest)
    target_precompile_headers(lv_precompiled_test PRIVATE
      ${_lv_common_headers} <nlohmann/json.hpp> <gtest/gtest.h>)
  endif()
endif()

function(lv_precompile_program)
  if(NOT LOCKVALE_PRECOMPILED_HEADERS)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM lv_precompiled_program)
  endforeach()
endfunction()

function(lv_precompile_test target)
  if(NOT LOCKVALE_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM lv_precompiled_test)
endfunction()

# Every static library and executable defined in <directory> and below, other
# than the unit test programs.
function(lv_precompile_directory directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(is_test ${target} LV_UNIT_TEST)
    if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" AND NOT is_test)
      lv_precompile_program(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    lv_precompile_directory(${subdirectory})
  endforeach()
endfunction()
