# A precompiled header records the size of each header it read, and the compiler refuses it once one differs. Ninja
# compares modification times only, and a package manager installs headers with the package's own older times, so
# after an upgrade of the system's headers nothing would build the header again and every compile would fail on it.
#
# kvn_check_precompiled_headers(<target>...) has each build first check whether any file that the targets' precompiled
# headers were made from changed after them (a new size, content, inode or time all move its status change time), and
# remove such a header, so that the build makes it and everything that uses it again. The check rides on the step that
# ninja runs before every build, the check of the build files themselves: its stamp is one of their inputs that it never
# rewrites, so when nothing changed ninja regenerates nothing and still has no work to do.
function(kvn_check_precompiled_headers)
    set(pchs)
    foreach(target IN LISTS ARGN)
        list(APPEND pchs ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.pch)
    endforeach()
    set(compiler ${CMAKE_CXX_COMPILER})
    if(CMAKE_CXX_COMPILER_TARGET)
        list(APPEND compiler --target=${CMAKE_CXX_COMPILER_TARGET})
    endif()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/precompiled-headers.checked)
    set(always ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/precompiled-headers.check)
    add_custom_command(OUTPUT ${always} BYPRODUCTS ${stamp}
                       COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PchInputs.sh ${stamp} ${pchs} -- ${compiler}
                       COMMENT "Checking the headers of the precompiled headers" VERBATIM)
    set_source_files_properties(${always} PROPERTIES SYMBOLIC ON)
    add_custom_target(check_precompiled_headers DEPENDS ${always})
    # CMake drops an input of the build files that does not exist yet.
    if(NOT EXISTS ${stamp})
        file(WRITE ${stamp} "")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stamp})
endfunction()
