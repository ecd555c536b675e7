#include "platform/Beep.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <linux/kd.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kDefaultBeepHz = 750;
constexpr int kDefaultBeepMs = 120;
constexpr int kGapMs = 60;
// The clock of the PC speaker's timer.
constexpr long kSpeakerClock = 1193180;

struct TToneStep {
    int Hz = 0;
    int Ms = 0;
};

// One speaker for the process: the device, a queue and the thread that drains it. The thread
// ends when the queue is empty and is started again by the next sound.
class TSpeaker {
public:
    static TSpeaker& Instance() {
        static TSpeaker* speaker = new TSpeaker; // lives to the end, as its thread may
        return *speaker;
    }

    bool Queue(TToneStep step) {
        if (!Available()) return false;
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(step);
        if (!running) {
            running = true;
            std::thread([this] { Drain(); }).detach();
        }
        return true;
    }

private:
    TSpeaker() { fd = ::open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC); }

    bool Available() const { return fd >= 0 && ::ioctl(fd, KIOCSOUND, 0) == 0; }

    void Drain() {
        for (;;) {
            TToneStep step;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (steps.empty()) {
                    running = false;
                    return;
                }
                step = steps.front();
                steps.pop_front();
            }
            if (step.Hz > 0) ::ioctl(fd, KIOCSOUND, int(kSpeakerClock / step.Hz));
            std::this_thread::sleep_for(std::chrono::milliseconds(step.Ms));
            ::ioctl(fd, KIOCSOUND, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(kGapMs));
        }
    }

    int fd = -1;
    std::mutex mutex;
    std::deque<TToneStep> steps;
    bool running = false;
};

std::atomic<TBeeper*> g_beeper{nullptr};

} // namespace

bool TSpeakerBeeper::DefaultBeep() { return TSpeaker::Instance().Queue({kDefaultBeepHz, kDefaultBeepMs}); }

bool TSpeakerBeeper::Tone(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0) return true;
    return TSpeaker::Instance().Queue({frequencyHz, durationMs});
}

TBeeper& Beeper() {
    static TSpeakerBeeper speaker;
    TBeeper* set = g_beeper.load();
    return set ? *set : speaker;
}

void SetBeeper(TBeeper* beeper) { g_beeper.store(beeper); }
