# Checked builds, each in a build folder of its own:
# - ZAVO_SANITIZE: everything with AddressSanitizer, our own code with UndefinedBehaviorSanitizer
#   too (scripts/test --sanitize);
# - ZAVO_FUZZ: the same with clang's libFuzzer instrumentation, and the fuzz targets of
#   tests/fuzz (scripts/fuzz).
# - ZAVO_TSAN: ThreadSanitizer, which cannot share a build with AddressSanitizer: only the
#   instrument, what it needs and its thread test program (scripts/test --threads), the framework
#   included, since an unchecked framework shows its own locks as races.
# In the suite's checked build the framework's sources get AddressSanitizer only: its own
# undefined behaviour is not ours to mend, and every check of our code stays fatal. The fuzz
# build checks the framework for undefined behaviour as well (ZAVO_FRAMEWORK_CHECK_FLAGS): the
# readers hand outside input to its parsers, and what the input makes them do there (an int that
# overflows in the JSON reader) is ours to keep out.
option (ZAVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option (ZAVO_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)
option (ZAVO_TSAN "Build only the instrument's thread test, all of it with ThreadSanitizer" OFF)

if (ZAVO_TSAN)
    if (ZAVO_FUZZ OR ZAVO_SANITIZE)
        message (FATAL_ERROR "ZAVO_TSAN needs a build folder of its own, without ZAVO_SANITIZE and ZAVO_FUZZ")
    endif()
    add_compile_options (-fsanitize=thread -O1 -fno-omit-frame-pointer -g1)
    add_link_options (-fsanitize=thread)
    set (ZAVO_BUILD_INSTRUMENT_PLUGIN OFF CACHE BOOL "Build ZavoVST as a VST3 plug-in and a stand-alone program" FORCE)
endif()

set (ZAVO_CHECK_FLAGS)
set (ZAVO_FRAMEWORK_CHECK_FLAGS)
if (ZAVO_FUZZ OR ZAVO_SANITIZE)
    set (instrument -fsanitize=address)
    if (ZAVO_FUZZ)
        if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message (FATAL_ERROR "ZAVO_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
        endif()
        set (instrument -fsanitize=fuzzer-no-link,address)
        # Less the check of null pointers handed to the C library with a length of 0, which
        # the framework does throughout (copying an empty block) and which does no harm, and
        # the few checks FrameworkChecks.ignore names, each with its reason.
        set (ZAVO_FRAMEWORK_CHECK_FLAGS -fsanitize=undefined -fno-sanitize=nonnull-attribute -fno-sanitize-recover=undefined
            -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/FrameworkChecks.ignore)
    endif()
    # -O1 keeps the checked builds quick to compile and their reports readable.
    add_compile_options (${instrument} -O1 -fno-omit-frame-pointer -g1)
    add_link_options (-fsanitize=address,undefined)
    set (ZAVO_CHECK_FLAGS -fsanitize=undefined -fno-sanitize-recover=undefined)
endif()
if (CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The warning set names a few options only gcc knows.
    list (APPEND ZAVO_CHECK_FLAGS -Wno-unknown-warning-option)
endif()
