# Checks of the build-time settings, made before anything is generated from
# them: the vault host becomes the navigation gate's one trusted host and a
# string inside page scripts, the application identifier a directory name
# under the user's data directory. A value of the wrong shape must stop the
# build rather than produce a program that trusts or writes the wrong thing.

# A lower-case DNS name: dot-separated labels of a-z, 0-9 and "-" (not at
# either end of a label), each at most 63 bytes, 253 bytes in all. No port,
# no path, no trailing dot, no upper case (the URL parser lowers hosts, and
# the gate compares bytes).
function(lv_check_vault_host value)
  set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
  string(LENGTH "${value}" length)
  set(valid TRUE)
  if(NOT value MATCHES "^${label}(\\.${label})*$" OR length GREATER 253)
    set(valid FALSE)
  else()
    string(REPLACE "." ";" labels "${value}")
    foreach(part IN LISTS labels)
      string(LENGTH "${part}" part_length)
      if(part_length GREATER 63)
        set(valid FALSE)
      endif()
    endforeach()
  endif()
  if(NOT valid)
    message(FATAL_ERROR
      "LOCKVALE_VAULT_HOST \"${value}\" is not a lower-case DNS name: it must be labels of "
      "a-z, 0-9 and \"-\" separated by dots, without port, path or trailing dot "
      "(for example vault.lockvale.app).")
  endif()
endfunction()

# Reverse-domain notation: at least two dot-separated labels of letters,
# digits, "-" and "_". This excludes "/", "..", empty labels and the
# leading or trailing dots that could make it leave its directory.
function(lv_check_app_id value)
  if(NOT value MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$")
    message(FATAL_ERROR
      "LOCKVALE_APP_ID \"${value}\" is not a reverse-domain identifier: it must be at least "
      "two labels of letters, digits, \"-\" and \"_\" separated by dots, with no \"/\" or "
      "\"..\" (for example app.lockvale.desktop).")
  endif()
endfunction()

lv_check_vault_host("${LOCKVALE_VAULT_HOST}")
lv_check_app_id("${LOCKVALE_APP_ID}")
