# widl for the fixtures that are COM servers with a type library. Debian ships the Windows .idl files only
# in Wine's development package; it is fetched and unpacked into the build tree once.
#
# velvin_find_widl() sets, in the caller's scope: VELVIN_WIDL_AVAILABLE (ON/OFF), VELVIN_WIDL_PROGRAM (the
# toolchain's widl), VELVIN_WIDL_FLAGS (the include and library folders for oaidl.idl and stdole2.tlb).
function(velvin_find_widl)
  set(root ${CMAKE_BINARY_DIR}/wine-idl)
  set(idl_dir ${root}/usr/include/wine/wine/windows)
  if(NOT EXISTS ${idl_dir}/oaidl.idl)
    file(MAKE_DIRECTORY ${root})
    file(GLOB wine_dev_deb ${root}/libwine-dev_*.deb)
    if(NOT wine_dev_deb)
      execute_process(COMMAND apt-get download libwine-dev WORKING_DIRECTORY ${root}
                      RESULT_VARIABLE download_rc OUTPUT_QUIET ERROR_QUIET)
      file(GLOB wine_dev_deb ${root}/libwine-dev_*.deb)
    endif()
    if(wine_dev_deb)
      list(GET wine_dev_deb 0 wine_dev_deb)
      execute_process(COMMAND dpkg-deb -x ${wine_dev_deb} ${root})
    endif()
  endif()

  string(REGEX REPLACE "-g\\+\\+(-posix|-win32)?$" "-widl" widl_name "${CMAKE_CXX_COMPILER}")
  find_program(VELVIN_WIDL_PROGRAM NAMES ${widl_name})
  find_file(VELVIN_STDOLE2_TLB stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
            /usr/lib/x86_64-linux-gnu/wine/i386-windows /usr/lib/wine/x86_64-windows NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT EXISTS ${idl_dir}/oaidl.idl OR NOT VELVIN_WIDL_PROGRAM OR NOT VELVIN_STDOLE2_TLB)
    set(VELVIN_WIDL_AVAILABLE OFF PARENT_SCOPE)
    return()
  endif()
  get_filename_component(stdole2_dir ${VELVIN_STDOLE2_TLB} DIRECTORY)
  set(VELVIN_WIDL_AVAILABLE ON PARENT_SCOPE)
  set(VELVIN_WIDL_PROGRAM ${VELVIN_WIDL_PROGRAM} PARENT_SCOPE)
  set(VELVIN_WIDL_FLAGS -I ${idl_dir} -L ${stdole2_dir} PARENT_SCOPE)
endfunction()
