#!/bin/bash
# A Slurm job array that converts a folder tree of recordings: each array task takes every N-th
# recording of a list made once before submitting, and converts them one after another.
# The outputs mirror the tree under $OUT; the archive itself is only read.
#
#   cd /archive/campaign && find . -iname '*.vx' | sort > ~/campaign.list
#   ARCHIVE=/archive/campaign OUT=/scratch/campaign LIST=~/campaign.list \
#       sbatch --export=ALL --array=0-31 docs/examples/vxconvert-array.sbatch
#
# Set FORMAT (default csv) and VXCONVERT_ARGS (for example "--columns Time,Load") to taste. A
# task ends with the status of its first failed recording, so `sacct` shows which tasks to look at.
#SBATCH --job-name=vxconvert
#SBATCH --cpus-per-task=1
#SBATCH --time=02:00:00
#SBATCH --output=vxconvert-%A_%a.log
set -uo pipefail

: "${ARCHIVE:?the folder the list is relative to}" "${OUT:?the folder for the outputs}" "${LIST:?the list of recordings}"
task=${SLURM_ARRAY_TASK_ID:?run as a Slurm array task}
tasks=${SLURM_ARRAY_TASK_COUNT:?run as a Slurm array task}

# This task's share of the list, in list order.
mapfile -t mine < <(awk -v n="$tasks" -v i="$task" '(NR - 1) % n == i' "$LIST")
cd "$ARCHIVE" || exit 1
status=0
for recording in "${mine[@]}"; do
    # shellcheck disable=SC2086  # VXCONVERT_ARGS holds several words on purpose
    vxconvert -q -j 1 -f "${FORMAT:-csv}" ${VXCONVERT_ARGS:-} -O "$OUT/$(dirname "$recording")" "$recording"
    code=$?
    [ "$status" -eq 0 ] && status=$code
done
exit "$status"
