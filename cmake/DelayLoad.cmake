# Delay-loaded system libraries. The loader resolves an executable's load-time imports before its first
# line runs, searching the executable's own folder first for any DLL that is not a KnownDLL; a downloaded
# installer sits in the user's download folder, where anybody may have left a DLL of the same name. So
# the program imports only KnownDLLs at load time; every other system library is bound on first use,
# after the program has restricted the DLL search to System32 (SetDefaultDllDirectories).
#
# velvin_delay_import(<name>) makes ${VELVIN_DELAY_DIR}/lib<name>_delay.a from the toolchain's import
# library lib<name>.a (its exports, as dlltool's delay-import library). velvin_library() links these in
# place of the plain import libraries of the names in VELVIN_DELAY_LOADED.

set(VELVIN_DELAY_LOADED bcrypt comctl32 crypt32 ole32 oleaut32 shell32 version winhttp wintrust ws2_32)
set(VELVIN_DELAY_DIR ${CMAKE_BINARY_DIR}/delayimp)
# The libraries are made once per build folder; a change of the rules below makes them anew.
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} _delay_rules)
if(NOT EXISTS ${VELVIN_DELAY_DIR}/rules-${_delay_rules})
  file(REMOVE_RECURSE ${VELVIN_DELAY_DIR})
  file(MAKE_DIRECTORY ${VELVIN_DELAY_DIR})
  file(TOUCH ${VELVIN_DELAY_DIR}/rules-${_delay_rules})
endif()

function(velvin_delay_import name)
  set(out ${VELVIN_DELAY_DIR}/lib${name}_delay.a)
  if(EXISTS ${out})
    return()
  endif()
  find_library(_import_lib_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${_import_lib_${name}}
                  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" lines "${symbols}")
  set(exports "")
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" symbol "${line}")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # 32-bit names carry the C prefix "_" (and "@n" for stdcall, kept for the linker, killed by -k).
      string(REGEX REPLACE "^_" "" symbol "${symbol}")
    endif()
    list(APPEND exports "${symbol}")
  endforeach()
  list(REMOVE_DUPLICATES exports)
  list(JOIN exports "\n" body)
  file(MAKE_DIRECTORY ${VELVIN_DELAY_DIR})
  file(WRITE ${VELVIN_DELAY_DIR}/${name}.def "LIBRARY ${name}.dll\nEXPORTS\n${body}\n")
  set(kill_at "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at -k)
  endif()
  # Made under a relative name in a folder of its own: dlltool derives its member and symbol names from
  # the output path, and the build folder must leave no trace in the program.
  file(MAKE_DIRECTORY ${VELVIN_DELAY_DIR}/dlltool)
  execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at} -d ../${name}.def -y lib${name}_delay.a -D ${name}.dll
                  WORKING_DIRECTORY ${VELVIN_DELAY_DIR}/dlltool COMMAND_ERROR_IS_FATAL ANY)
  # Each member's .text holds the jump thunk and, behind it, the loading stub that the function's slot
  # points at. ld's i386 target drops the code section of an import member whose symbol nobody calls by
  # name, as for every function declared dllimport, and the slot would keep 0 instead of its stub. That
  # rule looks only at sections flagged as code: flagged as read-only data and named .text$delay, the
  # section is kept through the slot's reference and still lands in the executable .text.
  execute_process(COMMAND ${CMAKE_OBJCOPY} --rename-section .text=.text$delay,alloc,load,readonly,data,contents
                          dlltool/lib${name}_delay.a ${out}
                  WORKING_DIRECTORY ${VELVIN_DELAY_DIR} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The libraries to link for `deps`: delay-import libraries in place of the names above.
function(velvin_delay_substitute out_var)
  set(result "")
  foreach(dep ${ARGN})
    if(WIN32 AND dep IN_LIST VELVIN_DELAY_LOADED)
      velvin_delay_import(${dep})
      list(APPEND result ${VELVIN_DELAY_DIR}/lib${dep}_delay.a)
    else()
      list(APPEND result ${dep})
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
