cmake_minimum_required(VERSION 3.20)
# The extension's identity against a table: [key, Firefox ID, release] ->
# development build, and the start of the message a configure stops with.
include(${IDENTITY})
set(dev_key "MIIBdevkey")
set(dev_id "webatm-bridge@kel-webatm.invalid")
set(cases
  # key|firefox id|release|development|problem starts with
  "MIIBdevkey|webatm-bridge@kel-webatm.invalid|OFF|ON|"
  "MIIBdevkey|webatm-bridge@kel-webatm.invalid|ON|ON|KELWEBATM_RELEASE: this build has the development signing key and the development Firefox add-on ID"
  "MIIBbankkey|webatm-bridge@kel-webatm.invalid|ON|ON|KELWEBATM_RELEASE: this build has the development Firefox add-on ID,"
  "MIIBdevkey|webatm@bank.example|ON|ON|KELWEBATM_RELEASE: this build has the development signing key,"
  "MIIBbankkey|webatm@bank.example|OFF|OFF|"
  "MIIBbankkey|webatm@bank.example|ON|OFF|"
  "MIIBbankkey|{8a7c2d1e-0b3f-4c5d-9e6f-123456789abc}|ON|OFF|"
  "MIIBbankkey|webatm@bank.example\", \"x@y|ON||KELWEBATM_FIREFOX_EXTENSION_ID: \"webatm@bank.example\", \"x@y\" is not"
  "MIIBbankkey|../../evil@x|ON||KELWEBATM_FIREFOX_EXTENSION_ID: \"../../evil@x\" is not"
  "MIIBbankkey| |ON||KELWEBATM_FIREFOX_EXTENSION_ID: \" \" is not")
set(failed "")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 key)
  list(GET fields 1 id)
  list(GET fields 2 release)
  list(GET fields 3 want_development)
  list(GET fields 4 want_problem)
  set(development "")
  kelwebatm_extension_identity("${key}" "${dev_key}" "${id}" "${dev_id}" "${release}" development problem)
  string(LENGTH "${want_problem}" length)
  string(SUBSTRING "${problem}" 0 ${length} problem_start)
  if(NOT "${development}" STREQUAL "${want_development}" OR NOT problem_start STREQUAL want_problem
     OR (want_problem STREQUAL "" AND NOT problem STREQUAL ""))
    string(APPEND failed "\n  ${row}: development ${development}, problem \"${problem}\"")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "identities judged wrongly:${failed}")
endif()
