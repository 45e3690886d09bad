#pragma once
// What a person and support learn of a failure: the whole cause chain in the log, and an error box
// whose first line is the program's fixed text, then the cause in plain words, then the log file.
#include <windows.h>

#include <exception>
#include <string>

namespace installer {

// The innermost cause of `error` in plain words ("Could not connect to the server (error 12029).",
// "The server answered 404 Not Found.", "The file's signature is not trusted.", "x.zip: Path not found
// (error 3)."); empty when there is none.
std::string plainCause(const std::exception_ptr& error);

// The box text: `message`, then a blank line and `cause` when there is one, then the log file's path
// when there is a log file.
std::string errorBoxText(const std::string& message, const std::string& cause, const std::string& logPath);

// Logs "Caused by: " for every cause below `error` (the first level is logged by the caller's own text).
void logCauses(const std::exception_ptr& error);

// Logs a failure that ended the bootstrap: a ZU kind as "Nice exception language: MESSAGE", "Exception
// caught: CAUSE" and "Caused by: ..." for every level below; anything else as "An unknown exception was
// caught: ERROR" and its causes. Every level is rendered by zu::describe. Returns the box's first line: the
// ZU kind's own message (the program's fixed text), else the rendered error.
std::string logBootstrapFailure(const std::exception_ptr& error);

// The program's error box (caption "Error", error icon) with errorBoxText of `message` and the plain
// cause of `error`, owned by `owner`; returns when the user has dismissed it.
void showErrorBox(HWND owner, const std::string& message, const std::exception_ptr& error);

}  // namespace installer
