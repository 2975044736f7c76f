# read_cpu_time: the CPU time (user + system, whole seconds) of everything the calling shell has
# waited for so far (compilers, linkers, tests), into cpu_user and cpu_system. Sourced; `times`
# must run in the calling shell itself, not in a subshell or a pipeline, to see its children.
read_cpu_time() {
    local times_file
    times_file=$(mktemp)
    times > "$times_file"
    read -r cpu_user cpu_system < <(tail -n 1 "$times_file" | awk '{
        for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); cpu[i] = p[1] * 60 + p[2] }
        printf "%.0f %.0f\n", cpu[1], cpu[2]
    }')
    rm -f "$times_file"
}
