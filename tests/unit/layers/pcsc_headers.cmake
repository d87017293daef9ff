cmake_minimum_required(VERSION 3.20)
# Fails when a folder other than card access includes a PC/SC header: what
# the layers above need of PC/SC has a name in card/access/card_outcome.h,
# the ground and the hosts need none. The kit (its reader driver and waiter)
# and the page reference (which documents PC/SC's codes) may.
set(folders plugin card/operations dialogs toolkit crypto sandbox settings origin clock hex wipe log
            hosts/webatm hosts/bridge-host web dev)
# Known exceptions, each to go (none now: the doctor asks the module).
set(exceptions "")
set(found "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  list(FILTER sources EXCLUDE REGEX "/node_modules/")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](PCSC/)?(winscard|pcsclite|wintypes|reader)\\.h[>\"]")
    if(lines AND NOT shown IN_LIST exceptions)
      list(APPEND found "${shown}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "PC/SC headers outside card access:\n  ${listed}")
endif()

# Inside card access, one door: only pcsc_calls.cpp calls the service (the
# status table names its codes, no function).
file(GLOB access "${SOURCE_DIR}/card/access/*.h" "${SOURCE_DIR}/card/access/*.cpp")
set(calling "")
foreach(source IN LISTS access)
  get_filename_component(name "${source}" NAME)
  if(name STREQUAL "pcsc_calls.cpp")
    continue()
  endif()
  file(STRINGS "${source}" calls REGEX "SCard[A-Z][A-Za-z]*[ \t]*\\(")
  if(calls)
    list(APPEND calling "card/access/${name}")
  endif()
endforeach()
if(calling)
  list(JOIN calling "\n  " listed)
  message(FATAL_ERROR "PC/SC calls outside card/access/pcsc_calls.cpp:\n  ${listed}")
endif()
