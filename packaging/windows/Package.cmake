# The Windows zip and installer: tamrin.exe with what it needs beside it (the Qt libraries,
# the Windows platform plugin, the Vista style and the mingw runtime), a README for Windows
# and the licence. Both made by CPack: ZIP, and NSIS with a Start menu entry and an uninstaller.
install(TARGETS tamrin RUNTIME DESTINATION .)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/runtime)

foreach(library Core Gui Widgets)
  install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}/Qt6${library}.dll DESTINATION .)
endforeach()
install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/qwindows.dll
        DESTINATION platforms)
# The native style: the Vista style in Qt 6.4, in 6.8 the one that also draws Windows 11's.
set(TAMRIN_WINDOWS_STYLE "")
foreach(style qwindowsvistastyle qmodernwindowsstyle)
  set(style_library ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/styles/${style}.dll)
  if(EXISTS ${style_library})
    install(FILES ${style_library} DESTINATION styles)
    set(TAMRIN_WINDOWS_STYLE ${style})
  endif()
endforeach()
if(NOT TAMRIN_WINDOWS_STYLE)
  message(FATAL_ERROR "The Qt for Windows has no native style plugin")
endif()

# The compiler's own runtime, found where the compiler looks for it, stripped as the Qt
# libraries are (libstdc++ alone would add 23 MB of symbols).
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(runtime_path "${runtime_path}" REALPATH)
  if(NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "The compiler's ${runtime} is missing")
  endif()
  set(stripped ${CMAKE_BINARY_DIR}/runtime/${runtime})
  add_custom_command(OUTPUT ${stripped}
                     COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${runtime_path}
                     DEPENDS ${runtime_path} VERBATIM)
  list(APPEND TAMRIN_RUNTIME ${stripped})
endforeach()
add_custom_target(tamrin_runtime ALL DEPENDS ${TAMRIN_RUNTIME})
install(FILES ${TAMRIN_RUNTIME} DESTINATION .)

# A README written for Windows readers, with Windows' line ends, rather than the Linux-first
# README.md.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

# The settings reach CPack as written, quotes and blanks included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME tamrin)
set(CPACK_PACKAGE_VENDOR "Brenlow")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Console for the Tamrin heart-rate-variability chip on a serial port")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tamrin")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tamrin")
set(CPACK_PACKAGE_EXECUTABLES tamrin "Tamrin console")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_DISPLAY_NAME "Tamrin console")
set(CPACK_NSIS_PACKAGE_NAME "Tamrin console ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/tamrin.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/windows/tamrin.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME tamrin.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer for a 64-bit program: it installs below "Program Files", and it runs
# where only 64-bit programs do (Wine without its 32-bit half, for one).
# The Start menu folder is "Tamrin console", the same whatever the version.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !define MUI_STARTMENUPAGE_DEFAULTFOLDER \"Tamrin console\"")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The zip is tamrin-VERSION-windows-x86_64.zip, the installer tamrin-VERSION-setup.exe.
set(CPACK_PACKAGE_FILE_NAME tamrin-${PROJECT_VERSION}-windows-x86_64)
set(TAMRIN_SETUP_NAME tamrin-${PROJECT_VERSION}-setup)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/PackageNames.cmake.in
               ${CMAKE_BINARY_DIR}/PackageNames.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageNames.cmake)
include(CPack)
