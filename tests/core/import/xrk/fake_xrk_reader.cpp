// A stand-in for the vendor's XRK reader library, loaded at run time by the XRK parser's tests.
// The test tells it what to report through fake_xrk_configure.

#include <cstddef>
#include <vector>

namespace {

int s_count = 0;
std::vector<int> s_results;
std::vector<double> s_durations;
std::vector<int> s_files;

} // namespace

extern "C" {

// count: what get_laps_count reports; results and durations: what get_lap_info reports per lap
// index (n entries; indexes beyond them report 0).
__attribute__((visibility("default"))) void fake_xrk_configure(
    int count, int const* results, double const* durations, int n)
{
    s_count = count;
    s_results.assign(results, results + n);
    s_durations.assign(durations, durations + n);
    s_files.clear();
}

// How often get_lap_info was asked, and the file handle each call named.
__attribute__((visibility("default"))) int fake_xrk_calls(int* files, int capacity)
{
    for (int i = 0; i < capacity && i < int(s_files.size()); ++i)
        files[i] = s_files[std::size_t(i)];
    return int(s_files.size());
}

__attribute__((visibility("default"))) int get_laps_count(int)
{
    return s_count;
}

__attribute__((visibility("default"))) int get_lap_info(int file, int lap, double* start, double* duration)
{
    s_files.push_back(file);
    if (lap < 0 || lap >= int(s_results.size()))
        return 0;
    *start = 1000.0 + lap;
    *duration = s_durations[std::size_t(lap)];
    return s_results[std::size_t(lap)];
}

} // extern "C"
