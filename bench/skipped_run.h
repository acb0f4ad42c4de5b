// Whether a benchmark run was cut short by SkipWithError (or skipped), so its
// time means nothing. Older Google Benchmark marks such a run with
// `error_occurred`, newer with `skipped`; this builds against either.
#pragma once

template <typename Run> bool RunSkipped(const Run& run) {
    if constexpr (requires { run.skipped; }) {
        return run.skipped != decltype(run.skipped){};
    } else {
        return run.error_occurred;
    }
}
