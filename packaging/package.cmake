# Installation and the Debian package. The programs and the read-only program-folder files go
# to lib/zy2004 (the programs find each other beside themselves); bin/ links to the two a
# user starts. The marker tells the programs that this folder is installed: each user then
# works in $XDG_DATA_HOME/zy2004.

set(ZY_PACKAGE_MAINTAINER "zy2004 developers <zy2004@example.org>" CACHE STRING "Maintainer of the Debian package")
set(ZY_PKG_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ZY_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(ZY_LIBDIR lib/zy2004)

install(TARGETS zy2004 zytool rezy RUNTIME DESTINATION ${ZY_LIBDIR})
install(FILES
  ${ZY_APP_DIR}/Ftzy41.zyt ${ZY_APP_DIR}/input.dat ${ZY_APP_DIR}/input.xls ${ZY_APP_DIR}/output.dat
  ${ZY_APP_DIR}/outputE.dat ${CMAKE_SOURCE_DIR}/app/TIPOFDAY.TXT ${CMAKE_SOURCE_DIR}/app/zy.html
  ${CMAKE_SOURCE_DIR}/app/deploy.ini.example ${ZY_PKG_DIR}/zy2004-installed
  DESTINATION ${ZY_LIBDIR})

file(MAKE_DIRECTORY ${ZY_PKG_OUT}/bin)
foreach(program zy2004 zytool)
  file(CREATE_LINK ../${ZY_LIBDIR}/${program} ${ZY_PKG_OUT}/bin/${program} SYMBOLIC)
  install(FILES ${ZY_PKG_OUT}/bin/${program} DESTINATION bin)
endforeach()

install(FILES ${ZY_PKG_DIR}/zy2004.desktop DESTINATION share/applications)
configure_file(${ZY_PKG_DIR}/io.github.zy2004.tariffdesk.metainfo.xml
               ${ZY_PKG_OUT}/io.github.zy2004.tariffdesk.metainfo.xml @ONLY)
install(FILES ${ZY_PKG_OUT}/io.github.zy2004.tariffdesk.metainfo.xml DESTINATION share/metainfo)
install(FILES ${ZY_PKG_DIR}/icons/zy2004.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${ZY_PKG_DIR}/icons/zy2004-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME zy2004.png)
endforeach()

# Manual pages and the changelog carry the project version; Debian wants them compressed.
set(ZY_GZIPPED)
foreach(page zy2004 zytool)
  configure_file(${ZY_PKG_DIR}/man/${page}.1 ${ZY_PKG_OUT}/${page}.1 @ONLY)
  list(APPEND ZY_GZIPPED ${page}.1)
endforeach()
configure_file(${ZY_PKG_DIR}/changelog.in ${ZY_PKG_OUT}/changelog @ONLY)
list(APPEND ZY_GZIPPED changelog)
set(ZY_GZIP_OUTPUTS)
foreach(file ${ZY_GZIPPED})
  add_custom_command(OUTPUT ${ZY_PKG_OUT}/${file}.gz
    COMMAND gzip -9 -n -c ${ZY_PKG_OUT}/${file} > ${ZY_PKG_OUT}/${file}.gz
    DEPENDS ${ZY_PKG_OUT}/${file})
  list(APPEND ZY_GZIP_OUTPUTS ${ZY_PKG_OUT}/${file}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${ZY_GZIP_OUTPUTS})
install(FILES ${ZY_PKG_OUT}/zy2004.1.gz ${ZY_PKG_OUT}/zytool.1.gz DESTINATION share/man/man1)
install(FILES ${ZY_PKG_OUT}/changelog.gz ${ZY_PKG_DIR}/copyright DESTINATION share/doc/zy2004)
# zytool serve: its OpenAPI description, and a user unit that nobody's session starts until
# the user enables it.
install(FILES ${CMAKE_SOURCE_DIR}/tools/zytool/openapi.json DESTINATION share/doc/zy2004
        RENAME zytool-openapi.json)
install(FILES ${ZY_PKG_DIR}/zytool-serve.service DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zy2004)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${ZY_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by dpkg-shlibdeps: the libraries. Named here: what Qt loads at run time (the
# platform plugins, and Qt's own texts in Traditional Chinese).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tariff reference and checking tool for customs brokers")
# The summary above is the first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A desktop tool around the Customs Tariff of the People's Republic of China,\n\
in Traditional Chinese, for import and export staff and customs brokers.\n\
For a commodity code it tells which documents, permits and inspections an\n\
import or export needs, what duty, VAT and excise fall due, where the code\n\
sits in the tariff with its notes and rules, and which export rebate\n\
applies. A batch mode audits and taxes a whole workbook; zytool offers the\n\
same checks on the command line.")
include(CPack)
