# Run by `cmake --install` (and by CPack) after the files are in place: makes the
# XScreenSaver hack a relative link to the saver and writes the two desktop
# entries with the paths of this installation. Set before including it:
# MORVELANT_DIST_DIR, MORVELANT_BINDIR, MORVELANT_HACK_DIR, MORVELANT_DATADIR
# (each relative to CMAKE_INSTALL_PREFIX unless absolute), MORVELANT_STRIP and
# MORVELANT_PROGRAMS (the executables installed in MORVELANT_BINDIR).
function(morvelant_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

morvelant_full_path(bindir "${MORVELANT_BINDIR}")
morvelant_full_path(hackdir "${MORVELANT_HACK_DIR}")
morvelant_full_path(datadir "${MORVELANT_DATADIR}")
cmake_path(NORMAL_PATH bindir)
cmake_path(NORMAL_PATH hackdir)
cmake_path(NORMAL_PATH datadir)
set(destdir "$ENV{DESTDIR}")

# Folders this step makes get the usual rwxr-xr-x whatever the umask.
function(morvelant_make_directory dir)
  if(NOT IS_DIRECTORY "${dir}")
    cmake_path(GET dir PARENT_PATH parent)
    morvelant_make_directory("${parent}")
    file(MAKE_DIRECTORY "${dir}")
    file(CHMOD "${dir}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

# A stripped install (--strip, and the package) also drops the compiler's notes,
# as Debian's own packages do.
if(CMAKE_INSTALL_DO_STRIP AND MORVELANT_STRIP)
  foreach(program ${MORVELANT_PROGRAMS})
    execute_process(COMMAND "${MORVELANT_STRIP}" --remove-section=.comment --remove-section=.note
                            "${destdir}${bindir}/${program}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

# A relative link keeps working when the whole tree is moved or unpacked elsewhere.
set(hack "${destdir}${hackdir}/morvelant")
file(RELATIVE_PATH target "${hackdir}" "${bindir}/morvelant")
message(STATUS "Installing: ${hack} -> ${target}")
morvelant_make_directory("${destdir}${hackdir}")
file(REMOVE "${hack}")
file(CREATE_LINK "${target}" "${hack}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${hack}")

# Desktops find the theme icon by name under the data folders they search; from
# any other prefix the entry names the picture itself.
set(MORVELANT_ICON "morvelant")
if(NOT datadir MATCHES "^(/usr|/usr/local)/share$" AND NOT datadir STREQUAL "$ENV{HOME}/.local/share")
  set(MORVELANT_ICON "${datadir}/icons/hicolor/48x48/apps/morvelant.png")
endif()
set(MORVELANT_EXEC "${bindir}/morvelant")
set(MORVELANT_HACK "${hackdir}/morvelant")
foreach(pair "morvelant.desktop.in|applications/morvelant.desktop"
             "screensaver.desktop.in|applications/screensavers/morvelant.desktop")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 template)
  list(GET pair 1 entry)
  set(file "${destdir}${datadir}/${entry}")
  message(STATUS "Installing: ${file}")
  cmake_path(GET file PARENT_PATH folder)
  morvelant_make_directory("${folder}")
  configure_file("${MORVELANT_DIST_DIR}/${template}" "${file}" @ONLY)
  file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
endforeach()
