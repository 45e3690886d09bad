# Who may sign the programs the installer runs, one build setting per kind of download, compiled in
# through the generated header velvin/publishers.h (link `velvin_hosts`). Each is a ;-separated list of
# entries: 64 hex digits are the SHA-256 thumbprint of the signing certificate (spaces and colons allowed),
# anything else is the certificate's subject name, compared exactly. A chain to a trusted root is not
# enough: another certificate of the same root must not pass for the maker's.
#
# Test builds name the test signer made in <build>/signing (tests/fixtures/signing/make-ca.sh).
set(_velvin_test_signer "Velvin Test Signer")

# velvin_publisher(<name> <release entries> <description>)
function(velvin_publisher name release_entries description)
  velvin_setting(${name} "${_velvin_test_signer}" "${release_entries}" "${description}")
  if("${${name}}" STREQUAL "")
    message(FATAL_ERROR "${name} must name at least one publisher: an empty list would let no program run")
  endif()
endfunction()

velvin_publisher(VELVIN_MAKER_SIGNERS "${VELVIN_COMPANY_NAME}"
                 "Signers of the maker's programs: Installer.exe, the shared uninstaller, the bootstrapper, the package's DLLs")
velvin_publisher(VELVIN_FLASH_SIGNERS "Adobe Systems Incorporated" "Signers of the Flash Player installer download")
velvin_publisher(VELVIN_DOTNET_SIGNERS "Microsoft Corporation" "Signers of the .NET Framework installer download")

configure_file(${CMAKE_CURRENT_LIST_DIR}/publishers.h.in ${CMAKE_BINARY_DIR}/generated/velvin/publishers.h @ONLY)
