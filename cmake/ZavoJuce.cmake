# JUCE, compiled once into the static library zavo_juce. Every other target links it and
# sees one set of module definitions and include directories.

find_package (JUCE CONFIG REQUIRED)
if (NOT JUCE_VERSION VERSION_GREATER_EQUAL 7.0.5)
    message (FATAL_ERROR "JUCE 7.0.5 or later is needed, found ${JUCE_VERSION}")
endif()

find_package (PkgConfig REQUIRED)
pkg_check_modules (ZAVO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib libcurl)
pkg_check_modules (ZAVO_JACK REQUIRED IMPORTED_TARGET jack)

set (ZAVO_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_dsp juce_osc)

set (ZAVO_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_XRANDR=1 JUCE_USE_XINERAMA=1 JUCE_USE_XCURSOR=1 JUCE_USE_XRENDER=1)

add_library (zavo_juce STATIC)
foreach (module IN LISTS ZAVO_JUCE_MODULES)
    target_link_libraries (zavo_juce PRIVATE juce::${module})
endforeach()
target_compile_definitions (zavo_juce PUBLIC ${ZAVO_JUCE_DEFINITIONS}
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1 _NDEBUG=1>)
target_link_libraries (zavo_juce PUBLIC PkgConfig::ZAVO_CODECS)
target_include_directories (zavo_juce SYSTEM PRIVATE ${ZAVO_JACK_INCLUDE_DIRS})

# The module targets are interface libraries: re-export what their consumers need.
foreach (module IN LISTS ZAVO_JUCE_MODULES)
    get_target_property (incs juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
    if (incs)
        target_include_directories (zavo_juce SYSTEM INTERFACE ${incs})
    endif()
    get_target_property (defs juce::${module} INTERFACE_COMPILE_DEFINITIONS)
    if (defs)
        target_compile_definitions (zavo_juce INTERFACE ${defs})
    endif()
endforeach()
# JUCE's own sources compile quietly; our targets get the warning set below.
target_compile_options (zavo_juce PRIVATE -w ${ZAVO_FRAMEWORK_CHECK_FLAGS})
