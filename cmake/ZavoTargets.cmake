# Helpers that give every ZavoStudio target the same warnings, precompiled header and linker.

set (ZAVO_WARNINGS
    -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized -Wunused-parameter
    -Wsign-compare -Wsign-conversion -Wunreachable-code -Wcast-align
    -Wno-implicit-fallthrough $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized> -Wno-ignored-qualifiers
    -Wswitch-enum -Wredundant-decls -Wno-strict-overflow -Wshadow -Woverloaded-virtual
    -Wreorder -Wzero-as-null-pointer-constant)

find_program (ZAVO_MOLD mold)
find_program (ZAVO_CCACHE ccache)
if (ZAVO_CCACHE)
    # Paths relative to the checkout, so that several checkouts share one cache.
    set (launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${ZAVO_CCACHE}")
    set (CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set (CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
# Keep the compiler's temporary files in memory rather than in /tmp.
add_compile_options (-pipe)
if (ZAVO_MOLD)
    add_link_options (-fuse-ld=mold)
endif()

set (ZAVO_PCH_HEADER "${CMAKE_CURRENT_LIST_DIR}/ZavoPch.h")

# One precompiled header for the whole tree: it is large (hundreds of MB), so every target
# reuses this one rather than building its own.
add_library (zavo_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/ZavoPch.cpp")
target_link_libraries (zavo_pch PUBLIC zavo_juce)
target_compile_options (zavo_pch PRIVATE ${ZAVO_WARNINGS} ${ZAVO_CHECK_FLAGS})
target_precompile_headers (zavo_pch PRIVATE "${ZAVO_PCH_HEADER}")

function (zavo_setup_target target)
    target_compile_options (${target} PRIVATE ${ZAVO_WARNINGS} ${ZAVO_CHECK_FLAGS})
    target_include_directories (${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_precompile_headers (${target} REUSE_FROM zavo_pch)
endfunction()

# zavo_add_library (name DIRS folder... DEPS target...)
# Compiles every .cpp directly inside each folder.
function (zavo_add_library name)
    cmake_parse_arguments (ARG "" "" "DIRS;DEPS" ${ARGN})
    set (sources)
    foreach (dir IN LISTS ARG_DIRS)
        file (GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
        list (APPEND sources ${found})
    endforeach()
    if (NOT sources)
        # A subsystem whose folder holds no sources yet still gives its dependants a target.
        set (sources "${PROJECT_SOURCE_DIR}/cmake/ZavoPch.cpp")
    endif()
    add_library (${name} STATIC ${sources})
    target_link_libraries (${name} PUBLIC zavo_juce ${ARG_DEPS})
    zavo_setup_target (${name})
endfunction()

# zavo_add_test (name DIRS folder... DEPS target... [DEFS definition...] [LAUNCHER program]
#                [LABEL label] [LOCK resource])
# One GoogleTest program per test folder; ctest sees every case. A launcher runs the program
# (for listing and for every case) with the program and its arguments as its own arguments.
# LABEL gives every case a ctest label (interface tests share "ui"); LOCK makes the cases hold a
# ctest resource lock, so no two tests that need the same machine-wide resource run at once.
function (zavo_add_test name)
    cmake_parse_arguments (ARG "" "LAUNCHER;LABEL;LOCK" "DIRS;DEPS;DEFS" ${ARGN})
    set (sources)
    foreach (dir IN LISTS ARG_DIRS)
        file (GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
        list (APPEND sources ${found})
    endforeach()
    if (NOT sources)
        return()
    endif()
    add_executable (${name} ${sources})
    target_link_libraries (${name} PRIVATE zavo_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions (${name} PRIVATE ${ARG_DEFS})
    zavo_setup_target (${name})
    if (ARG_LAUNCHER)
        set_target_properties (${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_LAUNCHER}")
    endif()
    set (props TIMEOUT 600)
    if (ARG_LABEL)
        list (APPEND props LABELS ${ARG_LABEL})
    endif()
    if (ARG_LOCK)
        list (APPEND props RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests (${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${props})
endfunction()

# zavo_add_bench (name SOURCE file DEPS target...)
function (zavo_add_bench name)
    cmake_parse_arguments (ARG "" "SOURCE" "DEPS" ${ARGN})
    add_executable (${name} ${ARG_SOURCE})
    target_link_libraries (${name} PRIVATE ${ARG_DEPS})
    zavo_setup_target (${name})
endfunction()
