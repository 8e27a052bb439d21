# The routines of the serial library's C interface, read from the RS232_API declarations of
# rs232.h: the one list from which the library's export files are made and against which the
# export checks compare. Sets KORVEL_RS232_ROUTINES, in the header's order.
set(KORVEL_RS232_HEADER ${CMAKE_CURRENT_LIST_DIR}/rs232.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVEL_RS232_HEADER})
file(READ ${KORVEL_RS232_HEADER} korvel_rs232_text)
string(REGEX MATCHALL "\nRS232_API[^;(]*RS232_CALL[ \t\r\n]+[A-Z0-9_]+[ \t]*\\("
    korvel_rs232_declarations "${korvel_rs232_text}")
set(KORVEL_RS232_ROUTINES "")
foreach(declaration IN LISTS korvel_rs232_declarations)
    string(REGEX REPLACE ".*RS232_CALL[ \t\r\n]+([A-Z0-9_]+)[ \t]*\\($" "\\1" name "${declaration}")
    list(APPEND KORVEL_RS232_ROUTINES ${name})
endforeach()
if(NOT KORVEL_RS232_ROUTINES)
    message(FATAL_ERROR "no RS232_API routine found in ${KORVEL_RS232_HEADER}")
endif()
