# ccache keeps rebuilds of the JUCE modules cheap across build flavours and clean clones.
find_program(PELINOR_CCACHE ccache)
if(PELINOR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${PELINOR_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${PELINOR_CCACHE}")
endif()
