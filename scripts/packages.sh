# Debian 12 packages of the build (sourced by install.sh and test.sh).
WFVORN_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache lld
    juce-modules-source fst-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
    libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libasound2-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    fonts-dejavu-core fonts-dejavu-extra
)

WFVORN_TEST_PACKAGES=(
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth
    g++-mingw-w64-x86-64-posix
)

# Installs the packages that are missing; runs apt-get update only when something is.
wfvorn_install_packages()
{
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing Debian packages: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}
