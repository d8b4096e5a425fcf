# The kinds of target in this project. Each takes its sources from the folder that declares it.

# One header, precompiled twice: with and without the test framework.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/Empty.cpp CONTENT "")
foreach(pch kvn_pch kvn_test_pch)
    add_library(${pch} OBJECT ${PROJECT_BINARY_DIR}/Empty.cpp)
    target_precompile_headers(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/Pch.h)
endforeach()
target_compile_definitions(kvn_test_pch PRIVATE KVN_TESTS)
target_link_libraries(kvn_test_pch PRIVATE GTest::gmock GTest::gtest)
include(${CMAKE_CURRENT_LIST_DIR}/PchInputs.cmake)
kvn_check_precompiled_headers(kvn_pch kvn_test_pch)

add_custom_target(benchmarks)
add_custom_target(fuzzers)

# Under ThreadSanitizer each program and test binary carries the races it must not report (see the file).
function(kvn_sanitizer_settings target)
    if(KVN_SANITIZER STREQUAL "thread")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TsanSuppressions.cpp)
    endif()
endfunction()

# Adds each folder below `parent` that has a CMakeLists.txt.
function(kvn_add_subdirectories parent)
    file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# Gives `target` every source below the current folder and its SIBLINGS, except those in the EXCLUDE folders or files.
