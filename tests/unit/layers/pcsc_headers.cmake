cmake_minimum_required(VERSION 3.20)
# Fails when a folder other than card access includes a PC/SC header: what
# the layers above need of PC/SC has a name in card/access/card_outcome.h,
# the ground and the hosts need none. The kit (its reader driver and waiter)
# and the page reference (which documents PC/SC's codes) may.
set(folders plugin card/operations dialogs toolkit crypto sandbox settings clock hex wipe log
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
