#!/usr/bin/python3
"""Read-back suite: converts workbooks with brindlemark-convert and checks, with programs
that are not ours (openpyxl, LibreOffice, Gnumeric) and at the level of the zip package, that
the converted file holds exactly the planned numbers and nothing else changed.

    /usr/bin/python3 tests/readback/readback.py --cli BUILD/src/cli/brindlemark-convert \
        [--corpus DIR] [--samples DIR] [--producers DIR] [--collected DIR] \
        [--keep-failures DIR]

Prints one line per workbook (PASS, REFUSED or FAIL with the reasons), then a summary;
exits with 1 when any workbook failed.
"""

import argparse
import collections
import os
import re
import shutil
import signal
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import converter  # noqa: E402
import gnumeric_check  # noqa: E402
from memory_limit import limit_memory  # noqa: E402
from office_check import OfficeReader, compare_readings  # noqa: E402
from office_quirks import office_reads_otherwise  # noqa: E402
from openpyxl_check import compare_workbooks, unlisted_values  # noqa: E402
from package_parts import sheet_parts  # noqa: E402
from refusals import justified  # noqa: E402
from sheet_xml_check import compare_sheet_xml, overwrites_formula  # noqa: E402
from zip_check import compare_packages  # noqa: E402

WORKBOOK_EXTENSIONS = (".xlsx", ".xlsm", ".xltx", ".xltm")


class Result:
    def __init__(self, kind, path):
        self.kind = kind
        self.path = path
        self.status = "PASS"
        self.problems = []
        self.notes = []
        self.detail = ""

    def fail(self, problems):
        if problems:
            self.status = "FAIL"
            self.problems.extend(problems)


def workbooks_in(folder, kind):
    if not folder or not os.path.isdir(folder):
        return []
    return [(kind, os.path.join(folder, name)) for name in sorted(os.listdir(folder))
            if name.lower().endswith(WORKBOOK_EXTENSIONS) and not name.startswith(("~$", ".~"))]


def file_bytes(path):
    with open(path, "rb") as workbook:
        return workbook.read()


def check_refusal(result, original, converted, message):
    """A refused file must be left as it was, for a reason the workbook bears out."""
    if file_bytes(original) != file_bytes(converted):
        result.fail(["the refused file was changed on disk"])
        return
    # The file's own line: the converter closes its stderr with a summary of the run.
    lines = [line for line in message.strip().splitlines()
             if line and not re.match(r"brindlemark-convert: \d+ files", line)]
    reason = lines[-1] if lines else "no message"
    reason = reason.replace("brindlemark-convert: " + converted + ": ", "").replace(
        converted + ": ", "").replace(converted, os.path.basename(converted))
    ok, why = justified(original, reason)
    if ok or result.kind == "collected":
        # The tests write broken and hostile packages on purpose; those are refused.
        result.status = "REFUSED"
        result.detail = reason + (" [" + why + "]" if ok else "")
    else:
        result.fail(["refused: %s (%s)" % (reason, why)])


def check_packages(result, original, converted, plan):
    """Zip entries, and the XML of the rewritten worksheets: those written into, and those in
    which only formula results were refreshed."""
    with zipfile.ZipFile(original) as before, zipfile.ZipFile(converted) as after:
        parts = sheet_parts(before)
        by_sheet = collections.defaultdict(dict)
        for (sheet, reference), value in plan.writes.items():
            by_sheet[sheet][reference] = value
        for sheet, (part, kind) in parts.items():
            if kind == "worksheet" and part in before.namelist() and \
                    part in after.namelist() and before.read(part) != after.read(part):
                by_sheet.setdefault(sheet, {})
        rewritten_parts, formula_overwritten = set(), False
        for sheet, writes in by_sheet.items():
            part, kind = parts.get(sheet, (None, None))
            if part is None or kind != "worksheet":
                result.fail(["planned writes on %r, which is no worksheet of the package" % sheet])
                continue
            rewritten_parts.add(part)
            old_xml, new_xml = before.read(part), after.read(part)
            formula_overwritten |= overwrites_formula(old_xml, writes)
            result.fail(["%s: %s" % (part, p) for p in compare_sheet_xml(old_xml, new_xml,
                                                                         writes)])
    result.fail(compare_packages(original, converted, rewritten_parts, formula_overwritten))


def convert_and_check(result, case, cli, positions):
    """Converts a copy and checks it; returns (original, converted, plan) when LibreOffice
    has something to read back, else None."""
    name = os.path.basename(result.path)
    original = os.path.join(case, "original", name)
    converted = os.path.join(case, "converted", name)
    for path in (original, converted):
        os.makedirs(os.path.dirname(path))
        shutil.copyfile(result.path, path)
    position = converter.position_for(original, positions)
    result.detail = "conversion %d" % position

    dry = converter.run(cli, converted, position, dry_run=True)
    if file_bytes(original) != file_bytes(converted):
        result.fail(["the dry run changed the file"])
        return None
    if dry.exit_code != 0:
        check_refusal(result, original, converted, dry.stderr)
        return None
    plan = converter.parse_plan(dry, converted)
    real = converter.run(cli, converted, position, dry_run=False)
    if real.exit_code != 0:
        check_refusal(result, original, converted, real.stderr)
        return None
    expected = "%s: %d cells converted" % (converted, len(plan.writes))
    if plan.writes and expected not in real.stdout:
        result.fail(["the converter reports %r, the dry run planned %d cells" % (
            real.stdout.strip(), len(plan.writes))])
    result.detail += ", %d cells written" % len(plan.writes)
    if not plan.writes:
        if file_bytes(original) != file_bytes(converted):
            result.fail(["nothing was planned, yet the file changed"])
        return None
    check_packages(result, original, converted, plan)
    result.fail(unlisted_values(original, set(plan.writes) | plan.skipped))
    problems, notes = compare_workbooks(original, converted, plan.writes)
    result.fail(problems)
    result.notes.extend(notes)
    return original, converted, plan


