#pragma once
// Plays a movie script on a thread of its own. Steps that talk to the program (ExternalInterface
// calls, FSCommands, window input) are sent to the window's thread, so the program's listener and
// window procedure run where a real control would run them. Replies and callbacks go to the
// transcript named by the script.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "moviescript.h"
#include "win32/handle.h"

namespace flashhost {

class HostWindow;

class MoviePlayer {
public:
    MoviePlayer(HostWindow& window, std::vector<Step> steps);
    ~MoviePlayer();

    void start();
    // Ends the script at the next step and waits for the thread, serving messages sent to this
    // thread meanwhile (the player may be waiting for this very thread).
    void stop();
    bool isStopping() const { return stopping.load(); }

    // A call of the program into the movie (any thread); returns the movie's reply.
    std::string onCallback(const std::string& request);
    // Writes one transcript line (and shows it in the window).
    void record(const std::string& line);

private:
    static DWORD WINAPI threadMain(void* self);
    void run();
    void execute(const Step& step);
    bool sleepFor(int64_t ms);
    bool waitForCallback(const std::string& name, int64_t ms);
    bool waitForCalls(const std::string& name, int64_t count, int64_t ms);

    HostWindow& window;
    std::vector<Step> steps;
    win32::UniqueHandle thread;

    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stopping{false};
    // What the player waits for, checked when a callback arrives: the player is woken only when it holds.
    std::function<bool()> awaited;
    std::map<std::string, int64_t> unconsumedCalls;  // per movie function: calls no wait step has taken yet
    std::map<std::string, int64_t> callCounts;  // calls of each movie function since the movie started
    std::map<std::string, std::string> answers;
    win32::UniqueHandle transcript;
};

}  // namespace flashhost
