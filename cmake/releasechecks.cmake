# Release rules for values a build folder may keep from an earlier test configuration: a cache entry
# outlives a change of VELVIN_RELEASE, so a folder configured as a test build would otherwise make a
# "release" with the loopback hosts and the test signer. Each failure is reported (SEND_ERROR) and the
# configure step fails once all were checked.

# The signers of the test certificates (tests/fixtures/signing/make-ca.sh): never a release's publisher.
set(VELVIN_TEST_SIGNER_NAMES "Velvin Test Signer" "Velvin Impostor Signer" "Velvin Pinned Signer"
    "Velvin Untrusted Signer" "Velvin Test" "Velvin Other" "Velvin Test Root" "Velvin Other CA"
    "Velvin Untrusted Root")

# velvin_refuse_test_hosts(VARIABLE...): a host of the loopback or the unspecified address, or
# "localhost", serves only tests.
function(velvin_refuse_test_hosts)
  foreach(variable ${ARGN})
    string(TOLOWER "${${variable}}" value)
    if(value MATCHES "^[a-z]+://(127\\.[0-9.]+|localhost|[^/]*\\.localhost|\\[::1?\\]|0\\.0\\.0\\.0)(:[0-9]*)?(/.*)?$")
      message(SEND_ERROR "${variable} names a test host in a release build: ${${variable}} (kept from an earlier "
                         "test configuration of this folder? give the release host with -D${variable}=...)")
    endif()
  endforeach()
endfunction()

# velvin_require_release_signers(VARIABLE...): each entry is a thumbprint of no test certificate made in
# this folder, or NAME|O=ORGANIZATION|CA=ISSUER with none of them a test name: a name alone would let any
# certificate of that name from any trusted CA pass.
function(velvin_require_release_signers)
  set(test_thumbprints)
  file(GLOB certificates ${CMAKE_BINARY_DIR}/signing/*.crt)
  foreach(certificate ${certificates})
    foreach(hash sha256 sha1)
      execute_process(COMMAND openssl x509 -in ${certificate} -noout -fingerprint -${hash}
        OUTPUT_VARIABLE fingerprint OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      string(REGEX REPLACE "^.*=" "" fingerprint "${fingerprint}")
      string(REPLACE ":" "" fingerprint "${fingerprint}")
      string(TOUPPER "${fingerprint}" fingerprint)
      list(APPEND test_thumbprints "${fingerprint}")
    endforeach()
  endforeach()
  foreach(variable ${ARGN})
    foreach(entry IN LISTS ${variable})
      string(STRIP "${entry}" entry)
      if(entry STREQUAL "")
        continue()
      endif()
      string(REGEX REPLACE "[ :]" "" digits "${entry}")
      string(TOUPPER "${digits}" digits)
      string(LENGTH "${digits}" length)
      if(digits MATCHES "^[0-9A-F]+$" AND (length EQUAL 64 OR length EQUAL 40))
        if(digits IN_LIST test_thumbprints)
          message(SEND_ERROR "${variable} names a test certificate in a release build: ${entry}")
        endif()
        continue()
      endif()
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 name)
      string(STRIP "${name}" name)
      set(organization "")
      set(issuer "")
      foreach(field ${fields})
        string(STRIP "${field}" field)
        if(field MATCHES "^O=(.*)$")
          string(STRIP "${CMAKE_MATCH_1}" organization)
        elseif(field MATCHES "^CA=(.*)$")
          string(STRIP "${CMAKE_MATCH_1}" issuer)
        endif()
      endforeach()
      if(name IN_LIST VELVIN_TEST_SIGNER_NAMES OR organization IN_LIST VELVIN_TEST_SIGNER_NAMES
         OR issuer IN_LIST VELVIN_TEST_SIGNER_NAMES)
        message(SEND_ERROR "${variable} names the test signer in a release build: ${entry} (kept from an earlier "
                           "test configuration of this folder? give the release signers with -D${variable}=...)")
      elseif(organization STREQUAL "" OR issuer STREQUAL "")
        message(SEND_ERROR "${variable} pins \"${name}\" by name without its organization and CA in a release "
                           "build: write NAME|O=ORGANIZATION|CA=ISSUING CA, or give a thumbprint")
      endif()
    endforeach()
  endforeach()
endfunction()
