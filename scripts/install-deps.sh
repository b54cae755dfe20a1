#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and their reference
# tools need. Does nothing slow when all of them are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev googletest
  clang libclang-rt-14-dev clang-format
  # the class-size check reads the sources with ctags
  universal-ctags
  # engine dependencies
  zlib1g-dev libminizip-dev libzstd-dev libjbig2dec0-dev libjpeg-dev
  libopenjp2-7-dev libmbedtls-dev libicu-dev nlohmann-json3-dev
  # platform stand-ins
  libcairo2-dev libpoppler-glib-dev libfreetype-dev libfontconfig-dev
  libharfbuzz-dev libpng-dev libtiff-dev libgif-dev libcurl4-openssl-dev
  libcups2-dev libhyphen-dev hyphen-en-us
  # the desktop application (app/gtk only)
  libgtkmm-4.0-dev
  # test-only libraries
  libxml2-dev
  # independent tools the tests compare with
  qpdf poppler-utils mupdf-tools libxml2-utils jing unzip zip libtiff-tools
  # jing's validator compiled for runs of many schemas in one Java VM
  default-jdk-headless
  imagemagick python3-olefile ghostscript jq libqxp-tools libmspub-tools
  libimage-exiftool-perl icc-profiles-free libharfbuzz-bin pandoc
  # the picture checks: cell comparison, the SVG of the reference tools, and
  # libwmf's drawings of Windows metafiles
  python3-numpy python3-pil librsvg2-bin libwmf-bin
  # a private print scheduler with sample queues, and locales compiled by tests
  cups-daemon cups-ppdc cups-client locales
  python3-gi python3-gi-cairo gir1.2-pango-1.0 scribus
  # window tests: a virtual display, a session bus, input and desktop tools
  xvfb xauth xdotool dbus libglib2.0-bin desktop-file-utils
  # fonts the font tests scan: TrueType, OpenType CFF and Type 1, a collection
  fontconfig fonts-dejavu-core fonts-urw-base35 fonts-wqy-microhei
  fonts-liberation
  # the benchmarks: GNU parallel for batches, perf for CPU shares
  parallel linux-perf
  # the generators under tools/ (scripts/regenerate.sh)
  python3 git
  # data the PDF glyph tables are generated from
  poppler-data python3-fonttools python3-pdfminer texlive-base unicode-data libpdf-api2-perl
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=sudo
else
  sudo_cmd=
fi

echo "Installing: ${missing[*]}"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
