# Run as a script: writes OUTPUT, which defines what BuildKeys.h declares, from the key files of the same names.
set(source "#include \"net/BuildKeys.h\"\n")
foreach(name GameServerPublic LocalServicePublic LocalServicePrivate)
    file(READ ${${name}} key)
    string(STRIP "${key}" key)
    string(APPEND source "const char Net::BuildKeys::${name}[] = R\"(${key})\";\n")
endforeach()
file(WRITE ${OUTPUT} "${source}")
