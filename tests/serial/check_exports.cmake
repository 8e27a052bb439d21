# Fails unless the library exports exactly the routines EXPECTED (comma-separated: those rs232.h
# declares, as serial/rs232_routines.cmake reads them).
# Usage: cmake -DNM=<nm> -DLIBRARY=<librs232.so> -DEXPECTED=OPENCOM,... -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${listing}")
list(TRANSFORM names STRIP)
list(SORT names)
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)
if(NOT expected OR NOT names STREQUAL expected)
    message(FATAL_ERROR "exported: ${names}; expected: ${expected}")
endif()
