#include "installer/errorreport.h"

#include <vector>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/wide.h"
#include "zu/net/neterrors.h"
#include "zu/net/verifiedprogram.h"

namespace installer {

std::string plainCause(const std::exception_ptr& error) {
    std::exception_ptr root = zu::rootCause(error);
    if (!root || root == error) return {};
    try {
        std::rethrow_exception(root);
    } catch (const zu::net::NetworkException& e) {
        return e.plainText();
    } catch (const zu::net::HttpStatusException& e) {
        return e.plainText();
    } catch (const zu::net::SignatureException&) {
        return "The file's signature is not trusted.";
    } catch (const std::exception& e) {
        // The system's own words already say it (a full disk, a file in use, a folder that cannot be made),
        // with the system's number when it has one.
        std::string text = zu::describe(e);
        if (!text.empty() && text.back() != '.') text += '.';
        return text;
    } catch (...) {
        return {};
    }
}

std::string errorBoxText(const std::string& message, const std::string& cause, const std::string& logPath) {
    std::string text = message;
    if (!cause.empty()) text += "\n\n" + cause;
    if (!logPath.empty()) text += "\n\nDetails are in the log file:\n" + logPath;
    return text;
}

void logCauses(const std::exception_ptr& error) {
    // Entry 0 is the error itself, so the loop starts at 1, and an empty chain logs nothing.
    std::vector<std::string> chain = zu::causeChain(error);
    for (size_t i = 1; i < chain.size(); ++i)
        zu::logger::info("Caused by: " + chain[i]);
}

std::string logBootstrapFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const zu::ZUException& e) {
        zu::logger::info("Nice exception language: " + e.message());
        zu::logger::info("Exception caught: " + zu::describe(e.cause()));
        logCauses(e.cause());
        return e.message();
    } catch (...) {
        const std::string text = zu::describe(error);
        zu::logger::info("An unknown exception was caught: " + text);
        logCauses(error);
        return text;
    }
}

void showErrorBox(HWND owner, const std::string& message, const std::exception_ptr& error) {
    const std::string text = errorBoxText(message, plainCause(error), zu::logger::filePath());
    MessageBoxW(owner, win32::widen(text).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace installer
