# Configuring the project with a malformed build-time setting must fail with
# the setting's message, and with well-formed unusual values it must succeed.
# Each case configures a scratch build directory of its own.

set(_lv_scratch ${PROJECT_BINARY_DIR}/configure-checks)

function(lv_add_configure_test name setting value expected)
  add_test(NAME configure.${name}
           COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${_lv_scratch}/${name}
                   -DLOCKVALE_TESTS=OFF "-D${setting}=${value}")
  set_tests_properties(configure.${name} PROPERTIES LABELS configure
                       PASS_REGULAR_EXPRESSION "${expected}")
endfunction()

# CMake wraps long messages, so words may be separated by line breaks.
set(_lv_bad_host "LOCKVALE_VAULT_HOST.*is[ \n]+not[ \n]+a[ \n]+lower-case[ \n]+DNS[ \n]+name")
set(_lv_bad_id "LOCKVALE_APP_ID.*is[ \n]+not[ \n]+a[ \n]+reverse-domain[ \n]+identifier")

lv_add_configure_test(host_with_port_and_capitals LOCKVALE_VAULT_HOST "Vault.Example.com:8443" "${_lv_bad_host}")
lv_add_configure_test(host_upper_case LOCKVALE_VAULT_HOST "Vault.example.com" "${_lv_bad_host}")
lv_add_configure_test(host_with_path LOCKVALE_VAULT_HOST "vault.example.com/path" "${_lv_bad_host}")
lv_add_configure_test(host_with_trailing_dot LOCKVALE_VAULT_HOST "vault.example.com." "${_lv_bad_host}")
lv_add_configure_test(host_with_space LOCKVALE_VAULT_HOST "bad host" "${_lv_bad_host}")
lv_add_configure_test(host_with_quote LOCKVALE_VAULT_HOST "vault\".example.com" "${_lv_bad_host}")
lv_add_configure_test(host_empty_label LOCKVALE_VAULT_HOST "vault..example.com" "${_lv_bad_host}")
lv_add_configure_test(host_label_ends_with_hyphen LOCKVALE_VAULT_HOST "vault-.example.com" "${_lv_bad_host}")
lv_add_configure_test(host_label_of_64 LOCKVALE_VAULT_HOST
  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example.com" "${_lv_bad_host}")
lv_add_configure_test(app_id_parent LOCKVALE_APP_ID "../x" "${_lv_bad_id}")
lv_add_configure_test(app_id_slash LOCKVALE_APP_ID "app/lockvale.desktop" "${_lv_bad_id}")
lv_add_configure_test(app_id_double_dot LOCKVALE_APP_ID "app..desktop" "${_lv_bad_id}")
lv_add_configure_test(app_id_one_label LOCKVALE_APP_ID "lockvale" "${_lv_bad_id}")
lv_add_configure_test(app_id_trailing_dot LOCKVALE_APP_ID "app.lockvale." "${_lv_bad_id}")
# Well-formed values configure the whole project.
lv_add_configure_test(host_unusual_but_valid LOCKVALE_VAULT_HOST "xn--bcher-kva.9-vault.example"
                      "Build files have been written")
lv_add_configure_test(app_id_unusual_but_valid LOCKVALE_APP_ID "org.Example_app.desk-top2"
                      "Build files have been written")
