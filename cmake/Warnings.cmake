# Strict warnings for our own targets; -Werror in CI.
function(vellzip_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
    if(VELLZIP_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
