find_package(PkgConfig REQUIRED)

# Makes the imported target PkgConfig::<name> from one or more pkg-config modules.
macro(kvn_dependency name)
    pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET ${ARGN})
endmacro()

kvn_dependency(curl libcurl)
kvn_dependency(ffmpeg libavcodec libavformat libavutil libswscale)
kvn_dependency(fmt fmt)
kvn_dependency(freetype freetype2)
kvn_dependency(gles egl glesv2)
kvn_dependency(httplib cpp-httplib)
kvn_dependency(icu icu-uc icu-i18n)
kvn_dependency(lz4 liblz4)
kvn_dependency(openssl libcrypto libssl)
kvn_dependency(pcre2 libpcre2-8)
kvn_dependency(pugixml pugixml)
kvn_dependency(sdl sdl2)
kvn_dependency(sqlite sqlite3)
kvn_dependency(stb stb)
kvn_dependency(zip libzip)
kvn_dependency(zlib zlib)

# Header-only; the armhf build finds the armhf copy of its CMake files through the library architecture.
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS headers)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)
