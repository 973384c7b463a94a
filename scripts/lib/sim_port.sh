# Sourced by the scripts that start zovsim in the background.
# sim_port FILE: prints the pseudo-terminal that the simulator named on the first line of
# its output FILE; fails when none came within 10 s.
sim_port() {
    local port=""
    for _ in $(seq 200); do
        port=$(head -n 1 "$1" 2>/dev/null || true)
        if [ -n "$port" ]; then
            echo "$port"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
