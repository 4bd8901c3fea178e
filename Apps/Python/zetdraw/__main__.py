"""python3 -m zetdraw model.ifc [--out DIR] [--size WxH] [--only glb|png] [--threads N] [--flatten] [--quiet]:
what zetdraw-view does (DIR/model.glb and DIR/model.png), through the same code, with its exit statuses."""

import sys

from . import _zetdraw


def main(arguments=None):
    sys.stdout.flush()
    sys.stderr.flush()
    return _zetdraw._run_viewer(sys.argv[1:] if arguments is None else list(arguments))


if __name__ == "__main__":
    sys.exit(main())
