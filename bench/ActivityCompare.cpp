// The long comparison of the prepared step with the step's definition: many
// random boards, larger and stepped longer than in the circuit tests, each in
// the activity-driven, auto and full modes (every net, data word and state
// text equal after every step; and once more stepped in runSteps calls of up
// to 32 steps, as the program's frames step, equal after every call), with
// edits, clicks, values set from outside, file reads and undo between runs.
//
//   bench_ActivityCompare [boards] [devices] [runs]     (defaults 200 400 40)
//
// Prints one line per failing board and a summary on stderr (the log goes to
// stdout); exits 1 on a difference.
#include "../tests/circuit/StepComparison.h"

#include "QuietLog.h"

#include "platform/FileSystem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const int boards = argc > 1 ? std::atoi(argv[1]) : 200;
    const int devices = argc > 2 ? std::atoi(argv[2]) : 400;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 40;
    TQuietLog quiet;
    char folder[] = "/tmp/quorvex-compare-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 2;
    }
    TBoardEngine::historyBase = std::string(folder) + "/";

    const auto start = std::chrono::steady_clock::now();
    long steps = 0;
    int failed = 0;
    for (int seed = 1; seed <= boards; ++seed) {
        for (int perCall : {0, 32}) {
            for (int mode : {stepActivity, stepAuto, stepFull}) {
                const auto saved = draftRegistry;
                std::string error;
                {
                    TStepComparison c(seed, devices / 4 + seed % 4 * devices / 4);
                    error = c.run(runs, 200, mode, perCall);
                    steps += c.stepsCompared;
                }
                draftRegistry = saved;
                if (!error.empty()) {
                    ++failed;
                    std::fprintf(stderr, "board %d (%s%s): %s\n", seed,
                                 mode == stepAuto ? "auto" : mode == stepFull ? "full" : "activity",
                                 perCall ? ", calls of many steps" : "", error.c_str());
                }
            }
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%d boards x 3 modes x 2 (every step, every call), %ld steps compared in %.1f s: %d differ\n",
                 boards, steps, s, failed);
    DeleteDir(folder, true);
    return failed ? 1 : 0;
}
