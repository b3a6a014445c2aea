# Helpers shared by the folders' CMakeLists.

# morvelant_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [HEADLESS_HOST])
# One GoogleTest executable; each test case becomes a CTest test. HEADLESS_HOST:
# a 640 x 480 headless host is installed before the first test.
function(morvelant_test)
  cmake_parse_arguments(T "HEADLESS_HOST" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_HEADLESS_HOST)
    set(test_main morvelant_test_host_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest ${test_main} GTest::gmock)
  # The tests' own helpers (tests/support/*.h).
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # A case that skips (GTEST_SKIP, with its reason) is reported by CTest as skipped, not passed.
  set(props PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${props})
endfunction()

# morvelant_watch_steps(<target>): <target>'s calls of CNEWTON, CLEARSCREEN and
# DispatchMessage pass through tools/support/step_watch.cpp, whose hooks see each
# drawing step and each dispatched message.
function(morvelant_watch_steps target)
  target_link_libraries(${target} PRIVATE morvelant_step_watch)
  target_link_options(${target} PRIVATE -Wl,--wrap=CNEWTON -Wl,--wrap=CLEARSCREEN -Wl,--wrap=DispatchMessage)
endfunction()
