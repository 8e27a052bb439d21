# Run by CPack once it has staged the package's files: adds the packages that hold the libraries
# our programs link (found by dpkg-shlibdeps) to the package's dependencies.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlib_depends")
file(REMOVE_RECURSE "${work}")
# dpkg-shlibdeps wants to run beside a debian/control file; an empty one serves.
file(WRITE "${work}/debian/control" "")
set(files)
foreach(file IN LISTS CPACK_KORVEL_LINKED_FILES)
    list(APPEND files "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${file}")
endforeach()
execute_process(COMMAND dpkg-shlibdeps -O ${files}
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies (${result}):\n${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
