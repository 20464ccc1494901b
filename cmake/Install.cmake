include(CMakePackageConfigHelpers)

set(norv_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Norv)
install(TARGETS norv EXPORT Norv)
install(DIRECTORY include/norv TYPE INCLUDE)
install(EXPORT Norv NAMESPACE Norv:: FILE NorvConfig.cmake DESTINATION ${norv_package_dir})
write_basic_package_version_file(NorvConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NorvConfigVersion.cmake DESTINATION ${norv_package_dir})

# Paths relative to the .pc file keep it right under `cmake --install --prefix`.
file(RELATIVE_PATH norv_pc_to_include
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/norv.pc.in norv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/norv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
