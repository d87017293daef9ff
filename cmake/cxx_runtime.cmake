# The bridge host and the module it loads, which a page waits for as they
# start, carry the C++ runtime inside them (hidden: the module's exports
# are its version script's) rather than load libstdc++.so, whose loading
# and linking is about a third of the host's start. The sanitizer and fuzz
# trees keep the shared runtime their instrumentation expects.
function(kelwebatm_own_cxx_runtime target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KELWEBATM_SANITIZE AND NOT KELWEBATM_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
