"""Converts many IFC files on a Dask cluster, one file per task, and writes DIR/batch.csv.

    python3 -m zetdraw.batch FOLDER_OR_LIST... --out DIR [--scheduler ADDRESS] [--workers N]
                             [--threads-per-file T] [--memory-budget MB] [--flatten] [--no-progress]

Each argument is a folder (its .ifc files, subfolders included), an .ifc file, or a text file listing IFC files one
a line (relative to the list's folder; empty lines and lines starting with # are skipped). Without --scheduler a
local cluster of N worker processes runs the tasks (N: one per core, at most the number of files). Larger files go
first. Each file becomes DIR/<its path below the folder>/STEM.glb, written as zetdraw-view writes it: under a
temporary name, renamed when complete, so that a worker killed halfway leaves no partial file. A file that fails
(malformed, over the memory budget, a crashed worker) is recorded and tried once more on another worker (on the same
one when no other is left); it never stops the others. batch.csv has one row per file, in the order of the files' paths: file, status, products,
triangles, seconds, peak_memory_mb, message, output, attempts. seconds is the file's own time on its worker;
peak_memory_mb the largest resident size of the worker process while it converted the file (the interpreter's own
some 60 MiB included; on a worker of several threads its other tasks count as well).

Statuses: ok, no_geometry (nothing to draw, nothing written, as zetdraw-view), malformed, unreadable,
over_memory_budget, out_of_memory, write_failed, crashed (the worker died), failed (anything else). The exit status
is 0 when every file is ok or no_geometry, 1 when some failed, 2 for wrong arguments.
"""

import argparse
import csv
import ctypes
import glob
import os
import sys
import threading
import time
import uuid

import zetdraw

STATUSES_DONE = ("ok", "no_geometry")
CSV_FIELDS = ("file", "status", "products", "triangles", "seconds", "peak_memory_mb", "message", "output",
              "attempts")
# The memory budget of a file, as a share of its worker's memory limit: the library ends a conversion that would go
# over it cleanly, before the worker's nanny would kill the process (at 95 % of the limit).
BUDGET_SHARE = 0.8
# The share of its memory limit above which a worker gives free memory back after a file (see _give_back_memory).
TRIM_SHARE = 0.5


# ------------------------------------------------------------------------------------------------------------------
# On the worker
# ------------------------------------------------------------------------------------------------------------------

class _PeakMemory:
    """The largest resident size of this process while the block runs: the kernel's high-water mark, reset on entry
    (/proc/self/clear_refs), or where that is not allowed, the resident size sampled every few milliseconds."""

    def __enter__(self):
        self.peak = 0
        self._stop = threading.Event()
        self._sampler = None
        try:
            with open("/proc/self/clear_refs", "w") as f:
                f.write("5")
        except OSError:
            self._sampler = threading.Thread(target=self._sample, daemon=True)
            self._sampler.start()
        return self

    def _sample(self):
        page = os.sysconf("SC_PAGE_SIZE")
        while not self._stop.wait(0.005):
            self.peak = max(self.peak, _resident_pages() * page)

    def __exit__(self, *exc):
        if self._sampler is not None:
            self._stop.set()
            self._sampler.join()
            self.peak = max(self.peak, _resident_pages() * os.sysconf("SC_PAGE_SIZE"))
        else:
            self.peak = _high_water_mark()
        return False


def _resident_pages():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1])


def _high_water_mark():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def _this_worker():
    try:
        from distributed import get_worker
        return get_worker()
    except (ImportError, ValueError):
        return None


def _worker_address():
    worker = _this_worker()
    return worker.address if worker is not None else ""


def _give_back_memory():
    """After a file: when the worker still holds more than TRIM_SHARE of its memory limit (free pages the allocator
    keeps for the next file), they go back to the system, so that what one large file leaves behind neither pauses
    the worker (Dask does at 80 %) nor adds to the next file's peak. Below that they stay: faulting them in again
    would cost the next file time."""
    worker = _this_worker()
    manager = getattr(worker, "memory_manager", None)
    limit = getattr(manager, "memory_limit", None) or 0
    if limit <= 0 or _resident_pages() * os.sysconf("SC_PAGE_SIZE") <= limit * TRIM_SHARE:
        return
    try:
        ctypes.CDLL(None).malloc_trim(0)
    except (OSError, AttributeError):  # not glibc
        pass


