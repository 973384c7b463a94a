#!/usr/bin/env bash
# Builds everything, then shows the firmware image that the programmer carries.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/bin/zovimg inspect build/resources/default_image.zov
build/bin/zovimg check build/resources/default_image.zov
