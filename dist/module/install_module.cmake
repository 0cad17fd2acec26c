# Run by `cmake --install` (and by cpack): writes the module file with the
# paths of the prefix being installed into, which `--prefix` may have chosen
# after configuring, and installs it like any other file.
# Set beforehand: NEVI_MODULE_TEMPLATE, NEVI_MODULE_STAGE (a directory in the
# build tree), NEVI_MODULE_DIR, NEVI_MODULE_NAME, the NEVI_MODULE_* texts that the
# template names, and the install directories NEVI_MODULE_BINDIR,
# NEVI_MODULE_MANDIR, NEVI_MODULE_DATAROOTDIR and NEVI_MODULE_DIR, each
# relative to the prefix or absolute.
foreach(_nevi_dir NEVI_MODULE_BINDIR NEVI_MODULE_MANDIR NEVI_MODULE_DATAROOTDIR NEVI_MODULE_DIR)
  if(NOT IS_ABSOLUTE "${${_nevi_dir}}")
    set(${_nevi_dir} "${CMAKE_INSTALL_PREFIX}/${${_nevi_dir}}")
  endif()
endforeach()
# Installs of one build tree may run side by side (into different prefixes,
# or cpack beside `cmake --install`): each stages its file in a directory of
# its own, named after its destination and a random part, and removes it.
string(MD5 _nevi_destination "$ENV{DESTDIR}|${NEVI_MODULE_DIR}")
string(RANDOM LENGTH 12 _nevi_random)
set(_nevi_stage_dir "${NEVI_MODULE_STAGE}/${_nevi_destination}-${_nevi_random}")
configure_file("${NEVI_MODULE_TEMPLATE}" "${_nevi_stage_dir}/${NEVI_MODULE_NAME}" @ONLY)
file(INSTALL DESTINATION "${NEVI_MODULE_DIR}" TYPE FILE
     FILES "${_nevi_stage_dir}/${NEVI_MODULE_NAME}")
file(REMOVE_RECURSE "${_nevi_stage_dir}")
