/*
 * Expands references in one pass, character by character, with a small state machine. Output and
 * the name being collected are the only data carried between steps. Inserted values go straight to
 * the output and are not scanned again, so a "%" inside a value stays as it is.
 */
#include "zu/config/substitute.h"

#include "base/exception.h"
#include "zu/config/configbase.h"

namespace zu::config {

std::string substitute(std::string_view text, const Vars& vars, bool ignoreMissing) {
    enum class State { Text, Percent, Name, Close };
    State state = State::Text;
    std::string out;
    out.reserve(text.size());
    std::string name;
    for (char c : text) {
        switch (state) {
            case State::Text:
                if (c == '%')
                    state = State::Percent;
                else
                    out += c;
                break;
            case State::Percent:
                if (c == '(') {
                    name.clear();
                    state = State::Name;
                } else if (c == '%') {
                    out += '%';
                    state = State::Text;
                } else {
                    throw zu::Exception("");
                }
                break;
            case State::Name:
                // The name runs to the first ")", so it may be empty or hold spaces and "%".
                if (c == ')')
                    state = State::Close;
                else
                    name += c;
                break;
            case State::Close:
                // With a=1, "%(a)s%%" gives "1%".
                if (c != 's') throw zu::Exception("");
                if (auto it = vars.find(name); it != vars.end())
                    out += it->second;
                else if (!ignoreMissing)
                    throw KeyNotFoundException(name);
                state = State::Text;
                break;
        }
    }
    // Text that stops inside a reference, such as "50%" or "%(a)", raises too.
    if (state != State::Text) throw zu::Exception("");
    return out;
}

}  // namespace zu::config
