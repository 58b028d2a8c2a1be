# The Debian package: `cpack -G DEB` in a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr. Its runtime libraries come from dpkg-shlibdeps. The music needs a
# General MIDI soundfont, which is only recommended: without one the game runs in silence.
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tavro developers")
set(CPACK_PACKAGE_CONTACT "tavro developers <tavro-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down role-playing demo in 320x200 VGA")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavro is a small role-playing game demo from the days of DOS and VGA.\n"
    "After a logo scene, a splash picture and an intro animation, the player walks\n"
    "the character zoam, square by square, through a town and five houses, talks\n"
    "to the people living there and watches the scenes some conversations end in,\n"
    "to a General MIDI tune.\n"
    "\n"
    "The package also holds tavro-setup, the text-mode program that writes the\n"
    "game's configuration, tavro-play, a player for FLI and FLC animations, and\n"
    "flic, a tool that shows, takes apart and makes such animations.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm | sf2-soundfont-gm")
# The soundfont that sounds like the FM synthesiser of a sound card of the time (soundfont=opl3
# in settings.ini).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "opl3-soundfont")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# Folders the package shares with the system are owned by it, not by this package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
