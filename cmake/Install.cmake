# What `make install` puts on a unit: the program, the temperature helper, the screen pictures
# (src/CMakeLists.txt), the service and the two installation font faces. The DejaVu faces are
# read where Debian's fonts-dejavu-core puts them; the two faces the program reads from
# /opt/fonts are links to Debian's fonts-paratype, so no font file lives in this repository.
set(ZIB_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder of the systemd unit, under the prefix unless absolute")
set(ZIB_FONT_LINK_DIR "/opt/fonts" CACHE PATH "Folder the program reads the installation faces from")
set(ZIB_PARATYPE_DIR "/usr/share/fonts/truetype/paratype" CACHE PATH "Folder of Debian's PT Sans faces")

install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/my_temp DESTINATION bin)

set(ZIB_PROGRAM ${CMAKE_INSTALL_PREFIX}/bin/zibyop)
set(ZIB_PICTURE_DIR ${CMAKE_INSTALL_PREFIX}/share/zibyop)
configure_file(${PROJECT_SOURCE_DIR}/packaging/zibyop.service.in
               ${PROJECT_BINARY_DIR}/packaging/zibyop.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/zibyop.service DESTINATION ${ZIB_SYSTEMD_UNIT_DIR})

foreach(face PTS55F PTS75F)
  set(link ${PROJECT_BINARY_DIR}/packaging/fonts/${face}_W.ttf)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging/fonts)
  file(CREATE_LINK ${ZIB_PARATYPE_DIR}/${face}.ttf ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${ZIB_FONT_LINK_DIR})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/zibyop.8 DESTINATION share/man/man8)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/my_temp.1 DESTINATION share/man/man1)
