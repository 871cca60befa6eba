// The event queue and the text resolution run for every input event and
// every drawn text: both must stay cheap.
#include "platform/Events.h"
#include "platform/Localization.h"

#include <benchmark/benchmark.h>

static void BM_EmitAndPoll(benchmark::State& state)
{
    // Empties the queue so that nothing left over from earlier runs is polled.
    ResetEventQueue();
    // Two hooks that return the event unchanged: one registered with an explicit 10000, one with
    // the defaults.
    AddHook([](int, const TEventPtr& e, void*) { return e; }, nullptr, 10000);
    AddHook([](int, const TEventPtr& e, void*) { return e; });
    auto source = std::make_shared<TGuiObject>();
    for (auto _ : state) {
        EmitEvent(EVENT_MOUSEMOVE, source, 0, 0, 10, 20);
        // One emit and one poll per iteration keep the queue from growing.
        benchmark::DoNotOptimize(PollEvent());
    }
    ResetEventQueue();
}
BENCHMARK(BM_EmitAndPoll);

static void BM_LocalizeString(benchmark::State& state)
{
    // The language is built from inline bytes that define the two keys used below.
    auto lang = TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = B\nwmb_impdevices = \"Import &ICs (%dat%)\"\n"
                                     "tab_devices = \"Devices: %devices%\"\n");
    SetLocalizationMode(true);
    SetLocalizationLanguage(lang);
    for (auto _ : state) {
        // Both {{...}} keys are resolved, and then the "dat" placeholder is filled with "3".
        benchmark::DoNotOptimize(ReplacePlaceholder(LocalizeString("{{wmb_impdevices}}~n{{tab_devices}}"), "dat", "3"));
    }
    // Restores the default language and mode for any later code.
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}
BENCHMARK(BM_LocalizeString);

BENCHMARK_MAIN();
