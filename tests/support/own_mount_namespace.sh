# Sourced first by a script that mounts a small file system: runs the script
# again in a mount namespace of its own (root, or an unprivileged user
# namespace where the kernel allows one), so nothing is left mounted and no
# real folder is touched; skips it (exit code 77) where neither can be had.
if [[ -z "${E2E_FULL_DISK_NAMESPACE:-}" ]]; then
  export E2E_FULL_DISK_NAMESPACE=1
  if [[ "$(id -u)" == 0 ]]; then
    exec unshare --mount --propagation private bash "$0" "$@"
  elif unshare --map-root-user --mount true 2>/dev/null; then
    exec unshare --map-root-user --mount --propagation private bash "$0" "$@"
  fi
  echo "SKIPPED: mounting a small file system needs root or user namespaces (CI runs as root)"
  exit 77
fi
