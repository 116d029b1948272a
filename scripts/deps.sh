# Shared by scripts/test and scripts/demo: makes sure the Debian packages that the
# build and the tests need are installed. Sourced, not run.

VOSTRA_PACKAGES=(cmake g++ make pkg-config libncurses-dev libgtest-dev libvterm-dev tmux man-db groff-base
  clang-16 libclang-rt-16-dev valgrind  # these three: scripts/fuzz and scripts/valgrind
  dpkg-dev file lintian  # scripts/package: dpkg-shlibdeps and dpkg-buildflags, cpack's file, the check
  qemu-system-x86 linux-image-amd64 busybox-static cpio)  # scripts/uart: the guest, its kernel and modules, its initramfs

vostra_missing_packages() {
  local missing=()
  for package in "${VOSTRA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  echo "${missing[@]}"
}

vostra_install_dependencies() {
  local missing
  missing=$(vostra_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing: $missing" >&2
    echo "Install them with:  sudo apt-get update && sudo apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}
