# Run by cpack after it wrote the packages (CPACK_POST_BUILD_SCRIPTS): each
# is opened, mended where CPack falls short of Debian's rules, and built again.
# - The package: CPack adds postinst and postrm scripts that call ldconfig for
#   any shared object under /usr/lib. The module is private (a folder of its
#   own, loaded by path), so ldconfig has nothing to do: the scripts go.
# - The debug package: CPack lists its files in md5sums by their build-tree
#   paths, and it has no documentation; the sums are written again, and its
#   documentation folder is a link to the package's, which it depends on.
function(rebuild deb tree)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot build ${deb} again")
  endif()
  file(REMOVE_RECURSE "${tree}")
endfunction()

function(without_ldconfig tree)
  foreach(script postinst postrm)
    if(NOT EXISTS "${tree}/DEBIAN/${script}")
      continue()
    endif()
    file(STRINGS "${tree}/DEBIAN/${script}" lines)
    list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|\tldconfig|fi|)$")
    if(lines)
      message(FATAL_ERROR "${script} does more than ldconfig: ${lines}")
    endif()
    file(REMOVE "${tree}/DEBIAN/${script}")
  endforeach()
endfunction()

function(debug_package_mended tree package)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    file(MD5 "${tree}/${f}" sum)
    string(APPEND sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK "${package}" "${tree}/usr/share/doc/${package}-dbgsym" SYMBOLIC)
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/mending")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot open ${deb}")
  endif()
  if(deb MATCHES "\\.ddeb$")
    debug_package_mended("${tree}" "${CPACK_PACKAGE_NAME}")
  else()
    without_ldconfig("${tree}")
  endif()
  rebuild("${deb}" "${tree}")
endforeach()
