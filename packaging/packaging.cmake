# Installation (GNUInstallDirs) and the Debian package (cpack -G DEB). Included last from the
# root CMakeLists.txt, once every program target exists.
#
#   cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release \
#     -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build-deb && (cd build-deb && cpack -G DEB)
#
# The programs look for their installed files (the wake-alarm helper, the icon) at the paths
# of CMAKE_INSTALL_PREFIX, so a package must be built with the prefix it installs to: /usr.
include(GNUInstallDirs)

set(KESTRIM_APP_ID com.example.kestrim)
set(KESTRIM_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KESTRIM_PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Installed paths compiled into every program (through kestrim_platform; the programs find
# their companion files from them in platform/program_files.cpp):
#   KESTRIM_LIBEXEC_DIR              "/usr/libexec/kestrim": the wake-alarm helper's folder,
#                                    the headless bidder's and the keyring module's
#   KESTRIM_LIBEXEC_DIR_FROM_BIN     "../libexec/kestrim": the same from the programs' folder
#   KESTRIM_ICON_THEME_DIR           "/usr/share/icons/hicolor"
#   KESTRIM_ICON_THEME_DIR_FROM_BIN  "../share/icons/hicolor": the same from the programs'
#                                    folder (an unpacked package, the build tree)
set(KESTRIM_ICON_THEME_DIR ${CMAKE_INSTALL_FULL_DATADIR}/icons/hicolor)
file(RELATIVE_PATH KESTRIM_ICON_THEME_DIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${KESTRIM_ICON_THEME_DIR})
file(RELATIVE_PATH KESTRIM_LIBEXEC_DIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestrim)
target_compile_definitions(kestrim_platform PUBLIC
  KESTRIM_LIBEXEC_DIR="${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestrim"
  KESTRIM_LIBEXEC_DIR_FROM_BIN="${KESTRIM_LIBEXEC_DIR_FROM_BIN}"
  KESTRIM_ICON_THEME_DIR="${KESTRIM_ICON_THEME_DIR}"
  KESTRIM_ICON_THEME_DIR_FROM_BIN="${KESTRIM_ICON_THEME_DIR_FROM_BIN}")

# --- Programs --------------------------------------------------------------------------------
foreach(program kestrim-menu kestrim-pw kestrim-bid-entry kestrim-bidder kestrim-bids
                kestrim-connect kestrim-sandbox)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The one program with a privilege: CAP_WAKE_ALARM, given by the package's postinst.
set(KESTRIM_WAKE_HELPER_PATH ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestrim/kestrim-wake-helper)
if(TARGET kestrim-wake-helper)
  install(TARGETS kestrim-wake-helper RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kestrim)
endif()
# The bidder without the toolkit: users and the unit start it as `kestrim-bidder --headless`,
# which hands over to it, so it is no command of its own.
if(TARGET kestrim-bidder-headless)
  install(TARGETS kestrim-bidder-headless RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kestrim)
endif()
# The keyring store, loaded by the programs only for a folder whose secrets are in the keyring.
install(TARGETS kestrim-keyring LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kestrim)

# --- The bidder as a systemd user service (kestrim-bidder --headless in the user's data
# folder), installed where the user manager looks for packaged units ---------------------------
set(KESTRIM_BIDDER_PATH ${CMAKE_INSTALL_FULL_BINDIR}/kestrim-bidder)
configure_file(${KESTRIM_PACKAGING_DIR}/systemd/kestrim-bidder.service.in
               ${KESTRIM_PACKAGING_BUILD_DIR}/kestrim-bidder.service @ONLY)
install(FILES ${KESTRIM_PACKAGING_BUILD_DIR}/kestrim-bidder.service
        DESTINATION lib/systemd/user)

# --- bash completion for kestrim-bids, where bash-completion loads it on first use ------------
install(FILES ${KESTRIM_PACKAGING_DIR}/completion/kestrim-bids
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# --- Icon: the SVG and its PNG sizes (packaging/render-icons.sh), installed into the hicolor
# theme and copied beside the build tree's bin folder for the windows --------------------------
set(KESTRIM_ICON_SIZES 16 32 48 64 128 256)
install(FILES ${KESTRIM_PACKAGING_DIR}/icons/${KESTRIM_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${KESTRIM_ICON_SIZES})
  set(png ${KESTRIM_PACKAGING_DIR}/icons/${KESTRIM_APP_ID}-${size}.png)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KESTRIM_APP_ID}.png)
  configure_file(${png}
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${KESTRIM_ICON_THEME_DIR_FROM_BIN}/${size}x${size}/apps/${KESTRIM_APP_ID}.png
    COPYONLY)
endforeach()

# --- Desktop entries and AppStream metainfo ---------------------------------------------------
file(GLOB KESTRIM_DESKTOP_ENTRIES ${KESTRIM_PACKAGING_DIR}/applications/*.desktop)
install(FILES ${KESTRIM_DESKTOP_ENTRIES} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The release named in the metainfo, the manual pages and the changelog is project(VERSION).
configure_file(${KESTRIM_PACKAGING_DIR}/metainfo/${KESTRIM_APP_ID}.metainfo.xml
               ${KESTRIM_PACKAGING_BUILD_DIR}/${KESTRIM_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KESTRIM_PACKAGING_BUILD_DIR}/${KESTRIM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Manual pages and the changelog, gzipped reproducibly (gzip -9n) ---------------------------
set(KESTRIM_GZIPPED_FILES)
function(kestrim_gzip template output)
  get_filename_component(name ${template} NAME)
  set(source ${KESTRIM_PACKAGING_BUILD_DIR}/versioned/${name})
  configure_file(${template} ${source} @ONLY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRIM_PACKAGING_BUILD_DIR}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(KESTRIM_GZIPPED_FILES ${KESTRIM_GZIPPED_FILES} ${output} PARENT_SCOPE)
endfunction()
file(GLOB KESTRIM_MAN_PAGES ${KESTRIM_PACKAGING_DIR}/man/*.1)
foreach(page ${KESTRIM_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  kestrim_gzip(${page} ${KESTRIM_PACKAGING_BUILD_DIR}/${name}.gz)
  install(FILES ${KESTRIM_PACKAGING_BUILD_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
kestrim_gzip(${KESTRIM_PACKAGING_DIR}/debian/changelog
             ${KESTRIM_PACKAGING_BUILD_DIR}/changelog.Debian.gz)
add_custom_target(kestrim_packaging_files ALL DEPENDS ${KESTRIM_GZIPPED_FILES})
install(FILES ${KESTRIM_PACKAGING_BUILD_DIR}/changelog.Debian.gz
              ${KESTRIM_PACKAGING_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- Debian package ----------------------------------------------------------------------------
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Kestrim: a Debian package wants -DCMAKE_INSTALL_PREFIX=/usr "
                 "(now ${CMAKE_INSTALL_PREFIX})")
endif()
configure_file(${KESTRIM_PACKAGING_DIR}/debian/postinst.in ${KESTRIM_PACKAGING_BUILD_DIR}/postinst
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrim)
set(CPACK_PACKAGE_VENDOR "Kestrim developers")
set(CPACK_PACKAGE_CONTACT "Kestrim developers <kestrim@kestrim.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "places auction bids in the last seconds")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrim places your eBay bids in the last seconds before each auction ends.
It is a small desktop suite of four programs: a menu, a sign-in details
program, a bid list editor and the bidder, which counts down to each
auction's end in the site's own time, keeps the computer awake, and places
the bid at the lead time you choose.
.
A practice auction site on this computer lets you try it without risking
money.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestrim.example.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries (shlibdeps): setcap for the postinst, and the CA certificates that
# libcurl is built to read (/etc/ssl/certs/ca-certificates.crt): without them no sign-in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, ca-certificates")
# The user service's session bus (the keep-awake inhibitor, notifications): without it the
# bidder still bids and says that the machine may sleep.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KESTRIM_PACKAGING_BUILD_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
