# `cpack -G DEB` in the build folder makes lettrova_VERSION_ARCH.deb from the install rules,
# with its library dependencies computed by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME lettrova)
set(CPACK_PACKAGE_VENDOR "The Lettrova developers")
set(CPACK_PACKAGE_CONTACT "Lettrova <${LETTROVA_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change the letter case of the whole content of files")
set(CPACK_PACKAGE_DESCRIPTION
    "Lettrova changes the letter case of the whole content of many files in one run: UPPER "
    "CASE, lower case, Proper Case or Sentence case. It reads UTF-8, UTF-16 and the legacy code "
    "page of the user's language, and writes every output in full before it replaces the old "
    "file. The window builds the list of files, and lettrova-cli runs the same engine for "
    "scripts.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for Arial; fontconfig gives Liberation Sans, which has the same metrics.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)
