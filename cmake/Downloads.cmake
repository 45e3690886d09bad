# Limits of every download, one build setting each, compiled in through the generated header
# velvin/downloads.h (link `velvin_hosts`). Test builds also take each from the environment variable of
# the same name at run time (as the hosts), so tests can shorten the waits and lower the limits.

set(VELVIN_DOWNLOAD_FIRST_WAIT_MS 1000 CACHE STRING
    "Wait before the second attempt of a download, in milliseconds; it doubles for each later attempt")
set(VELVIN_DOWNLOAD_DEADLINE_S 7200 CACHE STRING
    "Longest time one download may take, all attempts and waits together, in seconds")
set(VELVIN_DOWNLOAD_MAX_BYTES 1073741824 CACHE STRING "Largest body any download accepts, in bytes")
set(VELVIN_MOVIE_MAX_BYTES 67108864 CACHE STRING "Largest installer movie the program accepts, in bytes")
# A small package may declare members of any size (a ZIP bomb): it unpacks to no more than this, and never
# to more than its volume's free space less a reserve. Compiled in only; tests pass their own cap.
set(VELVIN_UNPACK_MAX_BYTES 4294967296 CACHE STRING "Most bytes one package may unpack to, its members together")
foreach(setting VELVIN_DOWNLOAD_FIRST_WAIT_MS VELVIN_DOWNLOAD_DEADLINE_S VELVIN_DOWNLOAD_MAX_BYTES
                VELVIN_MOVIE_MAX_BYTES VELVIN_UNPACK_MAX_BYTES)
  if(NOT "${${setting}}" MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${setting} must be a positive whole number, not '${${setting}}'")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/downloads.h.in ${CMAKE_BINARY_DIR}/generated/velvin/downloads.h @ONLY)
