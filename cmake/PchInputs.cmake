# Run by the build before the precompiled header: cmake -DCOMPILER=... -DTARGET=... -DDEFINES=... -DHEADER=...
# -DOUTPUT=... -P PchInputs.cmake
#
# Writes OUTPUT, a header that the precompiled header includes, holding a fingerprint of every file that HEADER
# includes: its path, size and time. The file changes only when the fingerprint does. A package upgrade keeps the
# headers' times from the package, often older than the precompiled header, so the build's own dependency check
# would not see them change; this file does, and being an input, it also keeps ccache from serving the old header.
set(command ${COMPILER} -std=c++20 -x c++-header -M ${HEADER})
if(TARGET)
    list(APPEND command --target=${TARGET})
endif()
foreach(definition IN LISTS DEFINES)
    list(APPEND command -D${definition})
endforeach()
execute_process(COMMAND ${command} OUTPUT_VARIABLE rules ERROR_VARIABLE errors RESULT_VARIABLE status)

if(status EQUAL 0)
    # "target: a b \" lines: the files are what follows the colon.
    string(REPLACE "\\\n" " " rules "${rules}")
    string(REGEX REPLACE "^[^:]*:" "" rules "${rules}")
    separate_arguments(files UNIX_COMMAND "${rules}")
    set(fingerprint "")
    foreach(file IN LISTS files)
        if(EXISTS ${file})
            file(SIZE ${file} size)
            file(TIMESTAMP ${file} time "%s" UTC)
            string(APPEND fingerprint "${file} ${size} ${time}\n")
        endif()
    endforeach()
else()
    # The header does not compile: the fingerprint of the complaint, so that the precompiled header is built again and
    # its own error shows.
    set(fingerprint "${errors}")
endif()
string(SHA256 digest "${fingerprint}")
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "// What the precompiled header includes, as a fingerprint: ${digest}\n")
