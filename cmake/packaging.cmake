# The zip a Windows developer downloads: Pelimar.exe, pelimar-cli.exe and the README in one
# folder named after the version. Built by scripts/package.sh (cpack, ZIP generator).
install(TARGETS Pelimar pelimar-cli RUNTIME DESTINATION .)
# cpack packs what scripts/package.sh built, the two programs, and does not build the tests too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PELIMAR_PACKAGE_ARCH win64)
else()
  set(PELIMAR_PACKAGE_ARCH win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pelimar)
set(CPACK_PACKAGE_VENDOR Pelimar)
set(CPACK_PACKAGE_FILE_NAME "Pelimar-${PROJECT_VERSION}-${PELIMAR_PACKAGE_ARCH}")
set(CPACK_STRIP_FILES ON)
include(CPack)
