# The libraries that are linked. libpcap and the USB bridge libraries are loaded at run time instead.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(minizip REQUIRED IMPORTED_TARGET minizip)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
find_library(MBEDX509_LIBRARY mbedx509 REQUIRED)

add_library(vyrdax_dependencies INTERFACE)
target_link_libraries(vyrdax_dependencies INTERFACE
    Threads::Threads ZLIB::ZLIB PkgConfig::minizip ${MBEDX509_LIBRARY} ${MBEDCRYPTO_LIBRARY} ${CMAKE_DL_LIBS})
