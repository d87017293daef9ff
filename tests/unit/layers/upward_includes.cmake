cmake_minimum_required(VERSION 3.20)
# Fails when a layer includes a header of a layer it may not call: the
# dialogs know no card, the plug-in reaches windows only through the card
# operations, card access reads no deployment setting, and nothing points up
# (see the contributors' picture in README.md). A rule: the layer's folder,
# then the folders it may not reach.
set(rules
  "dialogs|card/access;card/operations;plugin"
  "toolkit|dialogs;card/access;card/operations;plugin"
  "card/access|card/operations;dialogs;toolkit;plugin;settings"
  "card/operations|plugin;toolkit"
  "plugin|toolkit;dialogs"
  "sandbox|settings;card/access;card/operations;dialogs;toolkit;plugin"
)
set(found "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(REMOVE_AT parts 0)
  set(headers "")
  foreach(forbidden IN LISTS parts)
    file(GLOB_RECURSE hs RELATIVE "${SOURCE_DIR}/${forbidden}" "${SOURCE_DIR}/${forbidden}/*.h")
    foreach(h IN LISTS hs)
      get_filename_component(name "${h}" NAME)
      list(APPEND headers "${name}")
    endforeach()
  endforeach()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      get_filename_component(name "${included}" NAME)
      if(name IN_LIST headers)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        list(APPEND found "${shown} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "includes that point up a layer:\n  ${listed}")
endif()
