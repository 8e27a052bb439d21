# Build settings as INTERFACE targets: every real target links them PRIVATE.

add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(KORVEL_WARNINGS_AS_ERRORS)
    target_compile_options(korvel_warnings INTERFACE -Werror)
endif()

# KORVEL_SANITIZE: empty, "address,undefined", "thread", or "fuzzer,address,undefined".
add_library(korvel_sanitizers INTERFACE)
if(KORVEL_SANITIZE)
    target_compile_options(korvel_sanitizers INTERFACE
        -fsanitize=${KORVEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(korvel_sanitizers INTERFACE -fsanitize=${KORVEL_SANITIZE})
endif()
