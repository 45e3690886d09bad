#pragma once
// The pipes between us and a child: only our user and SYSTEM may open them (pipesecurity.h), and the named
// one refuses clients on other machines. An anonymous pipe cannot be read with overlapped I/O, which
// `PipeReader::stop` relies on, so the output pipes are named pipes with a unique name and one instance.
#include "win32/handle.h"

namespace zu::install {

struct PipePair {
    win32::UniqueHandle ours;   // the output pipes: overlapped, read by us; the input pipe: written by us
    win32::UniqueHandle child;  // synchronous, the child's end
};

// A pipe the child writes its output into. Raises zu::Win32Exception.
PipePair outputPipe();
// A pipe the child reads its input from. Raises zu::Win32Exception.
PipePair inputPipe();

}  // namespace zu::install
