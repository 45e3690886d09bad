#pragma once
// A decoded call from the movie: the dotted function name and its arguments.
#include <string>
#include <utility>
#include <vector>

#include "value/variant.h"

namespace external {

class ExternalInterfaceCall {
public:
    ExternalInterfaceCall(std::string name, std::vector<Variant> arguments)
        : name_(std::move(name)), arguments_(std::move(arguments)) {}
    virtual ~ExternalInterfaceCall() = default;

    // "Function name: <name>\n" then, with arguments, "Arguments:\n" and "\t<text>\n" per argument
    // (null, true/false, the text, or the number; other kinds give no line).
    virtual std::string toString() const;
    virtual const std::string& getName() const noexcept { return name_; }
    virtual const std::vector<Variant>& getArguments() const noexcept { return arguments_; }
    // The text of one argument in the log form; empty for kinds that give no line.
    virtual std::string argumentToString(const Variant& argument) const;

private:
    std::string name_;
    std::vector<Variant> arguments_;
};

}  // namespace external
