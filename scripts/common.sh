# Sourced by the scripts beside it: moves to the project's root and offers set-up and build steps.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# installed <package> <architecture>: whether dpkg has the package installed for that architecture or for all.
installed() {
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$1" 2>/dev/null | grep -Eqx "($2|all) installed"
}

# How long an install waits for another one, which holds the package database, to finish.
package_lock_patience=${package_lock_patience:-600}

# as_root <command...>
as_root() {
    if ((EUID == 0)); then
        "$@"
    else
        sudo "$@"
    fi
}

# What apt and dpkg say when another install holds the package database.
lock_held='could not get lock|unable to acquire the dpkg|lock was locked by another|database is locked|is locked by another'

# until_unlocked <command...>: runs the command, and again every few seconds while another install holds the package
# database, for package_lock_patience seconds at most. Its errors are shown once it is done.
until_unlocked() {
    local deadline=$((SECONDS + package_lock_patience)) errors status told=0
    errors=$(mktemp)
    while true; do
        status=0
        "$@" 2>"$errors" || status=$?
        if ((status == 0)) || ((SECONDS >= deadline)) || ! grep -qiE "$lock_held" "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$status"
        fi
        ((told++)) || echo "Another install holds the package database; waiting for it (at most ${package_lock_patience} s)."
        sleep 5
    done
}

# finish_interrupted_install: configures what an interrupted install left unpacked or half configured, which apt
# refuses to work beside.
finish_interrupted_install() {
    [[ -n $(dpkg --audit 2>/dev/null) ]] || return 0
    echo "Finishing an interrupted install"
    until_unlocked as_root env DEBIAN_FRONTEND=noninteractive dpkg --configure -a
}

# apt_install <package...>
apt_install() {
    echo "Installing: $*"
    finish_interrupted_install
    until_unlocked as_root apt-get update -qq
    until_unlocked as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout="$package_lock_patience" "$@"
}

install_packages() {
    local package missing=()
    # A package that an interrupted install left unpacked counts as missing: apt_install configures it.
    for package in $(grep -v '^#' scripts/packages.txt); do
        installed "$package" "$(dpkg --print-architecture)" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    apt_install "${missing[@]}"
}

