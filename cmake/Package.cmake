# `make package`: a Debian package of what `cmake --install` installs, made by
# CPack (cpack -G DEB in a build folder). Installed into a staging folder with
# DESTDIR, so the entries written at install time name /usr, not the staging folder.
set(MORVELANT_MAINTAINER "The Morvelant developers <morvelant@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvelant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Morvelant developers")
set(CPACK_PACKAGE_CONTACT "${MORVELANT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of random self-crossing stars and tangles")
set(CPACK_PACKAGE_DESCRIPTION "Morvelant fills a black screen with random self-crossing polygons:
stars and figure-eights of up to 39 points, each filled with a solid
colour by the even-odd rule and outlined in black, piling up until the
screen is cleared now and then. A key, a mouse button or a mouse
movement ends it.
.
It runs as an XScreenSaver hack (listed in XScreenSaver's settings) or
full screen on its own; a small dialog (morvelant /c, also in the
desktop's settings menu) sets the delay between figures.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The libraries' packages come from dpkg-shlibdeps, but for FreeType, fontconfig and
# libpng, which the font engine and the PNG writer open themselves on first use
# (dpkg-shlibdeps cannot see them); the dialog's text falls back to DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libfreetype6, libfontconfig1, libpng16-16")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
# The dialog's caption and close button on Wayland come from libdecor's plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo")

include(CPack)