function(kvn_folder_sources target pch)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;SIBLINGS" ${ARGN})
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR PARENT_PATH parent)
    list(TRANSFORM ARG_SIBLINGS REPLACE "(.+)" "${parent}/\\1/*.cpp")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp ${ARG_SIBLINGS})
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${excluded}(/|$)")
    endforeach()
    if(NOT sources)
        set(sources ${PROJECT_BINARY_DIR}/Empty.cpp)
    endif()
    target_sources(${target} PRIVATE ${sources})
    target_precompile_headers(${target} REUSE_FROM ${pch})
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# kvn_library(<name> [PUBLIC libs...] [PRIVATE libs...] [EXCLUDE paths...] [SIBLINGS folders...]): the shared
# library kvn_<name>.
function(kvn_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;EXCLUDE;SIBLINGS" ${ARGN})
    add_library(kvn_${name} SHARED)
    kvn_folder_sources(kvn_${name} kvn_pch EXCLUDE ${ARG_EXCLUDE} SIBLINGS ${ARG_SIBLINGS})
    target_include_directories(kvn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kvn_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    # A library's calls and references to its own functions bind to them when it is linked, so that the loader does not
    # look their names up across every library at start-up. Data stays interposable: a template's static member or an
    # inline function's static local must be one object in the whole process, whichever library uses it. So do type_info
    # objects; only the names they point to stay inside the library (see the map).
    target_link_options(kvn_${name} PRIVATE LINKER:-Bsymbolic-functions
                        LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/LibrarySymbols.map)
    set_property(TARGET kvn_${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/LibrarySymbols.map)
endfunction()

# kvn_program(<name> SOURCES files... LINK libs...)
function(kvn_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_precompile_headers(${name} REUSE_FROM kvn_pch)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    kvn_sanitizer_settings(${name})
endfunction()

# kvn_test_support(<name> LINK libs...): fixtures that several test folders share, as kvn_support_<name>.
function(kvn_test_support name)
    cmake_parse_arguments(ARG "" "" "LINK;EXCLUDE" ${ARGN})
    add_library(kvn_support_${name} STATIC)
    kvn_folder_sources(kvn_support_${name} kvn_test_pch EXCLUDE ${ARG_EXCLUDE})
    target_include_directories(kvn_support_${name} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(kvn_support_${name} PUBLIC KVN_TESTS)
    target_link_libraries(kvn_support_${name} PUBLIC GTest::gmock GTest::gtest ${ARG_LINK})
endfunction()

# kvn_tests(<name> [SLOW] LINK libs... [DEPENDS targets...] [EXCLUDE paths...] [WATCHED regex]): the binary
# <name>-tests. CTest runs each test in its own process. SLOW has CTest start
# them before the others, so that the longest ones do not run on alone at the end. WATCHED matches the names of the
# tests that bound each of their cases by a watchdog of their own (see below).
function(kvn_tests name)
    cmake_parse_arguments(ARG "SLOW" "WATCHED" "LINK;DEPENDS;EXCLUDE" ${ARGN})
    set(target ${name}-tests)
    add_executable(${target})
    kvn_folder_sources(${target} kvn_test_pch EXCLUDE ${ARG_EXCLUDE})
    target_link_libraries(${target} PRIVATE kvn_support_main ${ARG_LINK})
    kvn_sanitizer_settings(${target})
    if(ARG_DEPENDS)
        add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    # Also labelled by its top folder below tests/, so that `ctest -L host` runs every binary under tests/host.
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" top "${folder}")
    if(NOT top STREQUAL name)
        set_property(DIRECTORY APPEND PROPERTY LABELS ${top})
    endif()
    # An emulated processor runs the tests many times slower, and those that draw in software slower still.
    set(timeout 180)
    # The sweeps' samples that play days of the SDK bound each case by a watchdog of their own, which names the case
    # that hung: up to 600 s a case (Testing::SweepCaseLimit's fallback there; a day of the day sweeps may go 300 s
    # without progress). Their limit here is twice that, so that their watchdog speaks first also after the days that
    # learn the cases ran long on a loaded machine.
    set(watched_timeout 1200)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(timeout 2700)
        set(watched_timeout 2700)
    endif()
    set(cost 0)
    if(ARG_SLOW)
        set(cost 1000)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES LABELS ${name} TIMEOUT ${timeout} COST ${cost})
    # The tests are listed only as CTest starts (PRE_TEST), so the watched ones get their limit from a file that CTest
    # reads after the list.
    if(ARG_WATCHED)
        set(watched ${CMAKE_CURRENT_BINARY_DIR}/${target}-watched.cmake)
        file(WRITE ${watched}
             "foreach(test IN LISTS ${target}_TESTS)\n"
             "    if(test MATCHES [==[${ARG_WATCHED}]==])\n"
             "        set_tests_properties(\"\${test}\" PROPERTIES TIMEOUT ${watched_timeout})\n"
             "    endif()\n"
             "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${watched})
    endif()
endfunction()

# kvn_benchmarks(<name> LINK libs... [DEPENDS targets...]): the binary <name>-bench.
function(kvn_benchmarks name)
    cmake_parse_arguments(ARG "" "" "LINK;DEPENDS;EXCLUDE" ${ARGN})
    add_executable(${name}-bench)
    kvn_folder_sources(${name}-bench kvn_pch EXCLUDE ${ARG_EXCLUDE})
    target_link_libraries(${name}-bench PRIVATE kvn_bench_support ${ARG_LINK})
    if(ARG_DEPENDS)
        add_dependencies(${name}-bench ${ARG_DEPENDS})
    endif()
    if(KVN_SANITIZER)
        set_target_properties(${name}-bench PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    add_dependencies(benchmarks ${name}-bench)
endfunction()

# kvn_fuzzer(<name> <source> LINK libs...): the binary <name>-fuzz. Seeds, if any, lie in corpus/<name> beside it.
# In the fuzz preset it is libFuzzer's; under AddressSanitizer without libFuzzer it is linked to a driver that runs each
# input it is given once (fuzz/Replay.cpp), which is how CI replays the corpora; elsewhere the source is only compiled,
# so that it cannot rot unnoticed.
function(kvn_fuzzer name source)
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    if(KVN_FUZZ)
        add_executable(${name}-fuzz ${source})
        target_link_options(${name}-fuzz PRIVATE -fsanitize=fuzzer)
    elseif(KVN_SANITIZER MATCHES "address")
        if(NOT TARGET kvn_fuzz_replay)
            add_library(kvn_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/fuzz/Replay.cpp)
            target_precompile_headers(kvn_fuzz_replay REUSE_FROM kvn_pch)
        endif()
        add_executable(${name}-fuzz ${source})
        target_link_libraries(${name}-fuzz PRIVATE kvn_fuzz_replay)
    else()
        add_library(${name}-fuzz OBJECT ${source})
    endif()
    target_precompile_headers(${name}-fuzz REUSE_FROM kvn_pch)
    target_link_libraries(${name}-fuzz PRIVATE ${ARG_LINK})
    add_dependencies(fuzzers ${name}-fuzz)
endfunction()
