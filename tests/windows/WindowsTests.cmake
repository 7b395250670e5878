# The tests that run on Windows, here under Wine (tests/windows/run-under-wine.sh): the device
# link, the window on the offscreen platform, the recording (read back by the Linux readers
# through tests/windows/reader-service.sh) and the COM port's line settings. GoogleTest is
# built for Windows from Debian's sources.
set(TAMRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAMRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

find_package(Qt6 REQUIRED COMPONENTS Test)

add_executable(device_tests ${TAMRIN_DEVICE_TESTS})
target_link_libraries(device_tests PRIVATE tamrin_device gtest_main)
target_include_directories(device_tests PRIVATE support)

add_executable(widget_tests ${TAMRIN_WIDGET_TESTS}
  support/EventLoop.cpp support/EventLoop.h
  support/QtTestMain.cpp
  support/RecordingErrorBox.h
)
target_include_directories(widget_tests PRIVATE support)
target_link_libraries(widget_tests PRIVATE tamrin_widgets tamrin_app gtest Qt6::Test)

add_executable(form_tests ${TAMRIN_FORM_TESTS}
  support/EventLoop.cpp support/EventLoop.h
  support/FormFixture.cpp support/FormFixture.h
  support/SerialHostFolder.cpp support/SerialHostFolder.h
  support/QtTestMain.cpp
  support/RecordingErrorBox.h
  # The program's icon resource, which the window shows.
  ${CMAKE_BINARY_DIR}/tamrin.rc
)
target_include_directories(form_tests PRIVATE support)
target_link_libraries(form_tests PRIVATE tamrin_window tamrin_app gtest Qt6::Test)

add_executable(record_tests ${TAMRIN_RECORD_TESTS} windows/RecordFolderNamesTest.cpp
  support/RemoteReader_win.cpp support/SessionJson.cpp support/SessionJson.h)
target_include_directories(record_tests PRIVATE support)
target_link_libraries(record_tests PRIVATE tamrin_record Qt6::Core gtest_main)

add_executable(serial_tests windows/CommStateTest.cpp)
target_link_libraries(serial_tests PRIVATE tamrin_serial gtest_main)

add_custom_target(windows_tests ALL DEPENDS device_tests widget_tests form_tests record_tests serial_tests)
