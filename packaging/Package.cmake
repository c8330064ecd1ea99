# The Debian package: cpack -G DEB in a build configured with -DSHOP_PACKAGE=ON
# (tools/package.sh does it all). The installed tree is read-only; each user's
# shop lives in the program folder that /usr/bin/bookshop hands to the program.
set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "" FORCE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# tools/package.sh builds just the package's targets; installing must not build the rest.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(SHOP_PKG_OUT ${CMAKE_BINARY_DIR}/package-files)

# The icons in the desktop theme's sizes, drawn by the icon tool.
add_custom_command(OUTPUT ${SHOP_PKG_OUT}/icons/scalable/apps/bookshop.svg
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:bookshop-icons> ${SHOP_PKG_OUT}/icons
    DEPENDS bookshop-icons VERBATIM)
# The launcher runs /usr/bin/bookshop, which knows the user's program folder.
file(READ ${CMAKE_SOURCE_DIR}/resources/desktop/bookshop.desktop.in SHOP_DESKTOP)
string(REPLACE "Exec=@EXEC@" "Exec=bookshop" SHOP_DESKTOP "${SHOP_DESKTOP}")
string(REGEX REPLACE "Path=@PATH@\n" "" SHOP_DESKTOP "${SHOP_DESKTOP}")
file(WRITE ${SHOP_PKG_OUT}/bookshop.desktop "${SHOP_DESKTOP}")
# Debian wants the changelog compressed with gzip -9n.
add_custom_command(OUTPUT ${SHOP_PKG_OUT}/changelog.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${SHOP_PKG_OUT}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_command(OUTPUT ${SHOP_PKG_OUT}/bookshop.1.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/bookshop.1 > ${SHOP_PKG_OUT}/bookshop.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/bookshop.1 VERBATIM)
add_custom_target(package-files DEPENDS ${SHOP_PKG_OUT}/icons/scalable/apps/bookshop.svg ${SHOP_PKG_OUT}/changelog.gz
    ${SHOP_PKG_OUT}/bookshop.1.gz)

install(TARGETS bookshop bookshop-makedb bookshop-check bookshop-readold bookshop-import bookshop-move RUNTIME DESTINATION lib/bookshop)
install(PROGRAMS packaging/bookshop.sh DESTINATION bin RENAME bookshop)
install(FILES ${SHOP_PKG_OUT}/bookshop.desktop DESTINATION share/applications)
install(DIRECTORY ${SHOP_PKG_OUT}/icons/ DESTINATION share/icons/hicolor)
install(DIRECTORY docs/guide/ DESTINATION share/bookshop/guide)
install(FILES ${SHOP_PKG_OUT}/bookshop.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${SHOP_PKG_OUT}/changelog.gz DESTINATION share/doc/bookshop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bookshop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "墨禾书店管理系统开发组 <dev@bookshop.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "counter program of a small book-rental shop")
# The summary is the first line; CPack indents these and marks the blank line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "墨禾书店管理系统 keeps a book-rental shop's books (one row per copy), members
with prepaid accounts, rentals with daily rent and deposits, returns settled
in cash, from the account or on credit, overdue reminders, takings,
rankings and backups. Its texts are Chinese.

Every user keeps the shop's data in a program folder of their own
(~/bookshop, or $BOOKSHOP_DIR); removing the package leaves it in place.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: the Chinese font the windows are drawn with,
# the Chinese texts of Qt's own dialogs and buttons, and xdg-open, through
# which F1 opens the user guide or the shop's help.chm in the desktop's viewer.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES ON)
include(CPack)
