# Shared build settings and helpers.

if(WIN32)
  # One self-contained executable: no libstdc++/libgcc/winpthread DLL beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(VELVIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(velvin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
endfunction()

# velvin_test(<name> [WIN] SOURCES <files...> [LIBS <libs...>])
# A test executable of the pure modules (built natively and for Windows) or, with WIN, of the Windows shell.
# One ctest entry per executable: under Wine a process start costs far more than a test.
function(velvin_test name)
  cmake_parse_arguments(T "WIN" "" "SOURCES;LIBS" ${ARGN})
  if(T_WIN AND NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  if(WIN32)
    target_link_libraries(${name} PRIVATE velvin_win)
  else()
    target_link_libraries(${name} PRIVATE velvin_pure)
  endif()
  target_link_libraries(${name} PRIVATE gmock gtest_main ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velvin_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "VELVIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELVIN_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
