"""A one-node Slurm cluster in a folder of its own, for the tests that submit jobs to a real
scheduler: munged as the munge user with its own key and socket, slurmctld and slurmd on free
ports, no accounting, and each job's end written to a text file. It needs root and Debian's
slurm-wlm and munge; `unavailable()` says why it cannot run here."""

import os
import pathlib
import re
import shutil
import socket
import subprocess
import tempfile
import time

DAEMONS = ["/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd"]
CLIENTS = ["sbatch", "sinfo"]


def unavailable():
    """Why no cluster can be started here, or None."""
    if os.geteuid() != 0:
        return "the Slurm daemons and munged are started as root; this test runs as uid %d" % os.geteuid()
    return None


def missing_programs():
    """The daemons and client commands that are not installed."""
    return [p for p in DAEMONS if not os.access(p, os.X_OK)] + [c for c in CLIENTS if not shutil.which(c)]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class SlurmCluster:
    """Started by the constructor in a temporary folder of its own, stopped by stop(): each daemon
    runs in the foreground as a child of this process and is ended by its own pid."""

    def __init__(self):
        self.temporary = tempfile.TemporaryDirectory(prefix="vx-slurm-")
        self.folder = pathlib.Path(self.temporary.name)
        self.processes = []
        self.node = socket.gethostname().split(".")[0]
        # munged runs as the munge user, which must reach its own folder through this one.
        self.folder.chmod(0o711)
        munge = self.folder / "munge"
        munge.mkdir(mode=0o711)
        key = munge / "munge.key"
        key.write_bytes(os.urandom(1024))
        key.chmod(0o400)
        shutil.chown(munge, "munge", "munge")
        shutil.chown(key, "munge", "munge")
        self.socket = munge / "socket"
        for name in ["state", "spool"]:
            (self.folder / name).mkdir()
        self.conf = self.folder / "slurm.conf"
        self.jobcomp = self.folder / "jobcomp.txt"
        self.conf.write_text(self.configuration())
        try:
            self.start(["/usr/sbin/munged", "-F", "--socket", self.socket, "--key-file", key,
                        "--pid-file", munge / "pid", "--log-file", munge / "log",
                        "--seed-file", munge / "seed"], "munged", user="munge")
            self.wait_for(self.socket.exists, "munged's socket")
            self.start(["/usr/sbin/slurmctld", "-D", "-i", "-f", self.conf], "slurmctld")
            self.start(["/usr/sbin/slurmd", "-D", "-N", self.node, "-f", self.conf], "slurmd")
            self.wait_for(self.node_is_idle, "the node to be idle")
        except BaseException:
            self.stop()
            raise

    def configuration(self):
        f = self.folder
        # Four CPUs whatever the machine has, so that a small array's tasks all start at once.
        return "\n".join([
            "ClusterName=vxtest",
            "SlurmctldHost=%s(127.0.0.1)" % self.node,
            "SlurmctldPort=%d" % free_port(),
            "SlurmdPort=%d" % free_port(),
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            "AuthInfo=socket=%s" % self.socket,
            "StateSaveLocation=%s/state" % f,
            "SlurmdSpoolDir=%s/spool" % f,
            "SlurmctldPidFile=%s/slurmctld.pid" % f,
            "SlurmdPidFile=%s/slurmd.pid" % f,
            "SlurmctldLogFile=%s/slurmctld.log" % f,
            "SlurmdLogFile=%s/slurmd.log" % f,
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/filetxt",
            "JobCompLoc=%s" % self.jobcomp,
            "SchedulerType=sched/builtin",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "SlurmdParameters=config_overrides",
            "MpiDefault=none",
            "ReturnToService=2",
            "NodeName=%s NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN" % self.node,
            "PartitionName=vxtest Nodes=ALL Default=YES MaxTime=INFINITE State=UP",
            ""])

    def start(self, command, name, user=None):
        log = open(self.folder / (name + ".out"), "wb")
        try:
            process = subprocess.Popen([str(c) for c in command], stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT, user=user,
                                       group=user, extra_groups=[] if user else None)
        finally:
            log.close()
        self.processes.append((name, process))

    def wait_for(self, ready, what, seconds=30):
        deadline = time.monotonic() + seconds
        while not ready():
            for name, process in self.processes:
                if process.poll() is not None:
                    raise RuntimeError("%s ended with status %d while waiting for %s\n%s"
                                       % (name, process.returncode, what, self.logs()))
            if time.monotonic() > deadline:
                raise RuntimeError("no %s after %d s\n%s" % (what, seconds, self.logs()))
            time.sleep(0.1)

    def node_is_idle(self):
        done = subprocess.run(["sinfo", "-h", "-o", "%t"], env=self.environment(), capture_output=True,
                              text=True)
        return done.returncode == 0 and done.stdout.strip() == "idle"

    def environment(self, base=None):
        """`base` (this process's environment by default) with the client commands pointed here."""
        return dict(base if base is not None else os.environ, SLURM_CONF=str(self.conf))

    def task_exit_codes(self):
        """{array task id: exit code} of every array task that has ended."""
        codes = {}
        for line in self.jobcomp.read_text().splitlines():
            task = re.search(r"\bArrayTaskId=(\d+)", line)
            code = re.search(r"\bExitCode=(\d+):", line)
            if task and code:
                codes[int(task.group(1))] = int(code.group(1))
        return codes

    def logs(self):
        """The daemons' logs, for a failure's message."""
        parts = []
        for path in sorted(self.folder.glob("*.log")) + sorted(self.folder.glob("*.out")) + [
                self.folder / "munge/log"]:
            if path.exists():
                parts.append("== %s\n%s" % (path.name, path.read_text(errors="replace")[-3000:]))
        return "\n".join(parts)

    def stop(self):
        """Ends the daemons, the last started first."""
        for name, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        self.temporary.cleanup()
