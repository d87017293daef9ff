# Run by cpack after it wrote the packages (CPACK_POST_BUILD_SCRIPTS): each
# is opened, mended where CPack falls short of Debian's rules, and built again.
# - The package: CPack adds postinst and postrm scripts that call ldconfig for
#   any shared object under /usr/lib. The module is private (a folder of its
#   own, loaded by path), so ldconfig has nothing to do: the scripts go.
# - The debug package: CPack lists its files in md5sums by their build-tree
#   paths, and it has no documentation; the sums are written again, and its
#   documentation folder is a link to the package's, which it depends on.
# - Both, to be the same bytes wherever and whenever they are built: every
#   file's time is clamped to SOURCE_DATE_EPOCH (dpkg-deb does, and dates the
#   archive members by it), taken from the changelog when the caller did not
#   set it; the modes are 0755 for folders and programs, 0644 for the rest,
#   whatever the builder's umask.
# - The package's Installed-Size: CPack measures a link by what it points to
#   on the building machine, so the links into /usr in /etc count only where
#   the package is installed already; it is counted again from the package's
#   own tree as dpkg counts it (each file in KiB rounded up, a link or a
#   folder 1). The same for the debug package, whose Build-Ids CPack lists
#   in the order the building machine's folder gives them: they are sorted.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND dpkg-parsechangelog -l "${CMAKE_CURRENT_LIST_DIR}/changelog" -S Timestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH from ${CMAKE_CURRENT_LIST_DIR}/changelog")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

function(rebuild deb tree)
  execute_process(COMMAND chmod -R u=rwX,go=rX "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot set the modes in ${tree}")
  endif()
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

function(installed_size_mended tree)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_SYMLINK "${tree}/${entry}" OR IS_DIRECTORY "${tree}/${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${tree}/${entry}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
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
  file(READ "${tree}/DEBIAN/control" control)
  if(control MATCHES "\nBuild-Ids: ([0-9a-f ]+)\n")
    string(REPLACE " " ";" ids "${CMAKE_MATCH_1}")
    list(SORT ids)
    list(JOIN ids " " ids)
    string(REGEX REPLACE "\nBuild-Ids: [0-9a-f ]+\n" "\nBuild-Ids: ${ids}\n" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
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
  installed_size_mended("${tree}")
  rebuild("${deb}" "${tree}")
endforeach()
