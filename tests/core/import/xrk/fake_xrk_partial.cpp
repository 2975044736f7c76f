// A library that looks like the vendor's XRK reader but lacks "get_lap_info".

extern "C" __attribute__((visibility("default"))) int get_laps_count(int)
{
    return 3;
}
