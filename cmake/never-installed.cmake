# dev/ and build-tools/ never ship: a rule there that installs anything stops
# the configure, so what the package holds stays visible from the tree.
function(kelwebatm_refuse_install_rules)
  set(found "")
  foreach(folder IN LISTS ARGN)
    file(GLOB_RECURSE scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt
         ${PROJECT_SOURCE_DIR}/${folder}/*.cmake)
    foreach(script IN LISTS scripts)
      # CMake's commands are case-blind; a comment is no rule.
      file(STRINGS ${script} rules REGEX "^[^#]*[Ii][Nn][Ss][Tt][Aa][Ll][Ll][ \t]*\\(")
      foreach(rule IN LISTS rules)
        if(rule MATCHES "(^|[^A-Za-z0-9_])[Ii][Nn][Ss][Tt][Aa][Ll][Ll][ \t]*\\(")
          file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${script})
          string(STRIP "${rule}" rule)
          string(APPEND found "\n  ${where}: ${rule}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "install rules under a folder that is never installed (${ARGN}):${found}")
  endif()
endfunction()
