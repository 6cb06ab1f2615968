# One sanitizer set per build directory; the whole tree, JUCE included, is built with it.
if(PELINOR_SANITIZE)
    # Line tables are all a sanitizer report needs for file:line stacks; full debug information made
    # each test program about 600 MB and the build directory 14 GB, more than a CI disk may hold.
    foreach(lang C CXX)
        foreach(config RELWITHDEBINFO DEBUG)
            string(REGEX REPLACE "(^| )-g( |$)" " " CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
        endforeach()
    endforeach()
    set(pelinor_sanitize_flags "-fsanitize=${PELINOR_SANITIZE}" -fno-omit-frame-pointer -g1)
    # UBSan checks stay recoverable so that a suppression file can excuse one third-party function;
    # the test command runs with halt_on_error=1, so every other report still stops the test.
    add_compile_options(${pelinor_sanitize_flags})
    add_link_options("-fsanitize=${PELINOR_SANITIZE}")
endif()
