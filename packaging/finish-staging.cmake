# Run by cpack on the staging tree (CPACK_TEMPORARY_INSTALL_DIRECTORY) before the
# package is made, doing what Debian's own tools do to a package's files:
# - man pages and the changelog compressed with gzip -9n (no name or time stamp in the
#   header, so the package is the same on every build);
# - the programs, already stripped of their symbols, also lose the .comment and .note
#   sections, which name only the compiler.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${status}")
  endif()
endfunction()

file(GLOB_RECURSE compressed "${root}/*/share/man/man1/*.1" "${root}/*/share/doc/vostra-util/changelog")
file(GLOB programs "${root}/*/bin/*")
if(NOT compressed OR NOT programs)
  message(FATAL_ERROR "no man pages, changelog or programs under ${root}")
endif()
foreach(file IN LISTS compressed)
  run(gzip -9nf "${file}")
endforeach()
foreach(program IN LISTS programs)
  run(strip --remove-section=.comment --remove-section=.note "${program}")
endforeach()
