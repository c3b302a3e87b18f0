#!/usr/bin/env python3
"""Checks the XML documentation mcs wrote for an assembly against its sources:
every public method has a summary, documents each parameter by name and in order, its result
unless it returns nothing, and the exceptions it can throw: a method that
takes arrays the argument exceptions it throws for them, every method the
exception of its DLL not being found. (A member without any documentation
fails the compile itself: mcs -doc with warnings as errors.)

    xml_docs_check.py XML SOURCE.cs...
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

METHOD = re.compile(r"^\s*public static (?:extern )?([\w\[\]]+) (\w+)\(([^)]*)\)", re.M)


def Parameters(text):
    names = []
    for parameter in filter(None, (p.strip() for p in text.split(","))):
        words = re.sub(r"\[\w+\]\s*", "", parameter.split("=")[0]).split()
        names.append(words[-1])
    return names


def Documented(xml):
    """(method name, parameter count) -> its <member> element."""
    members = {}
    for member in ElementTree.parse(xml).getroot().iter("member"):
        found = re.fullmatch(r"M:[\w.]*\.(\w+)(?:\((.*)\))?", member.get("name"))
        if found:
            count = len(found.group(2).split(",")) if found.group(2) else 0
            members[(found.group(1), count)] = member
    return members


def Check(members, returned, name, parameters):
    member = members.get((name, len(parameters)))
    where = f"{name}({', '.join(parameters)})"
    if member is None:
        return [f"{where}: not in the XML documentation"]
    faults = []
    if not "".join(member.find("summary").itertext() if member.find("summary") is not None else "").strip():
        faults.append(f"{where}: no <summary>")
    documented = [p.get("name") for p in member.findall("param")]
    if documented != parameters:
        faults.append(f"{where}: <param> for {documented}, the parameters are {parameters}")
    if (member.find("returns") is None) != (returned == "void"):
        faults.append(f"{where}: " + ("no <returns>" if returned != "void" else "a <returns> for nothing returned"))
    exceptions = {e.get("cref").split(".")[-1] for e in member.findall("exception")}
    wanted = {"DllNotFoundException"}
    if "Try" in name and any(p in ("banks", "ldns", "indices", "data") for p in parameters):
        wanted |= {"ArgumentNullException", "ArgumentException"}
        if "count" in parameters:
            wanted.add("ArgumentOutOfRangeException")
    if not wanted <= exceptions:
        faults.append(f"{where}: no <exception> for {sorted(wanted - exceptions)}")
    return faults


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    members = Documented(sys.argv[1])
    faults = []
    for source in sys.argv[2:]:
        for returned, name, parameters in METHOD.findall(open(source, encoding="utf-8").read()):
            faults += Check(members, returned, name, Parameters(parameters))
    for fault in faults:
        print(f"{sys.argv[1]}: {fault}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
