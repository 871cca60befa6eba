"""Draws every embedded picture of quorvex into res/ (see generate.sh)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import branding  # noqa: E402
import devices  # noqa: E402
import icons  # noqa: E402
import qvart  # noqa: E402
import ui  # noqa: E402


def main():
    ui.build()
    devices.build()
    icons.build()
    branding.build()
    for path in qvart.WRITTEN:
        print(os.path.relpath(path, qvart.ROOT))


if __name__ == "__main__":
    main()
