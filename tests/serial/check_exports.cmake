# Fails unless the library exports exactly the six routines of rs232.h.
# Usage: cmake -DNM=<nm> -DLIBRARY=<librs232.so> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${listing}")
list(TRANSFORM names STRIP)
list(SORT names)
set(expected CLOSECOM DTR OPENCOM READBYTE RTS SENDBYTE)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "exported: ${names}; expected: ${expected}")
endif()
