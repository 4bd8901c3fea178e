"""Stand-ins for zetdraw.batch.convert_file that the batch tests run on the workers."""

import os
import time

from zetdraw import batch


def kill_worker(path, output, options, attempt):
    """Kills its worker mid-task for files named crash-*: on the first attempt only for crash-once-*, always for
    crash-always-*, after leaving a partial file under the writers' temporary name; converts the others."""
    name = os.path.basename(path)
    if name.startswith("crash-always") or (name.startswith("crash-once") and attempt == 1):
        os.makedirs(os.path.dirname(output), exist_ok=True)
        folder, glb = os.path.split(output)
        with open(os.path.join(folder, f".{glb}.{os.getpid()}.part"), "wb") as partial:
            partial.write(b"glTF")
        os._exit(17)
    return batch.convert_file(path, output, options, attempt)


def log_start(path, output, options, attempt):
    """Converts, after noting the file in the log that $BATCH_TEST_LOG names (the workers inherit it)."""
    with open(os.environ["BATCH_TEST_LOG"], "a") as log:
        log.write(f"{os.path.basename(path)}\n")
    time.sleep(0.01)
    return batch.convert_file(path, output, options, attempt)