def convert_file(path, output, options, attempt):
    """Converts one file on the worker that runs it: `output` (a .glb path) is written under a temporary name and
    renamed when complete. Answers a dictionary: status, products, triangles, seconds, peak_memory (bytes), message,
    worker. Faults of the file are answered, never raised. `attempt` (1 or 2) is for hooks that wrap this."""
    del attempt
    row = dict(status="ok", products=0, triangles=0, seconds=0.0, peak_memory=0, message="",
               worker=_worker_address())
    started = time.perf_counter()
    with _PeakMemory() as memory:
        try:
            scene = zetdraw.open(path, threads=options.get("threads", 1),
                                 memory_budget=options.get("memory_budget", 0))
            row["products"] = scene.counts.products_with_geometry
            row["triangles"] = scene.counts.triangles
            if scene.counts.drawn_instances == 0:
                row.update(status="no_geometry", message="no geometry that can be drawn: nothing written")
            else:
                os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
                scene.write_glb(output, flatten=options.get("flatten", False), threads=options.get("threads", 1))
            del scene
        except zetdraw.StepError as e:
            row.update(status="malformed", message=str(e))
        except zetdraw.MemoryBudgetExceeded as e:
            row.update(status="over_memory_budget", message=str(e))
        except zetdraw.UnreadableError as e:
            row.update(status="unreadable", message=str(e))
        except MemoryError as e:
            row.update(status="out_of_memory", message=str(e) or "out of memory")
        except OSError as e:
            row.update(status="write_failed", message=str(e))
        except Exception as e:  # noqa: BLE001 - one file's fault is its row, never the batch's end
            row.update(status="failed", message=f"{type(e).__name__}: {e}")
    row["seconds"] = time.perf_counter() - started
    _give_back_memory()
    row["peak_memory"] = memory.peak
    return row


# ------------------------------------------------------------------------------------------------------------------
# On the client
# ------------------------------------------------------------------------------------------------------------------

def _is_ifc(name):
    return name.lower().endswith(".ifc")


def find_files(arguments):
    """[(path, path below its folder or None)] for folders, IFC files and list files, each file once, sorted."""
    found = {}
    for argument in arguments:
        if os.path.isdir(argument):
            for folder, subfolders, names in os.walk(argument):
                subfolders.sort()
                for name in sorted(filter(_is_ifc, names)):
                    path = os.path.join(folder, name)
                    found.setdefault(os.path.abspath(path), os.path.relpath(path, argument))
        elif _is_ifc(argument):
            found.setdefault(os.path.abspath(argument), None)
        elif os.path.isfile(argument):
            base = os.path.dirname(os.path.abspath(argument))
            with open(argument, encoding="utf-8") as listing:
                for line in listing:
                    line = line.strip()
                    if line and not line.startswith("#"):
                        found.setdefault(os.path.abspath(os.path.join(base, line)), None)
        else:
            raise FileNotFoundError(f"{argument}: no such folder, IFC file or list")
    return sorted(found.items())


def plan_outputs(files, out):
    """The .glb each file goes to: below `out` as it lies below its folder, else by its name; names that would
    meet get -2, -3, ... in the order of the paths."""
    taken = set()
    outputs = []
    for path, relative in files:
        stem = os.path.splitext(relative if relative else os.path.basename(path))[0]
        candidate, n = stem, 1
        while os.path.normcase(candidate) in taken:
            n += 1
            candidate = f"{stem}-{n}"
        taken.add(os.path.normcase(candidate))
        outputs.append(os.path.join(out, candidate + ".glb"))
    return outputs


class _ProgressBar:
    """One line on a terminal: files done of all, failures, time."""

    def __init__(self, total, stream):
        self.total, self.stream, self.started = total, stream, time.monotonic()
        self.enabled = stream is not None and stream.isatty()

    def show(self, done, failed):
        if not self.enabled:
            return
        width = 30
        filled = width * done // max(self.total, 1)
        elapsed = time.monotonic() - self.started
        self.stream.write(f"\r[{'#' * filled}{'.' * (width - filled)}] {done}/{self.total} files, {failed} failed, "
                          f"{elapsed:.0f} s")
        self.stream.flush()

    def end(self):
        if self.enabled:
            self.stream.write("\n")
            self.stream.flush()


