# Sourced by the scripts beside it: moves to the project's root and offers set-up and build steps.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# installed <package> <architecture>: whether dpkg has the package installed for that architecture or for all.
installed() {
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$1" 2>/dev/null | grep -Eqx "($2|all) installed"
}

# apt_install <package...>
apt_install() {
    local sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: $*"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

install_packages() {
    local package missing=()
    for package in $(grep -v '^#' scripts/packages.txt); do
        installed "$package" "$(dpkg --print-architecture)" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    apt_install "${missing[@]}"
}

# The cross toolchain and emulator for 32-bit ARM, and the armhf variant of each library that the build, the tests
# and the client use. Header-only and data packages serve both architectures as they are.
install_armhf_packages() {
    local package missing=() sudo=()
    for package in crossbuild-essential-armhf qemu-user; do
        installed "$package" "$(dpkg --print-architecture)" || missing+=("$package")
    done
    for package in $(sed -n '/^# Libraries/,$p' scripts/packages.txt | grep -v '^#'); do
        installed "$package" all || installed "$package" armhf || missing+=("$package:armhf")
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || sudo=(sudo)
    dpkg --print-foreign-architectures | grep -qx armhf || "${sudo[@]}" dpkg --add-architecture armhf
    apt_install "${missing[@]}"
}

# build <preset> [targets...]
build() {
    local preset=$1
    shift
    install_packages
    [[ $preset != armhf ]] || install_armhf_packages
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset"
    cmake --build "build/$preset" --target "${@:-all}"
}

# run_tests <preset> [ctest options...]
run_tests() {
    local preset=$1
    shift
    ctest --test-dir "build/$preset" --parallel "$(nproc)" --output-on-failure --no-tests=error "$@"
}

# run_emulated_tests <preset> [ctest options...]: runs an ARM build's tests under qemu-arm. Tests that start a program
# of the build, themselves included, reach qemu-arm through a binfmt handler that this run registers and removes.
# Mesa's llvmpipe mis-draws under qemu-arm, and softpipe draws right.
run_emulated_tests() {
    local preset=$1
    shift
    with_arm_binfmt env GALLIUM_DRIVER=softpipe ctest --test-dir "build/$preset" --parallel "$(nproc)" \
        --output-on-failure --no-tests=error "$@"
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
