"""The package after conversion against the package before: which entries may differ, and
that every other entry is the same to the byte, compressed and decompressed, in the same
order.

The converter rewrites the worksheets it wrote cells into or refreshed formula results in.
When it overwrote a formula it also drops the calculation chain (xl/calcChain.xml), its
relationship and its content type override, because the chain then names a cell without a
formula. When formulas remain it may ask for recalculation on load: the workbook part's
calcPr gets fullCalcOnLoad="1", added where the element comes in a workbook if missing.
Nothing else may change.
"""

import struct
import xml.etree.ElementTree as ElementTree
import zipfile

from package_parts import entry_name, local_name, relationships, relationships_part_of, \
    workbook_part

LOCAL_HEADER = struct.Struct("<4sHHHHHIIIHH")
# What the central directory says of an entry besides its data. The general purpose flags
# are left out: whether sizes follow the data (a data descriptor) is the writer's choice, and
# the UTF-8 flag shows in the names, which are compared as decoded.
HEADER_FIELDS = ("compress_type", "CRC", "date_time", "external_attr", "create_system",
                 "comment")


def raw_data(path, info):
    """The entry's bytes as stored in the file (still compressed)."""
    with open(path, "rb") as package:
        package.seek(info.header_offset)
        header = LOCAL_HEADER.unpack(package.read(LOCAL_HEADER.size))
        if header[0] != b"PK\x03\x04":
            raise ValueError("no local header for " + info.filename)
        package.seek(header[9] + header[10], 1)
        return package.read(info.compress_size)


def canonical(xml_bytes):
    """The element tree as nested tuples: namespaces resolved, prefixes, attribute order,
    quoting and the declaration left out."""
    return _tree(ElementTree.fromstring(xml_bytes))


def _tree(node):
    return (node.tag, sorted(node.attrib.items()), (node.text or "").strip(),
            [_tree(child) + ((child.tail or "").strip(),) for child in node])


def without_children(xml_bytes, keep):
    """canonical() of the XML with the root's children for which keep(child) is false
    removed."""
    root = ElementTree.fromstring(xml_bytes)
    for child in list(root):
        if not keep(child):
            root.remove(child)
    return _tree(root)


def content_type(types_xml, part):
    """The content type [Content_Types].xml gives the part: its override, else its default."""
    root = ElementTree.fromstring(types_xml)
    for node in root:
        if local_name(node.tag) == "Override" and \
                node.get("PartName", "").lstrip("/").lower() == part.lower():
            return node.get("ContentType", "")
    extension = part.rpartition(".")[2].lower()
    for node in root:
        if local_name(node.tag) == "Default" and node.get("Extension", "").lower() == extension:
            return node.get("ContentType", "")
    return ""


# Children of <workbook> that come after <calcPr>, where a new one goes before them.
AFTER_CALC_PROPERTIES = ("oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                         "smartTagTypes", "webPublishing", "fileRecoveryPr",
                         "webPublishObjects", "extLst")


def with_full_calc_on_load(workbook_xml):
    """canonical() of the workbook part asking for recalculation on load."""
    root = ElementTree.fromstring(workbook_xml)
    namespace = root.tag[:-len(local_name(root.tag))]
    calc = next((child for child in root if local_name(child.tag) == "calcPr"), None)
    if calc is None:
        calc = ElementTree.Element(namespace + "calcPr")
        later = [i for i, child in enumerate(root)
                 if local_name(child.tag) in AFTER_CALC_PROPERTIES]
        root.insert(later[0] if later else len(root), calc)
    calc.set("fullCalcOnLoad", "1")
    return _tree(root)


def calc_chain_changes(original):
    """The parts that dropping the calculation chain replaces or removes, and the expected
    canonical content of each replaced part."""
    workbook = workbook_part(original)
    rels_name = entry_name(original, relationships_part_of(workbook))
    if rels_name is None:
        return set(), {}
    rels = original.read(rels_name)
    chain_targets = [target for _, kind, target, external in relationships(original, workbook)
                     if kind == "calcChain" and not external]
    if not chain_targets:
        return set(), {}
    types_name = entry_name(original, "[Content_Types].xml")
    types = original.read(types_name)
    # A damaged file may point its chain relationship at another part (a sheet); only a part
    # that is a calculation chain goes with it.
    chains = [t for t in chain_targets if "calcChain" in content_type(types, t)]
    removed = {t for t in chains if t in original.namelist()}
    expected = {rels_name: without_children(
        rels, lambda n: n.get("Type", "").rpartition("/")[2] != "calcChain")}
    overrides = {"/" + t.lower() for t in chains}

    def keep_type(node):
        return not (local_name(node.tag) == "Override" and
                    node.get("PartName", "").lower() in overrides)

    if without_children(types, keep_type) != canonical(types):
        expected[types_name] = without_children(types, keep_type)
    return removed, expected


def compare_packages(original_path, converted_path, written_parts, formula_overwritten):
    """Problems found, as readable lines; empty when the packages agree."""
    problems = []
    with zipfile.ZipFile(original_path) as original, zipfile.ZipFile(converted_path) as converted:
        bad = converted.testzip()
        if bad is not None:
            problems.append("entry %s of the converted file fails its CRC" % bad)
        removed, rewritten = set(), {}
        if formula_overwritten:
            removed, rewritten = calc_chain_changes(original)
        workbook = workbook_part(original)
        if original.read(workbook) != converted.read(workbook):
            rewritten[workbook] = with_full_calc_on_load(original.read(workbook))
        before = [i for i in original.infolist() if i.filename not in removed]
        after = converted.infolist()
        if [i.filename for i in before] != [i.filename for i in after]:
            problems.append("entries differ: before %s, after %s" % (
                [i.filename for i in original.infolist()], [i.filename for i in after]))
            return problems
        if original.comment != converted.comment:
            problems.append("the zip comment changed")
        for old, new in zip(before, after):
            name = old.filename
            if name in rewritten:
                if canonical(converted.read(name)) != rewritten[name]:
                    problems.append("%s changed beyond dropping the calculation chain or "
                                    "asking for recalculation" % name)
                continue
            if name in written_parts:
                continue
            if original.read(name) != converted.read(name):
                problems.append("%s: decompressed content changed" % name)
            elif raw_data(original_path, old) != raw_data(converted_path, new):
                problems.append("%s: compressed data changed" % name)
            else:
                changed = [field for field in HEADER_FIELDS
                           if getattr(old, field) != getattr(new, field)]
                if changed:
                    problems.append("%s: entry header changed: %s" % (name, ", ".join(
                        "%s %r -> %r" % (f, getattr(old, f), getattr(new, f))
                        for f in changed)))
    return problems
