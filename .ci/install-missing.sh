# Sourced by the CI scripts: install_missing PACKAGE... installs with apt-get
# the Debian packages that are not installed yet, and nothing when all are.
export DEBIAN_FRONTEND=noninteractive
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  fi
}
