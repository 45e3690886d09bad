# The download hosts: scheme and host without a trailing slash, one build setting each, compiled in
# through the generated header velvin/hosts.h (link `velvin_hosts`). The content server also serves the
# movie. Test builds default to the loopback content server of the end-to-end tests and the demo, and
# (unlike the release) let the environment variable of the same name override the content, .NET and
# Flash download hosts at run time; the movie's address is always the built-in one.
include(${CMAKE_CURRENT_LIST_DIR}/requirehttps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/releasechecks.cmake)

# velvin_host(<name> <release host> <description>)
function(velvin_host name release_host description)
  velvin_setting(${name} "http://127.0.0.1:47821" "${release_host}" "${description}")
endfunction()

velvin_host(VELVIN_CONTENT_SERVER "https://content.velvindesktop.com"
            "Scheme and host of the maker's content server (movie, install configuration, core packages)")
velvin_host(VELVIN_DOTNET_SERVER "https://download.microsoft.com" "Scheme and host of the .NET Framework download")
velvin_host(VELVIN_FLASH_SERVER "https://fpdownload.macromedia.com"
            "Scheme and host of the Flash Player installer download")

# What is downloaded is run as a program, and the movie gets the native functions: a release build
# fetches over https only and takes no host from the environment.
set(VELVIN_HOSTS_FROM_ENVIRONMENT true)
if(VELVIN_RELEASE)
  velvin_require_https(VELVIN_CONTENT_SERVER VELVIN_DOTNET_SERVER VELVIN_FLASH_SERVER)
  velvin_refuse_test_hosts(VELVIN_CONTENT_SERVER VELVIN_DOTNET_SERVER VELVIN_FLASH_SERVER)
  set(VELVIN_HOSTS_FROM_ENVIRONMENT false)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/hosts.h.in ${CMAKE_BINARY_DIR}/generated/velvin/hosts.h @ONLY)
add_library(velvin_hosts INTERFACE)
target_include_directories(velvin_hosts INTERFACE ${CMAKE_BINARY_DIR}/generated)
