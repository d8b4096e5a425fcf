# Builds a small project with a precompiled header that reads a header of a system folder, changes that header's size
# and gives it an older time, as a package upgrade leaves it, once in place and once replaced by a new file, and checks
# that the next build makes the precompiled header again and succeeds, and that the one after it has no work to do.
# cmake -DCOMPILER=<c++ compiler> -DMODULE=<PchInputs.cmake> -DWORK=<empty folder to use> -P PchCheck.cmake
file(REMOVE_RECURSE ${WORK})
set(source ${WORK}/source)
set(header ${source}/system/probe.h)
file(WRITE ${header} "#pragma once\ninline int Probe() { return 41; }\n")
file(WRITE ${source}/pch.h "#include <probe.h>\n")
file(WRITE ${source}/empty.cpp "")
file(WRITE ${source}/main.cpp "#include <probe.h>\nint main() { return Probe() - 41; }\n")
# With debug information the compiler reads the header's lines from the file, and so checks its size.
file(WRITE ${source}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(probe CXX)
include(${MODULE})
add_compile_options(-g -isystem \${CMAKE_SOURCE_DIR}/system \"SHELL:-Xclang -fno-pch-timestamp\")
add_library(probe_pch OBJECT empty.cpp)
target_precompile_headers(probe_pch PRIVATE pch.h)
add_executable(probe main.cpp)
target_precompile_headers(probe REUSE_FROM probe_pch)
kvn_check_precompiled_headers(probe_pch)
")

function(run expected)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT output MATCHES "${expected}")
        message(FATAL_ERROR "${ARGN} exited ${status}, wanted ${expected}:\n${output}")
    endif()
endfunction()

# Gives the header another size and a time a day older than the one it had.
function(age_header how)
    file(TIMESTAMP ${header} seconds "%s" UTC)
    math(EXPR older "${seconds} - 86400")
    if(how STREQUAL "in place")
        file(APPEND ${header} "// A later release.\n")
    else()
        file(READ ${header} text)
        file(WRITE ${header}.new "${text}// Another release.\n")
        file(RENAME ${header}.new ${header})
    endif()
    execute_process(COMMAND touch -d @${older} ${header} COMMAND_ERROR_IS_FATAL ANY)
    # Something that uses the precompiled header is compiled again.
    file(TOUCH ${source}/main.cpp)
endfunction()

run("" ${CMAKE_COMMAND} -S source -B build -G Ninja -DCMAKE_CXX_COMPILER=${COMPILER})
run("Linking" ${CMAKE_COMMAND} --build build)
run("no work to do" ${CMAKE_COMMAND} --build build)
foreach(how IN ITEMS "in place" "replaced")
    age_header(${how})
    run("probe.h changed after .*cmake_pch.hxx.pch was built: building it again.*Linking" ${CMAKE_COMMAND} --build build)
    run("no work to do" ${CMAKE_COMMAND} --build build)
endforeach()
