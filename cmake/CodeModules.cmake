# Downloadable code. Each build folder makes a key pair of its own; releases are signed elsewhere, with kvn-pack.
set(KVN_PRIVATE_KEY ${PROJECT_BINARY_DIR}/keys/development.key)
set(KVN_PUBLIC_KEY ${PROJECT_BINARY_DIR}/keys/development.pub)
set(KVN_MODULE_DIR ${PROJECT_BINARY_DIR}/modules)

# kvn_code_module(<target> NAME <module name> [PATCH] SOURCES files... [LINK libs...]): builds a shared object and
# signs it into modules/<module name>.dll.bytes or, for a PATCH, .patch.bytes.
function(kvn_code_module target)
    cmake_parse_arguments(ARG "PATCH" "NAME" "SOURCES;LINK" ${ARGN})
    add_library(${target}-image MODULE ${ARG_SOURCES})
    target_precompile_headers(${target}-image REUSE_FROM kvn_pch)
    set_target_properties(${target}-image PROPERTIES DEFINE_SYMBOL "")
    target_link_libraries(${target}-image PRIVATE kvn_platform ${ARG_LINK})

    set(kind module)
    set(container ${KVN_MODULE_DIR}/${ARG_NAME}.dll.bytes)
    if(ARG_PATCH)
        set(kind patch)
        set(container ${KVN_MODULE_DIR}/${ARG_NAME}.patch.bytes)
    endif()
    add_custom_command(OUTPUT ${container}
        COMMAND kvn-pack sign --kind ${kind} --name ${ARG_NAME} --key ${KVN_PRIVATE_KEY} --output ${container}
                $<TARGET_FILE:${target}-image>
        DEPENDS ${target}-image kvn-development-key ${KVN_PUBLIC_KEY}
        COMMENT "Signing ${ARG_NAME}" VERBATIM)
    add_custom_target(${target} DEPENDS ${container})
endfunction()
