#pragma once
// The stand-in library's "movie": a small line-based script instead of a compiled Flash movie.
// Pure text handling, no Windows API. The format is documented in the README ("Movie scripts").
#include <cstddef>
#include <cstdint>

#include "list.h"
#include "text.h"

namespace flashhost {

enum class StepKind {
    Transcript,  // text: where the transcript goes (environment references expanded by the player)
    Call,        // text: an ExternalInterface request sent to the listener
    FSCommand,   // name: command, text: argument
    Wait,        // name: callback function name, number: time limit in ms
    Calls,       // name: callback function name, count: calls in all, number: time limit in ms
    Answer,      // name: callback function name, text: the movie's reply to later callbacks of it
    Pause,       // number: ms
    Cursor,      // x, y: moves the real mouse pointer to this screen position (system input)
    Press,       // presses the real left mouse button (system input)
    Release,     // releases the real left mouse button (system input)
    Mouse,       // x, y: client position, number: the MK_ key bits; a synthetic WM_MOUSEMOVE
    LButtonUp,   // a synthetic WM_LBUTTONUP
    Close,       // asks the window to close the way Alt+F4 does (WM_SYSCOMMAND SC_CLOSE)
    AltF4,       // presses Alt+F4 on the real keyboard (system input) with the window in front
    Note,        // text: copied into the transcript
    Window,      // records the window's rectangle
    CloseItem,   // records the state of the system menu's Close item
};

struct Step {
    StepKind kind = StepKind::Note;
    Text name;
    Text text;
    int64_t number = 0;
    int64_t count = 0;
    int x = 0;
    int y = 0;
    int line = 0;  // line in the script, for messages
};

// Mouse key bits as Windows defines them (MK_LBUTTON and friends).
inline constexpr int kMouseLeft = 0x0001;
inline constexpr int kMouseRight = 0x0002;
inline constexpr int kMouseShift = 0x0004;
inline constexpr int kMouseControl = 0x0008;

// Parses a whole script into `steps`. Blank lines and lines starting with '#' are skipped; an unknown
// keyword or a malformed argument stops it: false, with `error` naming the line.
bool parseMovieScript(const Text& text, List<Step>& steps, Text& error);

// The function name of an invoke request (the raw text of its name="..." attribute); empty if none.
Text invokeName(const Text& request);

}  // namespace flashhost
