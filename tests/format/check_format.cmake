# cmake -DCLANG_FORMAT=... -DSOURCE=... -P check_format.cmake
# Lists every C and C++ file git tracks and asks clang-format whether it would change any.
execute_process(COMMAND git -C ${SOURCE} ls-files -- *.cpp *.h *.c
                OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "git ls-files failed in ${SOURCE}")
endif()
string(REPLACE "\n" ";" files "${files}")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source files found in ${SOURCE}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files} WORKING_DIRECTORY ${SOURCE}
                RESULT_VARIABLE result ERROR_VARIABLE said)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "files that do not keep .clang-format's style (clang-format -i fixes them):\n${said}")
endif()
message(STATUS "${count} files keep .clang-format's style")
