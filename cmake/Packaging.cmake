# The Debian package: scripts/package configures a release build and runs `cpack -G DEB`.
# Its Depends come from the shared libraries the installed programs actually link
# (dpkg-shlibdeps); what Qt loads as plugins at run time is recommended.
set(CPACK_PACKAGE_NAME vellzip)
set(CPACK_PACKAGE_VENDOR "vell Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop program for offline US ZIP code data")
set(CPACK_PACKAGE_CONTACT "vellZip Manager developers <vellzip@vellsoftware.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_NAME vellzip)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
# CPack puts the summary above this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vellZip Manager looks up and works with United States ZIP code data kept in
local database files: it finds ZIP codes by code, city or county, browses the
data tables, measures distances and bearings, lists the ZIP codes within a
radius, produces reports, shows maps, exports tables to text files and imports
new data. The package ships the default ZIP code, census and geography
databases and the command-line tool vellzip-cli.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELLZIP_HOMEPAGE_URL}")

include(CPack)
