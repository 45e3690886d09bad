#pragma once
// A movie named by a local path (or a file:/// URL) is checked before the control gets it: a file that
// cannot be read, or that is not a compiled movie, would leave an empty window with nothing to explain
// it. Addresses with another scheme are the control's to fetch.
#include <windows.h>

#include "text.h"

namespace flashhost {

// The local file a movie address names; empty for an address the control fetches itself.
Text localMovieFile(const Text& movie);

// S_OK when `movie` is no local file or a readable compiled movie (FWS, CWS or ZWS signature); else the
// failure, with `why` in words.
HRESULT checkMovieFile(const Text& movie, Text& why);

}  // namespace flashhost
