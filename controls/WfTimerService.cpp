/*
 * Forwards each request to the juce::Timer itself; a single stateless instance, created on first
 * use, serves those who ask for the default service.
 */
#include "controls/WfTimerService.h"

namespace
{
class MessageLoopTimerService final : public WfTimerService
{
public:
    void startTimer (juce::Timer& timer, int intervalMs) override { timer.startTimer (intervalMs); }
    void stopTimer (juce::Timer& timer) override { timer.stopTimer(); }
    bool isTimerRunning (const juce::Timer& timer) const override { return timer.isTimerRunning(); }
};
} // namespace

WfTimerService& WfTimerService::getMessageLoopService()
{
    static MessageLoopTimerService service;
    return service;
}
