# Strict warnings for our own targets only; third-party headers are included as system headers.
function(quillmark_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