# The cross toolchain and emulator for 32-bit ARM, and the armhf variant of each library that the build, the tests
# and the client use. Header-only and data packages serve both architectures as they are.
install_armhf_packages() {
    local package missing=()
    for package in crossbuild-essential-armhf qemu-user; do
        installed "$package" "$(dpkg --print-architecture)" || missing+=("$package")
    done
    for package in $(sed -n '/^# Libraries/,$p' scripts/packages.txt | grep -v '^#'); do
        installed "$package" all || installed "$package" armhf || missing+=("$package:armhf")
    done
    ((${#missing[@]})) || return 0
    dpkg --print-foreign-architectures | grep -qx armhf || as_root dpkg --add-architecture armhf
    apt_install "${missing[@]}"
}

# build <preset> [targets...]
build() {
    local preset=$1
    shift
    install_packages
    [[ $preset != armhf ]] || install_armhf_packages
    # Two scripts that build one tree at once (as CI's sweeps do, side by side) take turns: ninja keeps its log and
    # its record of dependencies in the tree, and takes no lock of its own.
    mkdir -p build
    (
        flock 9
        [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" 9>&-
        cmake --build "build/$preset" --target "${@:-all}" 9>&-
    ) 9>"build/.$preset.lock"
}

# run_tests <preset> [ctest options...]
run_tests() {
    local preset=$1
    shift
    ctest --test-dir "build/$preset" --parallel "$(nproc)" --output-on-failure --no-tests=error "$@"
}

# How long one test binary may run whole, in seconds, before it counts as failed.
whole_binary_limit=${whole_binary_limit:-1800}

# run_whole_binaries <preset> [binary names...]: runs each test binary of the build (or those named) once, all its
# tests in one process in an order shuffled by a seed that it prints, several binaries at a time. CTest gives every test
# a process of its own; this run finds a test that leaves behind state, a timer or a callback that trips a later one, or
# that passes only after the test written before it. The output of a binary that fails is shown. test_seed=N repeats a
# run's order.
run_whole_binaries() {
    local preset=$1 folder binary name seed=${test_seed:-$((RANDOM % 99999 + 1))}
    shift
    folder=build/$preset/whole
    rm -rf "$folder"
    mkdir -p "$folder"
    local binaries=()
    if (($#)); then
        for name in "$@"; do
            binaries+=("build/$preset/bin/${name%-tests}-tests")
        done
    else
        binaries=("build/$preset"/bin/*-tests)
    fi
    for binary in "${binaries[@]}"; do
        [[ -x $binary ]] || { echo "No test binary $binary" >&2; return 1; }
    done
    echo "Running ${#binaries[@]} test binaries whole, each in one process (at most $whole_binary_limit s each)," \
        "shuffled with seed $seed (test_seed=$seed repeats the order)"
    printf '%s\n' "${binaries[@]}" | xargs -P "$(( ($(nproc) + 3) / 4 ))" -I{} sh -c '
        name=$(basename "$1")
        status=0
        timeout --kill-after=30 "$2" "$1" --gtest_brief=1 --gtest_shuffle --gtest_random_seed="$4" \
            >"$3/$name.log" 2>&1 || status=$?
        echo "$status" >"$3/$name.status"' sh {} "$whole_binary_limit" "$folder" "$seed"
    local failed=() status
    for binary in "${binaries[@]}"; do
        name=$(basename "$binary")
        status=$(cat "$folder/$name.status" 2>/dev/null || echo 1)
        ((status == 0)) && continue
        failed+=("$name")
        echo "---- $name, run whole, ended with $status$( ((status == 124)) && echo ' (out of time)'):"
        tail -n 300 "$folder/$name.log"
    done
    if ((${#failed[@]})); then
        echo "Failed when run whole with seed $seed: ${failed[*]} (logs in $folder)"
        return 1
    fi
    echo "Every test binary passed whole."
}

# run_emulated_tests <preset> [ctest options...]: runs an ARM build's tests under qemu-arm. Tests that start a program
# of the build, themselves included, reach qemu-arm through a binfmt handler that this run registers and removes.
# Mesa's llvmpipe mis-draws under qemu-arm, and softpipe draws right. qemu-arm's own allocations go to malloc, not to
# glib's slices: a test that starts a program forks the emulator, and a child forked while another of its threads held
# the slices' lock waited on that lock for ever as it translated its first code.
run_emulated_tests() {
    local preset=$1
    shift
    with_arm_binfmt env GALLIUM_DRIVER=softpipe G_SLICE=always-malloc ctest --test-dir "build/$preset" \
        --parallel "$(nproc)" --output-on-failure --no-tests=error "$@"
}

# with_arm_binfmt <command...>: runs the command with the kernel handing ARM programs to qemu-arm.
with_arm_binfmt() {
    local folder=/proc/sys/fs/binfmt_misc handler=kvn-qemu-arm-$$ sudo=() status=0
    ((EUID == 0)) || sudo=(sudo)
    [[ -e $folder/register ]] || "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$folder"
    # 32-bit little-endian ELF programs and shared objects for ARM, whatever their OS ABI byte says. F opens qemu-arm
    # now, so that the handler also works in other mount namespaces.
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
    local mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":$handler:M::$magic:$mask:$(command -v qemu-arm):F" | "${sudo[@]}" tee "$folder/register" >/dev/null
    # Removed however the run ends.
    trap "echo -1 | ${sudo[*]} tee $folder/$handler >/dev/null" EXIT
    trap 'exit 130' INT TERM
    "$@" || status=$?
    echo -1 | "${sudo[@]}" tee "$folder/$handler" >/dev/null
    trap - EXIT INT TERM
    return "$status"
}
