// Single instance and the busy window: the lock and messages between running
// copies (platform/SingleInstance.h) as the application uses them.
#include "app/SingleInstance.h"

#include "app/App.h"
#include "app/BusyWindow.h"
#include "platform/DebugLog.h"
#include "platform/SingleInstance.h"
#include "platform/qt/Gui.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int kSendTimeoutMs = 5000;
constexpr int kTakeOverTimeoutMs = 5000;

// The function-local static lets ReleaseSingleInstance reset the same slot that instance() fills.
std::unique_ptr<TSingleInstance>& instanceSlot()
{
    static std::unique_ptr<TSingleInstance> slot;
    return slot;
}

// Create is attempted once; after a failure it is not retried until ReleaseSingleInstance clears
// this flag.
bool instanceTried = false;

// The lock and socket of this copy, made on first use; null when the
// per-user folder cannot be used (each copy then works on its own).
TSingleInstance* instance()
{
    auto& slot = instanceSlot();
    if (!slot && !instanceTried) {
        instanceTried = true;
        slot = TSingleInstance::Create();
        if (!slot) DebugLog("Single instance is off: no private folder for it");
    }
    return slot.get();
}

} // namespace

int HandOverToRunningCopy(TApp& app, const std::vector<std::string>& paths)
{
    if (!paths.empty()) {
        // Only a delivered message counts. Otherwise control falls through to the first poll, and
        // the caller opens the files in this copy.
        if (app.sendToOtherInstance(MakeOpenMessage(paths)) == 1) {
            DebugLog("Handed " + std::to_string(paths.size()) + " file(s) to the running copy");
            return 1;
        }
    } else if (app.otherInstanceAvailable()) {
        // The trailing blank makes the receiver's split give the command "surrender" with an empty
        // rest.
        if (app.sendToOtherInstance("surrender ") == 1) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTakeOverTimeoutMs);
            // Checks every 50 ms until the running copy no longer holds the lock, giving up after
            // 5 s.
            while (app.otherInstanceAvailable()) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    DebugLog("The running copy did not give up the single-instance role within " +
                             std::to_string(kTakeOverTimeoutMs) + " ms");
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    // The first poll without reset; this copy may take the receiver role here.
    app.lookForOtherInstance(0);
    return 0;
}

void ReleaseSingleInstance()
{
    instanceSlot().reset();
    instanceTried = false;
}

int TApp::otherInstanceAvailable()
{
    auto* inst = instance();
    return inst && inst->OtherHolds() ? 1 : 0;
}

int TApp::sendToOtherInstance(const std::string& message)
{
    auto* inst = instance();
    if (!inst) return 0;
    TInstanceSendResult r = inst->Send(message, kSendTimeoutMs);
    if (r == INSTANCE_FAILED) DebugLog("Could not hand the request to the running copy; doing it here");
    // Only a delivery returns 1; results other than INSTANCE_FAILED also return 0, but without a
    // log entry.
    return r == INSTANCE_DELIVERED ? 1 : 0;
}

int TApp::lookForOtherInstance(int reset)
{
    auto* inst = instance();
    if (!inst) return 0;
    // Sampled before Poll, so gaining the role during this poll is logged once.
    const bool held = inst->Held();
    auto messages = inst->Poll(reset != 0);
    if (!held && inst->Held()) DebugLog("This copy now receives the files opened from outside");
    for (const auto& message : messages) performInstanceComand(message);
    return 0;
}

int TApp::performInstanceComand(const std::string& text)
{
    if (text.empty()) return 0;
    // The command is the text up to the first blank; without a blank it is the whole text and rest
    // is empty.
    size_t blank = text.find(' ');
    std::string command = text.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
    if (command == "open") {
        for (const auto& path : SplitOpenPaths(rest)) menOpen(path);
        if (Window) Window->Activate();
        if (canvas) canvas->Activate();
    } else if (command == "surrender") {
        auto* inst = instance();
        if (!inst) return 0;
        // Releases the lock, then blocks the caller, checking every 200 ms for up to 5 s, until
        // the new copy holds it. The final poll passes reset 1.
        inst->Release();
        DebugLog("Handed the single-instance role to a new copy");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTakeOverTimeoutMs);
        while (!inst->OtherHolds()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                DebugLog("The new copy did not take the single-instance role within " +
                         std::to_string(kTakeOverTimeoutMs) + " ms");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        lookForOtherInstance(1);
    } else {
        DebugLog("Unknown message from another copy: '" + command + "'");
    }
    return 0;
}

int TApp::setLoadingWindow(int show)
{
    busy.Show(Window, show);
    return 0;
}