def _failure_row(error):
    """The row of a task that raised instead of answering: the worker died (KilledWorker) or the task broke."""
    from distributed.scheduler import KilledWorker
    if isinstance(error, KilledWorker):
        last = getattr(error, "last_worker", None)
        worker = getattr(last, "address", "") if last is not None else ""
        return dict(status="crashed", message=f"the worker {worker or ''} died while converting it".replace("  ", " "),
                    worker=worker)
    return dict(status="failed", message=f"{type(error).__name__}: {error}", worker="")


def _remove_leftovers(output):
    """The temporary files a dead worker left beside `output` (".NAME.PID.part", as the writers name them): what
    ends in the file's own name is only ever complete."""
    folder, name = os.path.split(output)
    for leftover in glob.glob(os.path.join(glob.escape(folder or "."), f".{glob.escape(name)}.*.part")):
        try:
            os.remove(leftover)
        except OSError:
            pass


def _write_csv(path, rows):
    temporary = f"{path}.{os.getpid()}.tmp"
    try:
        with open(temporary, "w", newline="", encoding="utf-8") as f:
            writer = csv.DictWriter(f, fieldnames=CSV_FIELDS, extrasaction="ignore")
            writer.writeheader()
            writer.writerows(rows)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


def _memory_budget(client, asked_mb):
    """Bytes per file: as asked, else a share of the smallest worker memory limit (0 when the workers have none)."""
    if asked_mb is not None:
        return int(asked_mb * (1 << 20))
    limits = [w.get("memory_limit") or 0 for w in client.scheduler_info()["workers"].values()]
    limits = [limit for limit in limits if limit > 0]
    return int(min(limits) * BUDGET_SHARE) if limits else 0


def _local_cluster(workers):
    import dask
    from distributed import LocalCluster
    # A task whose worker dies is not run again by the scheduler: the batch retries it once itself, on another worker,
    # so that a file that kills its worker costs two attempts and no more.
    settings = {"distributed.scheduler.allowed-failures": 0,
                "distributed.nanny.pre-spawn-environ": _worker_environment()}
    with dask.config.set(settings):
        return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0",
                            silence_logs=40)


def _worker_environment():
    """What Dask sets in a worker process before it starts, without its MALLOC_TRIM_THRESHOLD_: that setting, made for
    long-lived data, hands every freed page back at once and turns off the allocator's own thresholds, so that each
    file's memory is faulted in afresh (a file then takes some 15 % longer than in a plain process). What a file
    leaves behind is given back after it when it is much (see _give_back_memory)."""
    import dask
    environment = dict(dask.config.get("distributed.nanny.pre-spawn-environ", default={}) or {})
    environment.pop("MALLOC_TRIM_THRESHOLD_", None)
    return environment


