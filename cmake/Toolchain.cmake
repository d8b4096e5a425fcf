if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    message(FATAL_ERROR "clang 19 or later is required (GCC 12 destroys temporaries inside a co_await expression "
                        "twice). Configure with a preset: cmake --preset dev")
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# A header changed while a file that includes it compiles must not be cached: in depend mode ccache hashes the headers
# after the compile, so the old object would be filed under the new header and handed to every later build.
find_program(KVN_CCACHE ccache)
if(KVN_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_DEPEND=1 ${KVN_CCACHE})
endif()

# Every target compiles with the same flags, so that all of them can share a precompiled header.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -ffp-contract=off -fPIC -pthread
                    -fno-semantic-interposition "SHELL:-Xclang -fno-pch-timestamp")
add_compile_definitions(FMT_SHARED GLM_FORCE_CTOR_INIT GLM_FORCE_XYZW_ONLY)
add_link_options(-fuse-ld=mold -pthread)

if(KVN_SANITIZER)
    add_compile_options(-fsanitize=${KVN_SANITIZER} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${KVN_SANITIZER})
else()
    # A library that reaches into a later layer fails to link.
    add_link_options(LINKER:--no-undefined)
endif()

if(KVN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