def read_back(result, office, case, original, converted, plan):
    """What LibreOffice and Gnumeric read in the converted file against the original."""
    recomputed, misplaced = office_reads_otherwise(original)
    before = office.read(original)
    problems, notes = compare_readings(before, office.read(converted, before.modes),
                                       plan.writes, recomputed, misplaced)
    result.fail(problems)
    result.notes.extend(notes)
    # Formulas left in place store what LibreOffice computes from the converted values.
    result.fail(office.stale_formula_results(converted))
    rows, columns = gnumeric_check.stored_extent(original)
    if rows * columns * max(len(before.sheet_names), 1) > gnumeric_check.MOST_CELLS:
        result.notes.append("sheets too large for Gnumeric's CSV export; Gnumeric left out")
        return
    unplaced = gnumeric_check.cells_without_reference(original)
    problems, notes = gnumeric_check.compare_readings(
        gnumeric_check.read(original, case, (rows, columns)),
        gnumeric_check.read(converted, case, (rows, columns)), plan.writes, recomputed,
        lambda key: misplaced(key) or key in unplaced)
    result.fail(problems)
    result.notes.extend(notes)


def report(result):
    line = "%-7s %-9s %s" % (result.status, result.kind, os.path.basename(result.path))
    if result.detail:
        line += " (" + result.detail + ")"
    print(line)
    for problem in result.problems[:12]:
        print("          - " + problem)
    if len(result.problems) > 12:
        print("          - ... %d more" % (len(result.problems) - 12))
    for note in result.notes:
        print("          note: " + note)
    sys.stdout.flush()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True, help="path of brindlemark-convert")
    parser.add_argument("--corpus", help="folder of workbooks LibreOffice made")
    parser.add_argument("--samples", help="folder of the sample workbooks")
    parser.add_argument("--producers", help="folder of workbooks other programs wrote "
                        "(make_producer_corpus.py)")
    parser.add_argument("--collected", help="folder of workbooks the tests wrote")
    parser.add_argument("--keep-failures", help="copy each failing case into this folder")
    options = parser.parse_args(argv[1:])

    workbooks = (workbooks_in(options.corpus, "corpus") + workbooks_in(options.samples, "sample") +
                 workbooks_in(options.producers, "producer") +
                 workbooks_in(options.collected, "collected"))
    if not workbooks:
        print("no workbooks to read back", file=sys.stderr)
        return 1
    if not gnumeric_check.installed():
        print("Gnumeric's ssconvert is missing; tools/install-deps installs it", file=sys.stderr)
        return 1
    positions = converter.factor_positions(options.cli)
    # A timeout or Ctrl-C ends the run through the "finally" and "with" blocks, which stop
    # the office and remove the scratch folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    limit_memory(6)
    started = time.monotonic()
    results = []
    scratch = tempfile.mkdtemp(prefix="bm-readback-")
    try:
        with OfficeReader(scratch) as office:
            for number, (kind, path) in enumerate(workbooks):
                result = Result(kind, path)
                case = os.path.join(scratch, "%04d" % number)
                try:
                    planned = convert_and_check(result, case, options.cli, positions)
                    if planned:
                        read_back(result, office, case, *planned)
                except Exception as error:
                    result.fail(["the suite failed on it: %s: %s" % (type(error).__name__, error)])
                report(result)
                results.append(result)
                if result.status == "FAIL" and options.keep_failures:
                    shutil.copytree(case, os.path.join(options.keep_failures,
                                                       os.path.basename(path)),
                                    dirs_exist_ok=True)
                shutil.rmtree(case, ignore_errors=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    counts = collections.Counter(r.status for r in results)
    by_kind = collections.Counter((r.kind, r.status) for r in results)
    print()
    print("%d workbooks in %.0f s: %d passed, %d refused (file left unchanged), %d failed" % (
        len(results), time.monotonic() - started, counts["PASS"], counts["REFUSED"],
        counts["FAIL"]))
    for kind in ("corpus", "sample", "producer", "collected"):
        if any(k == kind for k, _ in by_kind):
            print("  %-9s %s" % (kind, ", ".join("%s %d" % (status, by_kind[(kind, status)])
                                                for status in ("PASS", "REFUSED", "FAIL")
                                                if by_kind[(kind, status)])))
    return 1 if counts["FAIL"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
