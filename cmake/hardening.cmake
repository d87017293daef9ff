# Debian's hardening flags for the release and package builds: stack
# protector (strong), _FORTIFY_SOURCE, format security, full RELRO with
# -z now, control-flow protection. Taken from dpkg-buildflags (all features)
# where it is installed, else the same flags by hand; only the hardening
# flags are kept, so the build type still decides optimisation and debug
# information. The sanitizer and fuzz trees go without: their instrumentation
# replaces these checks, and _FORTIFY_SOURCE needs an optimised build.
option(KELWEBATM_HARDEN "Build with Debian's hardening flags" ON)
if(NOT KELWEBATM_HARDEN OR KELWEBATM_SANITIZE OR KELWEBATM_FUZZ)
  return()
endif()

set(kelwebatm_harden_compile -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2)
set(kelwebatm_harden_link -Wl,-z,relro -Wl,-z,now)
find_program(KELWEBATM_DPKG_BUILDFLAGS dpkg-buildflags)
if(KELWEBATM_DPKG_BUILDFLAGS)
  set(kelwebatm_harden_compile)
  set(kelwebatm_harden_link)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${KELWEBATM_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-Wl,")
        if(flag MATCHES "^-Wl,-z,")
          list(APPEND kelwebatm_harden_link ${flag})
        endif()
      elseif(flag MATCHES "^(-fstack-protector|-fstack-clash-protection|-fcf-protection)"
             OR flag MATCHES "^(-Wformat|-Werror=format|-D_FORTIFY_SOURCE)")
        list(APPEND kelwebatm_harden_compile ${flag})
      endif()
    endforeach()
  endforeach()
endif()
# Control-flow protection, where this dpkg does not add it yet.
if(NOT kelwebatm_harden_compile MATCHES "-fcf-protection" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  list(APPEND kelwebatm_harden_compile -fcf-protection)
endif()
list(REMOVE_DUPLICATES kelwebatm_harden_compile)
list(REMOVE_DUPLICATES kelwebatm_harden_link)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(FILTER kelwebatm_harden_compile EXCLUDE REGEX "^-D_FORTIFY_SOURCE")  # needs optimisation
endif()
add_compile_options(${kelwebatm_harden_compile})
add_link_options(${kelwebatm_harden_link})
message(STATUS "hardening: ${kelwebatm_harden_compile} ${kelwebatm_harden_link}")
