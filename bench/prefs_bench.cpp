/*
 * Times single integer writes and reads on a file-backed preferences store. Each benchmark opens
 * its own TempStore and tests prefs before the loop, since it stays null when no folder could be
 * made.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/Preferences.h"

namespace {

// A file store in a fresh temp folder, removed afterwards.
struct TempStore {
    std::string dir;
    std::unique_ptr<platform::Preferences> prefs;
    TempStore() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/prefs-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        prefs = platform::Preferences::Open(dir + "/prefs.db");
    }
    ~TempStore() {
        // The store is released before its folder is deleted.
        prefs.reset();
        // With an error code, remove_all reports a failed removal here instead of throwing from
        // the destructor.
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

void BM_PreferenceWrite(benchmark::State& state) {
    TempStore store;
    if (!store.prefs) {
        state.SkipWithError("cannot open a preferences store in /tmp");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.prefs->SetInt("COINS1", value));
        // Flips between 0 and 1, so each write changes the stored value.
        value ^= 1;
    }
}
BENCHMARK(BM_PreferenceWrite);

void BM_PreferenceRead(benchmark::State& state) {
    TempStore store;
    if (!store.prefs || !store.prefs->SetInt("COINS1", 250)) {
        state.SkipWithError("cannot open a preferences store in /tmp");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(store.prefs->GetInt("COINS1"));
}
BENCHMARK(BM_PreferenceRead);

}  // namespace
