cmake_minimum_required(VERSION 3.20)
# Fails when a folder includes a header of a folder it may not call: the
# dialogs know no card, the plug-in reaches windows only through the card
# operations, card access reads no deployment setting, the ground depends on
# nothing of ours, the hosts reach the module only through its exported
# entries, and nothing points up (see the contributors' picture in README.md).
# Header names are unique across these folders, so a name says its folder.
# Within a row names are parted by commas: a semicolon would part the rows.

# What is not the module: the programs around it, their tools and the kit.
set(outside "hosts/webatm,hosts/bridge-host,web,devkit,build-tools,dev")
set(module "plugin,card/access,card/operations,dialogs,toolkit,crypto,sandbox")
set(ground "settings,origin,clock,hex,wipe,log")

# A rule: the folder, then the folders it may not reach.
set(rules
  "dialogs|card/access,card/operations,plugin,${outside}"
  "toolkit|dialogs,card/access,card/operations,plugin,${outside}"
  "card/access|card/operations,dialogs,toolkit,plugin,settings,origin,${outside}"
  "card/operations|plugin,toolkit,${outside}"
  "plugin|toolkit,dialogs,${outside}"
  "sandbox|settings,origin,crypto,card/access,card/operations,dialogs,toolkit,plugin,${outside}"
  "crypto|sandbox,settings,origin,card/access,card/operations,dialogs,toolkit,plugin,${outside}"
  # The ground: every message goes through the log seam, and that is all; the
  # origin check reads the settings.
  "settings|${module},origin,clock,hex,wipe,${outside}"
  "origin|${module},clock,hex,wipe,log,${outside}"
  "clock|${module},settings,origin,hex,wipe,log,${outside}"
  "hex|${module},settings,origin,clock,wipe,log,${outside}"
  "wipe|${module},settings,origin,clock,hex,log,${outside}"
  "log|${module},settings,origin,clock,hex,wipe,${outside}"
  # The hosts: the module's exported entries and the start-up entries alone.
  "hosts/webatm|${module},hosts/bridge-host,web,devkit,build-tools,dev"
  "hosts/bridge-host|${module},hosts/webatm,web,devkit,build-tools,dev"
  # The kit a bank installs uses the ground only.
  "devkit|${module},hosts/webatm,hosts/bridge-host,web,build-tools,dev"
  "web|${module},${ground},hosts/webatm,hosts/bridge-host,devkit,build-tools,dev"
  # The build-time programs read the module's tables; they need no tool.
  "build-tools|devkit,dev"
  "dev|${module},${ground},hosts/webatm,hosts/bridge-host,web,devkit,build-tools"
)
list(REMOVE_ITEM rules "")

# Headers a folder may include although their folder is closed to it.
set(allowed
  # The module's exported entries: the NPAPI entry points, the catalog, the readers' watch, the doctor's look at the cards.
  "hosts/webatm|npapi.h,np_object_life.h,main_fun_catalog.h,reader_watch_entry.h,card_look_entry.h"
  "hosts/bridge-host|npapi.h,np_object_life.h,main_fun_catalog.h,reader_watch_entry.h"
  # The start-up entries: the sandbox's and the renderer's launcher, and the card service's socket,
  # which card access names and the host hands to the sandbox (which knows nothing of PC/SC).
  "hosts/webatm|sandbox.h,program_rules.h,card_service_socket.h,tk_launcher.h"
  "hosts/bridge-host|sandbox.h,program_rules.h,card_service_socket.h,tk_launcher.h"
  # The kit's customer clicks where the windows draw their buttons: it reads the
  # windows' own layouts and the renderer's window names rather than a copy.
  "devkit|dialogs.h,dialog_layout.h,tk_protocol.h"
  # The keypad has no layout table: the kit builds its window on a backend
  # that shows nothing and reads its keys back.
  "devkit|DoInputDlg.h,tk_backend.h"
)
# Known exceptions, each to go: "source|header" with why (none now).
set(exceptions "")

set(found "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 folder)
  list(REMOVE_AT parts 0)
  set(headers "")
  foreach(closed IN LISTS parts)
    file(GLOB_RECURSE hs "${SOURCE_DIR}/${closed}/*.h")
    list(FILTER hs EXCLUDE REGEX "/node_modules/")
    foreach(h IN LISTS hs)
      get_filename_component(name "${h}" NAME)
      list(APPEND headers "${name}")
    endforeach()
  endforeach()
  foreach(entry IN LISTS allowed)
    string(REPLACE "|" ";" entry "${entry}")
    string(REPLACE "," ";" entry "${entry}")
    list(POP_FRONT entry owner)
    if(owner STREQUAL folder)
      list(REMOVE_ITEM headers ${entry})
    endif()
  endforeach()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  list(FILTER sources EXCLUDE REGEX "/node_modules/")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      get_filename_component(name "${included}" NAME)
      if(name IN_LIST headers AND NOT "${shown}|${name}" IN_LIST exceptions)
        list(APPEND found "${shown} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "includes that point up a layer:\n  ${listed}")
endif()
