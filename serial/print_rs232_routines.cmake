# Prints the serial library's routines, one a line, as the build reads them from rs232.h, for
# scripts outside the build (scripts/check-dll-exports):
#   cmake -P serial/print_rs232_routines.cmake
include(${CMAKE_CURRENT_LIST_DIR}/rs232_routines.cmake)
foreach(name IN LISTS KORVEL_RS232_ROUTINES)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${name})
endforeach()
