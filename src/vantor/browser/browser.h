#pragma once
// Whether Mozilla Firefox is installed, from its registry keys and the program file they name.
namespace vantor::browser {

bool isFirefoxInstalled();

}  // namespace vantor::browser
