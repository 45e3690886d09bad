# Shared build settings and helpers.
include(${CMAKE_CURRENT_LIST_DIR}/DelayLoad.cmake)

if(WIN32)
  # One self-contained executable: no libstdc++/libgcc/winpthread DLL beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  if(VELVIN_RELEASE)
    # Size: every function and object in its own section, so the linker drops what nothing calls.
    add_compile_options(-Oz -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables)
    add_link_options(-s -Wl,--gc-sections)
    # Link-time optimisation sees across the files, and drops and merges what -Oz alone cannot. One
    # partition: GCC 12 stops with an internal error in binds_to_current_def_p with several.
    add_compile_options(-flto)
    add_link_options(-flto -flto-partition=one)
    # Reproducible: the same commit gives the same bytes in any folder at any time. No link time in the
    # PE header, and no source or build folder in the code (__FILE__, assertions) or anywhere else.
    add_link_options(-Wl,--no-insert-timestamp)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/>")
  endif()
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

if(VELVIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# velvin_split_debug(<target>): a Windows build with debug information moves it into <file>.debug beside
# the file, linked by name (gdb and winedbg still find it). What runs is then small: under Wine a start
# maps and reads the whole file, and the program writes its host library out at every start.
function(velvin_split_debug target)
  if(NOT WIN32 OR VELVIN_RELEASE OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# velvin_check_import_slots(<target>): the build fails when an import or delay-import slot of the
# program or library could never be bound (scripts/check-import-slots.py): its first call would jump to 0.
function(velvin_check_import_slots target)
  if(NOT WIN32)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-import-slots.py $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# velvin_setting(<name> <test value> <release value> <description>): a build setting (a cache string)
# whose default is the release's value in the release build and the test value elsewhere.
function(velvin_setting name test_value release_value description)
  set(default "${test_value}")
  if(VELVIN_RELEASE)
    set(default "${release_value}")
  endif()
  set(${name} "${default}" CACHE STRING "${description}")
endfunction()

option(VELVIN_WERROR "Treat warnings as errors" ON)
function(velvin_warnings target)
  # GCC 12 at -O3 (the benchmarks) takes string concatenations for overlapping copies, a known false alarm.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
                         $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
                         $<$<BOOL:${VELVIN_WERROR}>:-Werror>)
endfunction()

# velvin_warn_every_target(<dir>): the warning flags for every compiled target made in <dir> and the
# folders below it (libraries, the program, tests, fixtures, fuzzers, benchmarks), whoever wrote its
# add_* call. Outside code (googletest) keeps its own flags.
function(velvin_warn_every_target dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      velvin_warnings(${target})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE inside)
    if(inside)
      velvin_warn_every_target(${folder})
    endif()
  endforeach()
endfunction()

# velvin_library(<name> [PURE] SOURCES <files...> [DEPS <libraries...>])
# One area of src/. PURE areas include no <windows.h> and also build natively (sanitizers, fuzzing);
# the others exist only in Windows builds.
function(velvin_library name)
  cmake_parse_arguments(L "PURE" "" "SOURCES;DEPS" ${ARGN})
  if(NOT L_PURE AND NOT WIN32)
    return()
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${VELVIN_FMT_INCLUDE})
  target_compile_definitions(${name} PUBLIC FMT_HEADER_ONLY FMT_USE_LOCALE=0 FMT_STATIC_THOUSANDS_SEPARATOR)
  if(L_DEPS)
    velvin_delay_substitute(deps ${L_DEPS})
    target_link_libraries(${name} PUBLIC ${deps})
  endif()
endfunction()

# velvin_test(<name> [WIN] SOURCES <files...> LIBS <libraries...>)
# A test executable: without WIN it is built natively and for Windows, with WIN only for Windows.
# One ctest entry per executable: under Wine a process start costs far more than a test.
function(velvin_test name)
  cmake_parse_arguments(T "WIN" "" "SOURCES;LIBS" ${ARGN})
  if(T_WIN AND NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  velvin_split_debug(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 180
    ENVIRONMENT "VELVIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELVIN_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# velvin_fuzzer(<name> SOURCES <files...> LIBS <libraries...>): a libFuzzer target (fuzz preset, clang).
function(velvin_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# velvin_benchmark(<name> SOURCES <files...> LIBS <libraries...>): a Google Benchmark program (bench preset).
function(velvin_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
