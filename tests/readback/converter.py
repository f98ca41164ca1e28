"""Runs brindlemark-convert on one workbook: first --dry-run for the planned writes, then for
real. The planned writes are what the suite checks every other reader against."""

import dataclasses
import hashlib
import os
import subprocess

from memory_limit import lift_memory_limit

# The locale the converter reads numbers in; the plain C locale reads them as US English.
CONVERTER_ENVIRONMENT = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")


@dataclasses.dataclass
class Plan:
    """The dry run's listing of one workbook."""
    writes: dict            # (sheet name, "B2") -> new value (float)
    skipped: set            # (sheet name, "B2") of cells in scope left alone
    summary: str            # the converter's closing line for the file


@dataclasses.dataclass
class Outcome:
    exit_code: int
    stdout: str
    stderr: str


def factor_positions(cli):
    """Positions of the conversions that multiply by a factor.

    A factor changes every number except 0, so a cell the converter should have written but
    did not never passes for converted; the temperature formulas keep -40 (or 32 → 0) alike.
    """
    listing = subprocess.run([cli, "--list"], capture_output=True, text=True, check=True,
                             env=CONVERTER_ENVIRONMENT).stdout
    positions = []
    for line in listing.splitlines():
        number, _, name = line.partition("\t")
        if "Celcius" not in name and "Fahrenheit" not in name:
            positions.append(int(number))
    return positions


def position_for(path, positions):
    """A conversion picked by the file's content, so runs vary across files but repeat."""
    with open(path, "rb") as workbook:
        digest = hashlib.sha256(workbook.read()).digest()
    return positions[int.from_bytes(digest[:8], "big") % len(positions)]


def run(cli, path, position, dry_run):
    command = [cli, "--position", str(position), "--scope", "workbook"]
    if dry_run:
        command.append("--dry-run")
    command.append(path)
    done = subprocess.run(command, capture_output=True, text=True, env=CONVERTER_ENVIRONMENT,
                          timeout=600, preexec_fn=lift_memory_limit)
    return Outcome(done.returncode, done.stdout, done.stderr)


def parse_plan(outcome, path):
    """The planned writes from a dry run's listing: file, sheet, cell, text, the full value
    converted, kind, new value and why a cell is skipped (older converters: without the full
    value, and the oldest without the reason). The per-file line goes to stderr."""
    plan = Plan({}, set(), "")
    for line in outcome.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) not in (6, 7, 8):
            plan.summary = line
            continue
        if len(fields) == 8:
            del fields[4]  # the full value converted; the plan needs only the new one
        file_name, sheet, cell, _shown, kind, value = fields[:6]
        if file_name != path:
            raise ValueError("the dry run lists another file: " + line)
        key = (sheet, cell)
        reason = fields[6] if len(fields) == 7 else ""
        if kind == "numeric" and reason:
            raise ValueError("a cell planned for conversion gives a reason to skip it: " + line)
        if kind == "numeric":
            plan.writes[key] = float(value)
        elif kind == "skip":
            plan.skipped.add(key)
        else:
            raise ValueError("unexpected dry-run line: " + line)
    if not plan.summary:
        plan.summary = outcome.stderr.strip().splitlines()[0] if outcome.stderr.strip() else ""
    return plan
