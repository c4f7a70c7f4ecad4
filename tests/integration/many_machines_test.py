"""The README's GNU parallel line, run as written, and the Slurm job-array script in docs/examples/,
submitted to a one-node cluster, over a generated folder tree: every recording gets its output,
mirrored under the output folder, and the archive is left as it was."""

import os
import pathlib
import re
import shutil
import subprocess
import unittest

import numpy

import conversion_fixture as fx
import slurm_cluster

SOURCE = pathlib.Path(__file__).resolve().parents[2]
TREE = ["a.vx", "day1/b.vx", "day1/deep/c.vx", "day2/D.VX", "day2/e.vx"]


def readme_parallel_line(marker="| parallel "):
    """The first line of the README's "Many machines" section with `marker`, joined with the
    lines it continues on."""
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("### Many machines"):].replace("|\n", "| ")
    return next(line for line in section.splitlines() if marker in line)


class ManyMachinesTest(fx.ConversionCase):

    def setUp(self):
        super().setUp()
        self.recording = fx.gauge(40)
        self.archive = self.folder / "archive"
        for name in TREE:
            self.write(self.recording, "archive/" + name)
        self.before = self.files(self.archive)
        # The documents call vxconvert by name, as installed.
        self.environment = dict(os.environ,
                                PATH=os.path.dirname(fx.VXCONVERT) + os.pathsep + os.environ["PATH"])

    def check_outputs(self, out, form):
        expected = [re.sub(r"\.[vV][xX]$", "." + form, n) for n in TREE]
        self.assertEqual(self.files(out), sorted(expected))
        for name in expected:
            if form == "csv":
                self.assertEqual((out / name).read_bytes(), self.recording.csv_text(), name)
        self.assertEqual(self.files(self.archive), self.before)

    def test_the_readme_parallel_line(self):
        self.assertTrue(shutil.which("parallel"), "GNU parallel is missing (scripts/bootstrap installs it)")
        line = readme_parallel_line()
        self.assertIn("/archive/campaign", line)
        self.assertIn("/scratch/campaign", line)
        out = self.folder / "out"
        line = line.replace("/archive/campaign", str(self.archive)).replace("/scratch/campaign",
                                                                            str(out))
        done = subprocess.run(["bash", "-c", line], env=self.environment, capture_output=True,
                              timeout=120, stdin=subprocess.DEVNULL)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.check_outputs(out, "csv")

    def test_the_readme_resume_line_redoes_only_what_is_missing(self):
        line = readme_parallel_line("parallel --joblog")
        out = self.folder / "out"
        joblog = self.folder / "campaign.joblog"
        line = (line.replace("/archive/campaign", str(self.archive)).replace("/scratch/campaign", str(out))
                .replace("~/campaign.joblog", str(joblog)))
        damaged = fx.ramp(3, text=["% Time, Level"])
        damaged.version = "7"
        good = self.archive / "day1/b.vx"
        good_bytes = good.read_bytes()
        self.write(damaged, "archive/day1/b.vx")

        def run(expect):
            done = subprocess.run(["bash", "-c", line], env=self.environment, capture_output=True,
                                  timeout=120, stdin=subprocess.DEVNULL)
            self.assertEqual(done.returncode, expect, done.stderr)
            return {n: (out / n).stat().st_mtime_ns for n in self.files(out)}

        # One job fails; once its recording is mended, only that job runs again.
        first = run(1)
        self.assertNotIn("day1/b.csv", first)
        good.write_bytes(good_bytes)
        second = run(0)
        self.assertEqual({n: t for n, t in second.items() if n != "day1/b.csv"}, first)
        # Without the log (another node, say) every job runs, and each finds its output current.
        joblog.unlink()
        self.assertEqual(run(0), second)
        self.check_outputs(out, "csv")

    def test_the_slurm_array_script_on_a_real_cluster(self):
        why = slurm_cluster.unavailable()
        if why:
            self.skipTest(why)
        self.assertEqual(slurm_cluster.missing_programs(), [],
                         "scripts/bootstrap installs slurm-wlm and munge")
        cluster = slurm_cluster.SlurmCluster()
        self.addCleanup(cluster.stop)
        out = self.folder / "out"
        listing = self.folder / "campaign.list"
        listing.write_text("".join("./%s\n" % n for n in sorted(TREE)))
        # A damaged recording fails its own task only, with its own status.
        damaged = fx.ramp(3, text=["% Time, Level"])
        damaged.version = "7"
        self.write(damaged, "archive/day3/bad.vx")
        with listing.open("a") as extra:
            extra.write("./day3/bad.vx\n")
        jobs = self.folder / "jobs"
        jobs.mkdir()
        environment = cluster.environment(dict(
            self.environment, ARCHIVE=str(self.archive), OUT=str(out), LIST=str(listing),
            FORMAT="npy", VXCONVERT_ARGS="--columns 1,9"))
        done = subprocess.run(["sbatch", "--wait", "--array=0-2", "--chdir", str(jobs),
                               str(SOURCE / "docs/examples/vxconvert-array.sbatch")],
                              env=environment, capture_output=True, text=True, timeout=90)
        logs = "\n".join(p.name + ":\n" + p.read_text() for p in sorted(jobs.iterdir()))
        # sbatch --wait ends with the highest status of the tasks; the sixth line of the list
        # falls to task 2.
        self.assertEqual(done.returncode, 5, done.stderr + logs + cluster.logs())
        self.assertEqual(cluster.task_exit_codes(), {0: 0, 1: 0, 2: 5}, logs + cluster.logs())
        self.assertIn("bad.vx: 5: ", logs)
        (self.archive / "day3/bad.vx").unlink()
        (self.archive / "day3").rmdir()
        expected = [re.sub(r"\.[vV][xX]$", ext, n) for n in TREE for ext in (".npy", ".txt")]
        self.assertEqual(self.files(out), sorted(expected))
        for name in TREE:
            array = numpy.load(out / re.sub(r"\.[vV][xX]$", ".npy", name))
            self.assertEqual(array.dtype.names, ("Time", "Clock"))
            self.assertEqual(len(array), 40)
            self.assertTrue(numpy.array_equal(array["Time"], self.recording.row_array()["Time"]), name)
        self.assertEqual(self.files(self.archive), self.before)

if __name__ == "__main__":
    unittest.main()
