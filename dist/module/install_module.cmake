# Run by `cmake --install` (and by cpack): writes the module file with the
# paths of the prefix being installed into, which `--prefix` may have chosen
# after configuring, and installs it like any other file.
# Set beforehand: NEVI_MODULE_TEMPLATE, NEVI_MODULE_STAGE (a file in the build
# tree), NEVI_MODULE_DIR, NEVI_MODULE_NAME, the NEVI_MODULE_* texts that the
# template names, and the install directories NEVI_MODULE_BINDIR,
# NEVI_MODULE_MANDIR, NEVI_MODULE_DATAROOTDIR and NEVI_MODULE_DIR, each
# relative to the prefix or absolute.
foreach(_nevi_dir NEVI_MODULE_BINDIR NEVI_MODULE_MANDIR NEVI_MODULE_DATAROOTDIR NEVI_MODULE_DIR)
  if(NOT IS_ABSOLUTE "${${_nevi_dir}}")
    set(${_nevi_dir} "${CMAKE_INSTALL_PREFIX}/${${_nevi_dir}}")
  endif()
endforeach()
configure_file("${NEVI_MODULE_TEMPLATE}" "${NEVI_MODULE_STAGE}" @ONLY)
file(INSTALL DESTINATION "${NEVI_MODULE_DIR}" TYPE FILE RENAME "${NEVI_MODULE_NAME}"
     FILES "${NEVI_MODULE_STAGE}")
