#pragma once
// A progress bar that shows activity, not a percentage: a thread steps it every 50 ms; stepping past
// the maximum wraps to empty, so with the default range it refills every 5 seconds.
#include <atomic>

#include "base/nativethread.h"
#include "ui/component/basecomponent.h"

namespace ui {

inline constexpr unsigned kProgressPeriodMs = 50;

class ContinuousProgressComponent : public BaseComponent {
public:
    ContinuousProgressComponent();
    // Stops the animation and waits for its thread, so no thread outlives the component.
    ~ContinuousProgressComponent() override;

    HWND create() override;
    // The animation thread ends within one period.
    virtual void stop();

    bool isStopped() const { return stopped.load(); }
    // Waits for the animation thread to end (after stop); used at shut-down.
    void join();

protected:
    std::atomic<bool> stopped{false};

private:
    void animate();
    zu::NativeThread animation;
};

}  // namespace ui
