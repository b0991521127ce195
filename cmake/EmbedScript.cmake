# lv_embed_script(<output-variable> SCRIPT <file.js> HEADER <header.h>
#                 FUNCTION <namespace::function> [VAULT_HOST <host>])
# Embeds a page script in the program: generates a C++ file defining
# `std::string_view <function>()` (declared in <header>) that returns the
# script's text byte for byte, and stores that file's path in
# <output-variable> for the library's sources. With VAULT_HOST, every
# @LOCKVALE_VAULT_HOST@ in the script becomes the host, escaped for a
# JavaScript string literal. Editing the script re-runs the configuration.
function(lv_embed_script output_variable)
  cmake_parse_arguments(ARG "" "SCRIPT;HEADER;FUNCTION;VAULT_HOST" "" ${ARGN})
  get_filename_component(script_path ${ARG_SCRIPT} ABSOLUTE)
  get_filename_component(script_name ${ARG_SCRIPT} NAME)
  get_filename_component(script_stem ${ARG_SCRIPT} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script_path})
  file(READ ${script_path} script_text)
  set(script_note "")
  if(DEFINED ARG_VAULT_HOST)
    # The host goes inside JavaScript string literals.
    string(REPLACE "\\" "\\\\" host "${ARG_VAULT_HOST}")
    string(REPLACE "\"" "\\\"" host "${host}")
    string(REPLACE "@LOCKVALE_VAULT_HOST@" "${host}" script_text "${script_text}")
    set(script_note " with the vault host written in")
  endif()
  string(FIND "${script_text}" ")lvjs\"" delimiter_found)
  if(NOT delimiter_found EQUAL -1)
    message(FATAL_ERROR "${script_name} must not contain the raw string delimiter )lvjs\"")
  endif()
  string(REGEX MATCH "^(.*)::([^:]+)$" qualified "${ARG_FUNCTION}")
  set(script_namespace ${CMAKE_MATCH_1})
  set(script_function ${CMAKE_MATCH_2})
  set(script_header ${ARG_HEADER})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${script_stem}Text.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ScriptText.cpp.in ${generated} @ONLY)
  set(${output_variable} ${generated} PARENT_SCOPE)
endfunction()
