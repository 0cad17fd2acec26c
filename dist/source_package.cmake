# Read by cpack (CPACK_PROJECT_CONFIG_FILE). The source tarball holds the
# files that git tracks, as they are in the work tree, and nothing else: no
# build directory, nothing a test or an editor left behind. The CI wiring
# (.ci/) is the repository's, not the source's, and stays out. Outside a git
# checkout cpack copies the source tree less CPACK_SOURCE_IGNORE_FILES.
if(NOT CPACK_INSTALLED_DIRECTORIES OR NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()  # the binary package
endif()
# The Debian package's /usr is no place in a source tree.
unset(CPACK_PACKAGING_INSTALL_PREFIX)
list(GET CPACK_INSTALLED_DIRECTORIES 0 NEVI_SOURCE_DIR)
find_program(_nevi_git git)
if(NOT _nevi_git OR NOT EXISTS "${NEVI_SOURCE_DIR}/.git")
  # cpack matches these against whole paths: the build directories are
  # those at the top of the source tree, wherever that tree lies.
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _nevi_top "${NEVI_SOURCE_DIR}")
  set(CPACK_IGNORE_FILES "^${_nevi_top}/(\\.git|\\.ci|build[^/]*|out)(/|$)" "\\.swp$" "/__pycache__/")
  return()
endif()
execute_process(COMMAND "${_nevi_git}" -c core.quotepath=off ls-files
                WORKING_DIRECTORY "${NEVI_SOURCE_DIR}"
                OUTPUT_VARIABLE _nevi_files RESULT_VARIABLE _nevi_status)
if(NOT _nevi_status EQUAL 0)
  message(FATAL_ERROR "git ls-files in ${NEVI_SOURCE_DIR} failed (${_nevi_status}): no source tarball")
endif()
string(REPLACE "\n" ";" _nevi_files "${_nevi_files}")
set(_nevi_stage "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/nevi_info_tracked")
file(REMOVE_RECURSE "${_nevi_stage}")
foreach(_nevi_file IN LISTS _nevi_files)
  # A file deleted in the work tree but not yet in git's index is left out.
  if(_nevi_file AND NOT _nevi_file MATCHES "^\\.ci/" AND EXISTS "${NEVI_SOURCE_DIR}/${_nevi_file}")
    get_filename_component(_nevi_dir "${_nevi_file}" DIRECTORY)
    file(COPY "${NEVI_SOURCE_DIR}/${_nevi_file}" DESTINATION "${_nevi_stage}/${_nevi_dir}")
  endif()
endforeach()
set(CPACK_INSTALLED_DIRECTORIES "${_nevi_stage};/")
set(CPACK_IGNORE_FILES "")
