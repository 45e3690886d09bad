# Who may sign the programs the installer runs, one build setting per kind of download, compiled in
# through the generated header velvin/publishers.h (link `velvin_hosts`). Each is a ;-separated list of
# entries: 64 or 40 hex digits are the SHA-256 or SHA-1 thumbprint of the signing certificate (spaces and
# colons allowed); anything else is NAME|O=ORGANIZATION|CA=ISSUER: the certificate's subject name (CN), its
# organization (O=) and the issuing CA's name or thumbprint, each compared exactly (src/zu/net/publisher.h).
# A chain to a trusted root is not enough: another certificate of the same root, or one of the same name
# from another CA, must not pass for the maker's. A release needs the O= and CA= of every name entry.
#
# Test builds name the test signer made in <build>/signing (tests/fixtures/signing/make-ca.sh).
include(${CMAKE_CURRENT_LIST_DIR}/releasechecks.cmake)
set(_velvin_test_signer "Velvin Test Signer")

# velvin_publisher(<name> <release entries> <description>)
function(velvin_publisher name release_entries description)
  velvin_setting(${name} "${_velvin_test_signer}" "${release_entries}" "${description}")
  if("${${name}}" STREQUAL "")
    message(FATAL_ERROR "${name} must name at least one publisher: an empty list would let no program run")
  endif()
endfunction()

velvin_publisher(VELVIN_MAKER_SIGNERS
  "${VELVIN_COMPANY_NAME}|O=${VELVIN_COMPANY_NAME}|CA=DigiCert Trusted G4 Code Signing RSA4096 SHA384 2021 CA1"
  "Signers of the maker's programs: Installer.exe, the shared uninstaller, the bootstrapper, the package's DLLs")
velvin_publisher(VELVIN_FLASH_SIGNERS
  "Adobe Systems Incorporated|O=Adobe Systems Incorporated|CA=VeriSign Class 3 Code Signing 2010 CA;Adobe Systems Incorporated|O=Adobe Systems Incorporated|CA=DigiCert SHA2 Assured ID Code Signing CA"
  "Signers of the Flash Player installer download")
velvin_publisher(VELVIN_DOTNET_SIGNERS
  "Microsoft Corporation|O=Microsoft Corporation|CA=Microsoft Code Signing PCA 2011;Microsoft Corporation|O=Microsoft Corporation|CA=Microsoft Code Signing PCA"
  "Signers of the .NET Framework installer download")
if(VELVIN_RELEASE)
  velvin_require_release_signers(VELVIN_MAKER_SIGNERS VELVIN_FLASH_SIGNERS VELVIN_DOTNET_SIGNERS)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/publishers.h.in ${CMAKE_BINARY_DIR}/generated/velvin/publishers.h @ONLY)
