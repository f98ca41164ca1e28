"""Where a workbook keeps its parts: the workbook part, its relationships and the part of each
sheet, read from the package itself the way any consumer finds them."""

import posixpath
import xml.etree.ElementTree as ElementTree

RELATIONSHIP_ID = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def local_name(tag):
    return tag.rpartition("}")[2]


def relationships_part_of(part):
    folder, _, name = part.rpartition("/")
    return (folder + "/" if folder else "") + "_rels/" + name + ".rels"


def resolve(source_part, target):
    if target.startswith("/"):
        return target[1:]
    folder = posixpath.dirname(source_part)
    return posixpath.normpath(posixpath.join(folder, target))


def _folded(name):
    """Part names are equal when they differ only in the case of ASCII letters."""
    return name.encode("utf-8").lower()


def entry_name(archive, part):
    """The name of the zip entry holding the part, however the part is spelled; None when
    the package has no such part."""
    names = archive.namelist()
    if part in names:
        return part
    return next((name for name in names if _folded(name) == _folded(part)), None)


def relationships(archive, source_part):
    """(id, type's last segment, target, external) of every relationship; an internal
    target is the name of the entry it names, or the resolved part name when there is none."""
    name = entry_name(archive, relationships_part_of(source_part))
    if name is None:
        return []
    found = []
    for node in ElementTree.fromstring(archive.read(name)):
        if local_name(node.tag) != "Relationship":
            continue
        external = node.get("TargetMode") == "External"
        target = node.get("Target", "")
        if not external:
            target = resolve(source_part, target)
            target = entry_name(archive, target) or target
        found.append((node.get("Id"), node.get("Type", "").rpartition("/")[2], target,
                      external))
    return found


def workbook_part(archive):
    for _, kind, target, _ in relationships(archive, ""):
        if kind == "officeDocument":
            return target
    raise ValueError("the package has no workbook part")


def sheet_parts(archive):
    """Sheet name -> (part name, relationship type) in tab order."""
    workbook = workbook_part(archive)
    by_id = {rid: (target, kind) for rid, kind, target, _ in relationships(archive, workbook)}
    sheets = {}
    root = ElementTree.fromstring(archive.read(workbook))
    for node in root.iter():
        if local_name(node.tag) == "sheet":
            sheets[node.get("name")] = by_id.get(node.get(RELATIONSHIP_ID), (None, None))
    return sheets
