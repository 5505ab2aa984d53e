# What `cmake --install` puts in place: the library, its headers, a pkg-config file and a CMake package.
# Both of those find the rest relative to themselves, so `--prefix` may be given at install time.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vyrdax)
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS vyrdax EXPORT vyrdax INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/vyrdax TYPE INCLUDE)

install(EXPORT vyrdax NAMESPACE vyrdax:: FILE vyrdaxConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(generated/vyrdaxConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/generated/vyrdaxConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH headers_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/vyrdax.pc.in generated/vyrdax.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/generated/vyrdax.pc DESTINATION ${pkgconfig_dir})
