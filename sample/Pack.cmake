# Installs the sample afresh into APP: version 1 goes into the package, and a newer one onto the CDN.
set(sample ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${APP}/data ${APP}/content ${APP}/player ${APP}/players)
file(COPY ${sample}/data ${sample}/content DESTINATION ${APP})
file(COPY ${MODULE} DESTINATION ${APP}/content/Assets/Domain)
file(COPY_FILE ${KEY} ${APP}/data/Resources/CodeSigningKey.txt)

# Clients keep manifests by version, so each packing publishes the next one.
file(GLOB published RELATIVE ${APP}/cdn/android/manifest/hotfix ${APP}/cdn/android/manifest/hotfix/*)
list(APPEND published 1)
list(SORT published COMPARE NATURAL)
list(GET published -1 newest)
math(EXPR version "${newest} + 1")

# The city's soldier is baked from its rig at packing time.
execute_process(COMMAND ${EMULATOR} ${PACKER} troop --output ${APP}/content COMMAND_ERROR_IS_FATAL ANY)

# pack(<arguments...>): packs the content. The packer reads the copy in the build folder, which is made afresh at every
# packing; its errors name the file under sample/ instead, the one a developer edits.
function(pack)
    # A cross-built packer runs through the build's emulator.
    execute_process(COMMAND ${EMULATOR} ${PACKER} content ${sample}/content.json --root ${APP}/content ${ARGN}
                    RESULT_VARIABLE failed ERROR_VARIABLE error)
    string(REPLACE "${APP}/content/" "${sample}/content/" error "${error}")
    if(failed)
        message(FATAL_ERROR "${error}")
    endif()
    if(error)
        message(NOTICE "${error}")
    endif()
endfunction()
pack(--package ${APP}/package)
pack(--cdn ${APP}/cdn --version ${version})
file(TOUCH ${APP}/packed)