def run(arguments, out, scheduler=None, workers=None, threads_per_file=None, memory_budget_mb=None, flatten=False,
        progress_stream=None, convert=convert_file):
    """Converts every file that `arguments` name into `out` and writes out/batch.csv; answers the rows. `convert`
    stands in for convert_file (tests hook it)."""
    from distributed import Client, as_completed

    files = find_files(arguments)
    os.makedirs(out, exist_ok=True)
    outputs = plan_outputs(files, out)
    sizes = [os.path.getsize(path) if os.path.isfile(path) else 0 for path, _ in files]
    rows = [dict(file=path, status="failed", products=0, triangles=0, seconds=0.0, peak_memory_mb=0.0, message="",
                 output="", attempts=0) for path, _ in files]
    if not files:
        _write_csv(os.path.join(out, "batch.csv"), rows)
        return rows

    cluster = None
    if scheduler is None:
        cluster = _local_cluster(workers or min(len(files), os.cpu_count() or 1))
    client = Client(scheduler if scheduler is not None else cluster)
    try:
        n_workers = max(len(client.scheduler_info()["workers"]), 1)
        options = dict(threads=threads_per_file or max(1, (os.cpu_count() or 1) // n_workers),
                       memory_budget=_memory_budget(client, memory_budget_mb), flatten=flatten)
        crashed = _convert_all(client, as_completed, files, outputs, sizes, rows, options, convert,
                               _ProgressBar(len(files), progress_stream))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for i in crashed:  # once more, now that the local workers are gone: a dying one may have written last
        _remove_leftovers(outputs[i])
    _write_csv(os.path.join(out, "batch.csv"), rows)
    return rows


def _live_workers(client):
    """{address: threads} of the cluster's workers as the scheduler knows them now."""
    return client.run_on_scheduler(
        lambda dask_scheduler: {address: w.nthreads for address, w in dask_scheduler.workers.items()})


class _Tasks:
    """The batch's tasks on the cluster, each on a worker thread that this batch knows to be free: a worker that dies
    then takes only the file it was converting with it (the scheduler counts every task assigned to a dead worker
    against that task, run or not, and would otherwise queue several on one worker). Larger files first; a failed
    first attempt goes again, first in line, on another worker (on the same one when no other is left)."""

    def __init__(self, client, files, outputs, sizes, options, convert):
        self.client, self.files, self.outputs, self.sizes = client, files, outputs, sizes
        self.options, self.convert = options, convert
        self.token = uuid.uuid4().hex[:12]  # keys of this batch alone, on a cluster that may run others
        order = sorted(range(len(files)), key=lambda i: (-sizes[i], files[i][0]))
        self.fresh = list(reversed(order))  # a stack: the next file at the end
        self.retries = []  # (file, worker to avoid), first in line
        self.running = {}  # key: (file, attempt, worker)
        self.busy = {}
        self.workers = _live_workers(client)

    def waiting(self):
        return bool(self.fresh or self.retries)

    def _next_for(self, worker):
        """(file, attempt) that `worker` takes next, or None."""
        alone = all(address == worker for address in self.workers)
        for n, (i, avoid) in enumerate(self.retries):
            if avoid != worker or alone:
                del self.retries[n]
                return i, 2
        return (self.fresh.pop(), 1) if self.fresh else None

    def fill(self, pending):
        """Hands every free thread of a live worker its next file."""
        for worker, threads in self.workers.items():
            while self.busy.get(worker, 0) < threads:
                task = self._next_for(worker)
                if task is None:
                    break
                i, attempt = task
                self.busy[worker] = self.busy.get(worker, 0) + 1
                # Loosely bound: should the worker be gone by now, any other takes it.
                future = self.client.submit(self.convert, self.files[i][0], self.outputs[i], self.options, attempt,
                                            pure=False, priority=self.sizes[i],
                                            key=f"zetdraw-{self.token}-{i}-{attempt}", workers=[worker],
                                            allow_other_workers=True)
                self.running[future.key] = (i, attempt, worker)
                pending.add(future)

    def finish(self, futures):
        """Frees the threads of `futures`, done or failed, and answers [(file, attempt, worker, future)]. The worker
        list is looked at again when one of them died."""
        from distributed.scheduler import KilledWorker
        finished = []
        for future in futures:
            i, attempt, worker = self.running.pop(future.key)
            self.busy[worker] -= 1
            finished.append((i, attempt, worker, future))
        if any(future.status == "error" and isinstance(future.exception(), KilledWorker) for future in futures):
            self.workers = _live_workers(self.client)
        return finished

    def retry(self, i, avoid):
        self.retries.append((i, avoid))

    def look_again(self):
        self.workers = _live_workers(self.client)


def _answers(client, finished):
    """The answer of each finished task: its dictionary, or the row of its failure. The results come in one round
    trip for all."""
    answers = {}
    done = [future for *_, future in finished if future.status == "finished"]
    try:
        answers.update(zip((future.key for future in done), client.gather(done)))
    except Exception:  # noqa: BLE001 - one lost result is that file's row: ask each on its own
        pass
    for *_, future in finished:
        if future.key not in answers:
            try:
                answers[future.key] = future.result()
            except Exception as error:  # noqa: BLE001 - a dead worker or a broken task is the file's row
                answers[future.key] = _failure_row(error)
        future.release()
    return answers


def _convert_all(client, as_completed, files, outputs, sizes, rows, options, convert, bar):
    """Runs every file's task (see _Tasks) and records its row; the tasks that end together are answered together.
    Answers the files whose worker died."""
    tasks = _Tasks(client, files, outputs, sizes, options, convert)
    first_failure = {}
    crashed = set()
    done = failed = 0
    pending = as_completed()
    bar.show(done, failed)
    while tasks.waiting() or tasks.running:
        tasks.fill(pending)
        if not tasks.running:  # every worker gone or none free yet (a dead one restarting): look again shortly
            time.sleep(0.1)
            tasks.look_again()
            continue
        # Every answer that has come is read (one round trip for all) before its worker gets another file: that file
        # may kill the worker, and what it held would be lost and computed again outside this batch's count.
        finished = tasks.finish(pending.next_batch(block=True))
        answers = _answers(client, finished)
        for i, attempt, worker, future in finished:
            answer = answers[future.key]
            if answer["status"] == "crashed":
                crashed.add(i)
                _remove_leftovers(outputs[i])
            if answer["status"] not in STATUSES_DONE and attempt == 1:
                first_failure[i] = answer
                tasks.retry(i, answer.get("worker") or worker)
                continue
            _record(rows[i], answer, attempt, first_failure.get(i), outputs[i])
            done += 1
            failed += rows[i]["status"] not in STATUSES_DONE
            bar.show(done, failed)
    bar.end()
    return crashed


def _record(row, answer, attempt, first, output):
    row.update(status=answer["status"], products=answer.get("products", 0), triangles=answer.get("triangles", 0),
               seconds=round(answer.get("seconds", 0.0), 3),
               peak_memory_mb=round(answer.get("peak_memory", 0) / (1 << 20), 1), attempts=attempt,
               output=output if answer["status"] == "ok" else "")
    message = answer.get("message", "")
    if first is not None:
        where = f" on {first['worker']}" if first.get("worker") else ""
        earlier = f"first attempt{where}: {first['status']}: {first.get('message', '')}"
        message = f"{message} ({earlier}; retried)" if message else f"retried after a {earlier}"
    row["message"] = message


def _positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return value


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m zetdraw.batch",
                                     description="Converts IFC files into .glb files on a Dask cluster.")
    parser.add_argument("inputs", nargs="+", metavar="FOLDER_OR_LIST")
    parser.add_argument("--out", required=True, metavar="DIR")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running Dask scheduler (else a local cluster)")
    parser.add_argument("--workers", type=_positive, metavar="N", help="worker processes of the local cluster")
    parser.add_argument("--threads-per-file", type=_positive, metavar="T")
    parser.add_argument("--memory-budget", type=_positive, metavar="MB",
                        help="per file (default: 80%% of a worker's memory limit)")
    parser.add_argument("--flatten", action="store_true", help="every instance a mesh of its own, as --flatten")
    parser.add_argument("--no-progress", action="store_true")
    args = parser.parse_args(argv)
    if args.scheduler is not None and args.workers is not None:
        parser.error("--workers is for the local cluster; an existing scheduler has its own workers")
    try:
        rows = run(args.inputs, args.out, scheduler=args.scheduler, workers=args.workers,
                   threads_per_file=args.threads_per_file, memory_budget_mb=args.memory_budget, flatten=args.flatten,
                   progress_stream=None if args.no_progress else sys.stderr)
    except FileNotFoundError as e:
        parser.error(str(e))
    failed = [row for row in rows if row["status"] not in STATUSES_DONE]
    print(f"zetdraw.batch: {len(rows) - len(failed)} of {len(rows)} files converted, {len(failed)} failed; "
          f"{os.path.join(args.out, 'batch.csv')}")
    for row in failed:
        print(f"  {row['file']}: {row['status']}: {row['message']}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    # Run as the package's module, so that the tasks name zetdraw.batch.convert_file, which the workers import.
    from zetdraw.batch import main as _main
    sys.exit(_main())
