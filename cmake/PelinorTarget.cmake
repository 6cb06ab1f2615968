# The one shared-code target: all of src/ plus the JUCE modules, compiled once per build flavour.

# The plug-in is an ARA 2 effect on the vendored ARA SDK (the framework's VST3 wrapper then offers
# the "ARA Main Factory Class" and the ARA entry points on the component).
juce_set_ara_sdk_path ("${CMAKE_CURRENT_SOURCE_DIR}/third_party/ara-sdk-2.2.0")

juce_add_plugin(Pelinor
    PRODUCT_NAME "Pelinor"
    COMPANY_NAME "Pelinor"
    BUNDLE_ID "com.pelinor.pelinor"
    PLUGIN_MANUFACTURER_CODE Peln
    PLUGIN_CODE Peln
    FORMATS VST3
    VST3_CATEGORIES Fx "Pitch Shift"
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_SYNTH FALSE
    IS_ARA_EFFECT TRUE
    ARA_FACTORY_ID "\"com.pelinor.pelinor.arafactory\""
    ARA_DOCUMENT_ARCHIVE_ID "\"com.pelinor.pelinor.aradocumentarchive.version1\""
    ARA_ANALYSIS_TYPES kARAContentTypeNotes
    ARA_TRANSFORMATION_FLAGS kARAPlaybackTransformationTimestretch
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The bundle lands at build/VST3/Pelinor.vst3 in every build flavour, where the host test loads it.
set(PELINOR_VST3_BUNDLE "${CMAKE_BINARY_DIR}/VST3/Pelinor.vst3")
set_target_properties(Pelinor_VST3 PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PELINOR_VST3_BUNDLE}/Contents/${JUCE_TARGET_ARCHITECTURE}-linux")

file(GLOB_RECURSE pelinor_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.h")
if(NOT PELINOR_BUILD_AAX)
    list(FILTER pelinor_sources EXCLUDE REGEX "/src/(platform/)?aax/")
endif()
target_sources(Pelinor PRIVATE ${pelinor_sources})

target_include_directories(Pelinor PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")

# Warnings for our own code only; the JUCE modules compile as their makers ship them.
set(PELINOR_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)
set_source_files_properties(${pelinor_sources} PROPERTIES COMPILE_OPTIONS "${PELINOR_WARNING_FLAGS}")

target_compile_definitions(Pelinor PRIVATE
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# The standalone program reads MP3 with the framework's decoder and plays through ALSA or JACK.
target_compile_definitions(Pelinor PRIVATE JUCE_USE_MP3AUDIOFORMAT=1 JUCE_ALSA=1 JUCE_JACK=1)
target_link_libraries(Pelinor PUBLIC PkgConfig::PELINOR_FFMPEG X11::X11)

# The interface typeface, compiled in so text renders the same everywhere (installed by scripts/deps).
set(PELINOR_SANS_FONT "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")
if(NOT EXISTS "${PELINOR_SANS_FONT}")
    message(FATAL_ERROR "Missing ${PELINOR_SANS_FONT}: run scripts/deps (fonts-liberation2)")
endif()
juce_add_binary_data(PelinorFontData
    HEADER_NAME PelinorFontData.h
    NAMESPACE PelinorFontData
    SOURCES "${PELINOR_SANS_FONT}")
set_target_properties(PelinorFontData PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(Pelinor
    PRIVATE
        PelinorFontData
        juce::juce_core
        juce::juce_cryptography
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags
    PUBLIC
        PkgConfig::PELINOR_SYSTEM_CODECS
        PkgConfig::FFTW3F
        Threads::Threads)

# Everything that links the shared code (tests, benchmarks, drivers) sees the same headers and
# definitions as the shared code itself, without compiling the JUCE modules a second time.
add_library(PelinorShared INTERFACE)
target_link_libraries(PelinorShared INTERFACE Pelinor)
target_include_directories(PelinorShared INTERFACE $<TARGET_PROPERTY:Pelinor,INCLUDE_DIRECTORIES>)
target_compile_options(PelinorShared INTERFACE ${PELINOR_WARNING_FLAGS})
target_compile_definitions(PelinorShared INTERFACE
    $<FILTER:$<TARGET_PROPERTY:Pelinor,COMPILE_DEFINITIONS>,EXCLUDE,^JUCE_SHARED_CODE>)

# The ARA library's plug-in side is compiled into the bundle by the framework's VST3 wrapper; the
# programs that link the shared code directly (tests, drivers, the standalone program) get the
# same translation unit once, as an object of its own.
add_library(PelinorAraLibrary OBJECT
    "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_ARA.cpp")
target_include_directories(PelinorAraLibrary PRIVATE $<TARGET_PROPERTY:Pelinor,INCLUDE_DIRECTORIES>)
target_compile_definitions(PelinorAraLibrary PRIVATE
    $<FILTER:$<TARGET_PROPERTY:Pelinor,COMPILE_DEFINITIONS>,EXCLUDE,^JUCE_SHARED_CODE>)
target_link_libraries(PelinorAraLibrary PRIVATE juce::juce_recommended_config_flags)
target_sources(PelinorShared INTERFACE $<TARGET_OBJECTS:PelinorAraLibrary>)

