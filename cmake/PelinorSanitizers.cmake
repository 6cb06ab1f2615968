# One sanitizer set per build directory; the whole tree, JUCE included, is built with it.
if(PELINOR_SANITIZE)
    set(pelinor_sanitize_flags "-fsanitize=${PELINOR_SANITIZE}" -fno-omit-frame-pointer -g)
    if(PELINOR_SANITIZE MATCHES "undefined")
        list(APPEND pelinor_sanitize_flags -fno-sanitize-recover=all)
    endif()
    add_compile_options(${pelinor_sanitize_flags})
    add_link_options("-fsanitize=${PELINOR_SANITIZE}")
endif()
