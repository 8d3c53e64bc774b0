#!/bin/bash
# particle_field reads no files; its data folder only receives the
# operator's movie "test.mov".
set -euo pipefail
mkdir -p "$1"
