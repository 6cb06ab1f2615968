# One sanitizer set per build directory; the whole tree, JUCE included, is built with it.
if(PELINOR_SANITIZE)
    set(pelinor_sanitize_flags "-fsanitize=${PELINOR_SANITIZE}" -fno-omit-frame-pointer -g)
    # UBSan checks stay recoverable so that a suppression file can excuse one third-party function;
    # the test command runs with halt_on_error=1, so every other report still stops the test.
    add_compile_options(${pelinor_sanitize_flags})
    add_link_options("-fsanitize=${PELINOR_SANITIZE}")
endif()
