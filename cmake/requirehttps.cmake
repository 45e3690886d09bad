# velvin_require_https(VARIABLE...): stops the configure step when one of the variables does not hold
# an https address. Release builds run what they download, so every download host must be https.
function(velvin_require_https)
  foreach(variable ${ARGN})
    if(NOT "${${variable}}" MATCHES "^https://")
      message(FATAL_ERROR "${variable} must use https in a release build: ${${variable}}")
    endif()
  endforeach()
endfunction()
