#include "zu/install/childprocess.h"

#include "base/exception.h"
#include "zu/install/childpipes.h"
#include "zu/process/commandline.h"
#include "zu/process/launcher.h"

namespace zu::install {

ChildProcess ChildProcess::start(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    if (arguments.empty()) throw IllegalArgumentException("No program to start");
    const std::string& program = arguments.front();
    try {
        std::string commandLine =
            process::buildCommandLine(program, std::vector<std::string>(arguments.begin() + 1, arguments.end()));

        PipePair out = outputPipe();
        PipePair err = outputPipe();
        PipePair in = inputPipe();
        in.ours.reset();  // never written: the child reads the end of input at once

        process::LaunchOptions options;
        options.stdInput = in.child.get();
        options.stdOutput = out.child.get();
        options.stdError = err.child.get();
        options.workingDirectory = workingDirectory;
        // The program file itself, never a search of the folders Windows would try for a bare name.
        process::Launched launched = process::launch(program, commandLine, options);
        // Our copies of the child's ends go at once, so the streams end when the child ends.
        in.child.reset();
        out.child.reset();
        err.child.reset();

        ChildProcess child;
        child.process = std::move(launched.process);
        child.processId = launched.processId;
        child.runFolder = std::move(launched.runFolder);
        child.output = std::make_shared<PipeReader>(std::move(out.ours));
        child.errors = std::make_shared<PipeReader>(std::move(err.ours));
        return child;
    } catch (const Exception&) {
        throw ZUProcessException(std::current_exception(), "Unable to start the program " + program);
    }
}

unsigned long ChildProcess::wait() const {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

}  // namespace zu::install
