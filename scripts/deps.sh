#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev zlib1g-dev
  libsodium-dev
  libasound2-dev
  qt6-base-dev qt6-svg-dev fonts-dejavu-core file
  # what DejaVu lacks: Chinese and Japanese, Korean, colour emoji
  fonts-droid-fallback fonts-wqy-microhei fonts-noto-color-emoji
  qt6-qpa-plugins xvfb xauth xdotool libx11-dev
  poppler-utils
  # two independent readers of the compound files we write
  python3-olefile libgsf-bin
  # an input method on the test's display: a session bus, IBus and its
  # Python bindings for the test's own engine
  dbus-daemon ibus gir1.2-ibus-1.0 python3-gi
  # mail: MIME, POP3, the workstation's secret store, the desktop's mail
  # composer; real IMAP, POP3 and SMTP servers that the tests start
  libgmime-3.0-dev libcurl4-openssl-dev libsecret-1-dev xdg-utils
  # a secret service the tests start on a session bus of their own
  gnome-keyring
  dovecot-imapd dovecot-pop3d python3-aiosmtpd
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # Packages install without starting their services: the tests start the
  # mail servers they need with configurations of their own.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"
    chmod 755 "$policy"
    trap 'rm -f "$policy"' EXIT
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
