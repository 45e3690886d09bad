#pragma once
// Plays a movie script on a thread of its own. Steps that talk to the program (ExternalInterface
// calls, FSCommands, window input) are sent to the window's thread, so the program's listener and
// window procedure run where a real control would run them. Replies and callbacks go to the
// transcript named by the script.
#include <windows.h>

#include <atomic>

#include "list.h"
#include "lock.h"
#include "moviescript.h"
#include "text.h"
#include "win32/handle.h"

namespace flashhost {

class HostWindow;

class MoviePlayer {
public:
    MoviePlayer(HostWindow& window, List<Step> steps);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void start();
    // Ends the script at the next step and waits for the thread, serving messages sent to this
    // thread meanwhile (the player may be waiting for this very thread).
    void stop();
    bool isStopping() const { return stopping.load(); }

    // A call of the program into the movie (any thread); returns the movie's reply.
    Text onCallback(const Text& request);
    // Writes one transcript line (and shows it in the window).
    void record(const Text& line);

private:
    // What the movie knows of one of its functions.
    struct Function {
        Text name;
        int64_t unconsumedCalls = 0;  // calls no wait step has taken yet
        int64_t calls = 0;            // calls since the movie started
        bool answered = false;        // an answer step set `answer`
        Text answer;
    };
    // What the player waits for, checked when a callback arrives: the player is woken only when it holds.
    enum class Awaited { Nothing, UnconsumedCall, CallCount };

    static DWORD WINAPI threadMain(void* self);
    void run();
    void execute(const Step& step);
    bool sleepFor(int64_t ms);
    bool waitForCallback(const Text& name, int64_t ms);
    bool waitForCalls(const Text& name, int64_t count, int64_t ms);
    // With the lock held.
    Function& function(const Text& name);
    bool awaitedHolds();

    HostWindow& window;
    List<Step> steps;
    win32::UniqueHandle thread;

    Lock lock;
    Signal changed;
    std::atomic<bool> stopping{false};
    Awaited awaited = Awaited::Nothing;
    const Text* awaitedName = nullptr;
    int64_t awaitedCount = 0;
    // A record per name, not a list of calls: a flood of one function must not make every check slower.
    List<Function> functions;
    win32::UniqueHandle transcript;
};

}  // namespace flashhost
