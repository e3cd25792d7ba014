# Warnings for our own targets; third-party headers are included as system headers. Warnings
# stop the build only when QUILLMARK_WERROR is on (scripts/test.sh turns it on), so that a
# compiler release with a new or false warning never keeps a user from building.
option(QUILLMARK_WERROR "Treat compiler warnings as errors" OFF)
function(quillmark_warnings target)
    if(MSVC)
        # The sources are UTF-8 (names like "Café.fos" in tests and texts).
        target_compile_options(${target} PRIVATE /W4 /utf-8 /permissive-)
        if(QUILLMARK_WERROR)
            target_compile_options(${target} PRIVATE /WX)
        endif()
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra)
        if(QUILLMARK_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()
