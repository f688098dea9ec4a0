#!/usr/bin/env python3
"""The program links the shared hidraw back end of hidapi and carries none of
its own: NEEDED libhidapi-hidraw.so.0, never hidapi-libusb, no hid_* defined."""
import subprocess
import sys


def main(binary):
    dynamic = subprocess.run(["readelf", "-d", binary], check=True, capture_output=True, text=True).stdout
    needed = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
    failures = []
    if "libhidapi-hidraw.so.0" not in needed:
        failures.append("libhidapi-hidraw.so.0 is not NEEDED (NEEDED: %s)" % ", ".join(needed))
    failures += ["links %s" % n for n in needed if "hidapi-libusb" in n]
    symbols = subprocess.run(["nm", "--defined-only", binary], check=True, capture_output=True, text=True).stdout
    defined = [line.split()[-1] for line in symbols.splitlines() if line.split() and line.split()[-1].startswith("hid_")]
    failures += ["defines %s" % name for name in defined]
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("ok: NEEDED libhidapi-hidraw.so.0, no hid_* of its own")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
